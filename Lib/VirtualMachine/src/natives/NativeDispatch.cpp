/*
 * Builds, at compile time, a table from group number to family and error prefix out of the group
 * list, then routes each NATIVE call through it: call checks the group number and hands the
 * family, prefix and context to runNative, which runs the index.
 */
#include "NativeDispatch.h"

#include "ErrorHandling.h"
#include "NativeTable.h"
#include "OString.h"

namespace {

struct Group {
    const char* name = nullptr;  // null: the number is no group
    const char* prefix = nullptr;
    const NativeFamily* family = nullptr;
};

constexpr std::array<Group, kNativeGroupLimit> buildGroups() {
    std::array<Group, kNativeGroupLimit> groups{};
#define MCB_NATIVE_GROUP_ENTRY(number, name, prefix, family) groups[number] = Group{#name, prefix, &family##Natives};
    MCB_NATIVE_GROUPS(MCB_NATIVE_GROUP_ENTRY)
#undef MCB_NATIVE_GROUP_ENTRY
    return groups;
}

constexpr std::array<Group, kNativeGroupLimit> kGroups = buildGroups();

[[noreturn]] void invalidGroup(TInt32 group) {
    OString detail("Internal error: invalid group in native call: ");
    detail.append(OString::fromInt(group));
    ErrorHandling::throwError(ErrorHandling::Runtime, detail);
}

}  // namespace

TInt32 NativeDispatcher::call(const NativeContext& context, TInt32 group, TInt32 index) {
    // The unsigned cast lets one bound check refuse negative numbers too (-1 becomes 4294967295);
    // numbers inside the limit but not in the list, such as 2 or 9, keep a null name and are
    // refused as well.
    if (TUint32(group) >= TUint32(kNativeGroupLimit) || !kGroups[group].name) invalidGroup(group);
    const Group& g = kGroups[group];
    return runNative(*g.family, g.prefix, context, index);
}
