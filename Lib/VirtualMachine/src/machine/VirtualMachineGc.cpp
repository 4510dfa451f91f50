// Collections started by the machine.
//
// The full collection marks what only the machine sees, the live slots of the
// operand stack, before the heap marks from its roots and sweeps. It walks the
// calls from the oldest: slots between frames are taken conservatively, slots
// inside a frame as the method's maps describe them.
//
// Safe points of the interpreter (calls, returns, backward jumps, catches)
// also collect once enough has been allocated since the last collection, so
// that a long invocation that allocates does not grow without bound. The
// interpreter counts the bytes of its own allocations; what natives allocate
// shows in the heap's entry count and in the growth of the VM memory. The frame maps need not describe every live slot
// there, so that collection takes every slot up to the stack top conservatively.
//
// Either way a word that does not refer to a live entry marks nothing: a
// stale or corrupt slot may keep a dead object, never free a live one or
// fail the collection.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "ErrorHandling.h"
#include "HeapEntry.h"
#include "OVector.h"
#include "VirtualMachine.h"

namespace {

constexpr TInt32 kScannedStackWords = 15000;

}  // namespace

// The marking of stack slots for one collection.
class VirtualMachine::StackScan {
public:
    explicit StackScan(VirtualMachine& vm)
        : mVm(vm), mHeap(vm.mHeap), mSlots(vm.mState.stack), mTop(std::min(vm.mState.stackTop, kStackWords - 1)) {}

    TInt32 top() const { return mTop; }

    // Every slot of [from, to) up to the stack top.
    void conservative(TInt64 from, TInt64 to) {
        from = std::max<TInt64>(from, 0);
        to = std::min<TInt64>(to, TInt64(mTop) + 1);
        for (TInt64 i = from; i < to; ++i) markWord(mSlots[i]);
    }

    // A slot that the frame map lists as a reference. Slot addresses are not
    // references.
    void reference(TInt64 slot) {
        if (slot < 0 || slot > mTop) return;
        const TInt32 value = mSlots[slot];
        const VmWord stackStart = mVm.mStackWord;
        if (value == 0 || (VmWord(value) >= stackStart && VmWord(value) < stackStart + 4 * kScannedStackWords)) return;
        mHeap.markConservatively(value);
    }

    // A slot that the frame map lists as an array variable.
    void arrayVariable(TInt64 slot, bool referenceElements, bool whenEitherWord) {
        if (slot < 0 || slot + (whenEitherWord ? 1 : 0) > mTop) return;
        const TInt32 array = mSlots[slot];
        if (whenEitherWord && array == 0 && mSlots[slot + 1] == 0) return;
        if (mVm.isLiveArray(array))
            mHeap.markArrayVariable(array, referenceElements);
        else if (array)
            mHeap.markConservatively(array);
    }

    // Conservative marking of a word; an array object found this way keeps
    // its elements too, which may be references.
    void markWord(TInt32 word) {
        if (!word || !mHeap.markConservatively(word)) return;
        mPending.push_back(word);
        while (!mPending.empty()) {
            const TInt32 candidate = mPending.back();
            mPending.pop_back();
            OIntVector* words = wordArray(candidate);
            if (!words || !mScanned.insert(words).second) continue;
            for (const ObjectWrapper<int, 1>& element : words->elements()) {
                const TInt32 value = element.values[0];
                if (value && mHeap.markConservatively(value)) mPending.push_back(value);
            }
        }
    }

private:
    // The one-word array whose object contains `word`, if any.
    OIntVector* wordArray(TInt32 word) {
        HeapEntry* entry = mHeap.belongsToPools(TInt32(VmWord(word) - HeapEntry::kHeaderBytes));
        if (!entry || !mVm.isLiveArray(entry->reference())) return nullptr;
        return dynamic_cast<OIntVector*>(reinterpret_cast<GCObject*>(entry->data()));
    }

    VirtualMachine& mVm;
    VMHeap& mHeap;
    const TInt32* mSlots;
    TInt32 mTop;
    std::vector<TInt32> mPending;
    std::unordered_set<const OIntVector*> mScanned;
};

bool VirtualMachine::isLiveArray(TInt32 reference) const {
    // Native entries lie where bytecode cannot write, so their headers hold.
    if (!reference || !VmMemory::isNative(VmWord(reference), 4)) return false;
    HeapEntry* entry = mHeap.belongsToPools(TInt32(VmWord(reference) - HeapEntry::kHeaderBytes));
    if (!entry || entry->reference() != reference || entry->gcData != kGcDataObject) return false;
    if (entry->gcCode < kFirstLiveHeapType || entry->gcCode > kLastLiveHeapType) return false;
    return dynamic_cast<GCArray*>(reinterpret_cast<GCObject*>(entry->data())) != nullptr;
}

void VirtualMachine::collectGarbage() {
    if (mCurrentHandle != -1) {
        StackScan scan(*this);
        TInt64 position = 0;
        for (TInt32 call = 0; call < mCalls.size(); ++call) {
            const TInt32 method = mCalls.method(call);
            if (method < 0 || method >= mMethods.size()) continue;
            const TInt64 base = mCalls.frame(call);
            const MethodGCInfo& info = mMethods[method];
            scan.conservative(position, base);
            for (int offset : info.firstReferences) scan.reference(base + offset);
            for (TInt32 i = 0; i < info.firstArrayOffsets.size(); ++i)
                scan.arrayVariable(base + info.firstArrayOffsets[i], info.firstArrayFlags[i] != 0, false);
            for (int offset : info.secondReferences) scan.reference(base + offset);
            for (TInt32 i = 0; i < info.secondArrayOffsets.size(); ++i)
                scan.arrayVariable(base + info.secondArrayOffsets[i], info.secondArrayFlags[i] != 0, true);
            const TInt64 end = base + TInt64(info.resultWords) + info.parameterWords + 1 + info.localWords;
            position = std::max(position, end);
        }
        scan.conservative(position, TInt64(scan.top()) + 1);
    }
    mHeap.collect();
    scheduleCollection();
}

void VirtualMachine::collectConservatively() {
    StackScan scan(*this);
    scan.conservative(0, TInt64(scan.top()) + 1);
    mHeap.collect();
    scheduleCollection();
}

void VirtualMachine::scheduleCollection() {
    // The next collection at a safe point: once the interpreter has allocated
    // the live size (at least the budget), once natives have added as many
    // entries as are live (at least kMinEntryBudget), or once the VM memory
    // has grown by the budget.
    const TInt64 budget = std::max(mHeap.memoryInUse(), kMinCollectionBudget);
    mAllocatedBytes = 0;
    mAllocationBudget = budget;
    mEntryLimit = TInt64(mHeap.liveEntryCount()) + std::max<TInt64>(mHeap.liveEntryCount(), kMinEntryBudget);
    mCommitLimit = committedMemory() + budget;
}

void VirtualMachine::safePoint() {
    if (mStepsLeft < 0) {
        if (mStepBudget >= 0) ErrorHandling::throwError(ErrorHandling::Runtime, "step budget exhausted");
        mStepsLeft = INT64_MAX;
    }
    if (collectionDue()) collectConservatively();
}
