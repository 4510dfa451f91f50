#include "BrowserDLL.h"

#include <QDesktopServices>
#include <QUrl>

#include "ErrorHandling.h"
#include "NativeArguments.h"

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
    args.resultWord(QDesktopServices::openUrl(url) ? kOpened : 0);
}
