// mcbexec [--max-ms N] [DIR]: runs the application in DIR (default: the
// current directory) without a window. It loads DIR/index.mcb, runs
// "::global::init" and "main" with the same file, time and log services as
// the window, and then, while the application has live timers or extension
// work in flight (requests, processes, sensor observers), runs an event loop
// that delivers their events. The run ends when the application exits
// (System 1), when nothing is left to wait for, or after N milliseconds of the
// event loop. Bitmaps and fonts work on Qt's offscreen platform, so no display
// is needed.
//
// Exit status 0 after a normal end, also at the time limit (which is reported
// on its own "LOG: " line); 1 with "Failed to open '<path>'" when the image
// cannot be opened, and 1 with "FATAL: " and the error's message when a
// runtime error ends the run. Log lines go to standard error as "LOG: " + text.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QGuiApplication>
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

// How often the loop checks whether extension work is still in flight.
constexpr int kIdleCheckMs = 20;

// Delivers events while the application waits for any; returns the loop's
// exit status (1 when a callback failed fatally).
int runEventLoop(QGuiApplication& app, HeadlessServices& services, long maxMs) {
    Scheduler& scheduler = services.scheduler();
    const auto waiting = [&] { return scheduler.liveTimerCount() > 0 || services.extensions().hasPendingWork(); };
    if (!waiting()) return 0;
    const auto exitWhenIdle = [&] {
        if (!waiting()) app.exit(0);
    };
    scheduler.setOnLastTimerRemoved(exitWhenIdle);
    QTimer idleCheck;
    QObject::connect(&idleCheck, &QTimer::timeout, &app, exitWhenIdle);
    idleCheck.start(kIdleCheckMs);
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
    const int status = app.exec();
    scheduler.setOnLastTimerRemoved(nullptr);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::cerr << "usage: mcbexec [--max-ms N] [DIR]\n";
        return 2;
    }
    // Headless: drawing goes to offscreen surfaces unless a platform is named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The GUI application wants a private runtime directory; without one it
    // warns on standard error, which carries the application's log.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(getuid());
        if (mkdir(runtime.constData(), 0700) == 0 || errno == EEXIST) qputenv("XDG_RUNTIME_DIR", runtime);
    }
    QGuiApplication app(argc, argv);
    HeadlessServices services(applicationDirectory(options.directory));
    services.recordStartTime();
    try {
        ClientVM vm(services);
        services.extensions().setVirtualMachine(&vm);
        services.attachMachine(vm);
        if (!StartupSteps::loadApplicationImage(services, vm, std::cerr)) return 1;
        vm.runGlobalInit();
        vm.runMain();
        return runEventLoop(app, services, options.maxMs);
    } catch (const ErrorHandlingException&) {
        StartupSteps::writeFatal(std::cerr);
        return 1;
    } catch (const ApplicationRestart&) {
        // The application asked for a restart, which needs a host that can
        // start it again.
        StartupSteps::writeFatal(std::cerr);
        return 1;
    }
}
