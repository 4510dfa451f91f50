/*
 * Keeps one error record per thread, holding a code and a message, and raises errors as an empty
 * ErrorHandlingException. throwError fills the calling thread's record before throwing, so a
 * catcher reads the details through errorCode and errorMessage. The record is created lazily:
 * readers use existingRecord and never allocate, while throwError and clear create the record on
 * first use. A table indexed by code supplies each message prefix and marks which codes end a host
 * invocation.
 */
#include "ErrorHandling.h"

#include <QThreadStorage>
#include <cstdio>
#include <cstdlib>

#include "OString.h"

namespace ErrorHandling {

namespace {

struct ErrorRecord {
    OString message;
    TInt32 code = 0;
};

QThreadStorage<ErrorRecord*>& records() {
    // QThreadStorage deletes each thread's record when that thread ends.
    static QThreadStorage<ErrorRecord*> storage;
    return storage;
}

ErrorRecord* existingRecord() {
    return records().hasLocalData() ? records().localData() : nullptr;
}

ErrorRecord& record() {
    if (!records().hasLocalData()) records().setLocalData(new ErrorRecord);
    return *records().localData();
}

struct CodeInfo {
    const char* name;  // starts the message
    bool fatalToHost;  // ends the invocation instead of reaching the application
};

// Indexed by code; 0 is no error.
const CodeInfo kCodes[] = {
    {nullptr, false},
    {"NullPointerException", false},
    {"IndexOutOfBoundsException", false},
    {"DivisionByZeroException", false},
    {"DataFormatException: ", false},
    {"RangeException", false},
    {"InvalidArgumentException", false},
    {"IOException", false},
    {"MathException", false},
    {"AssertionFailedException", false},
    {"VMException", false},
    {"RuntimeException", true},
    {"VMRestart", false},
    {"UnsupportedFeatureException", false},
    {"DynamicCastException", false},
    {"DLLOpeningException", false},
};
// The table size defines the highest valid code, so its rows must stay in the same order as the
// Code enum.
constexpr TInt32 kLastCode = TInt32(sizeof kCodes / sizeof kCodes[0]) - 1;

const CodeInfo* infoOf(TInt32 code) {
    // Code 0 and any code past the table yield null, which callers treat as an unknown code.
    return code >= 1 && code <= kLastCode ? &kCodes[code] : nullptr;
}

}  // namespace

OString messageFor(TInt32 code, const OString& detail) {
    OString message;
    if (const CodeInfo* info = infoOf(code)) {
        message = OString(info->name);
    } else {
        // An unknown code such as 16 produces "UnknownException (CODE:16)".
        message = OString("UnknownException (CODE:");
        message.append(OString::fromInt(code));
        message.append(OString(")"));
    }
    if (!detail.isEmpty()) {
        // A detail follows the name after ": ". For example, code 2 with detail "5" gives
        // "IndexOutOfBoundsException: 5".
        message.append(OString(": "));
        message.append(detail);
    }
    return message;
}

bool isFatalToHost(TInt32 code) {
    const CodeInfo* info = infoOf(code);
    // In the table, only RuntimeException is marked fatal to the host.
    return info && info->fatalToHost;
}

void throwError(TInt32 code) {
    throwError(code, OString());
}

void throwError(TInt32 code, const char* detail) {
    throwError(code, OString(detail));
}

void throwError(TInt32 code, const OString& detail) {
    ErrorRecord& r = record();
    // The record is filled before the throw, so the catcher sees this code and message.
    r.message = messageFor(code, detail);
    r.code = code;
    throw ErrorHandlingException();
}

TInt32 errorCode() {
    ErrorRecord* r = existingRecord();
    return r ? r->code : 0;
}

void errorMessage(OString& out) {
    if (ErrorRecord* r = existingRecord()) out = r->message;
}

void clear() {
    ErrorRecord& r = record();
    r.message = OString();
    r.code = 0;
}

void assertionFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", condition, file, line);
    // Flushing before abort makes sure the message reaches stderr.
    std::fflush(stderr);
    std::abort();
}

}  // namespace ErrorHandling
