#pragma once
// StreamHolder: how an open file reaches bytecode. A holder owns one stream,
// an input stream (a file reader) or an output stream (a file writer), and
// deletes it when the heap reclaims the holder, so that a file a program
// forgets is still closed and its buffered bytes written out.
//
// Closing the stream leaves the holder in place: it then reports the stream
// as not open. A holder asked for the stream of the other kind throws code 10
// "Invalid TYPEID"; that is bytecode's mistake, not the runtime's.
#include <memory>

#include "GCObject.h"
#include "Stream.h"
#include "Types.h"

class StreamHolder : public GCObject {
public:
    // The heap type of a holder entry.
    static constexpr TInt32 kHeapType = 12;
    // The kinds of holder.
    static constexpr TInt32 FILE_READER_TYPE_ID = 5;
    static constexpr TInt32 FILE_WRITER_TYPE_ID = 6;

    explicit StreamHolder(std::unique_ptr<VANTEL::InputStream> stream);
    explicit StreamHolder(std::unique_ptr<VANTEL::OutputStream> stream);
    ~StreamHolder() override;
    StreamHolder(const StreamHolder&) = delete;
    StreamHolder& operator=(const StreamHolder&) = delete;

    TInt32 typeId() const { return TYPEID; }

    // The stream of a reader, or of a writer; the other kind throws code 10.
    VANTEL::InputStream& inputStream();
    VANTEL::OutputStream& outputStream();

private:
    TInt32 TYPEID;
    std::unique_ptr<VANTEL::Stream> mStream;
};
