#pragma once
// DisplayOrientationManager: the display orientation (portrait draws the
// canvas rotated) and the application's orientation listeners. It lives in the
// machine's heap as a root for as long as the machine, and keeps its listeners
// alive until they are removed.
#include "FrameworkServices.h"
#include "GCObject.h"
#include "Types.h"
#include "Vec.h"

class ApplicationInterface;

class DisplayOrientationManager : public GCObject {
public:
    // Creates the manager in the machine's heap, landscape and without
    // listeners, and registers it as a heap root.
    static DisplayOrientationManager& create(ApplicationInterface& vm);

    explicit DisplayOrientationManager(ApplicationInterface* vm) : mVm(vm) {}

    // From the window's size: a wide window makes a portrait manager
    // landscape, a tall one makes a landscape manager portrait; a square one
    // changes nothing.
    void setInitialOrientation(TInt32 width, TInt32 height);

    // The machine in whose heap the manager lives.
    ApplicationInterface* virtualMachine() const { return mVm; }
    TInt32 orientation() const { return mOrientation; }
    void setOrientation(TInt32 orientation) { mOrientation = orientation; }

    // Appends the listener unless it is there already.
    void addListener(TInt32 listener);
    // Removes every occurrence; an absent listener changes nothing.
    void removeListener(TInt32 listener);
    const Vec<TInt32>& listeners() const { return mListeners; }

    void markChildren(Vec<TInt32>& markStack) override;

private:
    TInt32 mOrientation = OrientationLandscape;
    ApplicationInterface* mVm;
    Vec<TInt32> mListeners;
};
