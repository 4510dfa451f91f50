// Loads and stores through words, allocation, freeing and array variables:
// every word that does not refer to what the instruction needs is a VM error.
#include "InterpreterTestSupport.h"
#include "OVector.h"

namespace {

// The code and the message with which `body` fails: the error method reports
// application exceptions; code-11 errors come from the invocation itself.
std::pair<TInt32, std::string> failureOf(const std::string& body, const std::string& declarations = "") {
    TestMachine vm;
    // The reporting error method is put before the caller's declarations, so any application
    // exception is recorded in `reported` and `strings`.
    vm.loadImage(mainImage(body, kReportingErrorMethod + declarations));
    try {
        vm.invoke("main");
    } catch (const ErrorHandlingException&) {
        // If the error method ran, its first recorded code and message describe the failure. The
        // message is empty when no string was recorded.
        if (!vm.reported.empty()) return {vm.reported[0], vm.strings.empty() ? "" : vm.strings[0]};
        // Otherwise the error was a code-11 error raised by the invocation itself, and the code
        // and message are read from ErrorHandling.
        OString message;
        ErrorHandling::errorMessage(message);
        return {ErrorHandling::errorCode(), message.toUtf8String()};
    }
    // The pair {0, "no error"} marks a body that ran without failing.
    return {0, "no error"};
}

TEST(Memory, WordsThatDoNotReferToVmDataAreRefused) {
    struct Case {
        const char* body;
        TInt32 code;
        const char* message;
    };
    const char* kNull = "NullPointerException: NULL pointer";
    // A null word fails with code 1, while addresses outside VM memory and writes into native
    // objects fail with code 11. PUSH_I32 -4 is reported as an unsigned 32-bit address,
    // 4294967292. Messages are compared only as prefixes because real addresses follow them.
    const Case cases[] = {
        {"  PUSH_I32 0\n  DEREF", 1, kNull},
        {"  PUSH_I32 0\n  PUSH_I32 5\n  STORE_W", 1, kNull},
        {"  PUSH_I32 0\n  FIELD_ADDR8 2", 1, kNull},
        {"  PUSH_I32 0\n  SET_CLASS 0", 1, kNull},
        {"  PUSH_I32 0\n  INC_B", 1, kNull},
        {"  PUSH_I32 0\n  ZERO_WORDS8 0", 1, kNull},
        {"  PUSH_I32 0\n  LOAD_WORDS8 0", 1, kNull},
        {"  PUSH_I32 0\n  FREE_CELL", 1, kNull},
        {"  PUSH_I32 0\n  NEW_ARRAY_VAR 4", 1, kNull},
        {"  PUSH_I32 0\n  PUSH_DEREF2 -1", 1, kNull},
        // Addresses outside the VM memory, and stores into native objects.
        {"  PUSH_I32 4\n  DEREF", 11, "RuntimeException: invalid read of 4 bytes at address 4"},
        {"  PUSH_I32 -4\n  DEREF", 11, "RuntimeException: invalid read of 4 bytes at address 4294967292"},
        {"  PUSH_STRING s\n  DEREF\n  PUSH_I32 1\n  STORE_W", 11,
         "RuntimeException: invalid write of 4 bytes at address"},
        {"  PUSH_STRING s\n  DEREF\n  ZERO_WORDS8 1", 11, "RuntimeException: invalid write of 4 bytes at address"},
        {"  PUSH_STRING s\n  DEREF\n  STORE_ZERO_B", 11, "RuntimeException: invalid write of 1 bytes at address"},
        {"  PUSH_I32 12\n  PUSH_SLOTADDR8 -1\n  PUSH_I32 100000000\n  COPY_WORDS32 100000000", 11,
         "RuntimeException: invalid read of 400000000 bytes at address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Every body gets the string constant s, whose object serves as a native-object target.
        const auto failure = failureOf(c.body, "string s \"text\"\n");
        EXPECT_EQ(failure.first, c.code);
        EXPECT_EQ(failure.second.rfind(c.message, 0), 0u) << failure.second;
    }
}

TEST(Memory, NegativeCountsAndBadHeapTypesAreVmErrors) {
    const char* bodies[] = {
        "  NEW 2 -1",
        "  PUSH_SLOTADDR8 0\n  NEW_STORE 2 -1 0",
        "  MAKE_ARRAY8 -1",
        "  PUSH_SLOTADDR8 0\n  LOAD_WORDS8 -1",
        "  PUSH_SLOTADDR8 0\n  STORE_WORDS32 -1",
        "  PUSH_SLOTADDR8 0\n  PUSH_SLOTADDR8 0\n  COPY_WORDS8 -2",
        "  PUSH_SLOTADDR8 0\n  ZERO_WORDS32 -5",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        const auto failure = failureOf(body);
        EXPECT_EQ(failure.first, ErrorHandling::Runtime);
        // Only the prefix is checked, because the rejected count follows it.
        EXPECT_EQ(failure.second.rfind("RuntimeException: negative word count: -", 0), 0u) << failure.second;
    }
    // Each of these gc codes is refused by the allocator for NEW and NEW_STORE_POP alike.
    for (const char* body : {"  NEW 8 1", "  NEW 0 1", "  NEW 18 1", "  PUSH_SLOTADDR8 0\n  NEW_STORE_POP 8 1 0"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(failureOf(body), std::make_pair(TInt32(ErrorHandling::Runtime),
                                                  std::string("RuntimeException: Invalid mem alloc gc code")));
    }
}

TEST(Memory, FreeingAWordThatIsNoLiveEntryIsAVmError) {
    const char* bodies[] = {
        "  NEW 2 1\n  DUP\n  FREE\n  FREE",                  // the same entry twice
        "  PUSH_SLOTADDR8 0\n  FREE",                        // a slot
        "  NEW 2 4\n  FIELD_ADDR8 1\n  FREE",                // the inside of an entry
        "  NEW 14 1\n  DUP\n  DUP\n  STORE_W\n  FREE_CELL",  // a cell referring to itself
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        // Only the code is checked for these bodies.
        EXPECT_EQ(failureOf(body).first, ErrorHandling::Runtime);
    }
    // FREE of null does nothing; FREE_CELL frees the cell and what it refers to.
    TestMachine vm;
    // The two Debug 7 reports pop the cell first and then the object it referred to. Both reports
    // are 0 after FREE_CELL.
    vm.loadImage(mainImage(R"(
  PUSH_I32 0
  FREE
  NEW 2 3
  DUP
  BOX_CELL
  DUP
  FREE_CELL
  NATIVE Debug 7
  NATIVE Debug 7)"));
    // The count is taken before the run, so an equal count afterwards shows that no entry made by
    // the program is left.
    const TInt32 before = vm.heap().liveEntryCount();
    vm.invoke("main");
    EXPECT_EQ(vm.reported, (std::vector<TInt32>{0, 0}));
    EXPECT_EQ(vm.heap().liveEntryCount(), before);
}

TEST(Memory, AllocationsAndBlockMoves) {
    TestMachine vm;
    vm.loadImage(mainImage(R"(
  PUSH_I32 10
  PUSH_I32 20
  PUSH_I32 30
  MAKE_ARRAY8 3
  DUP
  LOAD_WORDS8 3
  NATIVE Debug 1
  NATIVE Debug 1
  NATIVE Debug 1
  DUP
  PUSH_I32 7
  PUSH_I32 8
  STORE_WORDS8 2
  DUP
  LOAD_WORDS8 3
  NATIVE Debug 1
  NATIVE Debug 1
  NATIVE Debug 1
  DUP
  FIELD_ADDR8 1
  PUSH_SLOT8 -2
  COPY_WORDS8 2
  ADJUST8 -1
  DUP
  LOAD_WORDS8 3
  NATIVE Debug 1
  NATIVE Debug 1
  NATIVE Debug 1
  PUSH_I32 5
  BOX_WORD
  DUP
  ZERO_WORDS8 1
  DEREF
  NATIVE Debug 1
  ADJUST8 1
  PUSH_SLOTADDR8 -1
  NEW_STORE 2 4 2
  PUSH_DEREF3 -2
  NATIVE Debug 1
  ADJUST8 -2
  PUSH_STRING s
  DUP
  NATIVE Debug 3
  PUSH_I32 -42
  INT_TO_STRING
  NATIVE Debug 3
  ADJUST8 -2)",
                           "string s \"text\"\n"));
    // The three loads report in reverse stack order. The first gives 30, 20, 10; after
    // STORE_WORDS8 2 writes 7 and 8, the second gives 30, 8, 7. BOX_WORD's 5 is zeroed before
    // DEREF, which gives 0, and the last 0 is read from the entry made by NEW_STORE.
    vm.invoke("main");
    // COPY_WORDS copies word by word upwards, so an overlapping copy repeats the first word.
    EXPECT_EQ(vm.reported, (std::vector<TInt32>{30, 20, 10, 30, 8, 7, 7, 7, 7, 0, 0}));
    EXPECT_EQ(vm.strings, (std::vector<std::string>{"text", "-42"}));
}

TEST(Memory, NewArrayVarMakesAnEmptyArrayOfTheElementSize) {
    TestMachine vm;
    // ADJUST8 2 reserves two slots, and NEW_ARRAY_VAR fills them through the address of the lower
    // slot.
    vm.loadImage(mainImage(R"(
  ADJUST8 2
  PUSH_SLOTADDR8 -2
  NEW_ARRAY_VAR 12
  NATIVE Debug 1
  NATIVE Debug 1)"));
    vm.invoke("main");
    // Debug 1 pops the top slot first. So the upper slot holds the element size 12, and the lower
    // one holds the array reference.
    ASSERT_EQ(vm.reported.size(), 2u);
    EXPECT_EQ(vm.reported[0], 12);
    OInt3Vector* array = vm.heap().object<OInt3Vector>(vm.reported[1], GC_CODE_NATIVE);
    // A new array has no elements and no element block allocated yet.
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(array->elementBlock(), 0);
}

}  // namespace
