/*
 * Exercises Vantel::DateTime, a date and time with a timezone code where 1 is UTC (printed with a
 * trailing Z) and 0 is the local zone. The tests cover building from fields, the text form,
 * getters and setters, moving by days, hours, minutes and seconds, conversion between the two
 * zones, comparison, the current time and file timestamps. Each test pins the local zone through a
 * TimezoneGuard, so local results do not depend on the host. Refused calls are checked by error
 * kind and message, and most tests then check that the object kept its old value.
 */
#include <gtest/gtest.h>
#include <utime.h>

#include <QDateTime>
#include <QFile>
#include <climits>
#include <string>

#include "DateTime.h"
#include "ErrorAssertions.h"
#include "FileUtility.h"
#include "TimezoneGuard.h"

using Vantel::DateTime;
using Field = DateTime::Field;

namespace {

// Turns the object's text form into a std::string, so that it can be compared with literals.
std::string text(const DateTime& d) {
    return d.toText().toUtf8String();
}

// Field values in the order DateTime::fromFields takes them: day first, year third, and the
// timezone code last.
struct Fields {
    TInt32 day, month, year, hour, minute, second, timezone;
};

DateTime make(const Fields& f) {
    return DateTime::fromFields(f.day, f.month, f.year, f.hour, f.minute, f.second, f.timezone);
}

// Local time is pinned for every test; UTC+2 unless a test picks another zone.
class DateTimeTest : public ::testing::Test {
protected:
    TimezoneGuard zone{kUtcPlusTwo};
};

// In each row exactly the field named in the message is out of range, except in the rows that name
// several bad fields. The timezone code accepts only 0 and 1, and years run from 1 to 9999.
// INT_MIN is refused as a second, not wrapped. For 29 February, 1900 is refused because a century
// year needs to be divisible by 400, while 2024 accepts the 29th but not the 30th.
TEST_F(DateTimeTest, ConstructionRefusesEachFieldInOrder) {
    struct Case {
        Fields fields;
        const char* message;
    };
    const Case cases[] = {
        {{7, 13, 2009, 8, 5, 0, 1}, "Invalid month"},
        {{7, 3, 2009, 24, 5, 0, 1}, "Invalid hour"},
        {{7, 3, 2009, 8, 5, 0, 2}, "Invalid timezone"},
        {{7, 3, 10000, 8, 5, 0, 1}, "Invalid year"},
        {{7, 3, -1, 8, 5, 0, 1}, "Invalid year"},
        {{7, 0, 2009, 8, 5, 0, 1}, "Invalid month"},
        {{0, 3, 2009, 8, 5, 0, 1}, "Invalid day"},
        {{32, 3, 2009, 8, 5, 0, 1}, "Invalid day"},
        {{7, 3, 2009, 8, 5, 0, -1}, "Invalid timezone"},
        {{7, 3, 2009, -1, 5, 0, 1}, "Invalid hour"},
        {{7, 3, 2009, 8, 60, 0, 1}, "Invalid minute"},
        {{7, 3, 2009, 8, 5, 60, 1}, "Invalid second"},
        {{7, 3, 2009, 8, 5, INT_MIN, 1}, "Invalid second"},
        // Several bad fields: the first in the order year, month, day,
        // timezone, hour, minute, second is reported.
        {{32, 13, 10000, 24, 60, 60, 2}, "Invalid year"},
        {{32, 13, 2009, 24, 60, 60, 2}, "Invalid month"},
        {{32, 12, 2009, 24, 60, 60, 2}, "Invalid day"},
        {{31, 12, 2009, 24, 60, 60, 2}, "Invalid timezone"},
        {{31, 12, 2009, 24, 60, 60, 0}, "Invalid hour"},
        {{31, 12, 2009, 23, 60, 60, 0}, "Invalid minute"},
        // Dates that do not exist.
        {{31, 4, 2009, 8, 5, 0, 1}, "Invalid day"},
        {{29, 2, 2023, 8, 5, 0, 1}, "Invalid day"},
        {{29, 2, 1900, 8, 5, 0, 0}, "Invalid day"},
        {{30, 2, 2024, 8, 5, 0, 1}, "Invalid day"},
        {{1, 1, 0, 0, 0, 0, 1}, "Invalid year"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Every refusal here has the kind InvalidArgument and a message of the form
        // "InvalidArgumentException: " followed by the case's text.
        EXPECT_RUNTIME_ERROR_MESSAGE(make(c.fields), ErrorHandling::InvalidArgument,
                                     std::string("InvalidArgumentException: ") + c.message);
    }
}

// The year is padded to four digits and every other field to two, so year 5 prints as "0005". A
// "Z" is added only for timezone 1.
TEST_F(DateTimeTest, TextPadsEveryFieldAndMarksUtc) {
    struct Case {
        Fields fields;
        const char* text;
    };
    const Case cases[] = {
        {{7, 3, 2009, 8, 5, 0, 1}, "2009-03-07 08:05:00Z"},  {{7, 3, 2009, 8, 5, 0, 0}, "2009-03-07 08:05:00"},
        {{2, 1, 5, 3, 4, 5, 1}, "0005-01-02 03:04:05Z"},     {{31, 12, 950, 23, 59, 59, 0}, "0950-12-31 23:59:59"},
        {{29, 2, 2024, 0, 0, 0, 1}, "2024-02-29 00:00:00Z"}, {{29, 2, 2000, 12, 0, 0, 1}, "2000-02-29 12:00:00Z"},
        {{1, 1, 1, 0, 0, 0, 1}, "0001-01-01 00:00:00Z"},     {{31, 12, 9999, 23, 59, 59, 1}, "9999-12-31 23:59:59Z"},
    };
    for (const Case& c : cases) {
        DateTime d = make(c.fields);
        EXPECT_EQ(text(d), c.text);
        // The timezone code survives construction unchanged.
        EXPECT_EQ(d.timezone(), c.fields.timezone);
    }
}

TEST_F(DateTimeTest, FieldsReadBackInGetterOrder) {
    DateTime d = make({7, 3, 2009, 8, 5, 9, 1});
    const TInt32 expected[] = {7, 3, 2009, 8, 5, 9};
    const Field fields[] = {Field::Day, Field::Month, Field::Year, Field::Hour, Field::Minute, Field::Second};
    // Field::Day through Field::Second read back the values given to make, in the same order.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.field(fields[i]), expected[i]);
    EXPECT_EQ(d.day(), 7);
    EXPECT_EQ(d.second(), 9);
}

// Each setter is checked alone, and so is the date it would produce. Setting month 2 on 31 January
// would give 31 February, so it is refused as "Invalid day". Year 2023 on 29 February 2024 is
// refused the same way. After any refusal the text must still match the starting value.
TEST_F(DateTimeTest, SettersCheckTheValueAndTheDateThatResults) {
    struct Case {
        Fields start;
        Field field;
        TInt32 value;
        const char* message;  // null: accepted
        const char* text;     // after the call
    };
    const Case cases[] = {
        {{7, 3, 2009, 8, 5, 0, 1}, Field::Month, 4, nullptr, "2009-04-07 08:05:00Z"},
        {{7, 3, 2009, 8, 5, 0, 1}, Field::Year, 1999, nullptr, "1999-03-07 08:05:00Z"},
        {{7, 3, 2009, 8, 5, 0, 1}, Field::Second, 59, nullptr, "2009-03-07 08:05:59Z"},
        {{30, 4, 2009, 8, 5, 0, 1}, Field::Day, 31, "Invalid day", "2009-04-30 08:05:00Z"},
        {{31, 1, 2009, 8, 5, 0, 1}, Field::Month, 2, "Invalid day", "2009-01-31 08:05:00Z"},
        {{29, 2, 2024, 8, 5, 0, 1}, Field::Year, 2023, "Invalid day", "2024-02-29 08:05:00Z"},
        {{7, 3, 2009, 8, 5, 0, 1}, Field::Day, 0, "Invalid day", "2009-03-07 08:05:00Z"},
        {{7, 3, 2009, 8, 5, 0, 1}, Field::Month, 13, "Invalid month", "2009-03-07 08:05:00Z"},
        {{7, 3, 2009, 8, 5, 0, 1}, Field::Year, 0, "Invalid year", "2009-03-07 08:05:00Z"},
        {{7, 3, 2009, 8, 5, 0, 1}, Field::Year, 10000, "Invalid year", "2009-03-07 08:05:00Z"},
        {{7, 3, 2009, 8, 5, 0, 1}, Field::Hour, 24, "Invalid hour", "2009-03-07 08:05:00Z"},
        {{7, 3, 2009, 8, 5, 0, 1}, Field::Minute, -1, "Invalid minute", "2009-03-07 08:05:00Z"},
        {{7, 3, 2009, 8, 5, 0, 1}, Field::Second, 60, "Invalid second", "2009-03-07 08:05:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DateTime d = make(c.start);
        // A null message marks a value the setter must accept.
        if (c.message) {
            EXPECT_RUNTIME_ERROR_MESSAGE(d.setField(c.field, c.value), ErrorHandling::InvalidArgument,
                                         std::string("InvalidArgumentException: ") + c.message);
        } else {
            d.setField(c.field, c.value);
        }
        EXPECT_EQ(text(d), c.text);
    }
}

TEST_F(DateTimeTest, AddAndSubtractMoveByTheSumOfTheParts) {
    DateTime d = make({31, 12, 2009, 23, 0, 0, 1});
    // The parts are days, hours, minutes, seconds: one hour after 2009-12-31 23:00 rolls over into
    // the next year.
    d.add(0, 1, 0, 0);
    EXPECT_EQ(text(d), "2010-01-01 00:00:00Z");
    d.add(1, 2, 3, 4);
    EXPECT_EQ(text(d), "2010-01-02 02:03:04Z");
    d.subtract(1, 2, 3, 4);
    EXPECT_EQ(text(d), "2010-01-01 00:00:00Z");
    // Negative parts move the other way; the parts need not be normalised.
    d.add(0, 0, -90, 30);
    // Starting at 2010-01-01 00:00:00, -90 minutes and +30 seconds give a net move of -89.5
    // minutes, so the result is 22:30:30 on the previous day.
    EXPECT_EQ(text(d), "2009-12-31 22:30:30Z");

    DateTime leap = make({1, 3, 2009, 0, 0, 0, 1});
    // 365 days before 1 March 2009 is 1 March 2008. Because 2008 is a leap year, one more day back
    // lands on 29 February.
    leap.subtract(366, 0, 0, 0);
    EXPECT_EQ(text(leap), "2008-02-29 00:00:00Z");

    // The products are formed in 64 bits: 30000 days is far beyond 32-bit seconds.
    DateTime far = make({1, 1, 2000, 0, 0, 0, 1});
    far.add(30000, 0, 0, 0);
    // 30000 days is 2,592,000,000 seconds, which is more than 2,147,483,647, the largest signed
    // 32-bit value.
    EXPECT_EQ(text(far), "2082-02-19 00:00:00Z");
}

TEST_F(DateTimeTest, MovesPastTheAllowedYearsAreRefusedAndChangeNothing) {
    DateTime last = make({31, 12, 9999, 23, 59, 59, 1});
    // One second past 9999-12-31 23:59:59 would enter year 10000, so the move is refused.
    EXPECT_RUNTIME_ERROR_MESSAGE(last.add(0, 0, 0, 1), ErrorHandling::InvalidArgument,
                                 "InvalidArgumentException: Invalid year");
    EXPECT_EQ(text(last), "9999-12-31 23:59:59Z");
    DateTime first = make({1, 1, 1, 0, 0, 0, 1});
    EXPECT_RUNTIME_ERROR(first.subtract(0, 0, 0, 1), ErrorHandling::InvalidArgument);
    // Extreme parts in either direction are refused with InvalidArgument, and the text check below
    // confirms that the object is unchanged.
    EXPECT_RUNTIME_ERROR(first.add(INT_MAX, INT_MAX, INT_MAX, INT_MAX), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(first.subtract(INT_MIN, INT_MIN, INT_MIN, INT_MIN), ErrorHandling::InvalidArgument);
    EXPECT_RUNTIME_ERROR(first.addSeconds(LLONG_MIN), ErrorHandling::InvalidArgument);
    EXPECT_EQ(text(first), "0001-01-01 00:00:00Z");
}

// In the pinned UTC+2 zone, 23:05Z becomes 01:05 local time on the next day. Converting to the
// zone already held changes nothing. Timezone codes other than 0 and 1 are refused without
// touching the value.
TEST_F(DateTimeTest, ConversionKeepsTheInstant) {
    DateTime d = make({7, 3, 2009, 23, 5, 0, 1});
    d.convertTo(0);
    EXPECT_EQ(text(d), "2009-03-08 01:05:00");
    EXPECT_EQ(d.timezone(), 0);
    d.convertTo(0);
    EXPECT_EQ(text(d), "2009-03-08 01:05:00");
    d.convertTo(1);
    EXPECT_EQ(text(d), "2009-03-07 23:05:00Z");
    EXPECT_RUNTIME_ERROR_MESSAGE(d.convertTo(2), ErrorHandling::InvalidArgument,
                                 "InvalidArgumentException: Invalid timezone");
    EXPECT_RUNTIME_ERROR(d.convertTo(-1), ErrorHandling::InvalidArgument);
    EXPECT_EQ(text(d), "2009-03-07 23:05:00Z");

    // Local 0001-01-01 00:30 lies before the first allowed year in UTC.
    DateTime early = make({1, 1, 1, 0, 30, 0, 0});
    // 00:30 local in UTC+2 is 22:30 on 31 December of year 0 in UTC, so the conversion is refused
    // and the local value stays.
    EXPECT_RUNTIME_ERROR_MESSAGE(early.convertTo(1), ErrorHandling::InvalidArgument,
                                 "InvalidArgumentException: Invalid year");
    EXPECT_EQ(text(early), "0001-01-01 00:30:00");
}

// compare takes a kind and the other object and converts the second object into the first object's
// timezone before comparing. Each row lists the six expected answers in the order of kinds. In the
// fifth row, local 01:00 on 8 March is 23:00Z on 7 March, so all equality kinds hold.
TEST_F(DateTimeTest, ComparisonConvertsTheSecondToTheFirstsTimezone) {
    using Comparison::Kind;
    const Kind kinds[] = {Kind::Equal,       Kind::NotEqual, Kind::Less,
                          Kind::LessOrEqual, Kind::Greater,  Kind::GreaterOrEqual};
    struct Case {
        Fields d, e;
        bool expected[6];  // ==, !=, <, <=, >, >=
    };
    const Case cases[] = {
        // Local 10:05 in UTC+2 is 08:05Z: the same instant.
        {{7, 3, 2009, 10, 5, 0, 0}, {7, 3, 2009, 8, 5, 0, 1}, {true, false, false, true, false, true}},
        {{7, 3, 2009, 8, 5, 0, 1}, {7, 3, 2009, 10, 5, 0, 0}, {true, false, false, true, false, true}},
        // Local 10:05 is before 09:00Z although its fields are larger.
        {{7, 3, 2009, 10, 5, 0, 0}, {7, 3, 2009, 9, 0, 0, 1}, {false, true, true, true, false, false}},
        {{7, 3, 2009, 9, 0, 0, 1}, {7, 3, 2009, 10, 5, 0, 0}, {false, true, false, false, true, true}},
        // Across the date line of the conversion.
        {{8, 3, 2009, 1, 0, 0, 0}, {7, 3, 2009, 23, 0, 0, 1}, {true, false, false, true, false, true}},
        // Same timezone: year before month before day before the time.
        {{31, 12, 2009, 23, 59, 59, 1}, {1, 1, 2010, 0, 0, 0, 1}, {false, true, true, true, false, false}},
        {{1, 2, 2009, 0, 0, 0, 0}, {31, 1, 2009, 23, 59, 59, 0}, {false, true, false, false, true, true}},
        {{7, 3, 2009, 8, 5, 1, 0}, {7, 3, 2009, 8, 5, 0, 0}, {false, true, false, false, true, true}},
    };
    for (const Case& c : cases) {
        DateTime d = make(c.d), e = make(c.e);
        SCOPED_TRACE(text(d) + " vs " + text(e));
        for (int k = 0; k < 6; ++k) EXPECT_EQ(d.compare(kinds[k], e), c.expected[k]) << "kind " << k;
        // Nothing is converted in place.
        EXPECT_EQ(e.timezone(), c.e.timezone);
    }
}

// d is 00:00Z on 1 January of year 1. e, at local 00:30 in UTC+2, is 22:30Z of the previous day,
// so e is the earlier instant. compareTo gives a positive value for d against e and a negative one
// the other way, without building a UTC object for e.
TEST_F(DateTimeTest, ComparisonWorksAtTheEdgeOfTheAllowedYears) {
    // e converted to UTC would fall in year 0, which no object may hold.
    DateTime d = make({1, 1, 1, 0, 0, 0, 1});
    DateTime e = make({1, 1, 1, 0, 30, 0, 0});
    EXPECT_GT(d.compareTo(e), 0);
    EXPECT_LT(e.compareTo(d), 0);
}

TEST_F(DateTimeTest, CurrentTimeInEitherTimezone) {
    // The bounds are widened by one second on each side, because the clock is read between them
    // and the object holds whole seconds.
    QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    DateTime utc = DateTime::current(1);
    DateTime local = DateTime::current(0);
    QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    // Builds a UTC DateTime from Qt's UTC time, so that both results can be bounded by the same
    // two instants.
    auto fromQt = [](const QDateTime& q) {
        return DateTime::fromFields(q.date().day(), q.date().month(), q.date().year(), q.time().hour(),
                                    q.time().minute(), q.time().second(), 1);
    };
    EXPECT_EQ(utc.timezone(), 1);
    EXPECT_EQ(local.timezone(), 0);
    for (const DateTime& now : {utc, local}) {
        // The local result is compared with UTC bounds as well, which relies on compareTo
        // converting between zones.
        EXPECT_GE(now.compareTo(fromQt(before)), 0) << text(now);
        EXPECT_LE(now.compareTo(fromQt(after)), 0) << text(now);
    }
    EXPECT_RUNTIME_ERROR_MESSAGE(DateTime::current(2), ErrorHandling::InvalidArgument,
                                 "InvalidArgumentException: Invalid timezone");
}

// Tests the day the central European clock jumped forward: local 02:00 to 02:59 does not exist
// that day. Such times are refused as "Invalid hour", both at construction and through setField.
TEST(DateTimeClockChange, LocalTimesSkippedByTheClockAreRefused) {
    TimezoneGuard zone(kCentralEurope);
    EXPECT_RUNTIME_ERROR_MESSAGE(DateTime::fromFields(29, 3, 2009, 2, 30, 0, 0), ErrorHandling::InvalidArgument,
                                 "InvalidArgumentException: Invalid hour");
    // The same fields exist in UTC.
    EXPECT_EQ(text(DateTime::fromFields(29, 3, 2009, 2, 30, 0, 1)), "2009-03-29 02:30:00Z");

    DateTime d = DateTime::fromFields(29, 3, 2009, 1, 30, 0, 0);
    EXPECT_RUNTIME_ERROR(d.setField(Field::Hour, 2), ErrorHandling::InvalidArgument);
    EXPECT_EQ(text(d), "2009-03-29 01:30:00");
    // One hour of real time later the clock shows 03:30.
    d.add(0, 1, 0, 0);
    EXPECT_EQ(text(d), "2009-03-29 03:30:00");
    d.convertTo(1);
    EXPECT_EQ(text(d), "2009-03-29 01:30:00Z");
    // In summer the zone is two hours ahead.
    DateTime summer = DateTime::fromFields(1, 7, 2009, 12, 0, 0, 1);
    summer.convertTo(0);
    EXPECT_EQ(text(summer), "2009-07-01 14:00:00");
}

// File timestamps are read as UTC, and a CFileDateTime gives its fields from the year down to the
// second. A default-constructed record is refused.
TEST_F(DateTimeTest, FileTimesAreUtc) {
    EXPECT_EQ(text(DateTime::fromFileDateTime(CFileDateTime{2009, 3, 7, 8, 5, 0})), "2009-03-07 08:05:00Z");
    EXPECT_RUNTIME_ERROR(DateTime::fromFileDateTime(CFileDateTime{}), ErrorHandling::InvalidArgument);

    // Through the file utilities: a file last modified at 2009-03-07 08:05:00 UTC.
    const char* path = MCB_TEST_BINARY_DIR "/dated-file";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The access time and the modification time are both set to the same count of seconds since
    // the Unix epoch.
    utimbuf times{1236413100, 1236413100};
    ASSERT_EQ(utime(path, &times), 0);
    CFileDateTime record;
    // getFileDateTime reports success with true and fills the record from the file's modification
    // time.
    ASSERT_TRUE(FileUtility::getFileDateTime(CAppsString(path), record));
    EXPECT_EQ(text(DateTime::fromFileDateTime(record)), "2009-03-07 08:05:00Z");
    // The file is removed so that a later run starts without it.
    file.remove();
}

}  // namespace
