#pragma once
// The VM memory range: one process-wide reserved address range in which every
// address that bytecode can hold lives. A word that refers to memory is an
// offset into the range; 0 is never a valid address.
//
// Two regions, one check each:
//  - the data region holds what bytecode may read and write (operand stack,
//    globals, plain heap entries, array elements, string code units);
//  - the native region holds entries with C++ objects inside.
// Memory is committed on demand; the checks compare against the committed
// ends, so a word that passes them always lies in accessible VM memory.
//
// This header is the only place where words and host pointers are converted.
#include <atomic>
#include <cstddef>

#include "Types.h"

namespace VmMemory {

enum class Region { Data, Native };

// Layout of the range. The checks below read it without locking: the start
// fields are set once, the committed ends only grow.
struct Layout {
    char* base;                          // start of the reservation (offset 0)
    TUint64 dataStart;                   // first offset of the data region
    std::atomic<TUint64> dataCommitted;  // end of the committed part of the data region
    TUint64 nativeStart;
    std::atomic<TUint64> nativeCommitted;
};
extern Layout layout;

// Word <-> pointer conversion. No checks: use the checked forms for words
// that come from bytecode.
template <typename T = void>
inline T* toPointer(VmWord word) {
    return reinterpret_cast<T*>(layout.base + word);
}
inline VmWord toWord(const void* pointer) {
    return static_cast<VmWord>(static_cast<const char*>(pointer) - layout.base);
}
inline bool contains(const void* pointer) {
    const char* p = static_cast<const char*>(pointer);
    return layout.base && p >= layout.base + layout.dataStart &&
           p < layout.base + layout.nativeCommitted.load(std::memory_order_relaxed);
}

// May bytecode write `bytes` bytes at `word`?
inline bool isWritable(VmWord word, TUint32 bytes = 4) {
    return word >= layout.dataStart && TUint64(word) + bytes <= layout.dataCommitted.load(std::memory_order_relaxed);
}
// Does `word` lie in the committed native region?
inline bool isNative(VmWord word, TUint32 bytes = 1) {
    return word >= layout.nativeStart &&
           TUint64(word) + bytes <= layout.nativeCommitted.load(std::memory_order_relaxed);
}
// May bytecode read `bytes` bytes at `word`? (committed memory of either region)
inline bool isReadable(VmWord word, TUint32 bytes = 4) {
    return isWritable(word, bytes) || isNative(word, bytes);
}

// Raise the access error for a word that failed a check: NullPointer for 0, Runtime otherwise.
[[noreturn]] void refuse(VmWord word, TUint32 bytes, bool write);

// Checked conversions for words that come from bytecode.
template <typename T>
inline T* writable(VmWord word, TUint32 bytes = sizeof(T)) {
    if (!isWritable(word, bytes)) refuse(word, bytes, true);
    return toPointer<T>(word);
}
template <typename T>
inline T* readable(VmWord word, TUint32 bytes = sizeof(T)) {
    if (!isReadable(word, bytes)) refuse(word, bytes, false);
    return toPointer<T>(word);
}

// Allocation of blocks inside a region. Blocks up to `kLargestSmallBlock` bytes
// come from size-classed slabs, larger ones from whole pages. The allocator's
// bookkeeping is kept outside the range, so whatever bytecode writes into the
// data region cannot mislead it. Returns 0 when the region is exhausted.
// The contents of a new block are unspecified.
constexpr TUint32 kLargestSmallBlock = 4096;
VmWord allocate(Region region, TUint32 bytes);
// Returns a block obtained from allocate(); 0 is ignored.
void release(VmWord word);

template <typename T = void>
inline T* allocatePointer(Region region, TUint32 bytes) {
    VmWord w = allocate(region, bytes);
    return w ? toPointer<T>(w) : nullptr;
}
inline void releasePointer(const void* pointer) {
    if (pointer) release(toWord(pointer));
}

// Zeroes every byte of both regions that is not handed out and puts the
// free blocks back in address order, so that tests comparing runs in fresh
// machines see the same memory where a program reads what it never wrote,
// and get the same addresses whatever order the machine before gave its
// blocks back in.
void clearReleased();

// Figures for tests and reports.
struct Statistics {
    TUint64 reserved;         // bytes of address space reserved
    TUint64 dataCommitted;    // bytes committed in the data region
    TUint64 nativeCommitted;  // bytes committed in the native region
    TUint64 blocksInUse;      // blocks handed out and not released
};
Statistics statistics();

}  // namespace VmMemory
