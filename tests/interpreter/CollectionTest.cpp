// Full collections during an invocation, and the collections at safe points
// that keep a long invocation's memory bounded.
#include <sys/resource.h>

#include "InterpreterTestSupport.h"
#include "OVector.h"

namespace {

TEST(Collection, FrameMapsDecideWhichSlotsOfAFrameKeepObjects) {
    struct Case {
        const char* method;
        std::vector<TInt32> reported;
    };
    const Case cases[] = {
        {"frameMap", {1, 1}},     // listed in the reference map: survives
        {"unmapped", {1, 0}},     // a local the maps do not list: freed
        {"arrayMap", {1, 1, 4}},  // an array variable in the array map
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        TestMachine vm;
        vm.loadImage(imageFile("gc"));
        vm.invoke(c.method);
        EXPECT_EQ(vm.reported, c.reported);
    }
}

TEST(Collection, SlotsOutsideFramesAreTakenConservativelyAndStaleWordsMarkNothing) {
    TestMachine vm;
    // The object lies above the last frame, where the slots are taken
    // conservatively; a stale word and a slot address beside it mark nothing
    // and do not fail the collection.
    vm.loadImage(mainImage(R"(
  NEW 2 2
  NEW 2 1
  DUP
  FREE
  PUSH_SLOTADDR8 0
  NATIVE Debug 2
  ADJUST8 -2
  DUP
  NATIVE Debug 7
  ADJUST8 -1)"));
    vm.invoke("main");
    EXPECT_EQ(vm.reported, std::vector<TInt32>{1});
}

TEST(Collection, ArrayFoundConservativelyAtASafePointKeepsItsElements) {
    // "keep" gets an int array whose only element refers to an object. Its
    // frame has no maps: a full collection does not keep the argument, while
    // the conservative collection of a safe point keeps the array and, since
    // its elements may be references, the object.
    const char* const declarations = R"(
export "precise<int>" precise precise
export "safePoint<int>" safePoint safePoint
method precise params 1
method safePoint params 1
precise:
  NATIVE Debug 2
  RETURN 0 2
safePoint:
  PUSH_I32 1
back:
  JZ16 done
  PUSH_I32 0
  JMP16 back
done:
  RETURN 0 2
)";
    for (bool atSafePoint : {false, true}) {
        SCOPED_TRACE(atSafePoint);
        TestMachine vm;
        vm.loadImage(mainImage("", declarations));
        VMHeap& heap = vm.heap();
        const TInt32 array = heap.createObject<OIntVector>(GC_CODE_NATIVE, heap);
        const TInt32 object = heap.allocateWords(2, GC_CODE_WORDS);
        heap.object<OIntVector>(array, GC_CODE_NATIVE)->elements().append(ObjectWrapper<int, 1>{{object}});
        Vec<int> arguments, levels;
        arguments.append(array);
        levels.append(0);
        vm.requestCollection();
        vm.invokeMethod(vm.handle(atSafePoint ? "safePoint<int>" : "precise<int>"), arguments, levels, 0, false);
        EXPECT_EQ(vm.isLive(array), atSafePoint);
        EXPECT_EQ(vm.isLive(object), atSafePoint);
    }
}

// A collection requested before the invocation happens at its first safe
// point, even when nothing in the run allocates or calls a native.
TEST(Collection, RequestedCollectionHappensAtTheFirstSafePoint) {
    TestMachine vm;
    vm.loadImage(mainImage(R"(
  PUSH_I32 1
back:
  JZ16 done
  PUSH_I32 0
  JMP16 back
done:)"));
    const TInt32 garbage = vm.heap().allocateWords(2, GC_CODE_WORDS);
    vm.invoke("main");
    EXPECT_TRUE(vm.isLive(garbage));
    vm.requestCollection();
    vm.invoke("main");
    EXPECT_FALSE(vm.isLive(garbage));
}

TEST(Collection, LongInvocationThatAllocatesStaysWithinItsMemoryBudget) {
    TestMachine vm;
    vm.loadImage(imageFile("gc"));
    vm.invoke("churn");
    // The object and the one its field refers to lived on the stack only.
    EXPECT_EQ(vm.reported, (std::vector<TInt32>{1, 1}));
    EXPECT_LT(vm.heap().poolBytes(), 32 << 20);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const long peakKiB = usage.ru_maxrss;
    std::printf("peak resident memory after allocating 2 GiB: %ld KiB, pools %lld bytes\n", peakKiB,
                static_cast<long long>(vm.heap().poolBytes()));
    EXPECT_LT(peakKiB, 64 * 1024);
}

}  // namespace
