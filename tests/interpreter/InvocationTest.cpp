// Method handles, level conversion of arguments and results, and the routing
// of errors out of an invocation.
#include "InterpreterTestSupport.h"

namespace {

std::vector<int> list(const Vec<int>& v) {
    return std::vector<int>(v.begin(), v.end());
}

Vec<int> vec(std::initializer_list<int> values) {
    Vec<int> v;
    for (int x : values) v.append(x);
    return v;
}

TEST(Invocation, HandlesAreFoundBySignatureAndMadeOncePerExport) {
    TestMachine vm;
    vm.loadImage(mainImage("", R"(
export "<**application>.draw to<*canvas>" main main
export "(**<*int>)get" main main
virtual "<*shape>.area"
  entry 0 main main
)"));
    const TInt32 main = vm.handle("main");
    EXPECT_GE(main, 0);
    EXPECT_EQ(vm.handle("main"), main);
    EXPECT_EQ(vm.handle("missing"), -1);
    EXPECT_EQ(vm.invokeMethod(-1, Vec<int>(), Vec<int>(), 0, true), 0);  // a missing callback runs nothing

    const TInt32 draw = vm.handle("<application>.draw to<canvas>");
    ASSERT_GE(draw, 0);
    const VirtualMachine::MethodHandle& drawHandle = vm.handles()[draw];
    EXPECT_EQ(list(drawHandle.argumentLevels), (std::vector<int>{2, 1}));
    EXPECT_EQ(drawHandle.hasResult, 0);
    EXPECT_EQ(drawHandle.signature, CAppsString("<application>.draw to<canvas>"));

    const TInt32 get = vm.handle("(<int>)get");
    ASSERT_GE(get, 0);
    EXPECT_EQ(vm.handles()[get].hasResult, 1);
    EXPECT_EQ(vm.handles()[get].resultLevel, 2);
    EXPECT_EQ(list(vm.handles()[get].argumentLevels), std::vector<int>{1});

    // Virtual exports are found from any image; direct ones only from their own.
    EXPECT_GE(vm.getMethodHandle(CAppsString("<shape>.area"), 7), 0);
    EXPECT_EQ(vm.getMethodHandle(CAppsString("main"), 7), -1);
}

// "(sum<int>,<*int>": the result and the first argument at level 0, the
// second at level 1 (the method dereferences it).
const char* const kSum = R"(
export "(sum<int>,<*int>" sum sum
method sum params 2 results 1
method make results 1
sum:
  PUSH_SLOTADDR8 -4
  PUSH_SLOT8 -4
  PUSH_DEREF1 -4
  ADD
  STORE_W
  RETURN 0 3
make:
  PUSH_SLOTADDR8 -2
  NEW 2 1
  STORE_W
  RETURN 0 1
)";

TEST(Invocation, ArgumentsAndResultsAreConvertedBetweenLevels) {
    TestMachine vm;
    vm.loadImage(mainImage("", kSum));
    const TInt32 sum = vm.handle("(sum<int>,<int>");
    ASSERT_GE(sum, 0);
    // The second argument is given at level 0: the invocation boxes it.
    EXPECT_EQ(vm.invokeMethod(sum, vec({5, 7}), vec({0, 0}), 0, false), 12);
    // Given at level 1 already, it is passed as it is.
    const TInt32 box = vm.heap().allocateWords(1, GC_CODE_POINTER_CELL);
    HeapEntry::ofReference(box)->words()[0] = 30;
    EXPECT_EQ(vm.invokeMethod(sum, vec({5, box}), vec({0, 1}), 0, false), 35);
    // A result wanted one level up comes in a new pointer cell.
    const TInt32 cell = vm.invokeMethod(sum, vec({1, 2}), vec({0, 0}), 1, false);
    EXPECT_TRUE(vm.isLive(cell));
    EXPECT_EQ(HeapEntry::ofReference(cell)->words()[0], 3);
    // A level difference outside -3..3 gives 0.
    EXPECT_EQ(vm.invokeMethod(sum, vec({1, 2}), vec({0, 0}), 9, false), 0);
    // Dereferencing a null argument is code 1.
    EXPECT_RUNTIME_ERROR_MESSAGE(vm.invokeMethod(sum, vec({1, 0}), vec({0, 2}), 0, false), ErrorHandling::NullPointer,
                                 "NullPointerException: NULL pointer");
    EXPECT_EQ(vm.currentHandle(), -1);
}

TEST(Invocation, ResultReferenceSurvivesTheCollectionAfterTheInvocation) {
    TestMachine vm;
    vm.loadImage(mainImage("", std::string(kSum) + "export \"(*make\" make make\n"));
    const TInt32 make = vm.handle("(make");
    ASSERT_GE(make, 0);
    ASSERT_EQ(vm.handles()[make].resultLevel, 1);
    const TInt32 object = vm.invokeMethod(make, Vec<int>(), Vec<int>(), 1, true);
    EXPECT_TRUE(vm.isLive(object));
    EXPECT_EQ(vm.heap().rootCount(), 0);  // the temporary root is gone again
}

TEST(Invocation, VirtualExportsDispatchOnTheFirstArgumentsClass) {
    TestMachine vm;
    vm.loadImage(mainImage("", R"(
virtual "<*shape>.area"
  entry Square square square
class Shape
class Square parent Shape
method square params 1
square:
  PUSH_DEREF1 -2
  NATIVE Debug 1
  RETURN 0 2
)"));
    const TInt32 area = vm.handle("<shape>.area");
    ASSERT_GE(area, 0);
    const TInt32 square = vm.heap().allocateWords(1, GC_CODE_CLASS_OBJECT);
    HeapEntry::ofReference(square)->words()[0] = 1;
    vm.invokeMethod(area, vec({square}), vec({1}), 0, false);
    EXPECT_EQ(vm.reported, std::vector<TInt32>{1});

    const TInt32 shape = vm.heap().allocateWords(1, GC_CODE_CLASS_OBJECT);
    EXPECT_RUNTIME_ERROR_MESSAGE(vm.invokeMethod(area, vec({shape}), vec({1}), 0, false), ErrorHandling::Runtime,
                                 "RuntimeException: Invalid method call, index=" + std::to_string(area));
    EXPECT_RUNTIME_ERROR_MESSAGE(vm.invokeMethod(area, Vec<int>(), Vec<int>(), 0, false), ErrorHandling::Runtime,
                                 "RuntimeException: Invalid number of method parameters");
}

TEST(Invocation, ExportWithoutAMethodIsAnInvalidCall) {
    TestMachine vm;
    vm.loadImage(mainImage("", "export \"nothing\" main -1\n"));
    const TInt32 h = vm.handle("nothing");
    EXPECT_RUNTIME_ERROR_MESSAGE(vm.invoke("nothing"), ErrorHandling::Runtime,
                                 "RuntimeException: Invalid method call, index=" + std::to_string(h));
}

TEST(Invocation, ErrorsAreRoutedByTheirCode) {
    struct Case {
        TInt32 code;
        TInt32 applicationCode;  // what the error method receives; 0: it is not entered
        const char* message;
    };
    const Case cases[] = {
        {ErrorHandling::NullPointer, 1, "NullPointerException: from a native"},
        {ErrorHandling::IO, 7, "IOException: from a native"},
        {0, 11, "UNEXPECTED EXCEPTION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TestMachine vm;
        vm.loadImage(mainImage("  PUSH_I32 " + std::to_string(c.code) + "\n  NATIVE Debug 5", kReportingErrorMethod));
        EXPECT_RUNTIME_ERROR(vm.invoke("main"), ErrorHandling::Runtime);
        EXPECT_EQ(vm.reported, std::vector<TInt32>{c.applicationCode});
        EXPECT_EQ(vm.strings, std::vector<std::string>{c.message});
    }

    // Code 11 reaches the host unchanged; the error method is not entered.
    TestMachine fatal;
    fatal.loadImage(mainImage("  PUSH_I32 11\n  NATIVE Debug 5", kReportingErrorMethod));
    EXPECT_RUNTIME_ERROR_MESSAGE(fatal.invoke("main"), ErrorHandling::Runtime, "RuntimeException: from a native");
    EXPECT_TRUE(fatal.reported.empty());

    // A VMRestart error asks for a restart: ApplicationRestart is thrown.
    TestMachine restart;
    restart.loadImage(mainImage("  PUSH_I32 12\n  NATIVE Debug 5", kReportingErrorMethod));
    EXPECT_THROW(restart.invoke("main"), ApplicationRestart);
    EXPECT_EQ(restart.currentHandle(), -1);

    // Without an error method an application exception cannot be raised: code 6.
    TestMachine bare;
    bare.loadImage(mainImage("  PUSH_I32 3\n  NATIVE Debug 5"));
    EXPECT_RUNTIME_ERROR(bare.invoke("main"), ErrorHandling::InvalidArgument);
}

TEST(Invocation, NestedInvocationIsRefusedAndTheMachineStaysUsable) {
    TestMachine vm;
    vm.loadImage(mainImage("  NATIVE Debug 6\n  PUSH_I32 1\n  NATIVE Debug 1", kReportingErrorMethod));
    EXPECT_RUNTIME_ERROR_MESSAGE(vm.invoke("main"), ErrorHandling::Runtime, "RuntimeException: VM concurrency error");
    EXPECT_EQ(vm.currentHandle(), -1);
    EXPECT_TRUE(vm.reported.empty());

    TestMachine simple;
    simple.loadImage(mainImage("  PUSH_I32 1\n  NATIVE Debug 1"));
    simple.invoke("main");
    simple.invoke("main");
    EXPECT_EQ(simple.reported, (std::vector<TInt32>{1, 1}));
}

// A native that needs the host's services, on a machine without them.
TEST(Invocation, UnsupportedNativeBecomesAnApplicationException) {
    TestMachine vm;
    vm.loadImage(mainImage("  NATIVE Screen 1", kReportingErrorMethod));
    EXPECT_RUNTIME_ERROR(vm.invoke("main"), ErrorHandling::Runtime);
    EXPECT_EQ(vm.reported, std::vector<TInt32>{ErrorHandling::UnsupportedFeature});
    EXPECT_EQ(vm.strings, std::vector<std::string>{"UnsupportedFeatureException: host services are not available"});
}

}  // namespace
