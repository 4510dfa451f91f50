#pragma once
// VirtualMachine: the tables of the loaded bytecode images (loaded in
// VirtualMachineLoader.cpp), the interpreter that runs them (its decoder in
// VirtualMachineDecode.cpp, its dispatch loop in VirtualMachineRun.cpp),
// method invocation and the error routing
// (VirtualMachineInvoke.cpp) and the full collection (VirtualMachineGc.cpp).
// Several images can be loaded into one machine; each gets index bases so that
// its numbers do not collide with those of earlier images.
//
// The machine owns its heap and its operand stack. The stack lies in the data
// region of the VM memory, because bytecode stores and dereferences slot
// addresses. The native-call operations are left to the machine that binds
// the natives (the client machine).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "CAppsString.h"
#include "CallStack.h"
#include "CompiledCode.h"
#include "Heap.h"
#include "InterfaceForCallingGc.h"
#include "MVMCallbackInterface.h"
#include "OString.h"
#include "Types.h"
#include "VMState.h"
#include "Vec.h"

class VirtualMachine : public MVMCallbackInterface, public InterfaceForCallingGc {
public:
    // One loaded image.
    struct BytecodeStruct {
        CAppsString name;
        Vec<char> identifier;
        TInt32 codeBase = 0;    // code size before this image
        TInt32 imageSize = 0;   // total bytes of the image
        TInt32 codeLength = 0;  // bytes of code this image added
    };

    // A method callable by name: one entry for a direct export, one entry per
    // receiver class for a virtual one.
    struct ExportedMethod {
        struct MethodEntry {
            TInt32 classNumber = -1;  // -1 in direct exports
            TInt32 codeAddress = 0;   // absolute in the code array
            TInt32 methodNumber = 0;  // absolute
        };
        TInt32 image = 0;  // owning image; 0 for virtual exports
        Vec<MethodEntry> entries;
        CAppsString name;
        TUint8 isVirtual = 0;
        TInt32 handleIndex = -1;  // -1 until a method handle is made for it
    };

    // Frame layout of a method and where its frame holds references and arrays.
    struct MethodGCInfo {
        TInt32 parameterWords = 0;
        Vec<int> firstReferences;
        Vec<int> firstArrayOffsets;
        Vec<char> firstArrayFlags;
        TInt32 resultWords = 0;
        TInt32 localWords = 0;
        Vec<int> secondReferences;
        Vec<int> secondArrayOffsets;
        Vec<char> secondArrayFlags;
    };

    // Class numbers at or above this limit make an image invalid; it bounds the
    // class tables that a corrupt image can make the machine grow.
    static constexpr TInt32 kClassNumberLimit = 1 << 16;

    // A method the host asked for by signature (getMethodHandle).
    struct MethodHandle {
        TUint8 hasResult = 0;     // the signature began with "("
        TInt32 resultLevel = 0;   // valid when hasResult
        Vec<int> argumentLevels;  // reference level of every argument
        CAppsString signature;
        TInt32 exportIndex = -1;
    };

    // An open try record. The depth of the method stack when it was opened
    // lets a catch drop the entries of the calls it leaves.
    struct TryRecord {
        TInt32 classNumber;  // below 1: catches everything
        TInt32 savedStackTop;
        TInt32 handler;  // code index of the handler's last byte before it
        TInt32 callDepth;
    };

    static constexpr TInt32 kStackWords = 15256;
    static constexpr TInt32 kMaxTryRecords = 127;
    // Safe points collect once the allocations since the last collection
    // exceed the live size then, and at least these.
    static constexpr TInt64 kMinCollectionBudget = 4 << 20;
    static constexpr TInt64 kMinEntryBudget = 1 << 16;

    // `globalBlocks` (not owned) provides the images' global data blocks
    // instead of the machine's own heap, for tests of the loader.
    explicit VirtualMachine(HeapAllocator* globalBlocks = nullptr);
    ~VirtualMachine() override;
    VirtualMachine(const VirtualMachine&) = delete;
    VirtualMachine& operator=(const VirtualMachine&) = delete;

    // ---- Invocation and the natives, in the order of the machine's interface.

    // The handle of the first export that the signature matches among the
    // virtual exports and the direct exports of `image`; -1 when there is
    // none. The same export gives the same handle every time.
    virtual TInt32 getMethodHandle(const CAppsString& signature, TInt32 image);
    // Runs the method of `handle` to completion with the arguments converted
    // from their given levels to the handle's, and returns the result
    // converted to `wantedLevel` (0 without a result or for a negative
    // handle). Errors fatal to the host (ErrorHandling::isFatalToHost) reach
    // the caller unchanged; a VMRestart error comes out as ApplicationRestart;
    // other errors become exceptions of the application.
    virtual TInt32 invokeMethod(TInt32 handle, const Vec<int>& arguments, const Vec<int>& givenLevels,
                                TInt32 wantedLevel, bool collectAfterwards);
    virtual VMHeap* getHeap();
    // Enters the application's error method ("vminternalthrow") with the code
    // and the message, as a call from the current instruction.
    virtual void throwToApplication(TInt32 code, const OString& message);
    virtual void nativeCall(TInt32 group, TInt32 index) = 0;
    virtual void extensionNativeCall(TInt32 group, TInt32 index) = 0;
    // The full collection: marks from the live slots of the operand stack,
    // frame by frame through the methods' maps, then collects.
    void collectGarbage() override;

    // Executes from the current program counter until it is negative.
    void run();

    // The handles of the application's error methods (-1 when it lacks one),
    // found by the client machine at load time.
    void setErrorHandlers(TInt32 internalThrow, TInt32 printThrowable, TInt32 printThrowableAndExit);

    // Makes the next safe point of the interpreter collect.
    void requestCollection() { mAllocationBudget = -1; }

    // Bounds the interpreter's work, for fuzzing: after `steps` control
    // transfers (calls, returns, backward jumps, catches) the running
    // invocation fails with a Runtime error. Negative: no bound (the default).
    void setStepBudget(TInt64 steps);

    // Machine code for common instructions where the host can make it (on
    // by default), and when code is compiled; off, every instruction is
    // interpreted. Takes effect at the next run.
    void setCompilation(bool on, const CompiledCode::Tuning& tuning = CompiledCode::Tuning()) {
        mCompile = on && CompiledCode::available();
        mCompiled.setTuning(tuning);
        mDecodedCodeSize = -1;
    }
    bool compilation() const { return mCompile; }
    // Whether the code decoded last has machine code.
    bool hasCompiledCode() const { return !mCompiled.isEmpty(); }

    // Loads an image and returns its index; an image already loaded under the
    // same name (same identifier and size) returns its first index. A malformed
    // image throws: InvalidArgument for a read past the end, Runtime with
    // "OPEN BYTECODE EXCEPTION" for a wrong magic, width, flag or instruction.
    // A failed load leaves every table as it was before.
    TInt32 load(const CAppsString& name, const Vec<signed char>& bytes);
    TInt32 load(const CAppsString& name, const TUint8* bytes, TInt32 size);

    // Reads an unsigned value of `width` bytes at `position` and advances it.
    static TUint32 readValue(const Vec<signed char>& bytes, TInt32& position, TInt32 width);
    // Reads a length-prefixed UTF-8 string at `position` and advances it.
    static CAppsString readString(const Vec<signed char>& bytes, TInt32& position);
    static OString readOString(const Vec<signed char>& bytes, TInt32& position);

    const Vec<BytecodeStruct>& images() const { return mImages; }
    const Vec<ExportedMethod>& exports() const { return mExports; }
    const Vec<Vec<int>>& classReferenceOffsets() const { return mClassReferenceOffsets; }
    const Vec<Vec<int>>& classArrayOffsets() const { return mClassArrayOffsets; }
    const Vec<Vec<char>>& classArrayFlags() const { return mClassArrayFlags; }
    const Vec<int>& classParents() const { return mClassParents; }
    const Vec<int>& classExceptionParents() const { return mClassExceptionParents; }
    const Vec<MethodGCInfo>& methods() const { return mMethods; }
    const Vec<OString>& strings() const { return mStrings; }
    const Vec<int>& globalBlocks() const { return mGlobalBlocks; }
    const Vec<char>& code() const { return mCode; }
    TInt32 highestClassNumber() const { return mHighestClassNumber; }

    VMHeap& heap() { return mHeap; }
    VMState& state() { return mState; }
    const Vec<MethodHandle>& handles() const { return mHandles; }
    const CallStack& calls() const { return mCalls; }
    TInt32 tryCount() const { return mTryCount; }
    TInt32 currentHandle() const { return mCurrentHandle; }
    // The machine address of operand stack slot i.
    VmWord slotAddress(TInt32 i) const { return mStackWord + 4 * VmWord(i); }

protected:
    // The implementation of an export for a class (-1 for direct exports):
    // the entry whose class number equals it, or null.
    const ExportedMethod::MethodEntry* findImplementation(TInt32 exportIndex, TInt32 classNumber) const;
    // Pushes a call of `method` (negative: unknown) whose return address is
    // in slot `returnSlot` onto the method and frame stacks, as CALL does.
    void enterFrame(TInt32 method, TInt32 returnSlot);
    // Level conversion by `d`: references added (d > 0) or followed (d < 0).
    TInt32 convertLevel(TInt32 value, TInt32 d);

private:
    class ImageLoad;  // one run of the loader (VirtualMachineLoader.cpp)
    class StackScan;  // the collector's view of the stack (VirtualMachineGc.cpp)

    // One entry per byte of the execution code: the position decoded as if an
    // instruction started there, so that a jump to any index finds its entry.
    // `handler` selects the interpreter's handler (a label address where the
    // compiler supports them); `a` and `b` are the operands, decoded.
    struct DecodedInstruction {
        std::uintptr_t handler;
        TInt32 a;
        TInt32 b;
    };

    void refreshCode();
    // Rebuilds the decoded code and the call frame sizes when loading has
    // changed the code or the method table (VirtualMachineDecode.cpp).
    void refreshDecoded(const std::uintptr_t* handlers, bool compiledCodeUsable);
    // Gives the first instruction of every fusable sequence the fused handler.
    void fuse(const std::uintptr_t* handlers);
    // Compiles the decoded code where the host can; compiled instructions
    // then start with the handler that enters their code.
    void compileDecoded(const std::uintptr_t* handlers);
    [[noreturn]] void stackFault(TInt32 top) const;
    void checkTop(TInt64 top) const {
        if (top < -1 || top >= kStackWords) stackFault(TInt32(top < -1 ? -2 : kStackWords));
    }
    void checkCodeAddress(TInt64 address, const char* what) const;
    TInt32 nextInstruction(TInt32 pc) const;
    void uncaughtException(TInt32 exception, TInt32 thrownClass);
    void safePoint();
    bool collectionDue() const {
        return mAllocatedBytes > mAllocationBudget || mHeap.liveEntryCount() > mEntryLimit ||
               committedMemory() > mCommitLimit;
    }
    // Bytes of VM memory committed: it grows only when what is free does not
    // serve an allocation.
    static TInt64 committedMemory() {
        return TInt64(VmMemory::layout.dataCommitted.load(std::memory_order_relaxed) +
                      VmMemory::layout.nativeCommitted.load(std::memory_order_relaxed));
    }
    void collectConservatively();
    void scheduleCollection();
    void resetExecution();
    // The body of invokeMethod, once the machine is busy with `handleIndex`.
    TInt32 runInvocation(TInt32 handleIndex, const MethodHandle& handle, const Vec<int>& arguments,
                         const Vec<int>& givenLevels, TInt32 wantedLevel, bool collectAfterwards);
    // Makes the machine idle again and drops the invocation's temporary root.
    void endInvocation();
    bool isLiveArray(TInt32 reference) const;

    // Declared before the heap, which keeps references to the class tables.
    Vec<Vec<int>> mClassReferenceOffsets;
    Vec<Vec<int>> mClassArrayOffsets;
    Vec<Vec<char>> mClassArrayFlags;

    VMState mState;
    VMHeap mHeap;
    HeapAllocator* mGlobalBlockHeap;

    // The operand stack with guard words on both sides, so that an
    // instruction's fixed offsets from a checked stack top stay inside it.
    TInt32* mStackAllocation = nullptr;
    VmWord mStackWord = 0;  // address of slot 0

    // The code with a tail of invalid opcodes, so that decoding never reads
    // past it; refreshed when loading adds code.
    Vec<TUint8> mExecCode;
    TInt32 mExecCodeSize = -1;

    // The interpreter's view of the code (see refreshDecoded()).
    Vec<DecodedInstruction> mDecoded;
    TInt32 mDecodedCodeSize = -1;
    // Parameter plus result words of every method: a call's frame base lies
    // that far below its return address slot.
    Vec<int> mCallFrameWords;
    TInt32 mCallFrameMethods = -1;
    // Superinstructions on; tests turn them off to compare runs with and
    // without them.
    bool mFusion = true;
    friend class InterpreterFusionSwitch;

    // Machine code for common instructions (off with MCB_NO_COMPILED_CODE=1
    // in the environment), the handlers that compiled entries replaced, and
    // what the code reads and writes.
    bool mCompile = true;
    CompiledCode mCompiled;
    std::vector<std::uintptr_t> mFallbackHandlers;
    CompiledCodeState mCompiledState;

    CallStack mCalls{kStackWords};
    TInt32 mTryCount = 0;
    TryRecord mTryRecords[kMaxTryRecords + 1] = {};  // used from 1

    Vec<MethodHandle> mHandles;
    TInt32 mCurrentHandle = -1;
    TInt32 mInvocationRoot = 0;  // the result kept alive by the running invocation, or 0
    TInt32 mInternalThrowHandle = -1;
    TInt32 mPrintThrowableHandle = -1;
    TInt32 mPrintThrowableAndExitHandle = -1;

    TInt64 mStepBudget = -1;
    TInt64 mStepsLeft = 0;  // counts down at safe points
    // When a safe point collects (see scheduleCollection()).
    TInt64 mAllocatedBytes = 0;  // by the interpreter since the last collection
    TInt64 mAllocationBudget = 0;
    TInt64 mEntryLimit = 0;
    TInt64 mCommitLimit = 0;

    Vec<BytecodeStruct> mImages;
    Vec<ExportedMethod> mExports;
    // Class tables, indexed by absolute class number (the offsets above).
    Vec<int> mClassParents;           // for casts: -1 for none and for undefined classes
    Vec<int> mClassExceptionParents;  // for exception matching: -2 for undefined classes
    Vec<MethodGCInfo> mMethods;
    Vec<OString> mStrings;
    Vec<int> mGlobalBlocks;  // one heap reference per image, 0 without global data
    Vec<char> mCode;         // the code of every image, back to back
    TInt32 mHighestClassNumber = 0;

    // The first export of each name, so that virtual exports find theirs at once.
    std::unordered_map<std::u16string, TInt32> mExportByName;
};
