// DateTime natives (group 29): date-time objects made, read, changed,
// printed and compared. The object's own checks give the errors (code 6 with
// the offending part's name).
#include "DateTime.h"
#include "NativeSlots.h"
#include "ObjectNatives.h"

namespace {

using Vantel::DateTime;

DateTime& dateOf(const NativeCall& call, TInt32 i) {
    return call.object<DateTime>(i, DateTime::kHeapType);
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
            NativeCall call(state, 1);
            return call.constructInTarget<DateTime>(DateTime::kHeapType, DateTime::current(DateTime::Local));
        }
        case 2:
        case 3: {  // target, d -> a copy of d
            NativeCall call(state, 2);
            return call.constructInTarget<DateTime>(DateTime::kHeapType, dateOf(call, 1));
        }
        case 4: {  // target, day, month, year, hour, minute, second, timezone
            NativeCall call(state, 8);
            call.checkTarget(0);
            const DateTime value = DateTime::fromFields(call[1], call[2], call[3], call[4], call[5], call[6], call[7]);
            return call.constructInTarget<DateTime>(DateTime::kHeapType, value);
        }
        case 5:
        case 6: {  // d, days, hours, minutes, seconds: add or subtract
            NativeCall call(state, 5);
            DateTime& d = dateOf(call, 0);
            if (index == 5)
                d.add(call[1], call[2], call[3], call[4]);
            else
                d.subtract(call[1], call[2], call[3], call[4]);
            return call.none();
        }
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12: {  // d -> day, month, year, hour, minute, second
            NativeCall call(state, 1);
            return call.result(dateOf(call, 0).field(DateTime::Field(index - kFirstGetter)));
        }
        case 13: {  // d -> timezone
            NativeCall call(state, 1);
            return call.result(dateOf(call, 0).timezone());
        }
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19: {  // d, n: set day, month, year, hour, minute, second
            NativeCall call(state, 2);
            dateOf(call, 0).setField(DateTime::Field(index - kFirstSetter), call[1]);
            return call.none();
        }
        case 20: {  // d, timezone: convert
            NativeCall call(state, 2);
            dateOf(call, 0).convertTo(call[1]);
            return call.none();
        }
        case 21: {  // d -> its text
            NativeCall call(state, 1);
            return call.resultString(dateOf(call, 0).toText());
        }
        case 22:
        case 23: {  // d, e: the same object, different objects
            NativeCall call(state, 2);
            dateOf(call, 0);
            dateOf(call, 1);
            const bool same = call.objectReference(0) == call.objectReference(1);
            return call.result(index == 22 ? same : !same);
        }
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
        case 29: {  // d, e: ==, !=, <, <=, >, >= by date and time
            NativeCall call(state, 2);
            const bool result = dateOf(call, 0).compare(Comparison::Kind(index - kFirstComparison), dateOf(call, 1));
            return call.result(result);
        }
        default:
            unknownNative("DateTime: ", index);
    }
}
