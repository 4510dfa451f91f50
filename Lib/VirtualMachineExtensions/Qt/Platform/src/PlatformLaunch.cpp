/*
 * Sends program runs and shell commands through replaceable hooks kept in function-local statics.
 * When a hook is empty, it falls back to QProcess::execute and system().
 */
#include "PlatformLaunch.h"

#include <QProcess>
#include <cstdlib>

namespace PlatformLaunch {
namespace {

Execute& executeHook() {
    static Execute hook;
    return hook;
}
Shell& shellHook() {
    static Shell hook;
    return hook;
}

}  // namespace

int execute(const QString& program, const QStringList& arguments) {
    if (executeHook()) return executeHook()(program, arguments);
    return QProcess::execute(program, arguments);
}

int shell(const QString& command) {
    if (shellHook()) return shellHook()(command);
    // The command is passed in the local 8-bit encoding.
    return std::system(command.toLocal8Bit().constData());
}

void setExecute(Execute execute) {
    executeHook() = std::move(execute);
}

void setShell(Shell shell) {
    shellHook() = std::move(shell);
}

}  // namespace PlatformLaunch
