#include "BrowserDLL.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "ErrorHandling.h"
#include "NativeArguments.h"
#include "PlatformLaunch.h"

namespace {
constexpr unsigned int kOpenUrl = 1;
// The application's truth value for an opened URL.
constexpr TInt32 kOpened = -1;
}  // namespace

void BrowserDLL::callDllNative(VMState* state, unsigned int opcode) {
    if (opcode != kOpenUrl) {
        ErrorHandling::throwError(ErrorHandling::VM,
                                  OString("Invalid opcode in browser, code = ") + OString::fromInt(TInt32(opcode)));
    }
    NativeArguments args(state, 1);
    const QUrl url(args.string(0).toQString());
    bool opened = QDesktopServices::openUrl(url);
    // Without a GUI application (the headless runner) Qt has no platform
    // services to open a URL with: the desktop's opener takes it instead.
    if (!opened && url.isValid() && !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        opened = PlatformLaunch::execute(QString::fromLatin1(PlatformLaunch::kSystemOpener), {url.toString()}) == 0;
    args.resultWord(opened ? kOpened : 0);
}
