#include "DateTime.h"

#include <QDateTime>
#include <cstdio>

#include "ErrorHandling.h"
#include "FileUtility.h"

namespace Vantel {

namespace {

// The range of each field and the text a value outside it is refused with,
// in the order of DateTime::Field.
struct FieldRule {
    TUint32 first;
    TUint32 last;
    const char* error;
};
constexpr FieldRule kFieldRules[] = {
    {1, 31, "Invalid day"},  {1, 12, "Invalid month"},  {1, 9999, "Invalid year"},
    {0, 23, "Invalid hour"}, {0, 59, "Invalid minute"}, {0, 59, "Invalid second"},
};
constexpr TInt32 kFieldCount = TInt32(sizeof(kFieldRules) / sizeof(kFieldRules[0]));

// More seconds than lie between the first and the last allowed year: a move
// this large cannot end inside them.
constexpr TInt64 kLargestMove = TInt64(10000) * 366 * 86400;

[[noreturn]] void refuse(const char* error) {
    ErrorHandling::throwError(ErrorHandling::InvalidArgument, error);
}

// Negative values compare as large unsigned ones and fail too.
void checkField(DateTime::Field which, TInt32 value) {
    const FieldRule& rule = kFieldRules[TInt32(which)];
    if (TUint32(value) < rule.first || TUint32(value) > rule.last) refuse(rule.error);
}

void checkTimezone(TInt32 timezone) {
    if (TUint32(timezone) > DateTime::Utc) refuse("Invalid timezone");
}

Qt::TimeSpec specOf(TInt32 timezone) {
    return timezone == DateTime::Utc ? Qt::UTC : Qt::LocalTime;
}

// The six fields indexed by DateTime::Field.
struct Parts {
    TInt32 value[kFieldCount];
    TInt32& operator[](DateTime::Field which) { return value[TInt32(which)]; }
};

// The date-time of checked fields; a day that the month does not have throws
// "Invalid day", a local time that a clock change skips "Invalid hour".
QDateTime compose(Parts parts, TInt32 timezone) {
    using F = DateTime::Field;
    QDate date(parts[F::Year], parts[F::Month], parts[F::Day]);
    if (!date.isValid()) refuse("Invalid day");
    QTime time(parts[F::Hour], parts[F::Minute], parts[F::Second]);
    QDateTime value(date, time, specOf(timezone));
    // Qt either refuses a skipped local time or moves it past the gap.
    if (!value.isValid() || value.date() != date || value.time() != time) refuse("Invalid hour");
    return value;
}

}  // namespace

DateTime::DateTime(const QDateTime& value)
    : mTimezone(value.timeSpec() == Qt::UTC ? Utc : Local),
      mDay(value.date().day()),
      mMonth(value.date().month()),
      mYear(value.date().year()),
      mHour(value.time().hour()),
      mMinute(value.time().minute()),
      mSecond(value.time().second()) {}

DateTime DateTime::current(TInt32 timezone) {
    checkTimezone(timezone);
    return DateTime(timezone == Utc ? QDateTime::currentDateTimeUtc() : QDateTime::currentDateTime());
}

DateTime DateTime::fromFields(TInt32 day, TInt32 month, TInt32 year, TInt32 hour, TInt32 minute, TInt32 second,
                              TInt32 timezone) {
    checkField(Field::Year, year);
    checkField(Field::Month, month);
    checkField(Field::Day, day);
    checkTimezone(timezone);
    checkField(Field::Hour, hour);
    checkField(Field::Minute, minute);
    checkField(Field::Second, second);
    DateTime result;
    result.assign(compose(Parts{{day, month, year, hour, minute, second}}, timezone));
    return result;
}

DateTime DateTime::fromFileDateTime(const CFileDateTime& utc) {
    return fromFields(utc.day, utc.month, utc.year, utc.hour, utc.minute, utc.second, Utc);
}

TInt32 DateTime::field(Field which) const {
    switch (which) {
        case Field::Day:
            return mDay;
        case Field::Month:
            return mMonth;
        case Field::Year:
            return mYear;
        case Field::Hour:
            return mHour;
        case Field::Minute:
            return mMinute;
        case Field::Second:
            return mSecond;
    }
    return 0;
}

void DateTime::setField(Field which, TInt32 value) {
    checkField(which, value);
    Parts parts{{mDay, mMonth, mYear, mHour, mMinute, mSecond}};
    parts[which] = value;
    assign(compose(parts, mTimezone));
}

void DateTime::add(TInt32 days, TInt32 hours, TInt32 minutes, TInt32 seconds) {
    addSeconds(TInt64(days) * 86400 + TInt64(hours) * 3600 + TInt64(minutes) * 60 + seconds);
}

void DateTime::subtract(TInt32 days, TInt32 hours, TInt32 minutes, TInt32 seconds) {
    // Each product stays far inside 64 bits, so the negation cannot overflow.
    addSeconds(-(TInt64(days) * 86400 + TInt64(hours) * 3600 + TInt64(minutes) * 60 + seconds));
}

void DateTime::addSeconds(TInt64 seconds) {
    if (seconds > kLargestMove || seconds < -kLargestMove) refuse("Invalid year");
    assign(toQDateTime().addSecs(seconds));
}

void DateTime::convertTo(TInt32 timezone) {
    checkTimezone(timezone);
    if (timezone != mTimezone) assign(toQDateTime().toTimeSpec(specOf(timezone)));
}

OString DateTime::toText() const {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d%s", mYear, mMonth, mDay, mHour, mMinute, mSecond,
                  mTimezone == Utc ? "Z" : "");
    return OString(text);
}

TInt32 DateTime::compareTimeTo(const DateTime& other) const {
    MCB_ASSERT(mTimezone == other.mTimezone);
    const TInt32 mine[] = {mYear, mMonth, mDay, mHour, mMinute, mSecond};
    const TInt32 theirs[] = {other.mYear, other.mMonth, other.mDay, other.mHour, other.mMinute, other.mSecond};
    for (TInt32 i = 0; i < kFieldCount; ++i) {
        if (mine[i] != theirs[i]) return mine[i] < theirs[i] ? -1 : 1;
    }
    return 0;
}

TInt32 DateTime::compareTo(const DateTime& other) const {
    if (other.mTimezone == mTimezone) return compareTimeTo(other);
    // Unchecked, so that a date at the edge of the allowed years still compares.
    return compareTimeTo(DateTime(other.toQDateTime().toTimeSpec(specOf(mTimezone))));
}

QDateTime DateTime::toQDateTime() const {
    return QDateTime(QDate(mYear, mMonth, mDay), QTime(mHour, mMinute, mSecond), specOf(mTimezone));
}

void DateTime::assign(const QDateTime& value) {
    if (!value.isValid()) refuse("Invalid year");
    DateTime result(value);
    checkField(Field::Year, result.mYear);
    *this = result;
}

}  // namespace Vantel
