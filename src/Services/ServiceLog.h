#pragma once
// The host's log: every line goes to the error stream as "LOG: " plus the low
// 8 bits of each code unit, and, while a log file is set, to that file as
// "LOG: " plus the UTF-8 form of the message, flushed line by line.
#include <iostream>
#include <memory>

#include "ApplicationFiles.h"

class OString;

namespace VANTEL {
class FileOutputStream;
}

class ServiceLog {
public:
    // `files` resolves log-file paths and must outlive the log. The error
    // stream is standard error except in tests.
    explicit ServiceLog(const ApplicationFiles& files, std::ostream& errorStream = std::cerr);
    ~ServiceLog();
    ServiceLog(const ServiceLog&) = delete;
    ServiceLog& operator=(const ServiceLog&) = delete;

    void log(const OString& message);
    // Null or empty: stop file logging, true. A path that breaks the path
    // rules: false, the current log file kept. Otherwise the current log file
    // is released and the new one opened, truncating; returns whether it opened.
    bool setLogFile(const OString* path);
    bool hasLogFile() const { return mLogFile != nullptr; }

private:
    const ApplicationFiles& mFiles;
    std::ostream& mErrorStream;
    std::unique_ptr<VANTEL::FileOutputStream> mLogFile;
};
