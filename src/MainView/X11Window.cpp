/*
 * Talks to the X server on the window's behalf. One function sets an integer property on the root
 * window. The other builds a native event filter that selects property-change events on the root
 * window, then picks out new values of the current-application atom, reads the window that atom
 * names and reports whether it is this application's window. The filter holds the two callbacks
 * and caches the atom, and it only sees events once it is installed on the application. Every
 * entry point first checks that the platform is X11 and otherwise does nothing or returns null.
 */
#include "X11Window.h"

#include <QByteArray>
#include <QX11Info>
#include <xcb/xcb.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace X11Window {

void markNonComposited() {
    if (!QX11Info::isPlatformX11()) return;
    Display* display = QX11Info::display();
    // Interned with only-if-exists set, so this call does not create the atom on the server.
    const Atom atom = XInternAtom(display, "_HILDON_NON_COMPOSITED_WINDOW", True);
    const long value = 1;
    // Xlib takes format-32 items from longs, hence `value` is a long; the single item replaces any
    // earlier value.
    XChangeProperty(display, QX11Info::appRootWindow(-1), atom, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

bool isCurrentApplication(unsigned long value, unsigned long ownWindow) {
    return value == 0xFFFFFFFFul || value == ownWindow;
}

namespace {

class CurrentApplicationWatcher : public QAbstractNativeEventFilter {
public:
    CurrentApplicationWatcher(std::function<unsigned long()> ownWindow, std::function<void(bool)> report)
        : mOwnWindow(std::move(ownWindow)), mReport(std::move(report)) {
        Display* display = QX11Info::display();
        XWindowAttributes attributes{};
        const Window root = QX11Info::appRootWindow(-1);
        XGetWindowAttributes(display, root, &attributes);
        // ORs into the mask already selected so other selections on the root window stay; without
        // PropertyChangeMask no property notifications would arrive.
        XSelectInput(display, root, attributes.your_event_mask | PropertyChangeMask);
        // Flushes so the new selection reaches the server now rather than with some later request.
        XFlush(display);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override {
        if (qstrcmp(eventType.constData(), "xcb_generic_event_t") != 0) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of response_type marks an event sent by another client; masking it lets such
        // notifications through as well.
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
        if (property->window != QX11Info::appRootWindow(-1) || property->atom != atom() ||
            property->state != XCB_PROPERTY_NEW_VALUE)
            return false;
        unsigned long window = 0;
        if (readCurrentWindow(window)) mReport(isCurrentApplication(window, mOwnWindow()));
        // Always false, so the event still goes on to Qt's own handling.
        return false;
    }

private:
    // The atom, interned on first use.
    Atom atom() {
        // Interned with only-if-exists off, so the atom exists even if nobody has set the property
        // yet.
        if (mAtom == 0) mAtom = XInternAtom(QX11Info::display(), "_MB_CURRENT_APP_WINDOW", False);
        return mAtom;
    }

    bool readCurrentWindow(unsigned long& window) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        // Offset 0 and a length of 0x7FFFFFFF 32-bit units ask for the whole property; only data
        // of type XA_WINDOW counts as found.
        const int status = XGetWindowProperty(QX11Info::display(), QX11Info::appRootWindow(-1), atom(), 0,
                                              0x7FFFFFFF, False, XA_WINDOW, &type, &format, &items, &remaining, &data);
        const bool found = status == Success && type == XA_WINDOW && items >= 1 && data;
        // 32-bit items arrive as longs.
        if (found) window = *reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul;
        // Whatever Xlib returned is freed, found or not.
        if (data) XFree(data);
        return found;
    }

    std::function<unsigned long()> mOwnWindow;
    std::function<void(bool)> mReport;
    Atom mAtom = 0;
};

}  // namespace

std::unique_ptr<QAbstractNativeEventFilter> currentApplicationWatcher(std::function<unsigned long()> ownWindow,
                                                                      std::function<void(bool)> report) {
    if (!QX11Info::isPlatformX11()) return nullptr;
    return std::make_unique<CurrentApplicationWatcher>(std::move(ownWindow), std::move(report));
}

}  // namespace X11Window
