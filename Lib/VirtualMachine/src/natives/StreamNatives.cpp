/*
 * Holds the helpers shared by the stream natives: reading a holder argument, turning stream
 * offsets into result words, refusing negative positions, reading path arguments and reporting a
 * file that would not open. Every refusal goes through ErrorHandling::throwError.
 */
#include "StreamNatives.h"

#include <limits>

#include "OString.h"

namespace StreamNatives {

void fileNotOpen() {
    ErrorHandling::throwError(ErrorHandling::IO, "File is not open");
}

StreamHolder* nextHolder(NativeArguments& args) {
    const TInt32 holder = args.load<TInt32>();
    // A zero word is the null holder; any other word is looked up as a heap object of the
    // stream-holder type.
    return holder ? args.heap().object<StreamHolder>(holder, StreamHolder::kHeapType) : nullptr;
}

TInt32 offsetResult(NativeArguments& args, TInt64 offset) {
    // Offsets are 64-bit. For example, 3,000,000,000 is above the 32-bit maximum of 2,147,483,647,
    // so it raises an IO error instead of wrapping to a negative word, and so does any negative
    // offset.
    if (offset < 0 || offset > std::numeric_limits<TInt32>::max()) ErrorHandling::throwError(ErrorHandling::IO);
    return args.resultWord(TInt32(offset));
}

void checkPosition(TInt32 position) {
    if (position >= 0) return;
    OString detail("Position is less than zero: ");
    detail.append(OString::fromInt(position));
    ErrorHandling::throwError(ErrorHandling::InvalidArgument, detail);
}

CAppsString nextPath(NativeArguments& args) {
    const OString* path = args.optionalString();
    return path ? path->toCAppsString() : CAppsString();
}

CAppsString nextPath(NativeArguments& args, const char* whenEmpty) {
    CAppsString path = nextPath(args);
    // A null string argument is also refused here, because the one-argument form turns it into an
    // empty path.
    if (path.isEmpty()) ErrorHandling::throwError(ErrorHandling::InvalidArgument, whenEmpty);
    return path;
}

void couldNotOpen(const CAppsString& path) {
    OString detail("Could not open file: ");
    detail.append(OString::fromCAppsString(path));
    ErrorHandling::throwError(ErrorHandling::IO, detail);
}

}  // namespace StreamNatives
