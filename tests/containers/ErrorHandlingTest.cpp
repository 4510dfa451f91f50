#include <gtest/gtest.h>

#include <thread>

#include "ErrorAssertions.h"

namespace {

struct MessageCase {
    TInt32 code;
    const char* detail;
    const char* message;
};

TEST(ErrorHandling, MessagesFollowTheCodeTable) {
    const MessageCase cases[] = {
        {1, "", "NullPointerException"},
        {2, "", "IndexOutOfBoundsException"},
        {3, "Division by zero.", "DivisionByZeroException: Division by zero."},
        {4, "", "DataFormatException: "},
        {4, "x", "DataFormatException: : x"},
        {5, "", "RangeException"},
        {6, "", "InvalidArgumentException"},
        {7, "x", "IOException: x"},
        {8, "", "MathException"},
        {9, "", "AssertionFailedException"},
        {10, "String: 99", "VMException: String: 99"},
        {11, "", "RuntimeException"},
        {12, "", "VMRestart"},
        {13, "", "UnsupportedFeatureException"},
        {14, "", "DynamicCastException"},
        {15, "", "DLLOpeningException"},
        {0, "", "UnknownException (CODE:0)"},
        {16, "", "UnknownException (CODE:16)"},
        {99, "", "UnknownException (CODE:99)"},
        {-3, "d", "UnknownException (CODE:-3): d"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_RUNTIME_ERROR_MESSAGE(ErrorHandling::throwError(c.code, c.detail), c.code, c.message);
    }
    EXPECT_RUNTIME_ERROR_MESSAGE(ErrorHandling::throwError(2), 2, "IndexOutOfBoundsException");
}

TEST(ErrorHandling, ClearResetsTheRecord) {
    EXPECT_THROW(ErrorHandling::throwError(7, "disk"), ErrorHandlingException);
    ErrorHandling::clear();
    EXPECT_EQ(ErrorHandling::errorCode(), 0);
    EXPECT_EQ(currentErrorMessage(), "");
}

TEST(ErrorHandling, EachThreadHasItsOwnRecord) {
    EXPECT_THROW(ErrorHandling::throwError(5), ErrorHandlingException);
    TInt32 codeSeenByOtherThreadBefore = -1, codeSeenByOtherThreadAfter = -1;
    std::string otherMessage;
    std::thread other([&] {
        codeSeenByOtherThreadBefore = ErrorHandling::errorCode();  // no record yet
        try {
            ErrorHandling::throwError(7, "other");
        } catch (const ErrorHandlingException&) {
        }
        codeSeenByOtherThreadAfter = ErrorHandling::errorCode();
        otherMessage = currentErrorMessage();
    });
    other.join();
    EXPECT_EQ(codeSeenByOtherThreadBefore, 0);
    EXPECT_EQ(codeSeenByOtherThreadAfter, 7);
    EXPECT_EQ(otherMessage, "IOException: other");
    EXPECT_EQ(ErrorHandling::errorCode(), 5);
    EXPECT_EQ(currentErrorMessage(), "RangeException");
}

TEST(ErrorHandling, MessageIsLeftUnchangedWithoutARecord) {
    std::string seen;
    std::thread fresh([&] {
        OString message("kept");
        ErrorHandling::errorMessage(message);
        seen = message.toUtf8String();
    });
    fresh.join();
    EXPECT_EQ(seen, "kept");
}

TEST(ErrorHandlingDeathTest, AssertionStopsWithTheCondition) {
    EXPECT_DEATH(MCB_ASSERT(1 + 1 == 3), "1 \\+ 1 == 3");
}

}  // namespace
