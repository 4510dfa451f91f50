/*
 * Implements a 16-bit string built on a vector of code units. It converts from 8-bit text, 16-bit
 * text, Qt strings and numbers, and offers prefix and suffix tests, comparison, search,
 * replacement, splitting and joining. Searches first call searchBounds, which turns a start and a
 * count into a half-open range and gives up early on empty inputs. They then call matchesAt, which
 * compares the needle at one index without any bounds check. Case-insensitive paths lower-case
 * every unit on both sides with QChar::toLower. Conversions to Qt copy the units into a new
 * QString, and UTF-8 output is produced through that QString.
 */
#include "CAppsString.h"

#include <QChar>
#include <QString>
#include <cstring>

#include "ErrorHandling.h"

namespace {
inline TUint16 lower(TUint16 unit) {
    return QChar::toLower(unit);
}
const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
}  // namespace

CAppsString::CAppsString(const char* text) {
    // A null pointer throws here, while the 16-bit constructors below treat null as the empty
    // string.
    if (!text) ErrorHandling::throwError(ErrorHandling::NullPointer);
    TInt32 n = TInt32(std::strlen(text));
    reserve(n + 10);
    // Each byte becomes the unit of the same value, so bytes 0x80 to 0xFF map to U+0080 to U+00FF.
    for (TInt32 i = 0; i < n; ++i) append(TUint8(text[i]));
}

CAppsString::CAppsString(const TUint16* text) {
    if (!text) return;
    TInt32 n = 0;
    while (text[n]) ++n;
    *this = CAppsString(text, n);
}

CAppsString::CAppsString(const TUint16* units, TInt32 count) {
    if (!units || count <= 0) return;
    reserve(count);
    for (TInt32 i = 0; i < count; ++i) append(units[i]);
}

CAppsString::CAppsString(const TUint8* bytes, TInt32 count) {
    if (!bytes || count <= 0) return;
    reserve(count);
    for (TInt32 i = 0; i < count; ++i) append(bytes[i]);
}

CAppsString CAppsString::fromUnsigned(TUint32 value, TInt32 radix) {
    CAppsString text;
    if (radix < 2 || radix > 36) return text;
    char digits[33];
    TInt32 n = 0;
    do {
        // Digits are collected least significant first and appended in reverse below. For example,
        // 10 in radix 2 collects "0101" and yields "1010". The 33-byte buffer holds the 32 binary
        // digits of the largest value.
        digits[n++] = kDigits[value % TUint32(radix)];
        value /= TUint32(radix);
    } while (value);
    text.reserve(n);
    while (n) text.append(TUint8(digits[--n]));
    return text;
}

CAppsString CAppsString::fromUInt64(TUint64 value) {
    char digits[21];
    TInt32 n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    CAppsString text;
    text.reserve(n);
    while (n) text.append(TUint8(digits[--n]));
    return text;
}

CAppsString CAppsString::fromInt(TInt32 value) {
    // The magnitude is negated in unsigned 64-bit arithmetic, so -2147483648 gives 2147483648
    // without overflow. The '-' is then inserted in front of the digits.
    CAppsString digits = fromUInt64(value < 0 ? TUint64(0) - TUint64(TInt64(value)) : TUint64(value));
    if (value >= 0) return digits;
    CAppsString text("-");
    text.insert(1, digits);
    return text;
}

CAppsString CAppsString::fromQString(const QString& text) {
    return CAppsString(reinterpret_cast<const TUint16*>(text.utf16()), text.size());
}

bool CAppsString::matchesAt(TInt32 at, const CAppsString& needle, TInt32 caseSensitive) const {
    // The caller must make sure at + needle.size() <= size(). Nothing here checks it.
    const TUint16* u = data() + at;
    const TUint16* n = needle.data();
    TInt32 count = needle.size();
    if (caseSensitive) return std::memcmp(u, n, size_t(count) * 2) == 0;
    for (TInt32 i = 0; i < count; ++i)
        if (lower(u[i]) != lower(n[i])) return false;
    return true;
}

bool CAppsString::startsWith(const CAppsString& text, TInt32 caseSensitive) const {
    if (text.size() > size()) return false;
    return text.isEmpty() || matchesAt(0, text, caseSensitive);
}

bool CAppsString::endsWith(const CAppsString& text, TInt32 caseSensitive) const {
    if (text.size() > size()) return false;
    // Starts the match at the position where the suffix would begin.
    return text.isEmpty() || matchesAt(size() - text.size(), text, caseSensitive);
}

TInt32 CAppsString::compare(const CAppsString& other, TInt32 caseSensitive) const {
    TInt32 n = size() < other.size() ? size() : other.size();
    for (TInt32 i = 0; i < n; ++i) {
        TUint16 a = data()[i], b = other.data()[i];
        if (!caseSensitive) {
            a = lower(a);
            b = lower(b);
        }
        if (a != b) return TInt32(a) - TInt32(b);
    }
    if (size() == other.size()) return 0;
    // When one string is a prefix of the other, the next unit of the longer string decides. For
    // example, "ab" compared with "abc" returns -'c', which is -99.
    if (size() < other.size()) return -TInt32(caseSensitive ? other.data()[n] : lower(other.data()[n]));
    return TInt32(caseSensitive ? data()[n] : lower(data()[n]));
}

TInt32 CAppsString::localeAwareCompare(const CAppsString& other) const {
    return QString::localeAwareCompare(toQString(), other.toQString());
}

// Turns (start, count) into [first, end); false when nothing can be found.
bool CAppsString::searchBounds(const CAppsString& needle, TInt32 start, TInt32 count, TInt32& first,
                               TInt32& end) const {
    // The empty checks come before the bounds checks, so an empty needle or an empty string
    // returns false even when start is out of range. The sum start + count is formed in 64 bits so
    // that a large count cannot wrap.
    if (needle.isEmpty() || isEmpty()) return false;
    if (start < 0 || start > size()) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
    TInt64 stop = count < 0 ? size() : TInt64(start) + count;
    if (stop > size()) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
    first = start;
    end = TInt32(stop);
    return end - first >= needle.size();
}

TInt32 CAppsString::find(const CAppsString& needle, TInt32 start, TInt32 count, TInt32 caseSensitive) const {
    TInt32 first, end;
    if (!searchBounds(needle, start, count, first, end)) return -1;
    // The last candidate is end - needle.size(). For start 2, count 5 and a 3-unit needle, the
    // candidates are 2, 3 and 4.
    for (TInt32 i = first; i + needle.size() <= end; ++i)
        if (matchesAt(i, needle, caseSensitive)) return i;
    return -1;
}

TInt32 CAppsString::findLast(const CAppsString& needle, TInt32 start, TInt32 count, TInt32 caseSensitive) const {
    TInt32 first, end;
    if (!searchBounds(needle, start, count, first, end)) return -1;
    for (TInt32 i = end - needle.size(); i >= first; --i)
        if (matchesAt(i, needle, caseSensitive)) return i;
    return -1;
}

void CAppsString::replaceAll(const CAppsString& needle, const CAppsString& replacement, TInt32 caseSensitive) {
    if (needle.isEmpty() || isEmpty()) return;
    CAppsString result;
    result.reserve(size());
    TInt32 i = 0;
    while (i < size()) {
        // Matches do not overlap, and replaced text is never rescanned. For example, "aaa" with
        // needle "aa" becomes the replacement followed by "a".
        if (i + needle.size() <= size() && matchesAt(i, needle, caseSensitive)) {
            for (TUint16 u : replacement) result.append(u);
            i += needle.size();
        } else {
            result.append(data()[i++]);
        }
    }
    *this = std::move(result);
}

Vec<CAppsString> CAppsString::split(const CAppsString& separator, TInt32 caseSensitive) const {
    Vec<CAppsString> pieces;
    // An empty separator yields the whole string as one piece, or no pieces when the string is
    // empty.
    if (separator.isEmpty()) {
        if (!isEmpty()) pieces.append(*this);
        return pieces;
    }
    TInt32 pieceStart = 0;
    for (TInt32 i = 0; i + separator.size() <= size();) {
        if (matchesAt(i, separator, caseSensitive)) {
            pieces.append(CAppsString(data() + pieceStart, i - pieceStart));
            i += separator.size();
            pieceStart = i;
        } else {
            ++i;
        }
    }
    // Empty pieces between or before separators are kept, but an empty tail is not. For example,
    // "a,,b," split on "," gives "a", "", "b".
    if (pieceStart < size()) pieces.append(CAppsString(data() + pieceStart, size() - pieceStart));
    return pieces;
}

CAppsString CAppsString::join(const Vec<CAppsString>& pieces, const CAppsString& separator) {
    CAppsString text;
    for (TInt32 i = 0; i < pieces.size(); ++i) {
        // The separator goes before every piece except the first.
        if (i) text.insert(text.size(), separator);
        text.insert(text.size(), pieces[i]);
    }
    return text;
}

CAppsString CAppsString::substring(TInt32 start, TInt32 count) const {
    // The end is computed in 64 bits so that start + count cannot wrap past the check.
    if (start < 0 || count < 0 || TInt64(start) + count > size())
        ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    return CAppsString(data() + start, count);
}

void CAppsString::toLower() {
    for (TUint16& u : *this) u = QChar::toLower(u);
}

void CAppsString::toUpper() {
    for (TUint16& u : *this) u = QChar::toUpper(u);
}

QString CAppsString::toQString() const {
    QString text;
    // setUnicode copies the units, so the QString does not depend on this string's storage.
    text.setUnicode(reinterpret_cast<const QChar*>(data()), size());
    return text;
}

std::string CAppsString::toUtf8String() const {
    return toQString().toStdString();
}
