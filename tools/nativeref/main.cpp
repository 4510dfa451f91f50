// nativeref: prints the reference of every native group as Markdown, read
// from the family tables the dispatcher itself uses: for each group its
// number, its name for the assembler, and every index with the number of
// operand-stack slots it takes and its form.
#include <cstdio>

#include "NativeGroups.h"
#include "NativeTable.h"

namespace {

void printGroup(int number, const char* name, const char* prefix, const NativeFamily& family) {
    std::printf("## %d %s\n\n", number, name);
    std::printf("Errors for an unknown index start with \"%s\".%s\n\n", prefix,
                family.ignoresUnknown ? " An unknown index does nothing instead." : "");
    std::printf("| index | slots | form |\n|---:|---:|---:|\n");
    for (int offset = 0; offset < family.size; ++offset) {
        const int index = family.lowest + offset;
        if (const NativeEntry* entry = family.entry(index))
            std::printf("| %d | %d | %d |\n", index, entry->slots, entry->form);
    }
    std::printf("\n");
}

}  // namespace

int main() {
    std::printf(
        "# Native groups\n\n"
        "Generated from the runtime's native tables. `NATIVE <group> <index>` takes the\n"
        "listed number of slots from the operand stack (the first argument deepest);\n"
        "indices of one form family share an operation and differ in their form.\n\n");
#define MCB_PRINT_GROUP(number, name, prefix, family) printGroup(number, #name, prefix, family##Natives);
    MCB_NATIVE_GROUPS(MCB_PRINT_GROUP)
#undef MCB_PRINT_GROUP
    return 0;
}
