// DateTime natives (group 29): date-time objects made, read, changed,
// printed and compared. The object's own checks give the errors (code 6 with
// the offending part's name).
#include "DateTime.h"
#include "NativeTable.h"
#include "ObjectNatives.h"

namespace {

using Vantel::DateTime;

DateTime& dateOf(const NativeArguments& args, TInt32 i) {
    return args.object<DateTime>(i, DateTime::kHeapType);
}

// Indices 7-12 read and 14-19 set the fields in the order of DateTime::Field.
constexpr TInt32 kFirstGetter = 7;
constexpr TInt32 kFirstSetter = 14;
// Indices 24-29 compare in the order of Comparison::Kind.
constexpr TInt32 kFirstComparison = 24;

}  // namespace

TInt32 dateTimeNative(VMState* state, TInt32 index) {
    switch (index) {
        case 1: {  // target -> the current local time
            NativeArguments args(state, 1);
            return args.constructInTarget<DateTime>(DateTime::kHeapType, DateTime::current(DateTime::Local));
        }
        case 2:
        case 3: {  // target, d -> a copy of d
            NativeArguments args(state, 2);
            return args.constructInTarget<DateTime>(DateTime::kHeapType, dateOf(args, 1));
        }
        case 4: {  // target, day, month, year, hour, minute, second, timezone
            NativeArguments args(state, 8);
            args.checkTarget(0);
            const DateTime value = DateTime::fromFields(args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
            return args.constructInTarget<DateTime>(DateTime::kHeapType, value);
        }
        case 5:
        case 6: {  // d, days, hours, minutes, seconds: add or subtract
            NativeArguments args(state, 5);
            DateTime& d = dateOf(args, 0);
            if (index == 5)
                d.add(args[1], args[2], args[3], args[4]);
            else
                d.subtract(args[1], args[2], args[3], args[4]);
            return args.none();
        }
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12: {  // d -> day, month, year, hour, minute, second
            NativeArguments args(state, 1);
            return args.resultWord(dateOf(args, 0).field(DateTime::Field(index - kFirstGetter)));
        }
        case 13: {  // d -> timezone
            NativeArguments args(state, 1);
            return args.resultWord(dateOf(args, 0).timezone());
        }
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19: {  // d, n: set day, month, year, hour, minute, second
            NativeArguments args(state, 2);
            dateOf(args, 0).setField(DateTime::Field(index - kFirstSetter), args[1]);
            return args.none();
        }
        case 20: {  // d, timezone: convert
            NativeArguments args(state, 2);
            dateOf(args, 0).convertTo(args[1]);
            return args.none();
        }
        case 21: {  // d -> its text
            NativeArguments args(state, 1);
            return args.resultString(dateOf(args, 0).toText());
        }
        case 22:
        case 23: {  // d, e: the same object, different objects
            NativeArguments args(state, 2);
            dateOf(args, 0);
            dateOf(args, 1);
            const bool same = args.objectReference(0) == args.objectReference(1);
            return args.resultBool(index == 22 ? same : !same);
        }
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
        case 29: {  // d, e: ==, !=, <, <=, >, >= by date and time
            NativeArguments args(state, 2);
            const bool result = dateOf(args, 0).compare(Comparison::Kind(index - kFirstComparison), dateOf(args, 1));
            return args.resultBool(result);
        }
        default:
            throwUnknownNativeIndex("DateTime: ", index);
    }
}

const NativeFamily dateTimeNatives{SwitchFamily<runSwitch<dateTimeNative>>::table};
