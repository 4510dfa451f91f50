// mcbrun [--auto] [--title TEXT]: the runtime. It shows the full-screen main
// view, starts the application found in the application directory (the
// current directory; with --auto, /opt/ followed by the program's base name)
// and runs the event loop until the application ends.
//
// Exit status: the event loop's result; 1 with "Failed to open '<path>'" when
// the image cannot be opened, with "<name>: VM basename too long" when the
// --auto directory would be too long, and with "FATAL: " and the message when
// a runtime error escapes start-up, the event loop or a draw callback.
#include <getopt.h>
#include <libgen.h>

#include <QDir>
#include <QScreen>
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

struct Options {
    CAppsString directory;
    QString title;
    bool hasTitle = false;
};

// False (the message written) when the --auto directory would be too long.
bool parseOptions(int argc, char** argv, Options& options) {
    static const option kLongOptions[] = {
        {"auto", no_argument, nullptr, 'a'},
        {"title", required_argument, nullptr, 't'},
        {nullptr, 0, nullptr, 0},
    };
    int c;
    while ((c = getopt_long(argc, argv, "", kLongOptions, nullptr)) != -1) {
        if (c == 'a') {
            // basename may change its argument: it gets a copy.
            std::vector<char> program(argv[0], argv[0] + std::strlen(argv[0]) + 1);
            const char* base = basename(program.data());
            char path[kLongestPath + 1];
            if (std::snprintf(path, sizeof path, "/opt/%s", base) > kLongestPath) {
                std::fprintf(stderr, "%s: VM basename too long\n", base);
                return false;
            }
            options.directory = CAppsString(path);
        } else if (c == 't') {
            options.title = QString::fromLatin1(optarg);
            options.hasTitle = true;
        }
        // Anything else: getopt_long has said what it thinks of it.
    }
    return true;
}

// Full screen, and covering the whole screen also where no window manager
// applies the full-screen state (an X server on its own, a kiosk).
void showCoveringTheScreen(MainView& view) {
    view.showFullScreen();
    if (QScreen* screen = view.screen()) view.setGeometry(screen->geometry());
}

}  // namespace

int main(int argc, char** argv) {
    QtClientApplication app(argc, argv);
    Options options;
    options.directory = CAppsString::fromQString(QDir::currentPath());
    if (!parseOptions(argc, argv, options)) return 1;

    MainView* view = nullptr;
    int status = 1;
    try {
        view = new MainView(options.directory);
        if (options.hasTitle) view->setWindowTitle(options.title);
        app.setMainView(view);
        showCoveringTheScreen(*view);
        if (!view->startApplication(std::cerr)) std::exit(1);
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
