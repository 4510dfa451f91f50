/*
 * Tests the runtime's error record: each throwError stores a code and a message built from the
 * code table and any detail, then throws ErrorHandlingException. The record is per thread, clear()
 * empties it, and isFatalToHost marks the codes that end the host. A death test checks that
 * MCB_ASSERT stops the process and reports the failed condition.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ErrorAssertions.h"

namespace {

struct MessageCase {
    TInt32 code;
    const char* detail;
    const char* message;
    bool fatalToHost;
};

TEST(ErrorHandling, MessagesAndFatalityFollowTheCodeTable) {
    // An empty detail leaves the bare name and a detail adds ": detail", except that DataFormat
    // always carries ": "; codes outside the table, such as 0, 16, 99 and -3, are named
    // "UnknownException (CODE:n)". Of these codes only Runtime is fatal to the host.
    const MessageCase cases[] = {
        {ErrorHandling::NullPointer, "", "NullPointerException", false},
        {ErrorHandling::IndexOutOfBounds, "", "IndexOutOfBoundsException", false},
        {ErrorHandling::DivisionByZero, "Division by zero.", "DivisionByZeroException: Division by zero.", false},
        {ErrorHandling::DataFormat, "", "DataFormatException: ", false},
        {ErrorHandling::DataFormat, "x", "DataFormatException: : x", false},
        {ErrorHandling::Range, "", "RangeException", false},
        {ErrorHandling::InvalidArgument, "", "InvalidArgumentException", false},
        {ErrorHandling::IO, "x", "IOException: x", false},
        {ErrorHandling::Math, "", "MathException", false},
        {ErrorHandling::AssertionFailed, "", "AssertionFailedException", false},
        {ErrorHandling::VM, "String: 99", "VMException: String: 99", false},
        {ErrorHandling::Runtime, "", "RuntimeException", true},
        {ErrorHandling::VMRestart, "", "VMRestart", false},
        {ErrorHandling::UnsupportedFeature, "", "UnsupportedFeatureException", false},
        {ErrorHandling::DynamicCast, "", "DynamicCastException", false},
        {ErrorHandling::DLLOpening, "", "DLLOpeningException", false},
        {0, "", "UnknownException (CODE:0)", false},
        {16, "", "UnknownException (CODE:16)", false},
        {99, "", "UnknownException (CODE:99)", false},
        {-3, "d", "UnknownException (CODE:-3): d", false},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_RUNTIME_ERROR_MESSAGE(ErrorHandling::throwError(c.code, c.detail), c.code, c.message);
        EXPECT_EQ(ErrorHandling::isFatalToHost(c.code), c.fatalToHost);
    }
    // Leaving out the detail gives the same message as an empty one.
    EXPECT_RUNTIME_ERROR_MESSAGE(ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds),
                                 ErrorHandling::IndexOutOfBounds, "IndexOutOfBoundsException");
}

TEST(ErrorHandling, ClearResetsTheRecord) {
    EXPECT_THROW(ErrorHandling::throwError(ErrorHandling::IO, "disk"), ErrorHandlingException);
    ErrorHandling::clear();
    // After clear() the code reads 0 and the message is empty.
    EXPECT_EQ(ErrorHandling::errorCode(), 0);
    EXPECT_EQ(currentErrorMessage(), "");
}

TEST(ErrorHandling, EachThreadHasItsOwnRecord) {
    EXPECT_THROW(ErrorHandling::throwError(ErrorHandling::Range), ErrorHandlingException);
    TInt32 codeSeenByOtherThreadBefore = -1, codeSeenByOtherThreadAfter = -1;
    std::string otherMessage;
    std::thread other([&] {
        // The new thread starts with code 0 and then sees only its own IO error, while the main
        // thread keeps Range.
        codeSeenByOtherThreadBefore = ErrorHandling::errorCode();  // no record yet
        try {
            ErrorHandling::throwError(ErrorHandling::IO, "other");
        } catch (const ErrorHandlingException&) {
        }
        codeSeenByOtherThreadAfter = ErrorHandling::errorCode();
        otherMessage = currentErrorMessage();
    });
    other.join();
    EXPECT_EQ(codeSeenByOtherThreadBefore, 0);
    EXPECT_EQ(codeSeenByOtherThreadAfter, ErrorHandling::IO);
    EXPECT_EQ(otherMessage, "IOException: other");
    EXPECT_EQ(ErrorHandling::errorCode(), ErrorHandling::Range);
    EXPECT_EQ(currentErrorMessage(), "RangeException");
}

TEST(ErrorHandling, MessageIsLeftUnchangedWithoutARecord) {
    std::string seen;
    std::thread fresh([&] {
        OString message("kept");
        // With no record on this thread, errorMessage leaves the string it is given as it was.
        ErrorHandling::errorMessage(message);
        seen = message.toUtf8String();
    });
    fresh.join();
    EXPECT_EQ(seen, "kept");
}

TEST(ErrorHandlingDeathTest, AssertionStopsWithTheCondition) {
    // The pattern is a regular expression, so the plus signs are escaped to match the condition
    // text literally.
    EXPECT_DEATH(MCB_ASSERT(1 + 1 == 3), "1 \\+ 1 == 3");
}

}  // namespace
