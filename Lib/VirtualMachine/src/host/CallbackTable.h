#pragma once
// The application methods the client machine calls, found by signature when
// the application is loaded: one row per callback with whether it waits for
// the application object and whether the heap collects after it.
#include "Types.h"

enum class Callback : TInt32 {
    GlobalInit,
    Main,
    SystemTimerEvent,
    Draw,
    KeyPressed,
    KeyReleased,
    Pointer,
    Exit,
    Foreground,
    Background,
    OrientationChanged,
    DrawGl,
    TouchesBegin,
    TouchesUpdate,
    TouchesEnd,
};
constexpr TInt32 kCallbackCount = 15;

struct CallbackInfo {
    const char* signature;
    // Skipped while the application has not registered its application object.
    bool needsApplication;
    bool collectAfterwards;
};

inline constexpr CallbackInfo kCallbacks[kCallbackCount] = {
    {"::global::init", false, true},
    {"main", false, true},
    {"<systemtimerlistener>.systemtimerevent", false, true},
    {"<application>.draw to<canvas>", true, true},
    {"<application>.key pressed<keyevent>", true, true},
    {"<application>.key released<keyevent>", true, true},
    {"<application>.pointer event<int>at x<int>y<int>modifiers<int>", true, false},
    {"<application>.exit event", false, true},
    {"<application>.foreground event", false, true},
    {"<application>.background event", false, true},
    {"<screenorientationlistener>.screen orientation changed to<orientation>", false, true},
    {"<openglapplication>.draw gl", false, true},
    {"<application>.touches begin<touch[]>", false, false},
    {"<application>.touches update<touch[]>", false, false},
    {"<application>.touches end<touch[]>", false, false},
};

inline constexpr const CallbackInfo& callbackInfo(Callback callback) {
    return kCallbacks[TInt32(callback)];
}

// The application's error methods. The first form of the internal throw is
// preferred; the second is looked up only when the first is missing.
inline constexpr const char kInternalThrowSignature[] = "vminternalthrow<int>,<string>";
inline constexpr const char kInternalThrowAlternativeSignature[] = "vminternalthrow(<int>,<string>)";
inline constexpr const char kPrintThrowableSignature[] = "vmprintthrowable<throwable>";
inline constexpr const char kPrintThrowableAndExitSignature[] = "vmprintthrowableandexit<throwable>";
