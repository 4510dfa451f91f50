// Event delivery: which callbacks run when, with which arguments, and the
// objects built for key and touch events.
#include "ClientVMFixture.h"
#include "KeyEvent.h"
#include "OVector.h"

namespace {

struct CallbackMethod {
    const char* exportName;
    const char* method;
    TInt32 params;
    // Stores the last argument in the application object's field 1, so that
    // the test can look at it after the call.
    bool keepsLastArgument;
};

const CallbackMethod kCallbackMethods[] = {
    {"<*application>.draw to<canvas>", "draw", 2, false},
    {"<*application>.key pressed<*keyevent>", "keyPressed", 2, true},
    {"<*application>.key released<*keyevent>", "keyReleased", 2, false},
    {"<*application>.pointer event<int>at x<int>y<int>modifiers<int>", "pointer", 5, false},
    {"<*application>.exit event", "exitEvent", 1, false},
    {"<*application>.foreground event", "foreground", 1, false},
    {"<*application>.background event", "background", 1, false},
    {"<*systemtimerlistener>.systemtimerevent", "timer", 1, false},
    {"<*screenorientationlistener>.screen orientation changed to<orientation>", "orientation", 2, false},
    {"<*openglapplication>.draw gl", "drawGl", 1, false},
    {"<*application>.touches begin<*touch[]>", "touchesBegin", 2, true},
    {"<*application>.touches update<*touch[]>", "touchesUpdate", 2, true},
    {"<*application>.touches end<*touch[]>", "touchesEnd", 2, true},
};

// An application whose callbacks log their name and every argument in
// decimal; "main" registers a new App object as the application object.
std::string callbackApplication() {
    std::string text = R"(
export "main" main main
class App
  refs 1
string mainText "main"
method main
main:
  PUSH_STRING mainText
  NATIVE Debug 1
  NEW 1 2
  DUP
  SET_CLASS App
  NATIVE System 5
  RETURN 0 1
)";
    for (const CallbackMethod& m : kCallbackMethods) {
        const std::string name = m.method;
        const std::string params = std::to_string(m.params);
        text += "export \"" + std::string(m.exportName) + "\" " + name + " " + name + "\n";
        text += "method " + name + " params " + params + "\n";
        text += "string " + name + "Text \"" + name + "\"\n";
        text += name + ":\n  PUSH_STRING " + name + "Text\n  NATIVE Debug 1\n";
        // At the stack top the return address is in slot r; parameter i in r - params + i.
        for (TInt32 i = 0; i < m.params; ++i)
            text += "  PUSH_SLOT8 " + std::to_string(i - m.params - 1) + "\n  INT_TO_STRING\n  NATIVE Debug 1\n";
        if (m.keepsLastArgument)
            text += "  PUSH_SLOT8 " + std::to_string(-m.params - 1) + "\n  FIELD_ADDR8 1\n  PUSH_SLOT8 -3\n  STORE_W\n";
        text += "  RETURN 0 " + std::to_string(m.params + 1) + "\n";
    }
    return text;
}

class Callbacks : public ClientVMFixture {
protected:
    void SetUp() override {
        ClientVMFixture::SetUp();
        loadApplication(callbackApplication());
    }

    void start() {
        vm->runMain();
        ASSERT_EQ(takeLog(), std::vector<std::string>{"main"});
        app = std::to_string(vm->applicationObject());
    }

    // Field 1 of the application object: what the last keeping callback got.
    TInt32 keptArgument() { return word(vm->applicationObject(), 1); }

    std::string app;
};

using Lines = std::vector<std::string>;

TEST_F(Callbacks, EveryCallbackIsFoundAtLoad) {
    for (TInt32 i = 0; i < kCallbackCount; ++i) {
        SCOPED_TRACE(kCallbacks[i].signature);
        // "::global::init" is the one this application lacks.
        if (Callback(i) == Callback::GlobalInit)
            EXPECT_EQ(vm->callbackHandle(Callback(i)), -1);
        else
            EXPECT_GE(vm->callbackHandle(Callback(i)), 0);
    }
    vm->runGlobalInit();  // a missing method runs nothing
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(Callbacks, BeforeTheApplicationObjectOnlyActivityExitAndListenersAreDelivered) {
    EXPECT_EQ(vm->applicationObject(), 0);
    vm->draw(7);
    vm->key(0x41, 38, 0, CAppsString("a"), true);
    vm->key(0x41, 38, 0, CAppsString("a"), false);
    vm->pointer(0, 10, 20, 0);
    EXPECT_TRUE(takeLog().empty());

    vm->foreground();
    vm->background();
    vm->exit();
    vm->systemTimerEvent(0);
    vm->drawGl();
    EXPECT_EQ(takeLog(), (Lines{"foreground", "0", "background", "0", "exitEvent", "0", "timer", "0", "drawGl", "0"}));
}

TEST_F(Callbacks, ArgumentsReachTheMethodsAtTheirLevels) {
    start();
    vm->draw(7);
    vm->pointer(6, 460, 10, 0);
    vm->orientationChanged(vm->applicationObject(), OrientationPortrait);
    vm->systemTimerEvent(vm->applicationObject());
    vm->foreground();
    EXPECT_EQ(takeLog(), (Lines{"draw", app, "7", "pointer", app, "6", "460", "10", "0", "orientation", app, "1",
                                "timer", app, "foreground", app}));
    EXPECT_TRUE(vm->isIdle());
}

TEST_F(Callbacks, KeyEventsCarryTheirFieldsInANewObject) {
    start();
    vm->key(0x41, 38, 0, CAppsString("a"), true);
    ASSERT_EQ(takeLog().at(0), "keyPressed");
    // Given at level 0, the method's level 1 wraps the event in a pointer cell.
    const TInt32 cell = keptArgument();
    ASSERT_EQ(HeapEntry::ofReference(cell)->gcCode, GC_CODE_POINTER_CELL);
    const Vantel::KeyEvent* event = vm->heap().object<Vantel::KeyEvent>(word(cell, 0), Vantel::KeyEvent::kHeapType);
    EXPECT_EQ(event->keyCode(), 0x41);
    EXPECT_EQ(event->scanCode(), 38);
    EXPECT_EQ(event->modifiers(), 0);
    EXPECT_EQ(event->text().toUtf8String(), "a");

    // The key callbacks collect afterwards: the event survives only through
    // the application object.
    EXPECT_TRUE(isLive(word(cell, 0)));
    vm->key(0x01000000, 9, 0, CAppsString(""), false);
    EXPECT_EQ(takeLog().at(0), "keyReleased");
}

TEST_F(Callbacks, TouchesBuildATouchArrayForThePhaseMethod) {
    start();
    Vec<Touch> points;
    points.append(Touch(3, 10, 20, Touch::Pressed));
    points.append(Touch(4, -1, 854, Touch::Stationary));

    const struct {
        TInt32 phase;
        const char* method;
    } phases[] = {{TouchBegin, "touchesBegin"}, {TouchUpdate, "touchesUpdate"}, {TouchEnd, "touchesEnd"}};
    for (const auto& p : phases) {
        SCOPED_TRACE(p.method);
        vm->touches(points, p.phase);
        const Lines log = takeLog();
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0], p.method);
        EXPECT_EQ(log[1], app);

        // The array variable's holder, given at the method's level.
        const TInt32 holder = keptArgument();
        EXPECT_EQ(std::to_string(holder), log[2]);
        EXPECT_EQ(HeapEntry::ofReference(holder)->gcCode, GC_CODE_OBJECT_ARRAY_HOLDER);
        EXPECT_EQ(word(holder, 1), 4);
        OIntVector* array = vm->heap().object<OIntVector>(word(holder, 0), GC_CODE_NATIVE);
        ASSERT_EQ(array->count(), 2);
        for (TInt32 i = 0; i < 2; ++i) {
            const TInt32 cell = array->elements()[i].values[0];
            ASSERT_EQ(HeapEntry::ofReference(cell)->gcCode, GC_CODE_POINTER_CELL);
            const Touch* touch = vm->heap().object<Touch>(word(cell, 0), Touch::kHeapType);
            EXPECT_EQ(touch->id(), points[i].id());
            EXPECT_EQ(touch->x(), points[i].x());
            EXPECT_EQ(touch->y(), points[i].y());
            EXPECT_EQ(touch->state(), points[i].state());
        }
    }
}

TEST_F(Callbacks, AnUnknownTouchPhaseBuildsTheArrayAndCallsNothing) {
    start();
    Vec<Touch> points;
    points.append(Touch(1, 2, 3, Touch::Moved));
    const TInt32 entriesBefore = vm->heap().liveEntryCount();
    vm->touches(points, 4);
    vm->touches(points, 0);
    EXPECT_TRUE(takeLog().empty());
    // Per call: the vector, its holder, its element block, a touch and its cell.
    EXPECT_EQ(vm->heap().liveEntryCount(), entriesBefore + 2 * 5);
}

TEST_F(Callbacks, ANewApplicationObjectReplacesTheOldOneAsRoot) {
    const TInt32 rootsBefore = vm->heap().rootCount();
    start();
    const TInt32 first = vm->applicationObject();
    EXPECT_EQ(vm->heap().rootCount(), rootsBefore + 1);
    vm->runMain();
    const TInt32 second = vm->applicationObject();
    EXPECT_NE(second, first);
    EXPECT_EQ(vm->heap().rootCount(), rootsBefore + 1);
    vm->collectGarbage();
    EXPECT_TRUE(isLive(second));
    EXPECT_FALSE(isLive(first));
}

}  // namespace
