/*
 * Implements a reference-counted, copy-on-write 16-bit string whose unit buffers live in the VM
 * Data region and whose bookkeeping lives in a separate Block. The empty string holds no block,
 * and units() then points at a static zero unit. Copies share a block and raise its count. Edits
 * either work in place, when isPrivate() holds, the block has room and the source is a different
 * block, or build a fresh block and attach it, which drops this string's old reference. Every
 * buffer keeps a 0 unit after its last unit. Ranges are inclusive [first, last], where (0, -1)
 * means empty, and checkRange validates them.
 */
#include "OString.h"

#include <QChar>
#include <QString>
#include <cstring>

#include "CAppsString.h"
#include "ErrorHandling.h"
#include "VmMemory.h"

namespace {

const TUint16 kEmptyUnits[1] = {0};

// The longest string a block may hold: its buffer must stay addressable by a
// 32-bit word and its length must fit an int with the capacity margin.
constexpr TInt64 kMaxLength = 0x3FFFFFFF / 2;

inline TUint16 lower(TUint16 unit) {
    return QChar::toLower(unit);
}
inline TUint16 upper(TUint16 unit) {
    return QChar::toUpper(unit);
}
inline bool isSpace(TUint16 unit) {
    return QChar::isSpace(unit);
}

// Lengths are computed in 64 bits and narrowed only here, so sums and products cannot wrap into a
// valid-looking length.
inline TInt32 checkedLength(TInt64 n) {
    if (n < 0 || n > kMaxLength) ErrorHandling::throwError(ErrorHandling::InvalidArgument, "string too long");
    return TInt32(n);
}

const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

}  // namespace

// ---- blocks ---------------------------------------------------------------

// Capacity for n units: floor(1.2 n), at least 10.
OString::Block* OString::newBlock(TInt32 length) {
    // For example, length 20 gives capacity 24 and a 50-byte buffer: one extra unit for the
    // terminator, at two bytes per unit. Any length up to 8 gets the minimum capacity of 10.
    TInt64 capacity = TInt64(length) * 6 / 5;
    if (capacity < 10) capacity = 10;
    VmWord buffer = VmMemory::allocate(VmMemory::Region::Data, TUint32((capacity + 1) * 2));
    if (!buffer) ErrorHandling::throwError(ErrorHandling::InvalidArgument, "out of string memory");
    // The block starts with a reference count of 1, which belongs to whoever attaches it.
    Block* block = new Block{buffer, 1, TInt32(capacity), length};
    unitsOf(block)[length] = 0;
    return block;
}

TUint16* OString::unitsOf(const Block* block) {
    return VmMemory::toPointer<TUint16>(block->buffer);
}

void OString::releaseBlock(Block* block) {
    // Null is accepted, because the empty string has no block. The buffer is freed only when the
    // last reference goes.
    if (!block || --block->refs > 0) return;
    VmMemory::release(block->buffer);
    delete block;
}

void OString::attach(Block* block) {
    // The caller must already hold the reference it passes in. Only the reference on the old block
    // is dropped.
    Block* old = mBlock;
    mBlock = block;
    releaseBlock(old);
}

void OString::setLength(TInt32 n) {
    // Requires a block and n <= capacity. The terminator is rewritten at the new end.
    mBlock->length = n;
    unitsOf(mBlock)[n] = 0;
}

// ---- construction ---------------------------------------------------------

OString::OString(const char* text, TInt32 start) {
    if (!text || start < 0) return;
    size_t total = std::strlen(text);
    // A null text, a negative start or a start at or past the end leaves the string empty, with no
    // block.
    if (size_t(start) >= total) return;
    TInt32 n = checkedLength(TInt64(total - start));
    mBlock = newBlock(n);
    TUint16* out = unitsOf(mBlock);
    for (TInt32 i = 0; i < n; ++i) out[i] = TUint8(text[start + i]);
}

OString::OString(const TUint16* text) {
    if (!text) return;
    TInt64 n = 0;
    while (text[n]) ++n;
    *this = OString(text, checkedLength(n));
}

OString::OString(const TUint16* units, TInt32 length) {
    // A length of zero or less gives the empty string without allocating.
    if (!units || length <= 0) return;
    mBlock = newBlock(length);
    std::memcpy(unitsOf(mBlock), units, size_t(length) * 2);
}

OString::OString(TUint16 ch, TInt32 n) {
    if (n < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    if (n == 0) return;
    mBlock = newBlock(checkedLength(n));
    TUint16* out = unitsOf(mBlock);
    for (TInt32 i = 0; i < n; ++i) out[i] = ch;
}

OString::OString(const OString& other) : GCObject(), mBlock(other.mBlock) {
    // The copy shares the block and raises its count.
    retain(mBlock);
}

OString& OString::operator=(const OString& other) {
    // Sharing the same block, which includes two empty strings, is a no-op. Otherwise the count is
    // raised before attach, so the old block is released only afterwards.
    if (mBlock == other.mBlock) return *this;
    retain(other.mBlock);
    attach(other.mBlock);
    return *this;
}

OString& OString::operator=(OString&& other) noexcept {
    if (this == &other) return *this;
    Block* old = mBlock;
    mBlock = other.mBlock;
    // The source is left empty, so its destructor releases nothing.
    other.mBlock = nullptr;
    releaseBlock(old);
    return *this;
}

OString::~OString() {
    releaseBlock(mBlock);
}

OString OString::fromUnsigned(TUint32 value, TInt32 radix) {
    if (radix < 2 || radix > 36) return OString();
    TUint16 digits[32];
    TInt32 n = 0;
    do {
        // Digits are written from the end of a 32-unit array, enough for radix 2 of the largest
        // value. For example, 255 in radix 16 stores 'f' at 31 and 'f' at 30, giving "ff".
        digits[31 - n++] = TUint16(kDigits[value % TUint32(radix)]);
        value /= TUint32(radix);
    } while (value);
    return OString(digits + 32 - n, n);
}

OString OString::fromInt64(TInt64 value) {
    TUint16 digits[21];
    TInt32 n = 0;
    // Negating in unsigned arithmetic makes the magnitude of the most negative value
    // representable.
    TUint64 magnitude = value < 0 ? TUint64(0) - TUint64(value) : TUint64(value);
    do {
        digits[20 - n++] = TUint16('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) digits[20 - n++] = '-';
    return OString(digits + 21 - n, n);
}

OString OString::fromInt(TInt32 value) {
    return fromInt64(value);
}

OString OString::fromQString(const QString& text) {
    return OString(reinterpret_cast<const TUint16*>(text.utf16()), checkedLength(text.size()));
}

OString OString::fromCAppsString(const CAppsString& text) {
    return OString(text.data(), text.size());
}

// ---- access ---------------------------------------------------------------

const TUint16* OString::units() const {
    // The static zero unit keeps units() 0-terminated even for the empty string.
    return mBlock ? unitsOf(mBlock) : kEmptyUnits;
}

TUint16 OString::charAt(TInt32 i) const {
    if (i < 0 || !mBlock || i >= mBlock->length) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
    return unitsOf(mBlock)[i];
}

TUint16& OString::writableCharAt(TInt32 i) {
    if (i < 0 || !mBlock || i >= mBlock->length) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
    // A shared block is copied first, so a write through the returned reference never shows up in
    // other strings.
    if (!isPrivate()) {
        Block* copy = newBlock(mBlock->length);
        std::memcpy(unitsOf(copy), unitsOf(mBlock), size_t(mBlock->length) * 2);
        attach(copy);
    }
    return unitsOf(mBlock)[i];
}

void OString::setCharAt(TInt32 i, TUint16 ch) {
    // Unlike charAt, an out-of-range index is ignored here. Writing a unit that already matches is
    // skipped, so a shared block is not copied for nothing.
    if (i < 0 || !mBlock || i >= mBlock->length || unitsOf(mBlock)[i] == ch) return;
    writableCharAt(i) = ch;
}

bool OString::checkRange(TInt32 first, TInt32 last) const {
    // (0, -1) is the only accepted empty range and returns false without throwing, even on an
    // empty string. Otherwise 0 <= first <= last < length() must hold. For example, with length 5,
    // (0, 4) passes and (3, 2) throws Range.
    if (first == 0 && last == -1) return false;
    if (first < 0 || first > last || last >= length()) ErrorHandling::throwError(ErrorHandling::Range);
    return true;
}

// ---- editing --------------------------------------------------------------

void OString::insertTo(TInt32 position, const OString& source, TInt32 first, TInt32 last) {
    if (!source.checkRange(first, last)) return;
    if (position < 0 || position > length()) ErrorHandling::throwError(ErrorHandling::IndexOutOfBounds);
    TInt32 n = last - first + 1;
    // Inserting a whole source into an empty string shares the source's block instead of copying
    // it.
    if (!mBlock && n == source.length()) {
        retain(source.mBlock);  // the whole source into an empty string: share
        attach(source.mBlock);
        return;
    }
    // The source block is non-null here, because checkRange accepted a non-empty range.
    insertUnits(position, unitsOf(source.mBlock) + first, n, source.mBlock);
}

// Inserts n units (n > 0) taken from `sourceBlock` (or from outside any block).
void OString::insertUnits(TInt32 position, const TUint16* from, TInt32 n, const Block* sourceBlock) {
    if (!mBlock) {
        Block* block = newBlock(n);
        std::memcpy(unitsOf(block), from, size_t(n) * 2);
        attach(block);
        return;
    }
    MCB_ASSERT(mBlock->length > 0);  // "!pBuffer": the empty string holds no block
    TInt32 oldLength = mBlock->length;
    TInt32 newLength = checkedLength(TInt64(oldLength) + n);
    // When the source is this same block, working in place would shift the very units being
    // copied, so that case takes the copying path below.
    if (isPrivate() && newLength <= mBlock->capacity && sourceBlock != mBlock) {
        TUint16* units = unitsOf(mBlock);
        if (position < oldLength)
            std::memmove(units + position + n, units + position, size_t(oldLength - position) * 2);
        std::memcpy(units + position, from, size_t(n) * 2);
        setLength(newLength);
        return;
    }
    Block* block = newBlock(newLength);
    TUint16* out = unitsOf(block);
    const TUint16* old = unitsOf(mBlock);
    // A new block is built from three parts: the prefix, the inserted units and the old tail.
    std::memcpy(out, old, size_t(position) * 2);
    std::memcpy(out + position, from, size_t(n) * 2);
    std::memcpy(out + position + n, old + position, size_t(oldLength - position) * 2);
    attach(block);
}

void OString::insert(TInt32 position, const OString& source) {
    insertTo(position, source, 0, source.length() - 1);
}

void OString::append(const OString& source) {
    insertTo(length(), source, 0, source.length() - 1);
}

void OString::append(TUint16 ch) {
    // The unit lives on the stack rather than in any block, so it can never alias this string's
    // buffer.
    insertUnits(length(), &ch, 1, nullptr);
}

OString OString::operator+(const OString& right) const {
    OString result(*this);
    result.append(right);
    return result;
}

void OString::removeRange(TInt32 first, TInt32 last) {
    if (!checkRange(first, last)) return;
    TInt32 oldLength = mBlock->length;
    TInt32 rest = oldLength - (last - first + 1);
    // Removing every unit drops the block, because the empty string holds none.
    if (rest == 0) {
        attach(nullptr);
        return;
    }
    TUint16* units = unitsOf(mBlock);
    // The block is shrunk in place only if more than half its capacity stays in use. Otherwise a
    // right-sized block is built. For example, with capacity 24, a result of 13 units stays in
    // place, while a result of 12 moves to a new block of capacity 14.
    if (isPrivate() && rest > mBlock->capacity / 2) {
        std::memmove(units + first, units + last + 1, size_t(oldLength - last - 1) * 2);
        setLength(rest);
        return;
    }
    Block* block = newBlock(rest);
    TUint16* out = unitsOf(block);
    std::memcpy(out, units, size_t(first) * 2);
    std::memcpy(out + first, units + last + 1, size_t(oldLength - last - 1) * 2);
    attach(block);
}

void OString::replaceRange(TInt32 first, TInt32 last, const OString& text) {
    if (text.isEmpty()) {
        removeRange(first, last);
        return;
    }
    if (!checkRange(first, last)) return;
    TInt32 oldLength = mBlock->length;
    // Replacing the whole string shares the text's block.
    if (first == 0 && last == oldLength - 1) {
        *this = text;
        return;
    }
    TInt32 t = text.length();
    TInt32 newLength = checkedLength(TInt64(oldLength) - (last - first + 1) + t);
    TUint16* units = unitsOf(mBlock);
    if (isPrivate() && newLength <= mBlock->capacity && text.mBlock != mBlock) {
        // The tail must move before the text is copied in, because the text may overwrite the
        // tail's old position.
        std::memmove(units + first + t, units + last + 1, size_t(oldLength - last - 1) * 2);
        std::memcpy(units + first, unitsOf(text.mBlock), size_t(t) * 2);
        setLength(newLength);
        return;
    }
    Block* block = newBlock(newLength);
    TUint16* out = unitsOf(block);
    std::memcpy(out, units, size_t(first) * 2);
    std::memcpy(out + first, unitsOf(text.mBlock), size_t(t) * 2);
    std::memcpy(out + first + t, units + last + 1, size_t(oldLength - last - 1) * 2);
    attach(block);
}

void OString::trim() {
    // Besides stripping both ends, trim collapses each inner run of white space to its first unit.
    // For example, "  a  b " has start 2 and end 5, and n counts 'a', the first space and 'b',
    // giving "a b".
    if (!mBlock) return;
    const TUint16* units = unitsOf(mBlock);
    TInt32 oldLength = mBlock->length;
    TInt32 start = 0;
    while (start < oldLength && isSpace(units[start])) ++start;
    if (start == oldLength) {
        attach(nullptr);
        return;
    }
    TInt32 end = oldLength - 1;
    while (isSpace(units[end])) --end;
    // Length of [start, end] with inner white-space runs collapsed to one unit.
    TInt32 n = 0;
    for (TInt32 i = start; i <= end; ++i)
        if (!(i > start && isSpace(units[i]) && isSpace(units[i - 1]))) ++n;
    MCB_ASSERT(n > 0);
    // Equal lengths mean nothing was stripped and no run was collapsed, so the block is kept.
    if (n == oldLength) return;
    Block* block = newBlock(n);
    TUint16* out = unitsOf(block);
    TInt32 k = 0;
    for (TInt32 i = start; i <= end; ++i)
        if (!(i > start && isSpace(units[i]) && isSpace(units[i - 1]))) out[k++] = units[i];
    attach(block);
}

void OString::trimTrailing() {
    TInt32 n = length();
    TInt32 end = n;
    while (end > 0 && isSpace(units()[end - 1])) --end;
    // Only the trailing white space is removed. Inner runs are left as they are.
    if (end < n) removeRange(end, n - 1);
}

void OString::trimLeading() {
    TInt32 n = length();
    TInt32 start = 0;
    while (start < n && isSpace(units()[start])) ++start;
    if (start > 0) removeRange(0, start - 1);
}

void OString::repeat(TInt32 n) {
    if (n < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    // An empty string, or a repeat count of 1, stays unchanged.
    if (!mBlock || n == 1) return;
    if (n == 0) {
        attach(nullptr);
        return;
    }
    TInt32 oldLength = mBlock->length;
    Block* block = newBlock(checkedLength(TInt64(oldLength) * n));
    TUint16* out = unitsOf(block);
    // The offset i * oldLength is computed in 64 bits.
    for (TInt32 i = 0; i < n; ++i) std::memcpy(out + TInt64(i) * oldLength, unitsOf(mBlock), size_t(oldLength) * 2);
    attach(block);
}

void OString::toUpper() {
    TInt32 n = length();
    if (!n) return;
    const TUint16* from = unitsOf(mBlock);
    // A private block is rewritten in place. Each unit is read before it is written, so reading
    // and writing the same buffer is fine.
    Block* block = isPrivate() ? mBlock : newBlock(n);
    TUint16* out = unitsOf(block);
    for (TInt32 i = 0; i < n; ++i) out[i] = upper(from[i]);
    if (block != mBlock) attach(block);
}

void OString::toLower() {
    TInt32 n = length();
    if (!n) return;
    const TUint16* from = unitsOf(mBlock);
    Block* block = isPrivate() ? mBlock : newBlock(n);
    TUint16* out = unitsOf(block);
    for (TInt32 i = 0; i < n; ++i) out[i] = lower(from[i]);
    if (block != mBlock) attach(block);
}

OString OString::substring(TInt32 first, TInt32 last) const {
    if (!checkRange(first, last)) return OString();
    // The whole range shares the block instead of copying it.
    if (first == 0 && last == mBlock->length - 1) return *this;
    return OString(unitsOf(mBlock) + first, last - first + 1);
}

OString OString::substring(TInt32 first, TInt32 last, TInt32 step) const {
    // The range is checked before the step, so a bad range throws Range even when the step is also
    // invalid.
    bool nonEmpty = checkRange(first, last);
    if (step < 1) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    if (!nonEmpty) return OString();
    if (step == 1) return substring(first, last);
    TInt32 count = last - first + 1;
    // The result takes every step-th unit, with the count rounded up. For example, first 0, last 6
    // and step 3 give count 7 and n = 3, taking indices 0, 3 and 6.
    TInt32 n = count / step + (count % step ? 1 : 0);
    OString result;
    result.mBlock = newBlock(n);
    TUint16* out = unitsOf(result.mBlock);
    const TUint16* from = unitsOf(mBlock);
    for (TInt32 i = 0; i < n; ++i) out[i] = from[first + i * step];
    return result;
}

// ---- search and comparison ------------------------------------------------

TInt32 OString::search(const TUint16* needle, TInt32 needleLength, TInt32 first, TInt32 last, bool caseSensitive,
                       bool fromEnd) const {
    if (!checkRange(first, last) || needleLength == 0) return -1;
    // lastStart is the last index where the whole needle still fits. For the range [0, 9] and a
    // 3-unit needle it is 7.
    TInt32 lastStart = last - needleLength + 1;
    if (lastStart < first) return -1;
    const TUint16* units = unitsOf(mBlock);
    auto matchesAt = [&](TInt32 i) {
        if (caseSensitive) return std::memcmp(units + i, needle, size_t(needleLength) * 2) == 0;
        for (TInt32 k = 0; k < needleLength; ++k)
            if (lower(units[i + k]) != lower(needle[k])) return false;
        return true;
    };
    if (fromEnd) {
        for (TInt32 i = lastStart; i >= first; --i)
            if (matchesAt(i)) return i;
    } else if (caseSensitive) {
        // The forward case-sensitive scan checks the first unit before comparing the whole needle.
        const TUint16 head = needle[0];
        for (TInt32 i = first; i <= lastStart; ++i)
            if (units[i] == head && matchesAt(i)) return i;
    } else {
        for (TInt32 i = first; i <= lastStart; ++i)
            if (matchesAt(i)) return i;
    }
    return -1;
}

TInt32 OString::find(const OString& needle, TInt32 first, TInt32 last, bool caseSensitive) const {
    return search(needle.units(), needle.length(), first, last, caseSensitive, false);
}

TInt32 OString::findLast(const OString& needle, TInt32 first, TInt32 last, bool caseSensitive) const {
    return search(needle.units(), needle.length(), first, last, caseSensitive, true);
}

TInt32 OString::find(TUint16 ch, TInt32 first, TInt32 last, bool caseSensitive) const {
    return search(&ch, 1, first, last, caseSensitive, false);
}

TInt32 OString::findLast(TUint16 ch, TInt32 first, TInt32 last, bool caseSensitive) const {
    return search(&ch, 1, first, last, caseSensitive, true);
}

TInt32 OString::count(const OString& needle, TInt32 first, TInt32 last, bool caseSensitive) const {
    if (!checkRange(first, last) || needle.isEmpty()) return 0;
    TInt32 n = 0;
    for (TInt32 at = first; at <= last;) {
        TInt32 found = search(needle.units(), needle.length(), at, last, caseSensitive, false);
        if (found < 0) break;
        ++n;
        // Matches do not overlap, so "aaaa" counts "aa" twice.
        at = found + needle.length();
    }
    return n;
}

namespace {
template <typename Map>
TInt32 compareUnits(const TUint16* a, TInt32 na, const TUint16* b, TInt32 nb, Map map) {
    TInt32 n = na < nb ? na : nb;
    for (TInt32 i = 0; i < n; ++i) {
        TInt32 d = TInt32(map(a[i])) - TInt32(map(b[i]));
        if (d) return d;
    }
    if (na == nb) return 0;
    // When one string is a prefix of the other, the next unit of the longer string decides, mapped
    // the same way as the units before it.
    return na < nb ? -TInt32(map(b[n])) : TInt32(map(a[n]));
}
}  // namespace

TInt32 OString::compare(const OString& other) const {
    return compareUnits(units(), length(), other.units(), other.length(), [](TUint16 u) { return u; });
}

TInt32 OString::compareIgnoreCase(const OString& other) const {
    return compareUnits(units(), length(), other.units(), other.length(), lower);
}

bool OString::equals(const char* text) const {
    if (!text) return isEmpty();
    const TUint16* u = units();
    TInt32 n = length();
    for (TInt32 i = 0; i < n; ++i)
        if (u[i] != TUint8(text[i]) || !text[i]) return false;
    return text[n] == 0;
}

bool OString::equals(const TUint16* text) const {
    if (!text) return isEmpty();
    const TUint16* u = units();
    TInt32 n = length();
    for (TInt32 i = 0; i < n; ++i)
        if (u[i] != text[i]) return false;
    return text[n] == 0;
}

bool OString::operator==(const OString& other) const {
    // The same block, including two empty strings, means equal without comparing units.
    if (mBlock == other.mBlock) return true;
    return length() == other.length() && std::memcmp(units(), other.units(), size_t(length()) * 2) == 0;
}

// ---- parsing --------------------------------------------------------------

TInt32 OString::parseInt() const {
    // Leading white space is skipped, then an optional sign is read, then digits up to the first
    // non-digit. The rest is ignored, so " 42x" gives 42. Having no digits throws DataFormat.
    TInt32 n = length();
    if (n == 0) ErrorHandling::throwError(ErrorHandling::DataFormat);
    const TUint16* u = units();
    TInt32 i = 0;
    while (i < n && isSpace(u[i])) ++i;
    if (i == n) ErrorHandling::throwError(ErrorHandling::DataFormat);
    bool negative = false;
    if (u[i] == '-') {
        negative = true;
        ++i;
    } else if (u[i] == '+') {
        ++i;
        if (i + 1 < n && u[i] == '-' && u[i + 1] == '0') return 0;
    }
    TUint32 value = 0;  // wraps like the 32-bit accumulator it is; no overflow check
    TInt32 digits = 0;
    for (; i < n && u[i] >= '0' && u[i] <= '9'; ++i, ++digits) value = value * 10 + TUint32(u[i] - '0');
    if (!digits) ErrorHandling::throwError(ErrorHandling::DataFormat);
    return TInt32(negative ? TUint32(0) - value : value);
}

TInt32 OString::parseInt(TInt32 radix) const {
    // This version reads no sign. Letters count as digits 10 to 35 in either case, so "ff" in
    // radix 16 gives 255 and "1g" in radix 16 gives 1.
    if (radix < 2 || radix > 36) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    TInt32 n = length();
    const TUint16* u = units();
    TInt32 i = 0;
    while (i < n && isSpace(u[i])) ++i;
    TUint32 value = 0;
    TInt32 digits = 0;
    for (; i < n; ++i, ++digits) {
        TUint16 c = u[i];
        TInt32 d = c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'z' ? c - 'a' + 10
                   : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                          : 99;
        if (d >= radix) break;
        value = value * TUint32(radix) + TUint32(d);
    }
    if (!digits) ErrorHandling::throwError(ErrorHandling::DataFormat);
    return TInt32(value);
}

// ---- conversions ----------------------------------------------------------

void OString::toUtf8(Vec<TUint8>& out) const {
    // Each unit is encoded on its own as 1, 2 or 3 bytes and appended to out. For example, U+00E9
    // becomes C3 A9.
    const TUint16* u = units();
    for (TInt32 i = 0, n = length(); i < n; ++i) {
        TUint16 c = u[i];
        if (c < 0x80) {
            out.append(TUint8(c));
        } else if (c < 0x800) {
            out.append(TUint8(0xC0 | (c >> 6)));
            out.append(TUint8(0x80 | (c & 0x3F)));
        } else {
            out.append(TUint8(0xE0 | (c >> 12)));
            out.append(TUint8(0x80 | ((c >> 6) & 0x3F)));
            out.append(TUint8(0x80 | (c & 0x3F)));
        }
    }
}

std::string OString::toUtf8String() const {
    Vec<TUint8> bytes;
    toUtf8(bytes);
    return std::string(reinterpret_cast<const char*>(bytes.data()), size_t(bytes.size()));
}

QString OString::toQString() const {
    QString text;
    text.setUnicode(reinterpret_cast<const QChar*>(units()), length());
    return text;
}

CAppsString OString::toCAppsString() const {
    return CAppsString(units(), length());
}

TInt32 OString::outsideHeapSize() const {
    // Counts the buffer, which is capacity + 1 units at two bytes each, plus the Block itself. For
    // example, capacity 10 gives 22 + sizeof(Block).
    return mBlock ? (mBlock->capacity + 1) * 2 + TInt32(sizeof(Block)) : 0;
}
