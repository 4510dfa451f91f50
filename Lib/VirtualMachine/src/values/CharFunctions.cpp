/*
 * Maps the Char natives onto QChar: each function takes the low 16 bits of the slot as one code
 * unit, so any higher bits are ignored.
 */
#include "CharFunctions.h"

#include <QChar>

namespace CharFunctions {

namespace {

QChar charOf(TInt32 slot) {
    return QChar(CharFunctions::fromInt(slot));
}

}  // namespace

TUint16 toLower(TInt32 slot) {
    return charOf(slot).toLower().unicode();
}

TUint16 toUpper(TInt32 slot) {
    return charOf(slot).toUpper().unicode();
}

bool isLetter(TInt32 slot) {
    return charOf(slot).isLetter();
}

bool isDigit(TInt32 slot) {
    return charOf(slot).isDigit();
}

bool isSpace(TInt32 slot) {
    return charOf(slot).isSpace();
}

// Builds the one-unit string straight from the masked unit, without going through QChar.
OString toText(TInt32 slot) {
    TUint16 unit = fromInt(slot);
    return OString(&unit, 1);
}

}  // namespace CharFunctions
