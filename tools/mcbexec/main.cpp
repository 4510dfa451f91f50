// mcbexec [--max-ms N] [DIR]: runs the application in DIR (default: the
// current directory) without a window. It loads DIR/index.mcb, runs
// "::global::init" and "main" with the same file, time and log services as
// the window, and then, while the application has live timers, runs an event
// loop that delivers their ticks. The run ends when the application exits
// (System 1), when its last timer is stopped, or after N milliseconds of the
// event loop.
//
// Exit status 0 after a normal end, also at the time limit (which is reported
// on its own "LOG: " line); 1 with "Failed to open '<path>'" when the image
// cannot be opened, and 1 with "FATAL: " and the error's message when a
// runtime error ends the run. Log lines go to standard error as "LOG: " + text.
#include <getopt.h>

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTimer>
#include <cstdlib>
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

struct Options {
    const char* directory = nullptr;
    long maxMs = -1;  // no limit
};

// False on a bad command line.
bool parseOptions(int argc, char** argv, Options& options) {
    static const option kLongOptions[] = {{"max-ms", required_argument, nullptr, 'm'}, {nullptr, 0, nullptr, 0}};
    int c;
    while ((c = getopt_long(argc, argv, "", kLongOptions, nullptr)) != -1) {
        if (c != 'm') return false;
        char* end = nullptr;
        options.maxMs = std::strtol(optarg, &end, 10);
        if (*optarg == '\0' || *end != '\0' || options.maxMs < 0 || options.maxMs > 0x7FFFFFFF) return false;
    }
    if (argc - optind > 1) return false;
    if (optind < argc) options.directory = argv[optind];
    return true;
}

// Delivers timer ticks until the last timer is gone or the limit is reached.
void runTimers(QCoreApplication& app, HeadlessServices& services, long maxMs) {
    Scheduler& scheduler = services.scheduler();
    if (scheduler.liveTimerCount() == 0) return;
    scheduler.setOnLastTimerRemoved([&app] { app.exit(0); });
    QTimer limit;
    if (maxMs >= 0) {
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer);
        QObject::connect(&limit, &QTimer::timeout, &app, [&app, maxMs] {
            std::cerr << "LOG: mcbexec: stopped at the limit of " << maxMs << " ms\n";
            std::cerr.flush();
            app.exit(0);
        });
        limit.start(int(maxMs));
    }
    app.exec();
    scheduler.setOnLastTimerRemoved(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::cerr << "usage: mcbexec [--max-ms N] [DIR]\n";
        return 2;
    }
    QCoreApplication app(argc, argv);
    HeadlessServices services(applicationDirectory(options.directory));
    services.recordStartTime();
    try {
        ClientVM vm(services);
        services.extensions().setVirtualMachine(&vm);
        services.attachMachine(vm);
        if (!StartupSteps::loadApplicationImage(services, vm, std::cerr)) return 1;
        vm.runGlobalInit();
        vm.runMain();
        runTimers(app, services, options.maxMs);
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
