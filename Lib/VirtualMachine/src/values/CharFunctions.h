#pragma once
// The Char natives (group 10).
#include "OString.h"
#include "Types.h"

// Characters are 16-bit code units in the low half of a slot; classification
// and case mapping are Qt's (QChar).
namespace CharFunctions {

// Indices 1 and 3: lower case; 2 and 4: upper case.
TUint16 toLower(TInt32 slot);
TUint16 toUpper(TInt32 slot);
// Indices 5, 6, 7.
bool isLetter(TInt32 slot);
bool isDigit(TInt32 slot);
bool isSpace(TInt32 slot);
// Index 8: a string of the one character.
OString toText(TInt32 slot);
// Index 9: an int made a character.
inline TUint16 fromInt(TInt32 n) {
    return TUint16(n & 0xFFFF);
}

}  // namespace CharFunctions
