#pragma once
// CAppsString: the foundation library's 16-bit string value. Its size is its
// length in code units; it is not 0-terminated.
#include <string>

#include "Types.h"
#include "Vec.h"

class QString;

class CAppsString : public Vec<unsigned short> {
public:
    CAppsString() = default;
    // One unit per byte of a 0-terminated 8-bit text; null throws NullPointer.
    CAppsString(const char* text);
    // A 0-terminated 16-bit text.
    explicit CAppsString(const TUint16* text);
    CAppsString(const TUint16* units, TInt32 count);
    CAppsString(const TUint8* bytes, TInt32 count);

    // Digits 0-9 then a-z; radix outside 2..36 gives the empty string.
    static CAppsString fromUnsigned(TUint32 value, TInt32 radix);
    static CAppsString fromUInt64(TUint64 value);
    static CAppsString fromInt(TInt32 value);
    static CAppsString fromQString(const QString& text);

    // `caseSensitive` non-zero compares exactly, zero after lower-casing both sides.
    bool startsWith(const CAppsString& text, TInt32 caseSensitive = 1) const;
    bool endsWith(const CAppsString& text, TInt32 caseSensitive = 1) const;
    TInt32 compare(const CAppsString& other, TInt32 caseSensitive = 1) const;
    TInt32 localeAwareCompare(const CAppsString& other) const;
    bool operator==(const CAppsString& other) const { return compare(other) == 0; }
    bool operator!=(const CAppsString& other) const { return compare(other) != 0; }

    // Index of the first (last) occurrence wholly inside [start, start + count),
    // or -1; count < 0 means to the end. -1 for an empty needle or string; a
    // start or end outside the string throws IndexOutOfBounds.
    TInt32 find(const CAppsString& needle, TInt32 start = 0, TInt32 count = -1, TInt32 caseSensitive = 1) const;
    TInt32 findLast(const CAppsString& needle, TInt32 start = 0, TInt32 count = -1, TInt32 caseSensitive = 1) const;

    // Replaces every occurrence, scanning left to right.
    void replaceAll(const CAppsString& needle, const CAppsString& replacement, TInt32 caseSensitive = 1);
    // The pieces between separators; a trailing piece only when not empty.
    Vec<CAppsString> split(const CAppsString& separator, TInt32 caseSensitive = 1) const;
    static CAppsString join(const Vec<CAppsString>& pieces, const CAppsString& separator);

    // start < 0, count < 0 or start + count beyond the size throws InvalidArgument.
    CAppsString substring(TInt32 start, TInt32 count) const;
    void toLower();
    void toUpper();

    QString toQString() const;
    std::string toUtf8String() const;

private:
    bool matchesAt(TInt32 at, const CAppsString& needle, TInt32 caseSensitive) const;
    bool searchBounds(const CAppsString& needle, TInt32 start, TInt32 count, TInt32& first, TInt32& end) const;
};
