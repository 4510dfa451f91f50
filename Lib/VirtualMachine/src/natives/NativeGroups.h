#pragma once
// The native groups that NATIVE (instruction 30) calls by number, defined once:
// the dispatch of native calls and the assembler's symbolic group names read it.
#include <cstring>

#include "Types.h"

// X(number, Name)
#define MCB_NATIVE_GROUPS(X) \
    X(1, ByteArray)          \
    X(3, IntArray)           \
    X(4, Array2)             \
    X(5, Array3)             \
    X(6, Array4)             \
    X(7, ObjectArray)        \
    X(8, String)             \
    X(10, Char)              \
    X(11, Fixed)             \
    X(12, Long)              \
    X(13, Color)             \
    X(14, Range)             \
    X(15, Size)              \
    X(16, Position)          \
    X(17, Rectangle)         \
    X(18, Graphics)          \
    X(19, Bitmap)            \
    X(20, Font)              \
    X(21, OutputStream)      \
    X(22, FileWriter)        \
    X(23, InputStream)       \
    X(24, FileReader)        \
    X(25, FileSystem)        \
    X(26, Math)              \
    X(27, Number)            \
    X(28, Encoder)           \
    X(29, DateTime)          \
    X(30, Debug)             \
    X(31, Screen)            \
    X(32, System)            \
    X(33, Timer)             \
    X(34, Hash)              \
    X(35, KeyEvent)          \
    X(36, Float)             \
    X(38, Touch)             \
    X(39, Double)

enum class NativeGroup : TInt32 {
#define MCB_NATIVE_GROUP_ENUM(number, name) name = number,
    MCB_NATIVE_GROUPS(MCB_NATIVE_GROUP_ENUM)
#undef MCB_NATIVE_GROUP_ENUM
};

// The group's name, or nullptr for a number that is not a group.
inline const char* nativeGroupName(TInt32 group) {
    switch (group) {
#define MCB_NATIVE_GROUP_NAME(number, name) \
    case number:                            \
        return #name;
        MCB_NATIVE_GROUPS(MCB_NATIVE_GROUP_NAME)
#undef MCB_NATIVE_GROUP_NAME
        default:
            return nullptr;
    }
}

// The group's number, or -1 for an unknown name.
inline TInt32 nativeGroupNumber(const char* name) {
#define MCB_NATIVE_GROUP_LOOKUP(number, groupName) \
    if (std::strcmp(name, #groupName) == 0) return number;
    MCB_NATIVE_GROUPS(MCB_NATIVE_GROUP_LOOKUP)
#undef MCB_NATIVE_GROUP_LOOKUP
    return -1;
}
