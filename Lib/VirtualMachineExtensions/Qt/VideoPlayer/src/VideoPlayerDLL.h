#pragma once
// VideoPlayerDLL: extension 24. Opcode 1 plays a media file or URL (a
// string) with the platform's default handler (the desktop's opener), waiting
// for it to return: 1 when it exits with 0, else 0. A text without "://" that
// is a relative path names a file of the application directory. Other
// opcodes throw code 11 "VideoPlayer: Unknown opcode: " + opcode.
#include "DLLInterface.h"
#include "DLLServices.h"

class VideoPlayerDLL final : public DLLInterface {
public:
    explicit VideoPlayerDLL(DLLServices& services) : mServices(services) {}
    void callDllNative(VMState* state, unsigned int opcode) override;

private:
    DLLServices& mServices;
};
