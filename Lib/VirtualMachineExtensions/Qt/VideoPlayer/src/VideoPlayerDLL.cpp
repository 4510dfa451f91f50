/*
 * Plays a media file or URL by running the platform's system opener on it and waiting for the exit
 * code. A text without a scheme separator that is a relative path is first resolved against the
 * application directory.
 */
#include "VideoPlayerDLL.h"

#include <QFileInfo>

#include "ErrorHandling.h"
#include "NativeArguments.h"
#include "PlatformLaunch.h"

namespace {
constexpr unsigned int kPlay = 1;
}  // namespace

void VideoPlayerDLL::callDllNative(VMState* state, unsigned int opcode) {
    if (opcode != kPlay) {
        ErrorHandling::throwError(ErrorHandling::Runtime,
                                  OString("VideoPlayer: Unknown opcode: ") + OString::fromInt(TInt32(opcode)));
    }
    NativeArguments args(state, 1);
    // A null reference throws, while an argument that yields no string object returns 0 without
    // launching anything.
    if (args[0] == 0) throwNullPointer();
    const OString* given = args.optionalString(0);
    if (!given) {
        args.resultWord(0);
        return;
    }
    QString text = given->toQString();
    // A relative name such as "clip.mp4" is resolved, whereas an absolute path or any text
    // containing "://" is passed as it stands.
    if (!text.contains(QLatin1String("://")) && QFileInfo(text).isRelative())
        text = mServices.resolveApplicationPath(*given).toQString();
    const int exitCode = PlatformLaunch::execute(QString::fromLatin1(PlatformLaunch::kSystemOpener), {text});
    args.resultWord(exitCode == 0 ? 1 : 0);
}
