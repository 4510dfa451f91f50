/*
 * Writes each message as one line to the error stream and, while setLogFile has opened a file,
 * also to that file; setLogFile switches or clears the file.
 */
#include "ServiceLog.h"

#include <string>

#include "FileStreams.h"
#include "OString.h"

namespace {
const char kLinePrefix[] = "LOG: ";
// Must equal the length of kLinePrefix without its terminator (5), so the terminating NUL is never
// written.
const TInt32 kLinePrefixLength = 5;
}  // namespace

ServiceLog::ServiceLog(const ApplicationFiles& files, std::ostream& errorStream)
    : mFiles(files), mErrorStream(errorStream) {}

ServiceLog::~ServiceLog() = default;

void ServiceLog::log(const OString& message) {
    const TUint16* units = message.units();
    std::string line(kLinePrefix, kLinePrefixLength);
    line.reserve(size_t(kLinePrefixLength + message.length() + 1));
    // Keeps only the low byte of each unit: U+00E9 becomes 0xE9, but U+4E2D becomes 0x2D, a '-'.
    for (TInt32 i = 0; i < message.length(); ++i) line.push_back(char(units[i] & 0xFF));
    line.push_back('\n');
    mErrorStream.write(line.data(), std::streamsize(line.size()));
    mErrorStream.flush();

    if (!mLogFile) return;
    Vec<TUint8> utf8;
    message.toUtf8(utf8);
    // A log file that stops accepting writes is not reported: the line has
    // reached the error stream already.
    mLogFile->write(kLinePrefix, kLinePrefixLength);
    mLogFile->write(utf8.data(), utf8.size());
    mLogFile->writeByte(10);
    mLogFile->flush();
}

bool ServiceLog::setLogFile(const OString* path) {
    if (!path || path->isEmpty()) {
        mLogFile.reset();
        return true;
    }
    CAppsString resolved;
    if (!mFiles.resolve(path->toCAppsString(), resolved)) return false;
    // The old file is released before the new one is opened, so if that open fails, file logging
    // is off and hasLogFile returns false.
    mLogFile.reset();
    auto stream = std::make_unique<VANTEL::FileOutputStream>();
    if (!stream->open(resolved)) return false;
    mLogFile = std::move(stream);
    return true;
}
