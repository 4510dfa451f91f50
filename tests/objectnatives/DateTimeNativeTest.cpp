// The DateTime natives (group 29) on a machine's stack.
#include <climits>

#include "DateTime.h"
#include "NativeStack.h"
#include "ObjectNatives.h"
#include "TimezoneGuard.h"

namespace {

// The seven fields are listed in the order index 4 expects them on the stack, after the target
// cell.
struct Fields {
    TInt32 day, month, year, hour, minute, second, timezone;
};

// Local time is two hours ahead of UTC all year.
class DateTimeNativeTest : public ::testing::Test, public NativeStack {
protected:
    // Each test gets its own guard as a fixture member, so the fixed local zone holds for the
    // whole test.
    TimezoneGuard zone{kUtcPlusTwo};

    // The result is the stack top after the native runs: the tests read -1 as everything consumed,
    // 0 as one result left and, on a refused call, the index of the last argument left in place.
    TInt32 call(TInt32 index) { return dateTimeNative(&state(), index); }

    void pushFields(const Fields& f) {
        for (TInt32 value : {f.day, f.month, f.year, f.hour, f.minute, f.second, f.timezone}) push(value);
    }
    // A date-time value (its pointer cell) made by index 4.
    TInt32 make(const Fields& f) {
        // Clearing first keeps the target in slot 0 and stops earlier leftovers from shifting the
        // arguments.
        clear();
        // The cell starts empty; a successful index 4 stores the new object's reference in it, and
        // a refused one leaves it 0.
        const TInt32 target = newCell();
        push(target);
        pushFields(f);
        EXPECT_EQ(call(4), -1);
        return target;
    }
    // Runs an index that leaves one slot and returns it.
    TInt32 ask(TInt32 index, std::vector<TInt32> args) {
        clear();
        for (TInt32 arg : args) push(arg);
        EXPECT_EQ(call(index), 0);
        // The single result replaces the arguments in slot 0.
        return slot(0);
    }
    void run(TInt32 index, std::vector<TInt32> args) {
        clear();
        for (TInt32 arg : args) push(arg);
        EXPECT_EQ(call(index), -1);
    }
    // Index 21 returns a string, which text converts.
    std::string textOf(TInt32 date) { return text(ask(21, {date})); }
    // Index `index` on (d, n) fails with code 6 and `detail`.
    void refuses(TInt32 index, TInt32 d, TInt32 n, const std::string& detail) {
        clear();
        push(d);
        push(n);
        // Every refusal here uses error code 6, with the field's message after the exception name.
        EXPECT_RUNTIME_ERROR_MESSAGE(call(index), 6, "InvalidArgumentException: " + detail);
    }
};

// Days are checked against the month and leap years (29 February 2009 is refused, 2008 accepted).
// Years run from 1 to 9999, and the timezone flag may only be 0 or 1.
TEST_F(DateTimeNativeTest, ConstructionChecksEachField) {
    struct Case {
        Fields fields;
        const char* message;
    };
    // One bad value in each argument slot, so each slot reaches its field;
    // the order of the checks is the date-time object's own.
    const Case cases[] = {
        {{32, 3, 2009, 8, 5, 0, 1}, "Invalid day"},
        {{7, 13, 2009, 8, 5, 0, 1}, "Invalid month"},
        {{7, 3, 10000, 8, 5, 0, 1}, "Invalid year"},
        {{7, 3, 2009, 24, 5, 0, 1}, "Invalid hour"},
        {{7, 3, 2009, 8, 60, 0, 1}, "Invalid minute"},
        {{7, 3, 2009, 8, 5, -1, 1}, "Invalid second"},
        {{7, 3, 2009, 8, 5, 0, 2}, "Invalid timezone"},
        // Dates that do not exist are refused rather than built.
        {{1, 1, 0, 0, 0, 0, 1}, "Invalid year"},
        {{31, 4, 2009, 0, 0, 0, 1}, "Invalid day"},
        {{29, 2, 2009, 0, 0, 0, 0}, "Invalid day"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        clear();
        const TInt32 target = newCell();
        push(target);
        pushFields(c.fields);
        EXPECT_RUNTIME_ERROR_MESSAGE(call(4), 6, std::string("InvalidArgumentException: ") + c.message);
        // After a refusal all eight pushed words remain (top is 7) and the cell still holds 0, so
        // nothing was built.
        EXPECT_EQ(top(), 7);
        EXPECT_EQ(cellWord(target), 0);
    }
    make({29, 2, 2008, 0, 0, 0, 0});
    EXPECT_EQ(top(), -1);
}

TEST_F(DateTimeNativeTest, FieldsAndText) {
    const TInt32 d = make({7, 3, 2009, 8, 5, 0, 1});
    EXPECT_EQ(heap().liveEntry(cellWord(d))->gcCode, Vantel::DateTime::kHeapType);
    const TInt32 expected[] = {7, 3, 2009, 8, 5, 0, 1};
    // Indices 7 to 13 read day, month, year, hour, minute, second and timezone, in the order the
    // fields were given.
    for (TInt32 index = 7; index <= 13; ++index) EXPECT_EQ(ask(index, {d}), expected[index - 7]) << index;
    // A timezone flag of 1 adds the trailing Z, and years are zero-padded to four digits.
    EXPECT_EQ(textOf(d), "2009-03-07 08:05:00Z");
    EXPECT_EQ(textOf(make({2, 1, 5, 3, 4, 5, 0})), "0005-01-02 03:04:05");
    EXPECT_EQ(textOf(make({31, 12, 950, 23, 59, 59, 1})), "0950-12-31 23:59:59Z");
}

TEST_F(DateTimeNativeTest, SettersAddingAndConversion) {
    const TInt32 d = make({31, 1, 2009, 8, 5, 0, 1});
    // Indices 14 to 19 set day, month, year, hour, minute and second. Each check is against the
    // current other fields, so a refused setter leaves the value unchanged.
    run(15, {d, 3});  // month 3 keeps day 31
    EXPECT_EQ(textOf(d), "2009-03-31 08:05:00Z");
    refuses(15, d, 4, "Invalid day");  // 31 April
    EXPECT_EQ(textOf(d), "2009-03-31 08:05:00Z");
    run(14, {d, 1});
    run(16, {d, 2010});
    run(17, {d, 23});
    run(18, {d, 0});
    run(19, {d, 59});
    EXPECT_EQ(textOf(d), "2010-03-01 23:00:59Z");
    refuses(19, d, 60, "Invalid second");

    // Index 5 adds days, hours, minutes and seconds. Worked example: 2010-03-01 23:00:59 plus 59
    // minutes and 1 second gives 03-02 00:00:00, and one day more gives 03-03.
    run(5, {d, 1, 0, 59, 1});  // a day, 59 minutes and a second later
    EXPECT_EQ(textOf(d), "2010-03-03 00:00:00Z");
    // Index 6 subtracts the same fields: 48 hours back from 03-03 00:00 is 03-01 00:00.
    run(6, {d, 0, 48, 0, 0});
    EXPECT_EQ(textOf(d), "2010-03-01 00:00:00Z");

    // Index 20 converts to the given zone flag: 00:00 UTC becomes 02:00 local under the +2 zone
    // and loses the Z.
    run(20, {d, 0});
    EXPECT_EQ(textOf(d), "2010-03-01 02:00:00");
    refuses(20, d, 2, "Invalid timezone");
}

TEST_F(DateTimeNativeTest, LocalAndUtcCompareAfterConversion) {
    const TInt32 local = make({7, 3, 2009, 10, 5, 0, 0});  // 08:05 UTC
    const TInt32 utc = make({7, 3, 2009, 8, 5, 0, 1});
    const TInt32 earlierLocal = make({7, 3, 2009, 10, 4, 59, 0});
    struct Case {
        TInt32 index;
        TInt32 d;
        TInt32 e;
        TInt32 expected;
    };
    const Case cases[] = {
        {24, local, utc, 1},        {25, local, utc, 0},        {27, local, utc, 1},
        {29, utc, local, 1},        {26, earlierLocal, utc, 1}, {28, earlierLocal, utc, 0},
        {28, utc, earlierLocal, 1}, {26, utc, earlierLocal, 0}, {25, earlierLocal, utc, 1},
    };
    // Each pair is compared as an instant, so 10:05 local and 08:05 UTC count as the same moment
    // under the +2 zone.
    for (const Case& c : cases) EXPECT_EQ(ask(c.index, {c.d, c.e}), c.expected) << c.index;
    // Comparing converts a copy: both keep their timezone.
    EXPECT_EQ(ask(13, {utc}), 1);
    EXPECT_EQ(ask(13, {local}), 0);
}

TEST_F(DateTimeNativeTest, CopiesAndIdentity) {
    const TInt32 d = make({7, 3, 2009, 8, 5, 0, 1});
    // Indices 2 and 3 both produce a separate object with equal fields. Index 22 tests for the
    // same object and 23 for a different one, while 24 compares values.
    for (TInt32 index : {2, 3}) {
        clear();
        const TInt32 copy = newCell();
        push(copy);
        push(d);
        ASSERT_EQ(call(index), -1);
        EXPECT_NE(cellWord(copy), cellWord(d));
        EXPECT_EQ(textOf(copy), textOf(d));
        EXPECT_EQ(ask(22, {d, copy}), 0);
        EXPECT_EQ(ask(23, {d, copy}), 1);
        EXPECT_EQ(ask(24, {d, copy}), 1);
    }
    // A second cell holding the same reference makes 22 report identity.
    const TInt32 sameObject = newCell(cellWord(d));
    EXPECT_EQ(ask(22, {d, sameObject}), 1);
    EXPECT_EQ(ask(23, {d, sameObject}), 0);
}

TEST_F(DateTimeNativeTest, TheCurrentTimeIsLocal) {
    clear();
    const TInt32 now = newCell();
    push(now);
    // Index 1 stores the current time into the cell, with timezone flag 0 (local).
    ASSERT_EQ(call(1), -1);
    EXPECT_EQ(ask(13, {now}), 0);
    EXPECT_GE(ask(9, {now}), 2024);
}

TEST_F(DateTimeNativeTest, RefusalsOfTheGroup) {
    const TInt32 d = make({7, 3, 2009, 8, 5, 0, 1});
    push(d);
    // Unknown indices raise code 10 and name the index. A string where a date is expected raises
    // 11, an empty cell raises the null-pointer code 1, and a null copy target also raises 1.
    EXPECT_RUNTIME_ERROR_MESSAGE(call(30), 10, "VMException: DateTime: 30");
    EXPECT_RUNTIME_ERROR_MESSAGE(call(0), 10, "VMException: DateTime: 0");
    clear();
    push(newString("not a date"));
    EXPECT_RUNTIME_ERROR(call(7), 11);
    clear();
    push(newCell());
    EXPECT_RUNTIME_ERROR_MESSAGE(call(7), 1, "NullPointerException: NULL pointer");
    clear();
    push(0);
    push(d);
    EXPECT_RUNTIME_ERROR(call(2), 1);
}

}  // namespace
