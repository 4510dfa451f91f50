// DateTime natives (group 29): date-time objects made, read, changed,
// printed and compared. The object's own checks give the errors
// (ErrorHandling::InvalidArgument with the offending part's name).
#include "DateTime.h"
#include "NativeTable.h"
#include "ObjectNatives.h"

namespace {

using Vantel::DateTime;

DateTime& nextDate(NativeArguments& args) {
    return args.object<DateTime>(DateTime::kHeapType);
}

// 1: target -> the current local time.
TInt32 newCurrent(NativeArguments& args, NativeForm) {
    return args.constructInTarget<DateTime>(DateTime::kHeapType, DateTime::current(DateTime::Local));
}
// 2, 3: target, d -> a copy of d.
TInt32 newCopy(NativeArguments& args, NativeForm) {
    args.skip();
    return args.constructInTarget<DateTime>(DateTime::kHeapType, nextDate(args));
}
// 4: target, day, month, year, hour, minute, second, timezone.
TInt32 newFromFields(NativeArguments& args, NativeForm) {
    args.checkTarget(0);
    args.skip();
    const TInt32 day = args.integer(), month = args.integer(), year = args.integer();
    const TInt32 hour = args.integer(), minute = args.integer(), second = args.integer();
    const DateTime value = DateTime::fromFields(day, month, year, hour, minute, second, args.integer());
    return args.constructInTarget<DateTime>(DateTime::kHeapType, value);
}
// 5, 6 (form 1: subtract): d, days, hours, minutes, seconds.
TInt32 shift(NativeArguments& args, NativeForm subtract) {
    DateTime& d = nextDate(args);
    const TInt32 days = args.integer(), hours = args.integer(), minutes = args.integer();
    const TInt32 seconds = args.integer();
    if (subtract)
        d.subtract(days, hours, minutes, seconds);
    else
        d.add(days, hours, minutes, seconds);
    return args.none();
}
// 7-12: d -> the field of DateTime::Field that the form names.
TInt32 field(NativeArguments& args, NativeForm which) {
    return args.resultWord(nextDate(args).field(DateTime::Field(which)));
}
// 13: d -> timezone.
TInt32 timezone(NativeArguments& args, NativeForm) {
    return args.resultWord(nextDate(args).timezone());
}
// 14-19: d, n: sets the field the form names.
TInt32 setField(NativeArguments& args, NativeForm which) {
    DateTime& d = nextDate(args);
    d.setField(DateTime::Field(which), args.integer());
    return args.none();
}
// 20: d, timezone: converts d.
TInt32 convert(NativeArguments& args, NativeForm) {
    DateTime& d = nextDate(args);
    d.convertTo(args.integer());
    return args.none();
}
// 21: d -> its text.
TInt32 text(NativeArguments& args, NativeForm) {
    return args.resultString(nextDate(args).toText());
}
// 22, 23 (form 1: different): d, e are the same object.
TInt32 identity(NativeArguments& args, NativeForm different) {
    nextDate(args);
    nextDate(args);
    const bool same = args.objectReference(0) == args.objectReference(1);
    return args.resultBool(different ? !same : same);
}
// 24-29: d, e compared by date and time; the form is the Comparison::Kind.
TInt32 compare(NativeArguments& args, NativeForm kind) {
    const DateTime& d = nextDate(args);
    return args.resultBool(d.compare(Comparison::Kind(kind), nextDate(args)));
}

using Table = NativeTable<1, 29>;

constexpr Table buildTable() {
    Table t{};
    t.put(1, MCB_NATIVE(newCurrent), 1);
    t.putRun(2, 3, MCB_NATIVE(newCopy), 2);
    t.put(4, MCB_NATIVE(newFromFields), 8);
    t.putRun(5, 6, MCB_NATIVE(shift), 5);
    // Getters and setters in the order of DateTime::Field.
    t.putRun(7, 12, MCB_NATIVE(field), 1);
    t.put(13, MCB_NATIVE(timezone), 1);
    t.putRun(14, 19, MCB_NATIVE(setField), 2);
    t.put(20, MCB_NATIVE(convert), 2);
    t.put(21, MCB_NATIVE(text), 1);
    t.putRun(22, 23, MCB_NATIVE(identity), 2);
    // Comparisons in the order of Comparison::Kind: ==, !=, <, <=, >, >=.
    t.putRun(24, 29, MCB_NATIVE(compare), 2);
    return t;
}

constexpr Table kTable = buildTable();

}  // namespace

const NativeFamily dateTimeNatives{kTable};
