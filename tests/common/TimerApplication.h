#pragma once
// The assembler text of a small application driven by one timer. "main"
// registers an App object as the application object (word 1: its timer
// handle, word 2: the ticks so far) and starts a timer with the App as its
// listener. Every tick counts, logs the count and then runs the tick's code.
// Snippets for that code are below; in them slot -2 is the listener.
#include <string>

namespace TimerApplication {

// Runs `code` on tick `n` only.
inline std::string onTick(int n, const std::string& code) {
    const std::string label = "after" + std::to_string(n) + "_" + std::to_string(code.size());
    return "  PUSH_SLOT8 -2\n  FIELD_ADDR8 2\n  DEREF\n  PUSH_I32 " + std::to_string(n) + "\n  EQ\n  JZ16 " +
           label + "\n" + code + label + ":\n";
}

// The listener's handle (slot -2 is the listener), as the argument that
// designates it.
inline const char kPushHandle[] = "  PUSH_SLOT8 -2\n  FIELD_ADDR8 1\n";

inline const std::string kExit = "  NATIVE System 1\n";
inline const std::string kStopOwnTimer = std::string(kPushHandle) + "  NATIVE Timer 3\n";
// Drops the App's reference to its handle: the next collection reclaims it.
inline const std::string kForgetHandle = "  PUSH_SLOT8 -2\n  FIELD_ADDR8 1\n  PUSH_I32 0\n  STORE_W\n";
inline std::string restartOwnTimer(int delayMs) {
    return std::string(kPushHandle) + "  PUSH_SLOT8 -3\n  PUSH_I32 " + std::to_string(delayMs) +
           "\n  NATIVE Timer 2\n";
}
// A load from an address outside VM memory: code 11, which reaches the host.
inline const std::string kBadMemoryAccess = "  PUSH_I32 8\n  DEREF\n  ADJUST8 -1\n";
// A division by zero, which becomes an exception of the application.
inline const std::string kDivideByZero = "  PUSH_I32 1\n  PUSH_I32 0\n  DIV\n  ADJUST8 -1\n";

// `startCode` runs in "main" with the App on the stack (slot -1) and starts
// its timer; the default starts one of `delayMs`.
inline std::string startTimer(int delayMs) {
    return "  DUP\n  FIELD_ADDR8 1\n  PUSH_SLOT8 -2\n  PUSH_I32 " + std::to_string(delayMs) + "\n  NATIVE Timer 2\n";
}

inline std::string application(int delayMs, const std::string& tickCode, const std::string& extraStart = "") {
    return R"(
export "main" main main
export "<*systemtimerlistener>.systemtimerevent" tick tick
class App
  refs 1
method main
method tick params 1
main:
  NEW 1 3
  DUP
  SET_CLASS App
  DUP
  NATIVE System 5
  DUP
  FIELD_ADDR8 1
  NATIVE Timer 1
)" + startTimer(delayMs) +
           extraStart + R"(  ADJUST8 -1
  RETURN 0 1
tick:
  PUSH_SLOT8 -2
  FIELD_ADDR8 2
  INC_W
  PUSH_SLOT8 -2
  FIELD_ADDR8 2
  DEREF
  INT_TO_STRING
  NATIVE Debug 1
)" + tickCode +
           "  RETURN 0 2\n";
}

}  // namespace TimerApplication
