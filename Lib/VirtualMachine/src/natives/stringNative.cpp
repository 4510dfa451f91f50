// The String natives: one table over the whole index range -128..127. Each
// entry names its operation, the number of argument slots it takes and, for
// the members of a family, which arguments that member has.
#include "stringNative.h"

#include <array>

#include "CharFunctions.h"
#include "Comparison.h"
#include "ErrorHandling.h"
#include "NativeArguments.h"
#include "TextOperations.h"

using namespace TextOperations;

namespace {

// Reads the arguments of one call in order, first to last.
class Arguments {
public:
    explicit Arguments(NativeArguments& call) : mCall(call) {}

    NativeArguments& call() { return mCall; }
    TInt32 consumed() const { return mNext; }

    OString& string() { return mCall.string(mNext++); }
    TUint16 character() { return mCall.character(mNext++); }
    TInt32 integer() { return mCall[mNext++]; }
    // A case flag: non-zero compares exactly.
    bool exact() { return mCall[mNext++] != 0; }
    // A string, or a character held in a string of its own.
    OString text(bool isCharacter) {
        if (!isCharacter) return string();
        const TUint16 unit = character();
        return OString(&unit, 1);
    }
    // A range (start, count); start < 0 throws code 5 at once.
    struct Range {
        TInt32 start;
        TInt32 count;
    };
    Range range() {
        const Range r{mCall[mNext], mCall[mNext + 1]};
        mNext += 2;
        if (r.start < 0) ErrorHandling::throwError(ErrorHandling::Range);
        return r;
    }
    Span span(const OString& over) {
        const Range r = range();
        return spanOf(r.start, r.count, over.length());
    }

private:
    NativeArguments& mCall;
    TInt32 mNext = 0;
};

// A family member's arguments, as bits of its offset in the family.
using Form = TInt32;
// Search families (find, find last, count, the removals): s, t or c, [R], [cs].
constexpr Form kSearchRange = 1, kSearchFlag = 2, kSearchChar = 4;
// Replace families: s, t, [R], u or c, [cs] (the flag comes after the replacement).
constexpr Form kReplaceFlag = 1, kReplaceChar = 2, kReplaceRange = 4;
// Most frequent character: s, [R], [cs]. Prefix and suffix: s, t, [cs].
// Split: s, t or c, [cs].
constexpr Form kSplitFlag = 1, kSplitChar = 2;

using Handler = TInt32 (*)(Arguments& args, Form form);

// ---- Shared shapes

// The arguments of a search-family member; without a flag case is ignored.
struct Search {
    OString& s;
    OString needle;
    Span span;
    bool exact;
};
Search readSearch(Arguments& args, Form form) {
    OString& s = args.string();
    OString needle = args.text(form & kSearchChar);
    const Span span = form & kSearchRange ? args.span(s) : Span::whole(s);
    const bool exact = form & kSearchFlag ? args.exact() : false;
    return Search{s, needle, span, exact};
}

// The target of a constructor receives a new string object.
TInt32 construct(Arguments& args, const OString& text) {
    return args.call().constructInTarget<OString>(GC_CODE_STRING, text);
}

// ---- Character and conversion natives

// Character queries and case mappings: the result of `query` on the character.
template <class Result, Result (*query)(TInt32)>
TInt32 characterNative(Arguments& args, Form) {
    return args.call().resultWord(TInt32(query(args.integer())));
}
TInt32 decimalText(Arguments& args, Form) {
    return args.call().resultString(OString::fromInt(args.integer()));
}
TInt32 radixText(Arguments& args, Form) {
    const TUint32 n = TUint32(args.integer());
    return args.call().resultString(OString::fromUnsigned(n, args.integer()));
}
TInt32 parseDecimal(Arguments& args, Form) {
    return args.call().resultWord(args.string().parseInt());
}
TInt32 parseRadix(Arguments& args, Form) {
    const OString& s = args.string();
    const TInt32 radix = args.integer();
    return args.call().resultWord(radix == 10 ? s.parseInt() : s.parseInt(radix));
}

// ---- Comparisons

// -118: the sign of comparing a with b under the flag.
TInt32 compareFlagged(Arguments& args, Form) {
    const OString& a = args.string();
    const OString& b = args.string();
    return args.call().resultWord(compareSign(a, b, args.exact()));
}
// -117: a's range compared with b.
TInt32 compareRange(Arguments& args, Form) {
    const OString& a = args.string();
    const OString& b = args.string();
    const Span span = args.span(a);
    const bool exact = args.exact();
    const bool nonEmpty = a.checkRange(span.first, span.last);
    const TInt32 length = nonEmpty ? span.length() : 0;
    return args.call().resultWord(
        compareSign(a.units() + (nonEmpty ? span.first : 0), length, b.units(), b.length(), exact));
}
// -116..-111: the operators, exactly; the form is the Comparison::Kind.
TInt32 compareOperator(Arguments& args, Form kind) {
    const OString& a = args.string();
    const OString& b = args.string();
    const bool result = Comparison::compare(Comparison::Kind(kind), a == b ? 0 : compareSign(a, b, true), 0);
    return args.call().resultBool(result);
}
// -110: equality ignoring case; -109 with a flag.
TInt32 equalIgnoringCase(Arguments& args, Form) {
    const OString& a = args.string();
    return args.call().resultBool(equals(a, args.string(), false));
}
TInt32 equalFlagged(Arguments& args, Form) {
    const OString& a = args.string();
    const OString& b = args.string();
    return args.call().resultBool(equals(a, b, args.exact()));
}
// -108 and -107 (form 1: with a flag): a's range equals b.
TInt32 regionEquals(Arguments& args, Form withFlag) {
    const OString& a = args.string();
    const OString& b = args.string();
    const Arguments::Range range = args.range();
    const bool exact = withFlag ? args.exact() : false;
    if (range.start == 0 && range.count < 0) return args.call().resultBool(equals(a, b, exact));
    if (b.isEmpty()) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    const Span span = spanOf(range.start, range.count, a.length());
    const bool nonEmpty = a.checkRange(span.first, span.last);
    const bool equal =
        nonEmpty && span.length() == b.length() && equalUnits(a.units() + span.first, b.units(), b.length(), exact);
    return args.call().resultBool(equal);
}

// ---- Range-first natives

TInt32 newFromRange(Arguments& args, Form) {
    const OString& s = args.string();
    const Arguments::Range r = args.range();
    return args.call().resultString(copyOfRange(s, r.start, r.count));
}
TInt32 itself(Arguments& args, Form) {
    args.string();
    return args.call().resultSlots(1);
}
// -104: an empty range inserts t at its start, any other is replaced by t.
TInt32 replaceOrInsert(Arguments& args, Form) {
    OString& s = args.string();
    const Arguments::Range r = args.range();
    const OString t = args.string();
    if (r.count == 0) {
        insertAt(s, r.start, t, Span::whole(t));
    } else {
        const Span span = spanOf(r.start, r.count, s.length());
        s.replaceRange(span.first, span.last, t);
    }
    return args.call().none();
}
// -103: as -106, in one more pointer cell.
TInt32 newFromRangeInCell(Arguments& args, Form) {
    const OString& s = args.string();
    const Arguments::Range r = args.range();
    NativeArguments& call = args.call();
    const TInt32 stringCell = call.heap().allocateString(copyOfRange(s, r.start, r.count)).cell;
    const TInt32 outerCell = call.heap().allocateWords(1, GC_CODE_POINTER_CELL);
    HeapEntry::ofReference(outerCell)->words()[0] = stringCell;
    return call.resultWord(outerCell);
}
// -102 (s, A, t, B): s's range B is replaced by t's range A; when B's count
// is 0, t's range A is inserted at B's start instead. Both ranges read as
// every other range does (count < 0 runs to the end), so A = (0, -1) takes
// the whole of t and an empty A inserts nothing or removes B.
TInt32 replaceWithPart(Arguments& args, Form) {
    OString& s = args.string();
    const Arguments::Range a = args.range();
    const OString t = args.string();
    const Arguments::Range b = args.range();
    const Span part = spanOf(a.start, a.count, t.length());
    if (b.count == 0) {
        insertAt(s, b.start, t, part);
    } else {
        const Span target = spanOf(b.start, b.count, s.length());
        s.replaceRange(target.first, target.last, t.substring(part.first, part.last));
    }
    return args.call().none();
}
// -101..-98 (form: with a flag; last occurrence): find in a range given first.
TInt32 findInRange(Arguments& args, Form form) {
    const OString& s = args.string();
    const Span span = args.span(s);
    const OString& t = args.string();
    const bool exact = form & 1 ? args.exact() : false;
    const TInt32 at = form & 2 ? s.findLast(t, span.first, span.last, exact) : s.find(t, span.first, span.last, exact);
    return args.call().resultWord(at);
}
// -97, -96 (form 1: with a flag): replace every occurrence in a range given first.
TInt32 replaceEveryInRange(Arguments& args, Form withFlag) {
    OString& s = args.string();
    const Span span = args.span(s);
    const OString t = args.string();
    const OString u = args.string();
    const bool exact = withFlag ? args.exact() : false;
    replace(s, t, u, span, exact, Occurrence::Every);
    return args.call().none();
}

// ---- Construction and queries

TInt32 newEmpty(Arguments& args, Form) {
    args.integer();  // the target
    return construct(args, OString());
}
TInt32 newCopy(Arguments& args, Form) {
    args.integer();
    return construct(args, args.string());
}
TInt32 newRepeatedChar(Arguments& args, Form) {
    args.integer();
    const TUint16 c = args.character();
    return construct(args, OString(c, args.integer()));
}
TInt32 newRange(Arguments& args, Form) {
    args.integer();
    const OString& s = args.string();
    const Arguments::Range r = args.range();
    return construct(args, copyOfRange(s, r.start, r.count));
}
// 8 and 9 (form 1: with a range): every k-th unit.
TInt32 newStepped(Arguments& args, Form withRange) {
    args.integer();
    const OString& s = args.string();
    const Span span = withRange ? args.span(s) : Span::whole(s);
    return construct(args, s.substring(span.first, span.last, args.integer()));
}
TInt32 length(Arguments& args, Form) {
    return args.call().resultWord(args.string().length());
}
TInt32 isEmpty(Arguments& args, Form) {
    return args.call().resultBool(args.string().isEmpty());
}
// 12: the address of a code unit, for the interpreter to store through.
TInt32 unitAddress(Arguments& args, Form) {
    OString& s = args.string();
    TUint16& unit = s.writableCharAt(args.integer());
    return args.call().resultWord(TInt32(VmMemory::toWord(&unit)));
}
TInt32 firstChar(Arguments& args, Form) {
    return args.call().resultWord(TInt32(args.string().charAt(0)));
}
TInt32 lastChar(Arguments& args, Form) {
    const OString& s = args.string();
    return args.call().resultWord(TInt32(s.charAt(s.length() - 1)));
}
// 16: start and length of t's first occurrence ignoring case; (0, 0) for none.
TInt32 findSpan(Arguments& args, Form) {
    const OString& s = args.string();
    const OString& t = args.string();
    const TInt32 at = s.find(t, 0, s.length() - 1, false);
    return at < 0 ? args.call().resultWords(0, 0) : args.call().resultWords(at, t.length());
}

// ---- Search families

TInt32 find(Arguments& args, Form form) {
    const Search q = readSearch(args, form);
    return args.call().resultWord(q.s.find(q.needle, q.span.first, q.span.last, q.exact));
}
TInt32 findLast(Arguments& args, Form form) {
    const Search q = readSearch(args, form);
    return args.call().resultWord(q.s.findLast(q.needle, q.span.first, q.span.last, q.exact));
}
TInt32 count(Arguments& args, Form form) {
    const Search q = readSearch(args, form);
    return args.call().resultWord(q.s.count(q.needle, q.span.first, q.span.last, q.exact));
}
// The removal families: the first, the last or every occurrence.
template <Occurrence which>
TInt32 removeOccurrences(Arguments& args, Form form) {
    const Search q = readSearch(args, form);
    replace(q.s, q.needle, OString(), q.span, q.exact, which);
    return args.call().none();
}

// 32-35: the most frequent character (forms as in the search families, no needle).
TInt32 mostFrequentChar(Arguments& args, Form form) {
    const OString& s = args.string();
    const Span span = form & kSearchRange ? args.span(s) : Span::whole(s);
    const bool exact = form & kSearchFlag ? args.exact() : false;
    return args.call().resultWord(TInt32(mostFrequent(s, span, exact)));
}

// 44-47 (form 1: with a flag).
TInt32 prefix(Arguments& args, Form withFlag) {
    const OString& s = args.string();
    const OString& t = args.string();
    return args.call().resultBool(startsWith(s, t, withFlag ? args.exact() : false));
}
TInt32 suffix(Arguments& args, Form withFlag) {
    const OString& s = args.string();
    const OString& t = args.string();
    return args.call().resultBool(endsWith(s, t, withFlag ? args.exact() : false));
}

// ---- New strings and split

TInt32 concatenation(Arguments& args, Form) {
    const OString& a = args.string();
    return args.call().resultString(a + args.string());
}
TInt32 repetition(Arguments& args, Form) {
    OString text = args.string();
    text.repeat(args.integer());
    return args.call().resultString(text);
}
TInt32 splitText(Arguments& args, Form form) {
    const OString& s = args.string();
    const OString separator = args.text(form & kSplitChar);
    const bool exact = form & kSplitFlag ? args.exact() : false;
    const Vec<OString> pieces = split(s, separator, exact);
    NativeArguments& call = args.call();
    Vec<TInt32> cells;
    for (const OString& piece : pieces) cells.append(call.heap().allocateString(piece).cell);
    return call.resultWord(NativeArrays::newObjectArray(call.heap(), cells));
}

// ---- Editing in place. Texts are held by value: a text may be the edited
// string itself, and a copy keeps it intact while the edit runs.

// 57 and 58 (form 1: a character): insert at a position.
TInt32 insertAtPosition(Arguments& args, Form isCharacter) {
    OString& s = args.string();
    const TInt32 position = args.integer();
    const OString t = args.text(isCharacter);
    insertAt(s, position, t, Span::whole(t));
    return args.call().none();
}
TInt32 insertRangeAt(Arguments& args, Form) {
    OString& s = args.string();
    const OString t = args.string();
    const Span span = args.span(t);
    insertAt(s, args.integer(), t, span);
    return args.call().none();
}
// 60, 61: insert at 0; 62 to 65: append (form 1: a character).
TInt32 prepend(Arguments& args, Form isCharacter) {
    OString& s = args.string();
    const OString t = args.text(isCharacter);
    insertAt(s, 0, t, Span::whole(t));
    return args.call().none();
}
TInt32 append(Arguments& args, Form isCharacter) {
    OString& s = args.string();
    if (isCharacter) {
        s.append(args.character());
    } else {
        const OString t = args.string();
        s.append(t);
    }
    return args.call().none();
}
TInt32 repeatInPlace(Arguments& args, Form) {
    OString& s = args.string();
    s.repeat(args.integer());
    return args.call().none();
}
// 67, 68 (form 1: a character): replace a range.
TInt32 replaceRange(Arguments& args, Form isCharacter) {
    OString& s = args.string();
    const Span span = args.span(s);
    s.replaceRange(span.first, span.last, args.text(isCharacter));
    return args.call().none();
}

// The replace families, replacing the first, the last or every occurrence.
template <Occurrence which>
TInt32 replaceOccurrences(Arguments& args, Form form) {
    OString& s = args.string();
    const OString t = args.string();
    const Span span = form & kReplaceRange ? args.span(s) : Span::whole(s);
    const OString u = args.text(form & kReplaceChar);
    const bool exact = form & kReplaceFlag ? args.exact() : false;
    replace(s, t, u, span, exact, which);
    return args.call().none();
}

TInt32 removeAt(Arguments& args, Form) {
    OString& s = args.string();
    const TInt32 i = args.integer();
    if (i < 0 || i >= s.length()) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
    s.removeRange(i, i);
    return args.call().none();
}
// 94: an empty range is refused as well.
TInt32 removeRange(Arguments& args, Form) {
    OString& s = args.string();
    const Span span = args.span(s);
    if (!s.checkRange(span.first, span.last)) ErrorHandling::throwError(ErrorHandling::Range);
    s.removeRange(span.first, span.last);
    return args.call().none();
}
// 119 to 122: form bit 1 takes n from the stack, bit 2 works at the front.
constexpr Form kEndCount = 1, kEndFront = 2;
TInt32 removeFromEnd(Arguments& args, Form form) {
    OString& s = args.string();
    const TInt32 n = form & kEndCount ? args.integer() : 1;
    if (n < 0 || n > s.length()) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    if (n == 0) return args.call().none();
    if (form & kEndFront)
        s.removeRange(0, n - 1);
    else
        s.removeRange(s.length() - n, s.length() - 1);
    return args.call().none();
}
TInt32 makeEmpty(Arguments& args, Form) {
    args.string() = OString();
    return args.call().none();
}
// Edits that take only the string: case mappings and trimming.
template <void (OString::*edit)()>
TInt32 editInPlace(Arguments& args, Form) {
    (args.string().*edit)();
    return args.call().none();
}

// ---- The table

struct Entry {
    Handler handler = nullptr;  // null: no operation
    TInt8 slots = 0;
    TInt8 form = 0;
};
constexpr TInt32 kLowestIndex = -128;
using Table = std::array<Entry, 256>;

constexpr void put(Table& table, TInt32 index, Handler handler, TInt32 slots, Form form = 0) {
    table[index - kLowestIndex] = Entry{handler, TInt8(slots), TInt8(form)};
}

// Eight members from `first`; the member at offset k has form k.
constexpr void putSearchFamily(Table& table, TInt32 first, Handler handler, Form fromOffset = 0) {
    for (Form form = fromOffset; form < 8; ++form)
        put(table, first + form, handler, 2 + (form & kSearchRange ? 2 : 0) + (form & kSearchFlag ? 1 : 0), form);
}
constexpr void putReplaceFamily(Table& table, TInt32 first, Handler handler) {
    for (Form form = 0; form < 8; ++form)
        put(table, first + form, handler, 3 + (form & kReplaceRange ? 2 : 0) + (form & kReplaceFlag ? 1 : 0), form);
}

constexpr Table buildTable() {
    Table t{};
    // Character and conversion natives.
    put(t, -128, editInPlace<&OString::toUpper>, 1);
    put(t, -127, characterNative<TUint16, CharFunctions::toLower>, 1);
    put(t, -126, characterNative<TUint16, CharFunctions::toUpper>, 1);
    put(t, -125, characterNative<bool, CharFunctions::isLetter>, 1);
    put(t, -124, characterNative<bool, CharFunctions::isDigit>, 1);
    put(t, -123, characterNative<bool, CharFunctions::isSpace>, 1);
    put(t, -122, decimalText, 1);
    put(t, -121, radixText, 2);
    put(t, -120, parseDecimal, 1);
    put(t, -119, parseRadix, 2);
    // Comparisons.
    put(t, -118, compareFlagged, 3);
    put(t, -117, compareRange, 5);
    // -116..-111 in the order of Comparison::Kind: ==, !=, <, <=, >, >=.
    for (Form kind = Comparison::Equal; kind <= Comparison::GreaterOrEqual; ++kind)
        put(t, -116 + kind, compareOperator, 2, kind);
    put(t, -110, equalIgnoringCase, 2);
    put(t, -109, equalFlagged, 3);
    put(t, -108, regionEquals, 4, 0);
    put(t, -107, regionEquals, 5, 1);
    // Range-first natives.
    put(t, -106, newFromRange, 3);
    put(t, -105, itself, 1);
    put(t, -104, replaceOrInsert, 4);
    put(t, -103, newFromRangeInCell, 3);
    put(t, -102, replaceWithPart, 6);
    put(t, -101, findInRange, 4, 0);
    put(t, -100, findInRange, 5, 1);
    put(t, -99, findInRange, 4, 2);
    put(t, -98, findInRange, 5, 3);
    put(t, -97, replaceEveryInRange, 5, 0);
    put(t, -96, replaceEveryInRange, 6, 1);
    // Construction and queries (3, 6 and 13 are reserved).
    put(t, 1, newEmpty, 1);
    put(t, 2, newCopy, 2);
    put(t, 4, newCopy, 2);
    put(t, 5, newRepeatedChar, 3);
    put(t, 7, newRange, 4);
    put(t, 8, newStepped, 3, 0);
    put(t, 9, newStepped, 5, 1);
    put(t, 10, length, 1);
    put(t, 11, isEmpty, 1);
    put(t, 12, unitAddress, 2);
    put(t, 14, firstChar, 1);
    put(t, 15, lastChar, 1);
    put(t, 16, findSpan, 2);
    // Search families; index 16 takes the place of find's first member.
    putSearchFamily(t, 16, find, 1);
    putSearchFamily(t, 24, findLast);
    put(t, 32, mostFrequentChar, 1, 0);
    put(t, 33, mostFrequentChar, 3, kSearchRange);
    put(t, 34, mostFrequentChar, 2, kSearchFlag);
    put(t, 35, mostFrequentChar, 4, kSearchRange | kSearchFlag);
    putSearchFamily(t, 36, count);
    put(t, 44, prefix, 2, 0);
    put(t, 45, prefix, 3, 1);
    put(t, 46, suffix, 2, 0);
    put(t, 47, suffix, 3, 1);
    put(t, 48, concatenation, 2);
    put(t, 49, repetition, 2);
    put(t, 50, splitText, 2, 0);
    put(t, 51, splitText, 3, kSplitFlag);
    put(t, 52, splitText, 2, kSplitChar);
    put(t, 53, splitText, 3, kSplitChar | kSplitFlag);
    // Editing in place (54 has no operation; 55 and 56 are reserved).
    put(t, 57, insertAtPosition, 3, 0);
    put(t, 58, insertAtPosition, 3, 1);
    put(t, 59, insertRangeAt, 5);
    put(t, 60, prepend, 2, 0);
    put(t, 61, prepend, 2, 1);
    put(t, 62, append, 2, 0);
    put(t, 63, append, 2, 1);
    put(t, 64, append, 2, 0);
    put(t, 65, append, 2, 1);
    put(t, 66, repeatInPlace, 2);
    put(t, 67, replaceRange, 4, 0);
    put(t, 68, replaceRange, 4, 1);
    putReplaceFamily(t, 69, replaceOccurrences<Occurrence::First>);
    putReplaceFamily(t, 77, replaceOccurrences<Occurrence::Last>);
    putReplaceFamily(t, 85, replaceOccurrences<Occurrence::Every>);
    put(t, 93, removeAt, 2);
    put(t, 94, removeRange, 3);
    putSearchFamily(t, 95, removeOccurrences<Occurrence::First>);
    putSearchFamily(t, 103, removeOccurrences<Occurrence::Last>);
    putSearchFamily(t, 111, removeOccurrences<Occurrence::Every>);
    put(t, 119, removeFromEnd, 1, kEndFront);
    put(t, 120, removeFromEnd, 2, kEndFront | kEndCount);
    put(t, 121, removeFromEnd, 1, 0);
    put(t, 122, removeFromEnd, 2, kEndCount);
    put(t, 123, makeEmpty, 1);
    put(t, 124, editInPlace<&OString::trimLeading>, 1);
    put(t, 125, editInPlace<&OString::trimTrailing>, 1);
    put(t, 126, editInPlace<&OString::trim>, 1);
    put(t, 127, editInPlace<&OString::toLower>, 1);
    return t;
}

constexpr Table kTable = buildTable();

}  // namespace

TInt32 stringNative(VMState* state, TInt32 index) {
    const Entry* entry =
        index >= kLowestIndex && index < kLowestIndex + TInt32(kTable.size()) ? &kTable[index - kLowestIndex] : nullptr;
    if (!entry || !entry->handler) throwUnknownNativeIndex("String: ", index);
    NativeArguments call(state, entry->slots);
    Arguments args(call);
    const TInt32 top = entry->handler(args, entry->form);
    // The table's slot count and what the operation reads must agree.
    MCB_ASSERT(args.consumed() == call.count());
    return top;
}
