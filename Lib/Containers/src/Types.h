#pragma once
// Fixed-width integer aliases used in the runtime's interfaces.
#include <cstdint>

typedef int32_t TInt32;
typedef uint32_t TUint32;
typedef int16_t TInt16;
typedef uint16_t TUint16;
typedef uint8_t TUint8;
typedef int8_t TInt8;
typedef int64_t TInt64;
typedef uint64_t TUint64;
typedef int32_t TBool;  // true is -1, false is 0 on the VM's side

// A 32-bit VM word; when it refers to memory it is an offset into VmMemory.
typedef uint32_t VmWord;
