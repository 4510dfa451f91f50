#pragma once
// BrowserDLL: extension 25. Opcode 1 opens a URL (a string) with the
// platform's browser through QDesktopServices (without a GUI application,
// through the desktop's opener) and leaves -1 when that worked, 0 otherwise. Other opcodes throw code 10 "Invalid opcode in browser, code = " + opcode.
#include "DLLInterface.h"

class BrowserDLL final : public DLLInterface {
public:
    void callDllNative(VMState* state, unsigned int opcode) override;
};
