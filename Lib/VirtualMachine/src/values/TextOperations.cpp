/*
 * Implements the String natives' range arithmetic, occurrence replacement, splitting, frequency
 * counting and case-aware comparison on top of OString's search and editing calls. Ranges travel
 * as inclusive Spans; spanOf turns a (start, count) argument into one and leaves OString to check
 * it. The local comparisons fold each unit through folded, and OString's find receives the same
 * exact flag.
 */
#include "TextOperations.h"

#include <climits>
#include <cstring>
#include <unordered_map>

#include "CharFunctions.h"
#include "ErrorHandling.h"

namespace TextOperations {

namespace {

inline TUint16 folded(TUint16 unit, bool exact) {
    return exact ? unit : CharFunctions::toLower(unit);
}

// Every occurrence, found left to right without overlaps, replaced in one pass.
void replaceEvery(OString& s, const OString& needle, const OString& replacement, Span span, bool exact) {
    Vec<TInt32> found;
    // The search restarts just past each match, so matches never overlap: needle "aa" in "aaaa" is
    // found at 0 and 2.
    for (TInt32 at = s.find(needle, span.first, span.last, exact); at >= 0;) {
        found.append(at);
        const TInt32 next = at + needle.length();
        // No search is made once the next start lies past span.last.
        at = next <= span.last ? s.find(needle, next, span.last, exact) : -1;
    }
    if (found.isEmpty()) return;

    // Computed in 64 bits because replacements may grow the string: 3 matches of a 1-unit needle
    // replaced by 4 units add 3 * 3 = 9 units.
    const TInt64 length = TInt64(s.length()) + TInt64(found.size()) * (replacement.length() - needle.length());
    if (length == 0) {
        s = OString();
        return;
    }
    // A private block of the final length (OString refuses one that is too
    // long), filled piece by piece.
    OString result(TUint16(0), length > INT_MAX ? INT_MAX : TInt32(length));
    TUint16* out = &result.writableCharAt(0);
    const TUint16* in = s.units();
    TInt32 from = 0;
    auto copy = [&out](const TUint16* units, TInt32 n) {
        std::memcpy(out, units, size_t(n) * sizeof(TUint16));
        out += n;
    };
    for (TInt32 at : found) {
        copy(in + from, at - from);
        copy(replacement.units(), replacement.length());
        from = at + needle.length();
    }
    copy(in + from, s.length() - from);
    s = result;
}

}  // namespace

Span spanOf(TInt32 start, TInt32 count, TInt32 length) {
    if (start < 0) ErrorHandling::throwError(ErrorHandling::Range);
    // A negative count runs to the end: start 3, count -1, length 10 gives {3, 9}.
    if (count < 0) return Span{start, length - 1};
    // A last index beyond the int range lies beyond every string as well.
    const TInt64 last = TInt64(start) + count - 1;
    // Start 2, count 3 gives {2, 4}; count 0 gives {2, 1}, an empty span.
    return Span{start, last > INT_MAX ? INT_MAX : TInt32(last)};
}

OString copyOfRange(const OString& s, TInt32 start, TInt32 count) {
    if (start < 0) ErrorHandling::throwError(ErrorHandling::Range);
    // With a negative count, a start at or past the end yields the empty string without calling
    // substring.
    if (count < 0) return start >= s.length() ? OString() : s.substring(start, s.length() - 1);
    const Span span = spanOf(start, count, s.length());
    return s.substring(span.first, span.last);
}

void insertAt(OString& s, TInt32 position, const OString& source, Span span) {
    if (position < 0 || position > s.length()) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
    s.insertTo(position, source, span.first, span.last);
}

void replace(OString& s, const OString& needle, const OString& replacement, Span span, bool exact, Occurrence which) {
    if (needle.isEmpty()) return;
    if (which == Occurrence::Every) {
        replaceEvery(s, needle, replacement, span, exact);
        return;
    }
    const TInt32 at = which == Occurrence::First ? s.find(needle, span.first, span.last, exact)
                                                 : s.findLast(needle, span.first, span.last, exact);
    // The range end is inclusive: a 3-unit needle found at 5 replaces units 5 to 7.
    if (at >= 0) s.replaceRange(at, at + needle.length() - 1, replacement);
}

Vec<OString> split(const OString& s, const OString& separator, bool exact) {
    Vec<OString> pieces;
    // An empty string returns no pieces even with an empty separator, since that check comes
    // afterwards.
    if (s.isEmpty()) return pieces;
    if (separator.isEmpty()) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    const TInt32 last = s.length() - 1;
    TInt32 from = 0;
    bool found = false;
    while (from <= last) {
        const TInt32 at = s.find(separator, from, last, exact);
        if (at < 0) break;
        found = true;
        // Adjacent separators or a leading one yield no empty piece: "a,,b" split on "," gives "a"
        // and "b".
        if (at > from) pieces.append(s.substring(from, at - 1));
        from = at + separator.length();
    }
    // The tail is added only after a match, so a string without the separator gives an empty
    // vector, not itself.
    if (found && from <= last) pieces.append(s.substring(from, last));
    return pieces;
}

TUint16 mostFrequent(const OString& s, Span span, bool exact) {
    if (s.isEmpty() || !s.checkRange(span.first, span.last)) ErrorHandling::throwError(ErrorHandling::DataFormat);
    const TUint16* units = s.units();
    std::unordered_map<TUint16, TInt32> counts;
    // The first pass counts each folded unit; the second walks the span in order and takes a unit
    // only on a strictly higher count, so the earliest of tied units wins: "abab" gives 'a'.
    for (TInt32 i = span.first; i <= span.last; ++i) ++counts[folded(units[i], exact)];
    TUint16 best = 0;
    TInt32 bestCount = 0;
    for (TInt32 i = span.first; i <= span.last; ++i) {
        const TUint16 unit = folded(units[i], exact);
        const TInt32 n = counts[unit];
        if (n > bestCount) {
            best = unit;
            bestCount = n;
        }
    }
    return best;
}

TInt32 compareSign(const TUint16* a, TInt32 aLength, const TUint16* b, TInt32 bLength, bool exact) {
    const TInt32 n = aLength < bLength ? aLength : bLength;
    for (TInt32 i = 0; i < n; ++i) {
        const TUint16 x = folded(a[i], exact);
        const TUint16 y = folded(b[i], exact);
        if (x != y) return x < y ? -1 : 1;
    }
    // With equal prefixes the length decides: "ab" against "abc" gives -1.
    return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

bool equalUnits(const TUint16* a, const TUint16* b, TInt32 n, bool exact) {
    if (exact) return std::memcmp(a, b, size_t(n) * sizeof(TUint16)) == 0;
    for (TInt32 i = 0; i < n; ++i)
        if (folded(a[i], false) != folded(b[i], false)) return false;
    return true;
}

bool startsWith(const OString& s, const OString& prefix, bool exact) {
    const TInt32 n = prefix.length();
    // n > 0 makes an empty prefix false, and n <= s.length() keeps the comparison inside s.
    return n > 0 && n <= s.length() && equalUnits(s.units(), prefix.units(), n, exact);
}

bool endsWith(const OString& s, const OString& suffix, bool exact) {
    const TInt32 n = suffix.length();
    return n > 0 && n <= s.length() && equalUnits(s.units() + s.length() - n, suffix.units(), n, exact);
}

}  // namespace TextOperations
