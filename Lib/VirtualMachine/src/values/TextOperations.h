#pragma once
// The text operations of the String natives that go beyond one OString call:
// range arguments, replacing occurrences, splitting, the most frequent
// character, and comparisons under a case rule. They work through OString's
// own search, range and editing operations.
//
// A case rule `exact` compares code units as they are; otherwise both sides
// are lower-cased unit by unit (QChar::toLower) first.
#include "OString.h"
#include "Vec.h"

namespace TextOperations {

// An inclusive range of code units; (0, -1) is the empty range.
struct Span {
    TInt32 first;
    TInt32 last;

    static Span whole(const OString& s) { return Span{0, s.length() - 1}; }
    TInt32 length() const { return last - first + 1; }
};

// A range argument (start, count) over `length` units: start < 0 throws
// Range; count < 0 runs to the last unit; otherwise the last index is
// start + count - 1. OString's range check judges the result.
Span spanOf(TInt32 start, TInt32 count, TInt32 length);

// The units of a range argument as a new string, for the natives that copy
// a range: count < 0 runs from start to the end without a check (a start at
// or past the end gives the empty string); otherwise as spanOf and
// OString::substring. The whole string shares its block.
OString copyOfRange(const OString& s, TInt32 start, TInt32 count);

// Inserts source's span at `position`: a position outside [0, length]
// throws IndexOutOfBounds, a bad span Range.
void insertAt(OString& s, TInt32 position, const OString& source, Span span);

enum class Occurrence { First, Last, Every };
// Replaces the first or the last occurrence of `needle` lying wholly in
// `span`, or every non-overlapping one found left to right, by
// `replacement`; an empty replacement removes them, an empty needle changes
// nothing. A bad span throws Range. Every occurrence is replaced in one pass
// that builds the result; with none the string keeps its block.
void replace(OString& s, const OString& needle, const OString& replacement, Span span, bool exact, Occurrence which);

// The non-empty pieces of `s` between occurrences of `separator`, the rest
// after the last one included; none when the separator does not occur or s
// is empty. An empty separator throws InvalidArgument.
Vec<OString> split(const OString& s, const OString& separator, bool exact);

// The unit that occurs most often in `span`; a tie goes to the one that comes
// first, and when case is ignored the lower-cased unit is returned. An empty
// string or span throws DataFormat, a bad span Range.
TUint16 mostFrequent(const OString& s, Span span, bool exact);

// -1, 0 or 1: the first differing units decide, else the shorter sorts first.
TInt32 compareSign(const TUint16* a, TInt32 aLength, const TUint16* b, TInt32 bLength, bool exact);
inline TInt32 compareSign(const OString& a, const OString& b, bool exact) {
    return compareSign(a.units(), a.length(), b.units(), b.length(), exact);
}
bool equalUnits(const TUint16* a, const TUint16* b, TInt32 n, bool exact);
inline bool equals(const OString& a, const OString& b, bool exact) {
    return a.length() == b.length() && equalUnits(a.units(), b.units(), a.length(), exact);
}

// Prefix and suffix tests: an empty text, an empty s or a text longer than s
// gives false.
bool startsWith(const OString& s, const OString& prefix, bool exact);
bool endsWith(const OString& s, const OString& suffix, bool exact);

}  // namespace TextOperations
