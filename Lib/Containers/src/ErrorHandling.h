#pragma once
// The runtime's one error type. The thrown object carries nothing: the code and
// the message live in a per-thread error record.
#include "Types.h"

class OString;

class ErrorHandlingException {};

// Thrown out of a method invocation when the application asks to be started
// again (a VMRestart error inside the run). Only a host that can restart the
// application acts on it; every other host treats it as the end of the run.
class ApplicationRestart {};

namespace ErrorHandling {

enum Code : TInt32 {
    NullPointer = 1,
    IndexOutOfBounds = 2,
    DivisionByZero = 3,
    DataFormat = 4,
    Range = 5,
    InvalidArgument = 6,
    IO = 7,
    Math = 8,
    AssertionFailed = 9,
    VM = 10,
    Runtime = 11,
    VMRestart = 12,
    UnsupportedFeature = 13,
    DynamicCast = 14,
    DLLOpening = 15,
};

// Stores the code and the message built from it in the calling thread's record,
// then throws ErrorHandlingException.
[[noreturn]] void throwError(TInt32 code);
[[noreturn]] void throwError(TInt32 code, const OString& detail);
[[noreturn]] void throwError(TInt32 code, const char* detail);

// The code in the thread's record (0 when there is none yet).
TInt32 errorCode();
// Copies the thread's message into `out` (unchanged when there is no record).
void errorMessage(OString& out);
// Resets the thread's record to the empty message and code 0.
void clear();

// The message text for a code and a detail, as throwError stores it.
OString messageFor(TInt32 code, const OString& detail);

// Does an error of this code end a method invocation and reach the host
// unchanged, instead of becoming an exception the application may catch?
bool isFatalToHost(TInt32 code);

}  // namespace ErrorHandling

// Stops the process with the condition's text when an internal invariant fails.
#define MCB_ASSERT(cond) ((cond) ? (void)0 : ::ErrorHandling::assertionFailed(#cond, __FILE__, __LINE__))

namespace ErrorHandling {
[[noreturn]] void assertionFailed(const char* condition, const char* file, int line);
}
