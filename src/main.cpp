// mcbrun [--auto] [--title TEXT] [--screenshot FILE] [--exit-after MS]: the
// runtime. It shows the full-screen main view, starts the application found in
// the application directory (the current directory; with --auto, /opt/
// followed by the program's base name) and runs the event loop until the
// application ends. --help and --version print their text and exit 0 before
// anything else is set up, so they work without a display.
//
// --exit-after MS ends the event loop with status 0 after MS milliseconds;
// --screenshot FILE then first writes the window's last frame to FILE (PNG,
// or the format its suffix names). A screenshot without --exit-after is
// taken after one second; without a display and a chosen platform it is
// taken on the offscreen platform.
//
// Exit status: the event loop's result; 1 with "Failed to open '<path>'" when
// the image cannot be opened, with "<name>: VM basename too long" when the
// --auto directory would be too long, and with "FATAL: " and the message when
// a runtime error escapes start-up, the event loop or a draw callback.
#include <errno.h>
#include <getopt.h>
#include <libgen.h>

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "Application/QtClientApplication.h"
#include "ErrorHandling.h"
#include "MainView/MainView.h"
#include "Startup/StartupSteps.h"

namespace {

// The longest application directory --auto may produce.
constexpr int kLongestPath = 4096;
// When a screenshot is asked for without --exit-after.
constexpr int kDefaultScreenshotDelayMs = 1000;

const char kUsage[] =
    "Usage: %s [OPTION]...\n"
    "Runs the application whose index.mcb is in the current directory in one\n"
    "full-screen window.\n"
    "\n"
    "  --auto              run the application in /opt/<program name> instead\n"
    "  --title TEXT        the window's title\n"
    "  --screenshot FILE   write the window's last frame to FILE (PNG unless its\n"
    "                      suffix names another format) before exiting\n"
    "  --exit-after MS     end with status 0 after MS milliseconds (default with\n"
    "                      --screenshot: 1000)\n"
    "  --help              print this text and exit\n"
    "  --version           print the version and exit\n"
    "\n"
    "Qt's own options (-platform NAME, ...) are understood too. Log lines go to\n"
    "standard error as \"LOG: \" and the text.\n";

struct Options {
    CAppsString directory;
    QString title;
    bool hasTitle = false;
    QString screenshot;
    int exitAfterMs = -1;
};

enum class Parsed { Run, Exit, Fail };

// What --help and --version print; true when one of them was asked for.
bool printInformation(const char* argv0, int which) {
    if (which == 'h') {
        std::printf(kUsage, argv0);
        return true;
    }
    if (which == 'V') {
        std::printf("mcbrun %s\n", MCB_VERSION);
        return true;
    }
    return false;
}

// --help and --version, looked for before the GUI application exists (which
// needs a display): the first of them decides.
bool answeredWithoutDisplay(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) return printInformation(argv[0], 'h');
        if (std::strcmp(argv[i], "--version") == 0) return printInformation(argv[0], 'V');
    }
    return false;
}

// A screenshot asked for where there is no display and no platform has been
// chosen (QT_QPA_PLATFORM, -platform) is taken on the offscreen platform
// rather than failing to reach an X server: an application's CI needs none.
void chooseOffscreenForScreenshots(int argc, char** argv) {
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(variable)) return;
    bool screenshot = false;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0) return;
        screenshot =
            screenshot || std::strcmp(argv[i], "--screenshot") == 0 || std::strncmp(argv[i], "--screenshot=", 13) == 0;
    }
    if (screenshot) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A whole non-negative number of milliseconds, at most a day; -1 otherwise.
int milliseconds(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 24L * 3600 * 1000) return -1;
    return static_cast<int>(value);
}

// Fail with the message written when the --auto directory would be too long
// or --exit-after is not a number of milliseconds.
Parsed parseOptions(int argc, char** argv, Options& options) {
    static const option kLongOptions[] = {
        {"auto", no_argument, nullptr, 'a'},
        {"title", required_argument, nullptr, 't'},
        {"screenshot", required_argument, nullptr, 's'},
        {"exit-after", required_argument, nullptr, 'e'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    int c;
    while ((c = getopt_long(argc, argv, "", kLongOptions, nullptr)) != -1) {
        if (printInformation(argv[0], c)) return Parsed::Exit;
        if (c == 's') {
            options.screenshot = QString::fromLocal8Bit(optarg);
        } else if (c == 'e') {
            options.exitAfterMs = milliseconds(optarg);
            if (options.exitAfterMs < 0) {
                std::fprintf(stderr, "%s: --exit-after needs a number of milliseconds, not '%s'\n", argv[0], optarg);
                return Parsed::Fail;
            }
        } else if (c == 'a') {
            // basename may change its argument: it gets a copy.
            std::vector<char> program(argv[0], argv[0] + std::strlen(argv[0]) + 1);
            const char* base = basename(program.data());
            char path[kLongestPath + 1];
            if (std::snprintf(path, sizeof path, "/opt/%s", base) > kLongestPath) {
                std::fprintf(stderr, "%s: VM basename too long\n", base);
                return Parsed::Fail;
            }
            options.directory = CAppsString(path);
        } else if (c == 't') {
            options.title = QString::fromLatin1(optarg);
            options.hasTitle = true;
        }
        // Anything else: getopt_long has said what it thinks of it.
    }
    return Parsed::Run;
}

// The window as it was last drawn: what the window system holds for it, or,
// where the platform cannot read that back, a fresh rendering.
QPixmap lastFrame(MainView& view) {
    QPixmap frame;
    if (QScreen* screen = view.screen()) frame = screen->grabWindow(view.winId());
    if (frame.isNull() || frame.size() != view.size()) frame = view.grab();
    return frame;
}

// Ends the event loop after the time asked for, with the screenshot first
// (status 1 with a message when it cannot be written).
void scheduleExit(const Options& options, MainView& view) {
    if (options.exitAfterMs < 0 && options.screenshot.isEmpty()) return;
    const int delay = options.exitAfterMs >= 0 ? options.exitAfterMs : kDefaultScreenshotDelayMs;
    const QString file = options.screenshot;
    QTimer::singleShot(delay, &view, [file, &view] {
        int status = 0;
        if (!file.isEmpty()) {
            // Paints that are still pending reach the window first.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            const char* format = QFileInfo(file).suffix().isEmpty() ? "PNG" : nullptr;
            if (!lastFrame(view).save(file, format)) {
                std::fprintf(stderr, "mcbrun: cannot write the screenshot '%s'\n", file.toLocal8Bit().constData());
                status = 1;
            }
        }
        QCoreApplication::exit(status);
    });
}

// Full screen, and covering the whole screen also where no window manager
// applies the full-screen state (an X server on its own, a kiosk).
void showCoveringTheScreen(MainView& view) {
    view.showFullScreen();
    if (QScreen* screen = view.screen()) view.setGeometry(screen->geometry());
}

}  // namespace

int main(int argc, char** argv) {
    if (answeredWithoutDisplay(argc, argv)) return 0;
    chooseOffscreenForScreenshots(argc, argv);
    QtClientApplication app(argc, argv);
    Options options;
    options.directory = CAppsString::fromQString(QDir::currentPath());
    const Parsed parsed = parseOptions(argc, argv, options);
    if (parsed != Parsed::Run) return parsed == Parsed::Exit ? 0 : 1;

    MainView* view = nullptr;
    int status = 1;
    try {
        view = new MainView(options.directory);
        if (options.hasTitle) view->setWindowTitle(options.title);
        app.setMainView(view);
        showCoveringTheScreen(*view);
        if (!view->startApplication(std::cerr)) std::exit(1);
        scheduleExit(options, *view);
        status = app.exec();
    } catch (const ErrorHandlingException&) {
        OString message;
        ErrorHandling::errorMessage(message);
        app.setMainView(nullptr);
        delete view;
        StartupSteps::writeFatal(std::cerr, message);
        return 1;
    }
    app.setMainView(nullptr);
    const bool drawFailed = view->drawFailed();
    const OString failure = view->drawFailure();
    delete view;
    if (drawFailed) {
        StartupSteps::writeFatal(std::cerr, failure);
        return 1;
    }
    return status;
}
