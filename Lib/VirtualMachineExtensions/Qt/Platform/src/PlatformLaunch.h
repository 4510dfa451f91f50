#pragma once
// How the platform extensions hand work to the system: a program run to its
// end, and a shell command. Tests replace them to see what would be run
// without running it.
#include <QString>
#include <QStringList>
#include <functional>

namespace PlatformLaunch {

// The desktop's opener of files and URLs with their default application.
constexpr const char* kSystemOpener = "/usr/bin/xdg-open";

// Runs the program with the arguments and waits for it; returns its exit
// code, -2 when it cannot be started and -1 when it crashes.
using Execute = std::function<int(const QString& program, const QStringList& arguments)>;
// Runs a command through the shell; returns what system() returns.
using Shell = std::function<int(const QString& command)>;

int execute(const QString& program, const QStringList& arguments);
int shell(const QString& command);

// Null restores the real one (QProcess::execute, system()).
void setExecute(Execute execute);
void setShell(Shell shell);

}  // namespace PlatformLaunch
