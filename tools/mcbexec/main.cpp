// mcbexec [DIR]: runs the application in DIR (default: the current directory)
// without a window. It loads DIR/index.mcb, runs "::global::init" and "main"
// with the same file, time and log services as the window, and exits.
//
// Exit status 0 after "main" returns; 1 with "Failed to open '<path>'" when
// the image cannot be opened, and 1 with "FATAL: " and the error's message when
// a runtime error ends the run. Log lines go to standard error as "LOG: " + text.
#include <QDir>
#include <QString>
#include <iostream>

#include "ClientVM.h"
#include "ErrorHandling.h"
#include "Services/HeadlessServices.h"
#include "Startup/StartupSteps.h"

namespace {

// The directory as an absolute path: the file services refuse relative ones.
CAppsString applicationDirectory(const char* argument) {
    const QString directory = argument ? QString::fromLocal8Bit(argument) : QDir::currentPath();
    return CAppsString::fromQString(QDir::cleanPath(QDir(directory).absolutePath()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::cerr << "usage: mcbexec [DIR]\n";
        return 2;
    }
    HeadlessServices services(applicationDirectory(argc == 2 ? argv[1] : nullptr));
    services.recordStartTime();
    try {
        ClientVM vm(services);
        if (!StartupSteps::loadApplicationImage(services, vm, std::cerr)) return 1;
        vm.runGlobalInit();
        vm.runMain();
    } catch (const ErrorHandlingException&) {
        StartupSteps::writeFatal(std::cerr);
        return 1;
    } catch (const ApplicationRestart&) {
        // The application asked for a restart, which needs a host that can
        // start it again.
        StartupSteps::writeFatal(std::cerr);
        return 1;
    }
    return 0;
}
