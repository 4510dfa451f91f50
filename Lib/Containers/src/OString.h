#pragma once
// OString: the VM's string object. It holds a shared, copy-on-write block of
// 16-bit code units; the empty string holds no block at all.
//
// The block's bookkeeping lives on the host heap; its code units live in the
// data region of the VM memory range, since natives may hand bytecode the
// address of one unit.
#include <string>

#include "GCObject.h"
#include "Types.h"
#include "Vec.h"

class QString;
class CAppsString;

class OString : public GCObject {
public:
    OString() = default;
    // Each byte of `text` from `start` on becomes one code unit.
    OString(const char* text, TInt32 start = 0);
    // Copies a 0-terminated 16-bit text.
    explicit OString(const TUint16* text);
    OString(const TUint16* units, TInt32 length);
    // `ch` repeated n times; n < 0 throws InvalidArgument.
    OString(TUint16 ch, TInt32 n);
    OString(const OString& other);
    OString(OString&& other) noexcept : mBlock(other.mBlock) { other.mBlock = nullptr; }
    OString& operator=(const OString& other);
    OString& operator=(OString&& other) noexcept;
    ~OString() override;

    // Number text: radix outside 2..36 gives the empty string; digits 0-9, a-z.
    static OString fromUnsigned(TUint32 value, TInt32 radix);
    static OString fromInt64(TInt64 value);
    static OString fromInt(TInt32 value);
    static OString fromQString(const QString& text);
    static OString fromCAppsString(const CAppsString& text);

    TInt32 length() const { return mBlock ? mBlock->length : 0; }
    bool isEmpty() const { return !mBlock; }
    // The units followed by a 0 unit; the empty string gives a static "".
    const TUint16* units() const;

    // Unit at i; i outside [0, length) throws IndexOutOfBounds.
    TUint16 charAt(TInt32 i) const;
    // Writable unit at i (IndexOutOfBounds when out of range); makes the block private.
    TUint16& writableCharAt(TInt32 i);
    // Out of range, or the same value, does nothing.
    void setCharAt(TInt32 i, TUint16 ch);

    // Range [first, last]: (0, -1) is the empty range and returns false;
    // first < 0, first > last or last >= length throws Range.
    bool checkRange(TInt32 first, TInt32 last) const;

    // Inserts source[first..last] at position.
    void insertTo(TInt32 position, const OString& source, TInt32 first, TInt32 last);
    void insert(TInt32 position, const OString& source);
    void append(const OString& source);
    void append(TUint16 ch);
    OString& operator+=(const OString& source) {
        append(source);
        return *this;
    }
    OString operator+(const OString& right) const;

    void removeRange(TInt32 first, TInt32 last);
    void replaceRange(TInt32 first, TInt32 last, const OString& text);
    // Strips white space at both ends and collapses inner runs to their first unit.
    void trim();
    void trimTrailing();
    void trimLeading();
    // The text n times; n < 0 throws InvalidArgument.
    void repeat(TInt32 n);
    void toUpper();
    void toLower();

    OString substring(TInt32 first, TInt32 last) const;
    // Every step-th unit of [first, last]; step < 1 throws InvalidArgument.
    OString substring(TInt32 first, TInt32 last, TInt32 step) const;

    // Searches [first, last] for a needle lying wholly inside it; -1 when none
    // (and for an empty needle). caseSensitive false lower-cases both sides.
    TInt32 find(const OString& needle, TInt32 first, TInt32 last, bool caseSensitive = true) const;
    TInt32 findLast(const OString& needle, TInt32 first, TInt32 last, bool caseSensitive = true) const;
    TInt32 find(TUint16 ch, TInt32 first, TInt32 last, bool caseSensitive = true) const;
    TInt32 findLast(TUint16 ch, TInt32 first, TInt32 last, bool caseSensitive = true) const;
    TInt32 find(const OString& needle) const { return find(needle, 0, length() - 1); }
    // Non-overlapping occurrences, left to right; 0 for an empty needle.
    TInt32 count(const OString& needle, TInt32 first, TInt32 last, bool caseSensitive = true) const;

    // Unit-by-unit difference, as strcmp on 16-bit units.
    TInt32 compare(const OString& other) const;
    TInt32 compareIgnoreCase(const OString& other) const;
    bool equals(const char* text) const;
    bool equals(const TUint16* text) const;
    bool operator==(const OString& other) const;
    bool operator!=(const OString& other) const { return !(*this == other); }

    // Decimal parse: leading white space, optional sign, digits up to the first
    // other unit; no digit throws DataFormat.
    TInt32 parseInt() const;
    // Radix parse (2..36, else InvalidArgument); no sign; no digit throws DataFormat.
    TInt32 parseInt(TInt32 radix) const;

    // Appends the UTF-8 form, each code unit encoded on its own (1 to 3 bytes).
    void toUtf8(Vec<TUint8>& out) const;
    std::string toUtf8String() const;
    QString toQString() const;
    CAppsString toCAppsString() const;

    // Block introspection for the heap's report and for tests.
    TInt32 capacity() const { return mBlock ? mBlock->capacity : 0; }
    TInt32 referenceCount() const { return mBlock ? mBlock->refs : 0; }
    bool sharesBlockWith(const OString& other) const { return mBlock && mBlock == other.mBlock; }

    TInt32 outsideHeapSize() const override;

private:
    struct Block {
        VmWord buffer;  // capacity + 1 units in the data region
        TInt32 refs;
        TInt32 capacity;
        TInt32 length;
    };

    static Block* newBlock(TInt32 length);
    static TUint16* unitsOf(const Block* block);
    static void retain(Block* block) {
        if (block) ++block->refs;
    }
    static void releaseBlock(Block* block);
    void attach(Block* block);  // releases the current block, takes `block`
    bool isPrivate() const { return mBlock && mBlock->refs == 1; }
    void setLength(TInt32 n);
    void insertUnits(TInt32 position, const TUint16* from, TInt32 n, const Block* sourceBlock);
    TInt32 search(const TUint16* needle, TInt32 needleLength, TInt32 first, TInt32 last, bool caseSensitive,
                  bool fromEnd) const;

    Block* mBlock = nullptr;
};
