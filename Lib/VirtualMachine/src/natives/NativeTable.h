#pragma once
// The shape of every native family: one compile-time table over the family's
// index range. An entry names the operation that serves the index, the number
// of argument slots it takes and its form (which member of a family of
// similar operations it is: a handler reads its optional arguments by it).
//
// The dispatcher reads the entry, builds the call's NativeArguments over the
// entry's slots once and runs the handler; the handler reads its arguments in
// order through the argument cursor and returns the new stack top. An index
// without an entry throws code 10 with the group's prefix and the index.
//
//     constexpr NativeTable<1, 4> buildTable() {
//         NativeTable<1, 4> t;
//         t.put(1, MCB_NATIVE(newObject), 2);
//         t.put(2, MCB_NATIVE(digestOf), 2);
//         t.putRun(3, 4, MCB_NATIVE(feed), 2);     // forms 0 and 1
//         return t;
//     }
//     constexpr auto kTable = buildTable();
//     extern const NativeFamily hashNatives{kTable};
#include <array>

#include "NativeArguments.h"

using NativeForm = TInt32;
using NativeHandler = TInt32 (*)(NativeArguments& args, NativeForm form);

struct NativeEntry {
    NativeHandler handler = nullptr;  // null: the index has no operation
    TInt16 slots = 0;
    TInt16 form = 0;
};

// A handler with its name, as MCB_NATIVE makes it.
struct NamedNative {
    NativeHandler handler;
    const char* name;
};
// The handler expression (a template-id may hold commas) and its source text.
// clang-format off
#define MCB_NATIVE(...) NamedNative{__VA_ARGS__, #__VA_ARGS__}
// clang-format on

// Entries for the indices Lowest .. Lowest + Size - 1.
template <TInt32 Lowest, TInt32 Size>
struct NativeTable {
    static constexpr TInt32 kLowest = Lowest;
    static constexpr TInt32 kSize = Size;
    std::array<NativeEntry, Size> entries{};
    std::array<const char*, Size> names{};

    constexpr void put(TInt32 index, NamedNative handler, TInt32 slots, NativeForm form = 0) {
        entries[index - Lowest] = NativeEntry{handler.handler, TInt16(slots), TInt16(form)};
        names[index - Lowest] = handler.name;
    }
    // The indices first..last share one handler and slot count; each gets its
    // offset from `first` as its form.
    constexpr void putRun(TInt32 first, TInt32 last, NamedNative handler, TInt32 slots) {
        for (TInt32 index = first; index <= last; ++index) put(index, handler, slots, index - first);
    }
};

// A family as the dispatcher sees it: its table, whatever its range.
struct NativeFamily {
    const NativeEntry* entries = nullptr;
    const char* const* names = nullptr;
    TInt32 lowest = 0;
    TInt32 size = 0;
    // An index without an entry does nothing instead of throwing (Touch).
    bool ignoresUnknown = false;

    constexpr NativeFamily() = default;
    template <TInt32 Lowest, TInt32 Size>
    constexpr explicit NativeFamily(const NativeTable<Lowest, Size>& table, bool ignoreUnknown = false)
        : entries(table.entries.data()),
          names(table.names.data()),
          lowest(Lowest),
          size(Size),
          ignoresUnknown(ignoreUnknown) {}

    // The entry of `index`, or null when the index has no operation.
    const NativeEntry* entry(TInt32 index) const {
        const TUint32 offset = TUint32(index - lowest);
        if (offset >= TUint32(size)) return nullptr;
        const NativeEntry* e = &entries[offset];
        return e->handler ? e : nullptr;
    }
    // The name of the operation that serves `index` (its handler as the
    // table gives it), or null when the index has no operation.
    const char* name(TInt32 index) const { return entry(index) ? names[index - lowest] : nullptr; }
};

// Runs `index` of `family` on the context's operand stack and returns the new
// stack top. `prefix` starts the detail of an unknown index's error.
TInt32 runNative(const NativeFamily& family, const char* prefix, const NativeContext& context, TInt32 index);

// The families of the group list, `<family>Natives`.
#define MCB_DECLARE_NATIVE_FAMILY(number, name, prefix, family) extern const NativeFamily family##Natives;
MCB_NATIVE_GROUPS(MCB_DECLARE_NATIVE_FAMILY)
#undef MCB_DECLARE_NATIVE_FAMILY
