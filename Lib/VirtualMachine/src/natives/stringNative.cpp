// The String natives: one table over the whole index range -128..127. Each
// entry names its operation, the number of argument slots it takes and, for
// the members of a family, which arguments that member has.
#include "stringNative.h"

#include <array>

#include "CharFunctions.h"
#include "Comparison.h"
#include "ErrorHandling.h"
#include "NativeDispatch.h"
#include "NativeTable.h"
#include "TextOperations.h"

using namespace TextOperations;

namespace {

// A range argument as the span it covers in `over`.
Span nextSpan(NativeArguments& args, const OString& over) {
    const NativeArguments::Range r = args.range();
    return spanOf(r.start, r.count, over.length());
}

// A family member's arguments, as bits of its offset in the family.
using Form = NativeForm;
// Search families (find, find last, count, the removals): s, t or c, [R], [cs].
constexpr Form kSearchRange = 1, kSearchFlag = 2, kSearchChar = 4;
// Replace families: s, t, [R], u or c, [cs] (the flag comes after the replacement).
constexpr Form kReplaceFlag = 1, kReplaceChar = 2, kReplaceRange = 4;
// Most frequent character: s, [R], [cs]. Prefix and suffix: s, t, [cs].
// Split: s, t or c, [cs].
constexpr Form kSplitFlag = 1, kSplitChar = 2;


// ---- Shared shapes

// The arguments of a search-family member; without a flag case is ignored.
struct Search {
    OString& s;
    OString needle;
    Span span;
    bool exact;
};
Search readSearch(NativeArguments& args, Form form) {
    OString& s = args.string();
    OString needle = args.text(form & kSearchChar);
    const Span span = form & kSearchRange ? nextSpan(args, s) : Span::whole(s);
    const bool exact = form & kSearchFlag ? args.exact() : false;
    return Search{s, needle, span, exact};
}

// The target of a constructor receives a new string object.
TInt32 construct(NativeArguments& args, const OString& text) {
    return args.constructInTarget<OString>(GC_CODE_STRING, text);
}

// ---- Character and conversion natives

// Character queries and case mappings: the result of `query` on the character.
template <class Result, Result (*query)(TInt32)>
TInt32 characterNative(NativeArguments& args, Form) {
    return args.resultWord(TInt32(query(args.integer())));
}
TInt32 decimalText(NativeArguments& args, Form) {
    return args.resultString(OString::fromInt(args.integer()));
}
TInt32 radixText(NativeArguments& args, Form) {
    const TUint32 n = TUint32(args.integer());
    return args.resultString(OString::fromUnsigned(n, args.integer()));
}
TInt32 parseDecimal(NativeArguments& args, Form) {
    return args.resultWord(args.string().parseInt());
}
TInt32 parseRadix(NativeArguments& args, Form) {
    const OString& s = args.string();
    const TInt32 radix = args.integer();
    return args.resultWord(radix == 10 ? s.parseInt() : s.parseInt(radix));
}

// ---- Comparisons

// -118: the sign of comparing a with b under the flag.
TInt32 compareFlagged(NativeArguments& args, Form) {
    const OString& a = args.string();
    const OString& b = args.string();
    return args.resultWord(compareSign(a, b, args.exact()));
}
// -117: a's range compared with b.
TInt32 compareRange(NativeArguments& args, Form) {
    const OString& a = args.string();
    const OString& b = args.string();
    const Span span = nextSpan(args, a);
    const bool exact = args.exact();
    const bool nonEmpty = a.checkRange(span.first, span.last);
    const TInt32 length = nonEmpty ? span.length() : 0;
    return args.resultWord(
        compareSign(a.units() + (nonEmpty ? span.first : 0), length, b.units(), b.length(), exact));
}
// -116..-111: the operators, exactly; the form is the Comparison::Kind.
TInt32 compareOperator(NativeArguments& args, Form kind) {
    const OString& a = args.string();
    const OString& b = args.string();
    const bool result = Comparison::compare(Comparison::Kind(kind), a == b ? 0 : compareSign(a, b, true), 0);
    return args.resultBool(result);
}
// -110: equality ignoring case; -109 with a flag.
TInt32 equalIgnoringCase(NativeArguments& args, Form) {
    const OString& a = args.string();
    return args.resultBool(equals(a, args.string(), false));
}
TInt32 equalFlagged(NativeArguments& args, Form) {
    const OString& a = args.string();
    const OString& b = args.string();
    return args.resultBool(equals(a, b, args.exact()));
}
// -108 and -107 (form 1: with a flag): a's range equals b.
TInt32 regionEquals(NativeArguments& args, Form withFlag) {
    const OString& a = args.string();
    const OString& b = args.string();
    const NativeArguments::Range range = args.range();
    const bool exact = withFlag ? args.exact() : false;
    if (range.start == 0 && range.count < 0) return args.resultBool(equals(a, b, exact));
    if (b.isEmpty()) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    const Span span = spanOf(range.start, range.count, a.length());
    const bool nonEmpty = a.checkRange(span.first, span.last);
    const bool equal =
        nonEmpty && span.length() == b.length() && equalUnits(a.units() + span.first, b.units(), b.length(), exact);
    return args.resultBool(equal);
}

// ---- Range-first natives

TInt32 newFromRange(NativeArguments& args, Form) {
    const OString& s = args.string();
    const NativeArguments::Range r = args.range();
    return args.resultString(copyOfRange(s, r.start, r.count));
}
TInt32 sameString(NativeArguments& args, Form) {
    args.string();
    return args.resultSlots(1);
}
// -104: an empty range inserts t at its start, any other is replaced by t.
TInt32 replaceOrInsert(NativeArguments& args, Form) {
    OString& s = args.string();
    const NativeArguments::Range r = args.range();
    const OString t = args.string();
    if (r.count == 0) {
        insertAt(s, r.start, t, Span::whole(t));
    } else {
        const Span span = spanOf(r.start, r.count, s.length());
        s.replaceRange(span.first, span.last, t);
    }
    return args.none();
}
// -103: as -106, in one more pointer cell.
TInt32 newFromRangeInCell(NativeArguments& args, Form) {
    const OString& s = args.string();
    const NativeArguments::Range r = args.range();
    NativeArguments& call = args;
    const TInt32 stringCell = call.heap().allocateString(copyOfRange(s, r.start, r.count)).cell;
    const TInt32 outerCell = call.heap().allocateWords(1, GC_CODE_POINTER_CELL);
    HeapEntry::ofReference(outerCell)->words()[0] = stringCell;
    return call.resultWord(outerCell);
}
// -102 (s, A, t, B): s's range B is replaced by t's range A; when B's count
// is 0, t's range A is inserted at B's start instead. Both ranges read as
// every other range does (count < 0 runs to the end), so A = (0, -1) takes
// the whole of t and an empty A inserts nothing or removes B.
TInt32 replaceWithPart(NativeArguments& args, Form) {
    OString& s = args.string();
    const NativeArguments::Range a = args.range();
    const OString t = args.string();
    const NativeArguments::Range b = args.range();
    const Span part = spanOf(a.start, a.count, t.length());
    if (b.count == 0) {
        insertAt(s, b.start, t, part);
    } else {
        const Span target = spanOf(b.start, b.count, s.length());
        s.replaceRange(target.first, target.last, t.substring(part.first, part.last));
    }
    return args.none();
}
// -101..-98 (form: with a flag; last occurrence): find in a range given first.
TInt32 findInRange(NativeArguments& args, Form form) {
    const OString& s = args.string();
    const Span span = nextSpan(args, s);
    const OString& t = args.string();
    const bool exact = form & 1 ? args.exact() : false;
    const TInt32 at = form & 2 ? s.findLast(t, span.first, span.last, exact) : s.find(t, span.first, span.last, exact);
    return args.resultWord(at);
}
// -97, -96 (form 1: with a flag): replace every occurrence in a range given first.
TInt32 replaceEveryInRange(NativeArguments& args, Form withFlag) {
    OString& s = args.string();
    const Span span = nextSpan(args, s);
    const OString t = args.string();
    const OString u = args.string();
    const bool exact = withFlag ? args.exact() : false;
    replace(s, t, u, span, exact, Occurrence::Every);
    return args.none();
}

// ---- Construction and queries

TInt32 newEmpty(NativeArguments& args, Form) {
    args.integer();  // the target
    return construct(args, OString());
}
TInt32 newCopy(NativeArguments& args, Form) {
    args.integer();
    return construct(args, args.string());
}
TInt32 newRepeatedChar(NativeArguments& args, Form) {
    args.integer();
    const TUint16 c = args.character();
    return construct(args, OString(c, args.integer()));
}
TInt32 newRange(NativeArguments& args, Form) {
    args.integer();
    const OString& s = args.string();
    const NativeArguments::Range r = args.range();
    return construct(args, copyOfRange(s, r.start, r.count));
}
// 8 and 9 (form 1: with a range): every k-th unit.
TInt32 newStepped(NativeArguments& args, Form withRange) {
    args.integer();
    const OString& s = args.string();
    const Span span = withRange ? nextSpan(args, s) : Span::whole(s);
    return construct(args, s.substring(span.first, span.last, args.integer()));
}
TInt32 length(NativeArguments& args, Form) {
    return args.resultWord(args.string().length());
}
TInt32 isEmpty(NativeArguments& args, Form) {
    return args.resultBool(args.string().isEmpty());
}
// 12: the address of a code unit, for the interpreter to store through.
TInt32 unitAddress(NativeArguments& args, Form) {
    OString& s = args.string();
    TUint16& unit = s.writableCharAt(args.integer());
    return args.resultWord(TInt32(VmMemory::toWord(&unit)));
}
TInt32 firstChar(NativeArguments& args, Form) {
    return args.resultWord(TInt32(args.string().charAt(0)));
}
TInt32 lastChar(NativeArguments& args, Form) {
    const OString& s = args.string();
    return args.resultWord(TInt32(s.charAt(s.length() - 1)));
}
// 16: start and length of t's first occurrence ignoring case; (0, 0) for none.
TInt32 findSpan(NativeArguments& args, Form) {
    const OString& s = args.string();
    const OString& t = args.string();
    const TInt32 at = s.find(t, 0, s.length() - 1, false);
    return at < 0 ? args.resultWords(0, 0) : args.resultWords(at, t.length());
}

// ---- Search families

TInt32 find(NativeArguments& args, Form form) {
    const Search q = readSearch(args, form);
    return args.resultWord(q.s.find(q.needle, q.span.first, q.span.last, q.exact));
}
TInt32 findLast(NativeArguments& args, Form form) {
    const Search q = readSearch(args, form);
    return args.resultWord(q.s.findLast(q.needle, q.span.first, q.span.last, q.exact));
}
TInt32 count(NativeArguments& args, Form form) {
    const Search q = readSearch(args, form);
    return args.resultWord(q.s.count(q.needle, q.span.first, q.span.last, q.exact));
}
// The removal families: the first, the last or every occurrence.
template <Occurrence which>
TInt32 removeOccurrences(NativeArguments& args, Form form) {
    const Search q = readSearch(args, form);
    replace(q.s, q.needle, OString(), q.span, q.exact, which);
    return args.none();
}

// 32-35: the most frequent character (forms as in the search families, no needle).
TInt32 mostFrequentChar(NativeArguments& args, Form form) {
    const OString& s = args.string();
    const Span span = form & kSearchRange ? nextSpan(args, s) : Span::whole(s);
    const bool exact = form & kSearchFlag ? args.exact() : false;
    return args.resultWord(TInt32(mostFrequent(s, span, exact)));
}

// 44-47 (form 1: with a flag).
TInt32 prefix(NativeArguments& args, Form withFlag) {
    const OString& s = args.string();
    const OString& t = args.string();
    return args.resultBool(startsWith(s, t, withFlag ? args.exact() : false));
}
TInt32 suffix(NativeArguments& args, Form withFlag) {
    const OString& s = args.string();
    const OString& t = args.string();
    return args.resultBool(endsWith(s, t, withFlag ? args.exact() : false));
}

// ---- New strings and split

TInt32 concatenation(NativeArguments& args, Form) {
    const OString& a = args.string();
    return args.resultString(a + args.string());
}
TInt32 repetition(NativeArguments& args, Form) {
    OString text = args.string();
    text.repeat(args.integer());
    return args.resultString(text);
}
TInt32 splitText(NativeArguments& args, Form form) {
    const OString& s = args.string();
    const OString separator = args.text(form & kSplitChar);
    const bool exact = form & kSplitFlag ? args.exact() : false;
    const Vec<OString> pieces = split(s, separator, exact);
    NativeArguments& call = args;
    Vec<TInt32> cells;
    for (const OString& piece : pieces) cells.append(call.heap().allocateString(piece).cell);
    return call.resultWord(NativeArrays::newObjectArray(call.heap(), cells));
}

// ---- Editing in place. Texts are held by value: a text may be the edited
// string itself, and a copy keeps it intact while the edit runs.

// 57 and 58 (form 1: a character): insert at a position.
TInt32 insertAtPosition(NativeArguments& args, Form isCharacter) {
    OString& s = args.string();
    const TInt32 position = args.integer();
    const OString t = args.text(isCharacter);
    insertAt(s, position, t, Span::whole(t));
    return args.none();
}
TInt32 insertRangeAt(NativeArguments& args, Form) {
    OString& s = args.string();
    const OString t = args.string();
    const Span span = nextSpan(args, t);
    insertAt(s, args.integer(), t, span);
    return args.none();
}
// 60, 61: insert at 0; 62 to 65: append (form 1: a character).
TInt32 prepend(NativeArguments& args, Form isCharacter) {
    OString& s = args.string();
    const OString t = args.text(isCharacter);
    insertAt(s, 0, t, Span::whole(t));
    return args.none();
}
TInt32 append(NativeArguments& args, Form isCharacter) {
    OString& s = args.string();
    if (isCharacter) {
        s.append(args.character());
    } else {
        // Appending a string to itself (or to one sharing its text) copies
        // from the old text before letting it go.
        s.append(args.string());
    }
    return args.none();
}
TInt32 repeatInPlace(NativeArguments& args, Form) {
    OString& s = args.string();
    s.repeat(args.integer());
    return args.none();
}
// 67, 68 (form 1: a character): replace a range.
TInt32 replaceRange(NativeArguments& args, Form isCharacter) {
    OString& s = args.string();
    const Span span = nextSpan(args, s);
    s.replaceRange(span.first, span.last, args.text(isCharacter));
    return args.none();
}

// The replace families, replacing the first, the last or every occurrence.
template <Occurrence which>
TInt32 replaceOccurrences(NativeArguments& args, Form form) {
    OString& s = args.string();
    const OString t = args.string();
    const Span span = form & kReplaceRange ? nextSpan(args, s) : Span::whole(s);
    const OString u = args.text(form & kReplaceChar);
    const bool exact = form & kReplaceFlag ? args.exact() : false;
    replace(s, t, u, span, exact, which);
    return args.none();
}

TInt32 removeAt(NativeArguments& args, Form) {
    OString& s = args.string();
    const TInt32 i = args.integer();
    if (i < 0 || i >= s.length()) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
    s.removeRange(i, i);
    return args.none();
}
// 94: an empty range is refused as well.
TInt32 removeRange(NativeArguments& args, Form) {
    OString& s = args.string();
    const Span span = nextSpan(args, s);
    if (!s.checkRange(span.first, span.last)) ErrorHandling::throwError(ErrorHandling::Range);
    s.removeRange(span.first, span.last);
    return args.none();
}
// 119 to 122: form bit 1 takes n from the stack, bit 2 works at the front.
constexpr Form kEndCount = 1, kEndFront = 2;
TInt32 removeFromEnd(NativeArguments& args, Form form) {
    OString& s = args.string();
    const TInt32 n = form & kEndCount ? args.integer() : 1;
    if (n < 0 || n > s.length()) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    if (n == 0) return args.none();
    if (form & kEndFront)
        s.removeRange(0, n - 1);
    else
        s.removeRange(s.length() - n, s.length() - 1);
    return args.none();
}
TInt32 makeEmpty(NativeArguments& args, Form) {
    args.string() = OString();
    return args.none();
}
// Edits that take only the string: case mappings and trimming.
template <void (OString::*edit)()>
TInt32 editInPlace(NativeArguments& args, Form) {
    (args.string().*edit)();
    return args.none();
}

// ---- The table

using Table = NativeTable<-128, 256>;

// Eight members from `first`; the member at offset k has form k.
constexpr void putSearchFamily(Table& table, TInt32 first, NamedNative handler, Form fromOffset = 0) {
    for (Form form = fromOffset; form < 8; ++form)
        table.put(first + form, handler, 2 + (form & kSearchRange ? 2 : 0) + (form & kSearchFlag ? 1 : 0), form);
}
constexpr void putReplaceFamily(Table& table, TInt32 first, NamedNative handler) {
    for (Form form = 0; form < 8; ++form)
        table.put(first + form, handler, 3 + (form & kReplaceRange ? 2 : 0) + (form & kReplaceFlag ? 1 : 0), form);
}

constexpr Table buildTable() {
    Table t{};
    // Character and conversion natives.
    t.put(-128, MCB_NATIVE(editInPlace<&OString::toUpper>), 1);
    t.put(-127, MCB_NATIVE(characterNative<TUint16, CharFunctions::toLower>), 1);
    t.put(-126, MCB_NATIVE(characterNative<TUint16, CharFunctions::toUpper>), 1);
    t.put(-125, MCB_NATIVE(characterNative<bool, CharFunctions::isLetter>), 1);
    t.put(-124, MCB_NATIVE(characterNative<bool, CharFunctions::isDigit>), 1);
    t.put(-123, MCB_NATIVE(characterNative<bool, CharFunctions::isSpace>), 1);
    t.put(-122, MCB_NATIVE(decimalText), 1);
    t.put(-121, MCB_NATIVE(radixText), 2);
    t.put(-120, MCB_NATIVE(parseDecimal), 1);
    t.put(-119, MCB_NATIVE(parseRadix), 2);
    // Comparisons.
    t.put(-118, MCB_NATIVE(compareFlagged), 3);
    t.put(-117, MCB_NATIVE(compareRange), 5);
    // -116..-111 in the order of Comparison::Kind: ==, !=, <, <=, >, >=.
    for (Form kind = Comparison::Equal; kind <= Comparison::GreaterOrEqual; ++kind)
        t.put(-116 + kind, MCB_NATIVE(compareOperator), 2, kind);
    t.put(-110, MCB_NATIVE(equalIgnoringCase), 2);
    t.put(-109, MCB_NATIVE(equalFlagged), 3);
    t.put(-108, MCB_NATIVE(regionEquals), 4, 0);
    t.put(-107, MCB_NATIVE(regionEquals), 5, 1);
    // Range-first natives.
    t.put(-106, MCB_NATIVE(newFromRange), 3);
    t.put(-105, MCB_NATIVE(sameString), 1);
    t.put(-104, MCB_NATIVE(replaceOrInsert), 4);
    t.put(-103, MCB_NATIVE(newFromRangeInCell), 3);
    t.put(-102, MCB_NATIVE(replaceWithPart), 6);
    t.put(-101, MCB_NATIVE(findInRange), 4, 0);
    t.put(-100, MCB_NATIVE(findInRange), 5, 1);
    t.put(-99, MCB_NATIVE(findInRange), 4, 2);
    t.put(-98, MCB_NATIVE(findInRange), 5, 3);
    t.put(-97, MCB_NATIVE(replaceEveryInRange), 5, 0);
    t.put(-96, MCB_NATIVE(replaceEveryInRange), 6, 1);
    // Construction and queries (3, 6 and 13 are reserved).
    t.put(1, MCB_NATIVE(newEmpty), 1);
    t.put(2, MCB_NATIVE(newCopy), 2);
    t.put(4, MCB_NATIVE(newCopy), 2);
    t.put(5, MCB_NATIVE(newRepeatedChar), 3);
    t.put(7, MCB_NATIVE(newRange), 4);
    t.put(8, MCB_NATIVE(newStepped), 3, 0);
    t.put(9, MCB_NATIVE(newStepped), 5, 1);
    t.put(10, MCB_NATIVE(length), 1);
    t.put(11, MCB_NATIVE(isEmpty), 1);
    t.put(12, MCB_NATIVE(unitAddress), 2);
    t.put(14, MCB_NATIVE(firstChar), 1);
    t.put(15, MCB_NATIVE(lastChar), 1);
    t.put(16, MCB_NATIVE(findSpan), 2);
    // Search families; index 16 takes the place of find's first member.
    putSearchFamily(t, 16, MCB_NATIVE(find), 1);
    putSearchFamily(t, 24, MCB_NATIVE(findLast));
    t.put(32, MCB_NATIVE(mostFrequentChar), 1, 0);
    t.put(33, MCB_NATIVE(mostFrequentChar), 3, kSearchRange);
    t.put(34, MCB_NATIVE(mostFrequentChar), 2, kSearchFlag);
    t.put(35, MCB_NATIVE(mostFrequentChar), 4, kSearchRange | kSearchFlag);
    putSearchFamily(t, 36, MCB_NATIVE(count));
    t.put(44, MCB_NATIVE(prefix), 2, 0);
    t.put(45, MCB_NATIVE(prefix), 3, 1);
    t.put(46, MCB_NATIVE(suffix), 2, 0);
    t.put(47, MCB_NATIVE(suffix), 3, 1);
    t.put(48, MCB_NATIVE(concatenation), 2);
    t.put(49, MCB_NATIVE(repetition), 2);
    t.put(50, MCB_NATIVE(splitText), 2, 0);
    t.put(51, MCB_NATIVE(splitText), 3, kSplitFlag);
    t.put(52, MCB_NATIVE(splitText), 2, kSplitChar);
    t.put(53, MCB_NATIVE(splitText), 3, kSplitChar | kSplitFlag);
    // Editing in place (54 has no operation; 55 and 56 are reserved).
    t.put(57, MCB_NATIVE(insertAtPosition), 3, 0);
    t.put(58, MCB_NATIVE(insertAtPosition), 3, 1);
    t.put(59, MCB_NATIVE(insertRangeAt), 5);
    t.put(60, MCB_NATIVE(prepend), 2, 0);
    t.put(61, MCB_NATIVE(prepend), 2, 1);
    t.put(62, MCB_NATIVE(append), 2, 0);
    t.put(63, MCB_NATIVE(append), 2, 1);
    t.put(64, MCB_NATIVE(append), 2, 0);
    t.put(65, MCB_NATIVE(append), 2, 1);
    t.put(66, MCB_NATIVE(repeatInPlace), 2);
    t.put(67, MCB_NATIVE(replaceRange), 4, 0);
    t.put(68, MCB_NATIVE(replaceRange), 4, 1);
    putReplaceFamily(t, 69, MCB_NATIVE(replaceOccurrences<Occurrence::First>));
    putReplaceFamily(t, 77, MCB_NATIVE(replaceOccurrences<Occurrence::Last>));
    putReplaceFamily(t, 85, MCB_NATIVE(replaceOccurrences<Occurrence::Every>));
    t.put(93, MCB_NATIVE(removeAt), 2);
    t.put(94, MCB_NATIVE(removeRange), 3);
    putSearchFamily(t, 95, MCB_NATIVE(removeOccurrences<Occurrence::First>));
    putSearchFamily(t, 103, MCB_NATIVE(removeOccurrences<Occurrence::Last>));
    putSearchFamily(t, 111, MCB_NATIVE(removeOccurrences<Occurrence::Every>));
    t.put(119, MCB_NATIVE(removeFromEnd), 1, kEndFront);
    t.put(120, MCB_NATIVE(removeFromEnd), 2, kEndFront | kEndCount);
    t.put(121, MCB_NATIVE(removeFromEnd), 1, 0);
    t.put(122, MCB_NATIVE(removeFromEnd), 2, kEndCount);
    t.put(123, MCB_NATIVE(makeEmpty), 1);
    t.put(124, MCB_NATIVE(editInPlace<&OString::trimLeading>), 1);
    t.put(125, MCB_NATIVE(editInPlace<&OString::trimTrailing>), 1);
    t.put(126, MCB_NATIVE(editInPlace<&OString::trim>), 1);
    t.put(127, MCB_NATIVE(editInPlace<&OString::toLower>), 1);
    return t;
}

constexpr Table kTable = buildTable();

}  // namespace

const NativeFamily stringNatives{kTable};

TInt32 stringNative(VMState* state, TInt32 index) {
    return NativeDispatcher::call(state, NativeGroup::String, index);
}
