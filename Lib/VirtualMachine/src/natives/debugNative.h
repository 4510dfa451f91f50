#pragma once
// The Debug group (30): log a text, set the log file, report the heap's
// memory use. The log goes through the host's services.
#include "FrameworkServices.h"
#include "VMState.h"

void debugNative(VMState* state, TInt32 index, FrameworkServices& services);
