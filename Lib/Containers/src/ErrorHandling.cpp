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

const char* const kNames[] = {
    nullptr,
    "NullPointerException",
    "IndexOutOfBoundsException",
    "DivisionByZeroException",
    "DataFormatException: ",
    "RangeException",
    "InvalidArgumentException",
    "IOException",
    "MathException",
    "AssertionFailedException",
    "VMException",
    "RuntimeException",
    "VMRestart",
    "UnsupportedFeatureException",
    "DynamicCastException",
    "DLLOpeningException",
};

}  // namespace

OString messageFor(TInt32 code, const OString& detail) {
    OString message;
    if (code >= 1 && code <= 15) {
        message = OString(kNames[code]);
    } else {
        message = OString("UnknownException (CODE:");
        message.append(OString::fromInt(code));
        message.append(OString(")"));
    }
    if (!detail.isEmpty()) {
        message.append(OString(": "));
        message.append(detail);
    }
    return message;
}

void throwError(TInt32 code) {
    throwError(code, OString());
}

void throwError(TInt32 code, const char* detail) {
    throwError(code, OString(detail));
}

void throwError(TInt32 code, const OString& detail) {
    ErrorRecord& r = record();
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
    std::fflush(stderr);
    std::abort();
}

}  // namespace ErrorHandling
