// What loading fills in: every table for one image, the bases and shared
// exports of a second image, and the relocation of the new code.
#include <gtest/gtest.h>

#include "ErrorAssertions.h"
#include "Instructions.h"
#include "LoaderTestSupport.h"

namespace {

// Copies into std::vector so EXPECT_EQ can compare with a literal and print both sides.
std::vector<int> list(const Vec<int>& v) {
    return std::vector<int>(v.begin(), v.end());
}
// Each char goes through TUint8, so a flag stored as 0xFF compares as 255, not -1.
std::vector<int> flags(const Vec<char>& v) {
    std::vector<int> out;
    for (char c : v) out.push_back(TUint8(c));
    return out;
}

// One instruction of loaded code: its mnemonic and operand values.
struct Decoded {
    std::string mnemonic;
    std::vector<TInt32> operands;
};

// Walks the image's code from codeBase to codeBase + codeLength, stepping by each opcode's table
// length. It reads every operand at its offset, so the code must already have passed the loader's
// checks.
std::vector<Decoded> decode(const VirtualMachine& vm, TInt32 image) {
    const VirtualMachine::BytecodeStruct& im = vm.images()[image];
    std::vector<Decoded> out;
    for (TInt32 pc = im.codeBase; pc < im.codeBase + im.codeLength;) {
        const InstructionInfo& info = instructionInfo(TUint8(vm.code()[pc]));
        Decoded d{info.mnemonic, {}};
        for (TInt32 k = 0; k < info.operandCount; ++k) {
            TInt32 at = pc + operandOffset(info, k), size = operandSize(info.operands[k]);
            TUint32 v = 0;
            // Bytes are folded from the highest address down, which reads little-endian: 05 00 00
            // 00 gives 5.
            for (TInt32 i = size - 1; i >= 0; --i) v = (v << 8) | TUint8(vm.code()[at + i]);
            // 1- and 2-byte operands are sign-extended, so a one-byte FF decodes as -1, not 255.
            d.operands.push_back(size == 1 ? TInt8(v) : size == 2 ? TInt16(v) : TInt32(v));
        }
        out.push_back(d);
        pc += info.length;
    }
    return out;
}

// Returns the occurrence-th match, counting from 0. When there is none, it records a failure and
// returns an empty Decoded, so the caller's comparison fails without crashing.
const Decoded& find(const std::vector<Decoded>& code, const std::string& mnemonic, int occurrence = 0) {
    for (const Decoded& d : code)
        if (d.mnemonic == mnemonic && occurrence-- == 0) return d;
    static const Decoded none{"", {}};
    ADD_FAILURE() << "no " << mnemonic;
    return none;
}

TEST(LoaderTables, ApplicationImageFillsEveryTable) {
    RecordingHeap heap;
    LoaderMachine vm(&heap);
    std::vector<uint8_t> bytes = imageFile("app");
    ASSERT_EQ(loadBytes(vm, "index.mcb", bytes), 0);

    const VirtualMachine::BytecodeStruct& image = vm.images()[0];
    EXPECT_EQ(std::string(image.identifier.begin(), image.identifier.end()), "app-1");
    EXPECT_EQ(image.imageSize, TInt32(bytes.size()));
    EXPECT_EQ(image.codeLength, vm.code().size());
    const TInt32 drawAddress = image.codeLength - 10;  // NOP and RETURN at the end

    // Direct exports stay apart even under one name; the virtual one has an
    // entry per class.
    ASSERT_EQ(vm.exports().size(), 3);
    // Both direct "main" exports have class -1, code address 0 and handle -1. Only their method
    // numbers, 0 and 2, tell them apart.
    for (TInt32 i : {0, 1}) {
        const VirtualMachine::ExportedMethod& e = vm.exports()[i];
        EXPECT_EQ(e.name, CAppsString("main"));
        EXPECT_EQ(e.image, 0);
        EXPECT_EQ(e.isVirtual, 0);
        EXPECT_EQ(e.handleIndex, -1);
        ASSERT_EQ(e.entries.size(), 1);
        EXPECT_EQ(e.entries[0].classNumber, -1);
        EXPECT_EQ(e.entries[0].codeAddress, 0);
    }
    EXPECT_EQ(vm.exports()[0].entries[0].methodNumber, 0);
    EXPECT_EQ(vm.exports()[1].entries[0].methodNumber, 2);
    // The virtual export has one entry each for classes 0 and 1. Both point at the same draw
    // address and method 1.
    const VirtualMachine::ExportedMethod& draw = vm.exports()[2];
    EXPECT_EQ(draw.name, CAppsString("<shape>.draw to<canvas>"));
    EXPECT_EQ(draw.isVirtual, 1);
    ASSERT_EQ(draw.entries.size(), 2);
    for (TInt32 k : {0, 1}) {
        EXPECT_EQ(draw.entries[k].classNumber, k);
        EXPECT_EQ(draw.entries[k].codeAddress, drawAddress);
        EXPECT_EQ(draw.entries[k].methodNumber, 1);
    }

    // Classes: Shape, Circle (parent Shape), Error (parent Shape, flag 7).
    ASSERT_EQ(vm.classParents().size(), 3);
    // Each class has its own lists. Class 0 has references at 1 and 2, and arrays at 3 and 5 with
    // flags 0xFF and 0x00.
    EXPECT_EQ(list(vm.classReferenceOffsets()[0]), (std::vector<int>{1, 2}));
    EXPECT_EQ(list(vm.classArrayOffsets()[0]), (std::vector<int>{3, 5}));
    EXPECT_EQ(flags(vm.classArrayFlags()[0]), (std::vector<int>{0xFF, 0x00}));
    EXPECT_EQ(list(vm.classReferenceOffsets()[1]), (std::vector<int>{300}));
    EXPECT_EQ(list(vm.classParents()), (std::vector<int>{-1, 0, 0}));
    EXPECT_EQ(list(vm.classExceptionParents()), (std::vector<int>{-1, 0, 0}));
    // Classes are numbered from 0, so three classes give a highest class number of 2.
    EXPECT_EQ(vm.highestClassNumber(), 2);

    ASSERT_EQ(vm.methods().size(), 3);
    const VirtualMachine::MethodGCInfo& mainInfo = vm.methods()[0];
    EXPECT_EQ(mainInfo.localWords, 2);
    EXPECT_EQ(list(mainInfo.firstReferences), (std::vector<int>{0}));
    EXPECT_EQ(list(mainInfo.firstArrayOffsets), (std::vector<int>{1}));
    EXPECT_EQ(flags(mainInfo.firstArrayFlags), (std::vector<int>{0xFF}));
    const VirtualMachine::MethodGCInfo& drawInfo = vm.methods()[1];
    EXPECT_EQ(drawInfo.parameterWords, 2);
    EXPECT_EQ(drawInfo.resultWords, 1);
    EXPECT_EQ(drawInfo.localWords, 1);
    // draw keeps its references in the second lists, and its first list is empty.
    EXPECT_TRUE(drawInfo.firstReferences.isEmpty());
    EXPECT_EQ(list(drawInfo.secondReferences), (std::vector<int>{4}));
    EXPECT_EQ(list(drawInfo.secondArrayOffsets), (std::vector<int>{5}));
    EXPECT_EQ(flags(drawInfo.secondArrayFlags), (std::vector<int>{0x00}));
    EXPECT_EQ(vm.methods()[2].parameterWords, 1);

    ASSERT_EQ(vm.strings().size(), 3);
    EXPECT_EQ(utf8(vm.strings()[0]), "Hello");
    EXPECT_EQ(units(vm.strings()[1]), u"w\u00f6rld \u20ac \U0001F600");
    EXPECT_TRUE(vm.strings()[2].isEmpty());

    // 12 bytes of global data: three words of heap type 1, held as a root.
    ASSERT_EQ(heap.allocations.size(), 1u);
    EXPECT_EQ(heap.allocations[0].words, 3);
    EXPECT_EQ(heap.allocations[0].heapType, 1);
    ASSERT_EQ(vm.globalBlocks().size(), 1);
    // The address returned by allocateWords is the one stored in globalBlocks and passed to
    // addRoot.
    EXPECT_EQ(heap.roots, std::vector<TInt32>{vm.globalBlocks()[0]});
    // RecordingHeap addresses start at 0x1100, so a nonzero entry shows the allocated block was
    // stored.
    EXPECT_NE(vm.globalBlocks()[0], 0);
}

TEST(LoaderTables, SecondImageGetsItsOwnBasesAndSharesVirtualExports) {
    RecordingHeap heap;
    LoaderMachine vm(&heap);
    ASSERT_EQ(loadBytes(vm, "index.mcb", imageFile("app")), 0);
    // The app's code length, which becomes the library's codeBase because each image's code is
    // appended.
    const TInt32 appCode = vm.code().size();
    ASSERT_EQ(loadBytes(vm, "lib.mcb", imageFile("library")), 1);

    EXPECT_EQ(vm.images()[1].codeBase, appCode);
    // The library's virtual draw entry joins export 2 instead of adding an export, so only
    // "<lib>.only" is new.
    ASSERT_EQ(vm.exports().size(), 4);
    const VirtualMachine::ExportedMethod& shared = vm.exports()[2];
    ASSERT_EQ(shared.entries.size(), 3);
    EXPECT_EQ(shared.entries[2].classNumber, 3);  // Square, after the application's three classes
    EXPECT_EQ(shared.entries[2].codeAddress, appCode);
    // Method number 3 follows the app's three methods, and the code address is the library's first
    // code byte.
    EXPECT_EQ(shared.entries[2].methodNumber, 3);
    const VirtualMachine::ExportedMethod& only = vm.exports()[3];
    EXPECT_EQ(only.name, CAppsString("<lib>.only"));
    EXPECT_EQ(only.image, 0);
    EXPECT_EQ(only.isVirtual, 1);

    // The library's classes take numbers 3 and 4, and class 3 names class 4 as its parent.
    EXPECT_EQ(list(vm.classParents()), (std::vector<int>{-1, 0, 0, 4, -1}));
    EXPECT_EQ(list(vm.classExceptionParents()), (std::vector<int>{-1, 0, 0, 4, -1}));
    // Class 4 exists yet the highest class number stays 3, so the value is not the count of class
    // records.
    EXPECT_EQ(vm.highestClassNumber(), 3);
    EXPECT_EQ(vm.methods().size(), 4);
    EXPECT_EQ(utf8(vm.strings()[3]), "lib");
    EXPECT_EQ(list(vm.globalBlocks())[1], 0);  // no global data: no block
    // Still one allocation, because the library has no global data.
    EXPECT_EQ(heap.allocations.size(), 1u);
}

TEST(LoaderTables, RelocationRewritesTheOperandsThatNameImageNumbers) {
    RecordingHeap heap;
    LoaderMachine withHeap(&heap);
    ASSERT_EQ(loadBytes(withHeap, "index.mcb", imageFile("app")), 0);
    ASSERT_EQ(loadBytes(withHeap, "lib.mcb", imageFile("library")), 1);
    const TInt32 libBase = withHeap.images()[1].codeBase;

    std::vector<Decoded> app = decode(withHeap, 0);
    // In image 0 all bases are 0, so relocated operands keep their image-local values.
    EXPECT_EQ(find(app, "PUSH_GLOBALS").operands, std::vector<TInt32>{0});
    EXPECT_EQ(find(app, "PUSH_STRING").operands, std::vector<TInt32>{1});
    EXPECT_EQ(find(app, "SET_CLASS").operands, std::vector<TInt32>{1});
    EXPECT_EQ(find(app, "VCALL").operands, std::vector<TInt32>{2});     // position 0 is export 2
    const TInt32 helperAddress = withHeap.images()[0].codeLength - 19;  // RETURN 1 1 before "draw"
    // The first CALL operand is an absolute code address. The second operand is 3 in the library,
    // after the app's three methods.
    EXPECT_EQ(find(app, "CALL", 0).operands, (std::vector<TInt32>{helperAddress, 2}));
    // A second operand of -1 is left unrelocated.
    EXPECT_EQ(find(app, "CALL", 1).operands, (std::vector<TInt32>{helperAddress, -1}));  // -1 stays
    EXPECT_EQ(find(app, "TRY", 1).operands[0], -1);
    // NEW's operands are left as written by the relocation.
    EXPECT_EQ(find(app, "NEW").operands, (std::vector<TInt32>{1, 3}));  // not relocated
    // A negative PUSH_I32 value comes through unchanged and sign-extended.
    EXPECT_EQ(find(app, "PUSH_I32").operands, std::vector<TInt32>{-5});

    std::vector<Decoded> lib = decode(withHeap, 1);
    EXPECT_EQ(find(lib, "PUSH_GLOBALS").operands, std::vector<TInt32>{1});  // the image index
    EXPECT_EQ(find(lib, "PUSH_STRING").operands, std::vector<TInt32>{3});   // + string base 3
    EXPECT_EQ(find(lib, "SET_CLASS").operands, std::vector<TInt32>{3});     // + class base 3
    EXPECT_EQ(find(lib, "VCALL", 0).operands, std::vector<TInt32>{3});      // "<lib>.only"
    EXPECT_EQ(find(lib, "VCALL", 1).operands, std::vector<TInt32>{2});      // the shared export
    // The library's CALL target becomes libBase, its first byte in the shared code.
    EXPECT_EQ(find(lib, "CALL").operands, (std::vector<TInt32>{libBase, 3}));
    EXPECT_EQ(find(lib, "TRY").operands[0], 3);  // a non-negative class gets the class base
}

TEST(LoaderTables, ClassBaseLiesPastEveryClassAlreadyLoaded) {
    // Three classes that no export or instruction mentions: the highest class
    // number stays 0, yet the next image must not reuse their numbers.
    McbImage::Image first = codeImage({0});
    first.classes.resize(3);
    first.classes[1].references = {7};
    McbImage::Image second = codeImage({27, 0, 0, 0, 0});  // SET_CLASS 0
    second.identifier = "second";
    second.classes.resize(1);
    second.classes[0].references = {9};

    LoaderMachine vm(nullptr);
    ASSERT_EQ(loadBytes(vm, "first", McbImage::writeImage(first)), 0);
    EXPECT_EQ(vm.highestClassNumber(), 0);
    ASSERT_EQ(loadBytes(vm, "second", McbImage::writeImage(second)), 1);
    ASSERT_EQ(vm.classReferenceOffsets().size(), 4);
    EXPECT_EQ(list(vm.classReferenceOffsets()[1]), std::vector<int>{7});
    EXPECT_EQ(list(vm.classReferenceOffsets()[3]), std::vector<int>{9});
    // SET_CLASS 0 in the second image becomes 3, past all three earlier records, not
    // highestClassNumber + 1, which would be 1.
    EXPECT_EQ(decode(vm, 1)[0].operands, std::vector<TInt32>{3});
    // After relocation, class 3 is named by an instruction, which raises the highest class number
    // to 3.
    EXPECT_EQ(vm.highestClassNumber(), 3);

    // An image without classes leaves the base at 0 for the next one.
    LoaderMachine empty(nullptr);
    ASSERT_EQ(loadBytes(empty, "none", McbImage::writeImage(codeImage({0}))), 0);
    ASSERT_EQ(loadBytes(empty, "second", McbImage::writeImage(second)), 1);
    // With no earlier classes, the second image's only class keeps number 0.
    EXPECT_EQ(list(empty.classReferenceOffsets()[0]), std::vector<int>{9});
}

TEST(LoaderTables, ClassesAnImageMentionsWithoutRecordsGetEmptyEntries) {
    McbImage::Image image = codeImage({28, 5, 0, 0, 0});  // CHECK_CAST 5
    image.classes.resize(1);
    image.classes[0].hasParent = 1;
    image.classes[0].parent = 2;
    LoaderMachine vm(nullptr);
    ASSERT_EQ(loadBytes(vm, "mentions", McbImage::writeImage(image)), 0);
    // CHECK_CAST 5 raises the highest class number to 5 although only class 0 has a record.
    EXPECT_EQ(vm.highestClassNumber(), 5);
    // The class tables grow to six entries. Classes 1 to 5 get parent -1 and exception parent -2,
    // and class 0 keeps parent 2, which has no record.
    EXPECT_EQ(list(vm.classParents()), (std::vector<int>{2, -1, -1, -1, -1, -1}));
    EXPECT_EQ(list(vm.classExceptionParents()), (std::vector<int>{2, -2, -2, -2, -2, -2}));
    EXPECT_EQ(vm.classReferenceOffsets().size(), 6);
    EXPECT_EQ(vm.classArrayFlags().size(), 6);
}

TEST(LoaderTables, ParentChainsThatLeadBackAreInvalid) {
    struct Case {
        const char* what;
        std::vector<int> parents;  // -1: no parent
        bool valid;
    };
    // A class that is its own parent, a pair that names each other, and a cycle reached through a
    // chain (0 to 1 to 2 to 3 to 1) are refused. A plain chain and a parent without a record load.
    const Case cases[] = {
        {"a class its own parent", {0}, false},          {"two classes each other's parent", {-1, 2, 1}, false},
        {"a cycle behind a chain", {1, 2, 3, 1}, false}, {"a chain", {-1, 0, 1, 2}, true},
        {"a parent that has no record", {5}, true},
    };
    for (const Case& c : cases) {
        McbImage::Image image = codeImage({0});
        for (int parent : c.parents) {
            McbImage::ClassDef def;
            // Negative entries become classes without a parent. Their parent field is written as
            // 0.
            def.hasParent = parent >= 0;
            def.parent = uint32_t(parent >= 0 ? parent : 0);
            image.classes.push_back(def);
        }
        LoaderMachine vm(nullptr);
        SCOPED_TRACE(c.what);
        if (c.valid) {
            EXPECT_EQ(loadBytes(vm, "classes", McbImage::writeImage(image)), 0);
        } else {
            EXPECT_RUNTIME_ERROR_MESSAGE(loadBytes(vm, "classes", McbImage::writeImage(image)), ErrorHandling::Runtime,
                                         "RuntimeException: OPEN BYTECODE EXCEPTION");
        }
    }
}

TEST(LoaderTables, GlobalDataBlocksFollowTheSize) {
    struct Case {
        uint32_t size;
        int allocatedWords;  // -1: nothing allocated
    };
    // Global sizes are divided by 4, rounding down: 10 bytes give 2 words, and 3 bytes still
    // allocate a block of 0 words. A size of 0, or one with the top bit set, allocates nothing.
    for (const Case& c : {Case{0, -1}, Case{3, 0}, Case{10, 2}, Case{0x80000000u, -1}}) {
        McbImage::Image image = codeImage({0});
        image.globalDataSize = c.size;
        RecordingHeap heap;
        LoaderMachine vm(&heap);
        SCOPED_TRACE(c.size);
        ASSERT_EQ(loadBytes(vm, "globals", McbImage::writeImage(image)), 0);
        if (c.allocatedWords < 0) {
            EXPECT_TRUE(heap.allocations.empty());
            // Without an allocation, the image's globalBlocks entry is 0.
            EXPECT_EQ(vm.globalBlocks()[0], 0);
        } else {
            ASSERT_EQ(heap.allocations.size(), 1u);
            EXPECT_EQ(heap.allocations[0].words, c.allocatedWords);
            // Every allocated block is also registered as a heap root.
            EXPECT_EQ(heap.roots.size(), 1u);
        }
    }
}

TEST(LoaderTables, RelocationRefusesCodeTheInterpreterCouldNotRun) {
    const std::vector<std::vector<uint8_t>> invalid = {
        {125},
        {127},
        {0x80},
        {0xFF},
        {23, 1, 2},         // PUSH_I32 cut off by the end of the code
        {0, 0, 119, 0, 0},  // CALL cut off
        {126, 3},
        {126, 0},
        {126, 0xFC},                   // NEW_ARRAY_VAR sizes 3, 0 and -4
        {27, 0, 0, 1, 0},              // SET_CLASS 65536: past the class number limit
        {28, 0xFF, 0xFF, 0xFF, 0xFF},  // CHECK_CAST -1
    };
    // Each code must fail with the invalid-image message and register no image.
    for (const std::vector<uint8_t>& code : invalid) {
        LoaderMachine vm(nullptr);
        SCOPED_TRACE(testing::PrintToString(code));
        EXPECT_RUNTIME_ERROR_MESSAGE(loadBytes(vm, "bad", McbImage::writeImage(codeImage(code))),
                                     ErrorHandling::Runtime, "RuntimeException: OPEN BYTECODE EXCEPTION");
        EXPECT_EQ(vm.images().size(), 0);
    }

    // NEW_ARRAY_VAR accepts sizes 1, 4, 8, 12 and 16, where 3, 0 and -4 were refused above.
    for (uint8_t size : {1, 4, 8, 12, 16}) {
        LoaderMachine vm(nullptr);
        EXPECT_EQ(loadBytes(vm, "ok", McbImage::writeImage(codeImage({126, size}))), 0) << int(size);
    }

    // VCALL of a position past the image's virtual exports.
    McbImage::Image vcall = codeImage({120, 1, 0, 0, 0});
    // The image has a single virtual export, so position 1 lies past its end.
    vcall.virtualExports = {{"only", {{0, 0, 0}}}};
    LoaderMachine vm(nullptr);
    // This case fails with InvalidArgument, unlike the Runtime errors of the other refused code.
    EXPECT_RUNTIME_ERROR(loadBytes(vm, "vcall", McbImage::writeImage(vcall)), ErrorHandling::InvalidArgument);
}

TEST(LoaderTables, FailedLoadLeavesNothingBehindAndCanBeRepeated) {
    RecordingHeap heap;
    LoaderMachine vm(&heap);
    ASSERT_EQ(loadBytes(vm, "index.mcb", imageFile("app")), 0);
    TableSnapshot before(vm);

    // The library with a bad instruction at the end: everything up to the code
    // was read, and an entry was added to the shared export, before it failed.
    std::vector<uint8_t> broken = imageFile("library");
    // 125 is the undefined opcode, placed as the last code byte.
    broken.push_back(125);
    EXPECT_RUNTIME_ERROR(loadBytes(vm, "lib.mcb", broken), ErrorHandling::Runtime);
    // The entry already added to shared export 2 is removed as well, so the snapshot matches.
    EXPECT_TRUE(TableSnapshot(vm) == before);
    EXPECT_EQ(heap.allocations.size(), 1u);

    // The failed image does not count as loaded: the sound one loads in its place.
    ASSERT_EQ(loadBytes(vm, "lib.mcb", imageFile("library")), 1);
    // Export 2 has exactly three entries, so the failed load left no extra entry beside the new
    // one.
    EXPECT_EQ(vm.exports()[2].entries.size(), 3);
    EXPECT_EQ(vm.exports().size(), 4);
}

}  // namespace
