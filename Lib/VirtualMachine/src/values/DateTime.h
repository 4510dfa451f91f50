#pragma once
// Vantel::DateTime: the date-time object of the DateTime natives (group 29).
//
// A calendar date and a time of day to the second, in local time or in UTC.
// Every change goes through a QDateTime of the object's time zone (local or UTC) and the
// fields are read back from it, so an object only ever holds a date and time
// that exists: years 1 to 9999, real calendar days, and in local time no time
// that the clocks skip. Failures throw InvalidArgument with the name of the offending
// part ("Invalid day" and so on) and leave the object unchanged.
#include "Comparison.h"
#include "GCObject.h"
#include "OString.h"
#include "Types.h"

class QDateTime;
struct CFileDateTime;

namespace Vantel {

class DateTime : public GCObject {
public:
    // The heap type of a date-time entry.
    static constexpr TInt32 kHeapType = 15;

    enum Timezone : TInt32 { Local = 0, Utc = 1 };
    // The fields in the order of the getters (indices 7-12) and of the
    // setters (indices 14-19).
    enum class Field { Day, Month, Year, Hour, Minute, Second };

    // 1970-01-01 00:00:00 UTC.
    DateTime() = default;

    // The current time in the timezone (0 local, 1 UTC, else "Invalid timezone"),
    // to the second.
    static DateTime current(TInt32 timezone);
    // Checks, in this order, each compared as unsigned: year 1..9999 ("Invalid
    // year"), month 1..12, day 1..31, timezone 0..1, hour 0..23, minute 0..59,
    // second 0..59; then that the day exists in that month and year ("Invalid
    // day") and that a local time is not skipped by a clock change ("Invalid
    // hour").
    static DateTime fromFields(TInt32 day, TInt32 month, TInt32 year, TInt32 hour, TInt32 minute, TInt32 second,
                               TInt32 timezone);
    // A file's modification time, which the file utilities give in UTC.
    static DateTime fromFileDateTime(const CFileDateTime& utc);

    TInt32 timezone() const { return mTimezone; }
    TInt32 day() const { return mDay; }
    TInt32 month() const { return mMonth; }
    TInt32 year() const { return mYear; }
    TInt32 hour() const { return mHour; }
    TInt32 minute() const { return mMinute; }
    TInt32 second() const { return mSecond; }
    TInt32 field(Field which) const;

    // Sets one field, keeping the others; a value out of its range throws with
    // the field's name, a date that does not exist "Invalid day", a skipped
    // local time "Invalid hour".
    void setField(Field which, TInt32 value);

    // Moves the time by days x 86400 + hours x 3600 + minutes x 60 + seconds
    // seconds of real time. A result outside the years 1..9999 throws
    // "Invalid year".
    void add(TInt32 days, TInt32 hours, TInt32 minutes, TInt32 seconds);
    void subtract(TInt32 days, TInt32 hours, TInt32 minutes, TInt32 seconds);
    void addSeconds(TInt64 seconds);

    // The same instant in the other timezone (0 or 1, else "Invalid timezone").
    void convertTo(TInt32 timezone);

    // "YYYY-MM-DD hh:mm:ss", with "Z" appended for UTC.
    OString toText() const;

    // Field by field from the year down to the second: negative, 0 or positive.
    // Both must be in the same timezone.
    TInt32 compareTimeTo(const DateTime& other) const;
    // As compareTimeTo, with `other` first converted to this object's timezone.
    TInt32 compareTo(const DateTime& other) const;
    bool compare(Comparison::Kind kind, const DateTime& other) const {
        return Comparison::compare(kind, compareTo(other), 0);
    }

private:
    // Unchecked: the fields of `value` as they are.
    explicit DateTime(const QDateTime& value);

    QDateTime toQDateTime() const;
    // Takes the fields of `value` when it is a valid date-time within the
    // years 1..9999; throws otherwise, changing nothing.
    void assign(const QDateTime& value);

    TInt32 mTimezone = Utc;
    TInt32 mDay = 1;
    TInt32 mMonth = 1;
    TInt32 mYear = 1970;
    TInt32 mHour = 0;
    TInt32 mMinute = 0;
    TInt32 mSecond = 0;
};

}  // namespace Vantel
