/*
 * Holds the display orientation and the listener references for one machine. create places the
 * manager in that machine's heap as a root, so collections do not reclaim it, and markChildren
 * pushes each non-zero listener so the listeners survive as long as they stay in the list.
 */
#include "DisplayOrientationManager.h"

#include "ApplicationInterface.h"
#include "Heap.h"

DisplayOrientationManager& DisplayOrientationManager::create(ApplicationInterface& vm) {
    VMHeap& heap = *vm.vmHeap();
    const TInt32 reference = heap.createObject<DisplayOrientationManager>(GC_CODE_NATIVE, &vm);
    heap.addRoot(reference);
    return *heap.object<DisplayOrientationManager>(reference, GC_CODE_NATIVE);
}

void DisplayOrientationManager::setInitialOrientation(TInt32 width, TInt32 height) {
    // E.g. a portrait manager with an 800×480 window becomes landscape; 480×800 leaves it
    // portrait.
    if (mOrientation == OrientationPortrait && width > height)
        mOrientation = OrientationLandscape;
    else if (mOrientation == OrientationLandscape && width < height)
        mOrientation = OrientationPortrait;
}

void DisplayOrientationManager::addListener(TInt32 listener) {
    for (TInt32 present : mListeners)
        if (present == listener) return;
    mListeners.append(listener);
}

void DisplayOrientationManager::removeListener(TInt32 listener) {
    // Walks backward so that removing an element does not skip the one after it.
    for (TInt32 i = mListeners.size() - 1; i >= 0; --i)
        if (mListeners[i] == listener) mListeners.remove(i);
}

void DisplayOrientationManager::markChildren(Vec<TInt32>& markStack) {
    for (TInt32 listener : mListeners)
        if (listener) markStack.append(listener);
}
