#pragma once
// Layout constants and record types of the bytecode image ("index.mcb").
// All integers are little-endian; the header's nine widths say how many bytes
// the later sections use for each kind of value.
#include "Types.h"
#include "Vec.h"

namespace ImageFormat {

constexpr TUint8 kMagic[4] = {0xFF, 0xFF, 0x00, 0x01};

// Positions of the nine header widths.
enum Width : TInt32 {
    CodeAddressWidth = 0,     // code addresses in export entries
    MethodNumberWidth = 1,    // method numbers in export entries
    ClassNumberWidth = 2,     // class numbers: virtual export entries, parents, ignored lists
    HasParentWidth = 3,       // a class's has-parent flag
    IgnoredLengthWidth = 4,   // the length of a class's ignored list
    ParameterWordsWidth = 5,  // a method's parameter word count
    ResultWordsWidth = 6,     // a method's result word count
    LocalWordsWidth = 7,      // a method's local word count
    EntryCountWidth = 8,      // the number of entries of a virtual export
    kWidthCount = 9,
};

constexpr bool isValidWidth(TInt32 width) {
    return width == 1 || width == 2 || width == 4;
}

// Flag bytes of an array field or array slot.
constexpr TUint8 kArrayOfData = 0x00;
constexpr TUint8 kArrayOfReferences = 0xFF;

// Error texts of a malformed image (Runtime).
constexpr const char* kInvalidImage = "OPEN BYTECODE EXCEPTION";
constexpr const char* kInvalidValueWidth = "OPENBYTOCE READ VALUE EXCEPTION";

// Throws Runtime with kInvalidImage.
[[noreturn]] void throwInvalidImage();

// Word offsets of array variables and whether their elements are references.
struct ArrayList {
    Vec<TInt32> offsets;
    Vec<char> flags;
};

struct ClassRecord {
    TUint8 width = 0;              // width of this record's offsets
    Vec<TInt32> referenceOffsets;  // words of an object that hold references
    ArrayList arrays;              // two-word array variables of an object
    TUint32 hasParent = 0;         // the flag as stored; non-zero means a parent follows
    TUint32 parent = 0;            // class number relative to the image
    Vec<TUint32> ignored;          // class numbers that nothing uses
};

struct MethodRecord {
    TUint8 width = 0;
    TUint32 parameterWords = 0;
    Vec<TInt32> firstReferences;  // frame-relative word offsets
    ArrayList firstArrays;
    TUint32 resultWords = 0;
    TUint32 localWords = 0;
    Vec<TInt32> secondReferences;
    ArrayList secondArrays;
};

}  // namespace ImageFormat
