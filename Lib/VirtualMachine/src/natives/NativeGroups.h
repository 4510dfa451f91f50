#pragma once
// The native groups that NATIVE (instruction 30) calls by number, defined once.
// Each group names its family (the table that serves it, `<family>Natives`)
// and the prefix of its "unknown index" errors. The dispatcher, the assembler's
// symbolic group names and the errors all read this list.
#include <cstring>

#include "Types.h"

// X(number, Name, error prefix, family).
#define MCB_NATIVE_GROUPS(X)                           \
    X(1, ByteArray, "Vector: ", byteArray)             \
    X(3, IntArray, "Vector: ", intArray)               \
    X(4, Array2, "Vector: ", array2)                   \
    X(5, Array3, "Vector: ", array3)                   \
    X(6, Array4, "Vector: ", array4)                   \
    X(7, ObjectArray, "Vector: ", objectArray)         \
    X(8, String, "String: ", string)                   \
    X(10, Char, "Char: ", char)                        \
    X(11, Fixed, "Fixed: ", fixed)                     \
    X(12, Long, "Long: ", long)                        \
    X(13, Color, "Color: ", color)                     \
    X(14, Range, "Range: ", range)                     \
    X(15, Size, "Size: ", size)                        \
    X(16, Position, "Position: ", position)            \
    X(17, Rectangle, "Rectangle: ", rectangle)         \
    X(18, Graphics, "Graphics: ", graphics)            \
    X(19, Bitmap, "Bitmap: ", bitmap)                  \
    X(20, Font, "Font: ", font)                        \
    X(21, OutputStream, "OutputStream: ", outputStream) \
    X(22, FileWriter, "FileWriter: ", fileWriter)       \
    X(23, InputStream, "InputStream: ", inputStream)    \
    X(24, FileReader, "FileReader: ", fileReader)       \
    X(25, FileSystem, "FileSystem: ", fileSystem)       \
    X(26, Math, "Math: ", math)                        \
    X(27, Number, "Number: ", number)                  \
    X(28, Encoder, "Encoder: ", encoder)               \
    X(29, DateTime, "DateTime: ", dateTime)            \
    X(30, Debug, "Debug: ", debug)                     \
    X(31, Screen, "Screen: ", screen)                  \
    X(32, System, "System:", system)                   \
    X(33, Timer, "Timer: ", timer)                     \
    X(34, Hash, "Hash:", hash)                         \
    X(35, KeyEvent, "KeyEvent: ", keyEvent)            \
    X(36, Float, "Float: ", float)                     \
    X(38, Touch, "Touch: ", touch)                     \
    X(39, Double, "double: ", double)

enum class NativeGroup : TInt32 {
#define MCB_NATIVE_GROUP_ENUM(number, name, prefix, family) name = number,
    MCB_NATIVE_GROUPS(MCB_NATIVE_GROUP_ENUM)
#undef MCB_NATIVE_GROUP_ENUM
};

// One above the highest group number.
constexpr TInt32 kNativeGroupLimit = [] {
    TInt32 limit = 0;
#define MCB_NATIVE_GROUP_LIMIT(number, name, prefix, family) limit = number >= limit ? number + 1 : limit;
    MCB_NATIVE_GROUPS(MCB_NATIVE_GROUP_LIMIT)
#undef MCB_NATIVE_GROUP_LIMIT
    return limit;
}();

// The group's name, or nullptr for a number that is not a group.
inline const char* nativeGroupName(TInt32 group) {
    switch (group) {
#define MCB_NATIVE_GROUP_NAME(number, name, prefix, family) \
    case number:                                            \
        return #name;
        MCB_NATIVE_GROUPS(MCB_NATIVE_GROUP_NAME)
#undef MCB_NATIVE_GROUP_NAME
        default:
            return nullptr;
    }
}

// The group's number, or -1 for an unknown name.
inline TInt32 nativeGroupNumber(const char* name) {
#define MCB_NATIVE_GROUP_LOOKUP(number, groupName, prefix, family) \
    if (std::strcmp(name, #groupName) == 0) return number;
    MCB_NATIVE_GROUPS(MCB_NATIVE_GROUP_LOOKUP)
#undef MCB_NATIVE_GROUP_LOOKUP
    return -1;
}
