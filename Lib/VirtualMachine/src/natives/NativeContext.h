#pragma once
// What a native call works on: the machine's state (operand stack, heap) and,
// for the groups that need them, the host's services, the Math group's random
// generator and the client machine. A bare machine (tests, tools) gives only
// the state; a native that needs what is missing throws code 13.
#include "VMState.h"

class ClientVM;
class FrameworkServices;
class MersenneTwister;

struct NativeContext {
    VMState* state = nullptr;
    FrameworkServices* services = nullptr;
    MersenneTwister* random = nullptr;
    ClientVM* client = nullptr;
};
