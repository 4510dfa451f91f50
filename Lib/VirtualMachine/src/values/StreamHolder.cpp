#include "StreamHolder.h"

#include "ErrorHandling.h"

namespace {

[[noreturn]] void invalidTypeId() {
    ErrorHandling::throwError(ErrorHandling::VM, "Invalid TYPEID");
}

}  // namespace

StreamHolder::StreamHolder(std::unique_ptr<VANTEL::InputStream> stream)
    : TYPEID(FILE_READER_TYPE_ID), mStream(std::move(stream)) {}

StreamHolder::StreamHolder(std::unique_ptr<VANTEL::OutputStream> stream)
    : TYPEID(FILE_WRITER_TYPE_ID), mStream(std::move(stream)) {}

// Deleting the stream closes its file; a writer's buffered bytes are written
// out on the way.
StreamHolder::~StreamHolder() = default;

VANTEL::InputStream& StreamHolder::inputStream() {
    if (TYPEID != FILE_READER_TYPE_ID) invalidTypeId();
    return static_cast<VANTEL::InputStream&>(*mStream);
}

VANTEL::OutputStream& StreamHolder::outputStream() {
    if (TYPEID != FILE_WRITER_TYPE_ID) invalidTypeId();
    return static_cast<VANTEL::OutputStream&>(*mStream);
}
