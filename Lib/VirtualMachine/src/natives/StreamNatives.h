#pragma once
// Pieces shared by the stream and file families: finding the stream a holder
// argument designates, the operations that readers and writers have alike
// (position, length, open state, closing) and path arguments.
//
// A holder argument h is a reference to a word holding a stream holder, or
// null when no file was opened. The checks run in one order everywhere: a
// null holder, a holder of the other kind ("Invalid TYPEID"), a stream that
// is not open.
#include <memory>

#include "CAppsString.h"
#include "ErrorHandling.h"
#include "NativeTable.h"
#include "StreamHolder.h"

namespace StreamNatives {

// Code 7 "File is not open".
[[noreturn]] void fileNotOpen();

// The holder that the next argument designates, or null.
StreamHolder* nextHolder(NativeArguments& args);

template <class S>
S& streamOf(StreamHolder& holder);
template <>
inline VANTEL::InputStream& streamOf<VANTEL::InputStream>(StreamHolder& holder) {
    return holder.inputStream();
}
template <>
inline VANTEL::OutputStream& streamOf<VANTEL::OutputStream>(StreamHolder& holder) {
    return holder.outputStream();
}

// The holder's stream, or null for a null holder.
template <class S>
S* streamIn(StreamHolder* holder) {
    return holder ? &streamOf<S>(*holder) : nullptr;
}
// As streamIn, but the stream must be there and open.
template <class S>
S& openStreamIn(StreamHolder* holder) {
    S* stream = streamIn<S>(holder);
    if (!stream || !stream->isOpen()) fileNotOpen();
    return *stream;
}
// The same for the holder of the next argument.
template <class S>
S* nextStream(NativeArguments& args) {
    return streamIn<S>(nextHolder(args));
}
template <class S>
S& nextOpenStream(NativeArguments& args) {
    return openStreamIn<S>(nextHolder(args));
}

// Positions and lengths are file offsets; one that does not fit a word is refused.
TInt32 offsetResult(NativeArguments& args, TInt64 offset);
// Refuses a negative position with its number.
void checkPosition(TInt32 position);

// h -> the stream position.
template <class S>
TInt32 positionNative(NativeArguments& args, NativeForm) {
    return offsetResult(args, nextOpenStream<S>(args).position());
}
// h -> the stream length.
template <class S>
TInt32 lengthNative(NativeArguments& args, NativeForm) {
    return offsetResult(args, nextOpenStream<S>(args).length());
}
// h, position -> none.
template <class S>
TInt32 setPositionNative(NativeArguments& args, NativeForm) {
    S& stream = nextOpenStream<S>(args);
    const TInt32 position = args.integer();
    checkPosition(position);
    if (!stream.setPosition(position)) ErrorHandling::throwError(ErrorHandling::IO);
    return args.none();
}
// h -> none. Closing a null holder or a closed stream does nothing.
template <class S>
TInt32 closeNative(NativeArguments& args, NativeForm) {
    if (S* stream = nextStream<S>(args)) {
        if (stream->isOpen()) stream->close();
    }
    return args.none();
}
// h -> -1 when the stream is open, else 0.
template <class S>
TInt32 isOpenNative(NativeArguments& args, NativeForm) {
    const S* stream = nextStream<S>(args);
    return args.resultWord(stream && stream->isOpen() ? -1 : 0);
}

// The next argument as a path; a null string is empty.
CAppsString nextPath(NativeArguments& args);
// The next argument as a path that must not be empty (code 6 with `whenEmpty`).
CAppsString nextPath(NativeArguments& args, const char* whenEmpty);

// The target (argument 0) receives a new holder of the stream; pops every argument.
template <class S>
TInt32 holdInTarget(NativeArguments& args, std::unique_ptr<S> stream) {
    return args.constructInTarget<StreamHolder>(StreamHolder::kHeapType, std::move(stream));
}
// Code 7 "Could not open file: " and the path.
[[noreturn]] void couldNotOpen(const CAppsString& path);

}  // namespace StreamNatives
