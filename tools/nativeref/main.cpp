// nativeref: prints the reference of every native group and of the
// compiled-in extensions' opcodes as Markdown, read from the tables the
// dispatcher itself uses: for each group its number and its name for the
// assembler, and for every index the operation that serves it (its handler
// as the table names it), the number of operand-stack slots it takes and its
// form.
#include <cstdio>

// clang-format off
// Before any Qt header: Qt's keyword macros would take the entry's fields.
#include "NativeGroups.h"
#include "NativeTable.h"

#include "HttpDll.h"
#include "XMLDll.h"
// clang-format on

namespace {

void printEntries(const NativeFamily& family) {
    std::printf("| index | operation | slots | form |\n|---:|---|---:|---:|\n");
    for (int offset = 0; offset < family.size; ++offset) {
        const int index = family.lowest + offset;
        if (const NativeEntry* entry = family.entry(index))
            std::printf("| %d | `%s` | %d | %d |\n", index, family.name(index), entry->slots, entry->form);
    }
    std::printf("\n");
}

void printGroup(int number, const char* name, const char* prefix, const NativeFamily& family) {
    std::printf("## %d %s\n\n", number, name);
    std::printf("Errors for an unknown index start with \"%s\".%s\n\n", prefix,
                family.ignoresUnknown ? " An unknown index does nothing instead." : "");
    printEntries(family);
}

void printExtension(int number, const char* name, const NativeFamily& opcodes) {
    std::printf("## Extension %d %s\n\n", number, name);
    printEntries(opcodes);
}

}  // namespace

int main() {
    std::printf(
        "# Native groups\n\n"
        "Generated from the runtime's native tables. `NATIVE <group> <index>` takes the\n"
        "listed number of slots from the operand stack (the first argument deepest);\n"
        "indices of one form family share an operation and differ in their form.\n\n"
        "The operation is the runtime's handler for the index. Handlers of plain values\n"
        "are composed from a shape and a function: `map<T, f>` gives f of a value of type T,\n"
        "`combine<T, f>` f of two values, `mapVariable<T, f>` f of the variable an argument\n"
        "refers to, `mapString<f>` f of a string, `constant<T, v>` the value v,\n"
        "`assign<T, f>` stores what f makes from the other arguments into the variable,\n"
        "`update<T, f>` lets f change the variable, and `skippingFirst<h>` ignores the\n"
        "first argument and runs h on the rest.\n\n");
#define MCB_PRINT_GROUP(number, name, prefix, family) printGroup(number, #name, prefix, family##Natives);
    MCB_NATIVE_GROUPS(MCB_PRINT_GROUP)
#undef MCB_PRINT_GROUP
    std::printf(
        "# Extension opcodes\n\n"
        "`EXT_NATIVE <extension> <opcode>` on the compiled-in extensions that serve their\n"
        "opcodes from a table.\n\n");
    printExtension(19, "HTTP", httpOpcodes);
    printExtension(23, "XML", xmlOpcodes);
    return 0;
}
