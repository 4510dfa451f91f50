// set-current-window WINDOW: sets the root window's "_MB_CURRENT_APP_WINDOW"
// (type WINDOW, one item) to WINDOW (decimal or 0x hexadecimal), as the
// platform's window manager does when another application window becomes the
// current one.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    const unsigned long window = std::strtoul(argv[1], nullptr, 0);
    const Atom atom = XInternAtom(display, "_MB_CURRENT_APP_WINDOW", False);
    XChangeProperty(display, DefaultRootWindow(display), atom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&window), 1);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
