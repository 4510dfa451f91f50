#pragma once
// Assertions about the runtime's error type: the code and message left in the
// thread's error record by a statement that throws ErrorHandlingException.
#include <gtest/gtest.h>

#include <string>

#include "ErrorHandling.h"
#include "OString.h"

inline std::string currentErrorMessage() {
    OString message;
    ErrorHandling::errorMessage(message);
    return message.toUtf8String();
}

#define EXPECT_RUNTIME_ERROR(statement, expectedCode)                                   \
    do {                                                                                \
        ErrorHandling::clear();                                                         \
        EXPECT_THROW(statement, ErrorHandlingException);                                \
        EXPECT_EQ(ErrorHandling::errorCode(), (expectedCode)) << currentErrorMessage(); \
    } while (0)

#define EXPECT_RUNTIME_ERROR_MESSAGE(statement, expectedCode, expectedMessage) \
    do {                                                                       \
        EXPECT_RUNTIME_ERROR(statement, expectedCode);                         \
        EXPECT_EQ(currentErrorMessage(), std::string(expectedMessage));        \
    } while (0)
