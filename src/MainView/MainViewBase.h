#pragma once
// MainViewBase: the runtime's one window, as far as the application's drawing
// goes. Every paint event hands the application a canvas on the window (drawn
// rotated in portrait) through its draw callback; repaint requests come in
// canvas coordinates. The window paints opaquely: what the application does
// not redraw keeps its pixels.
#include <QWidget>

#include "OString.h"
#include "Services/EventLoopServices.h"

class ApplicationInterface;

class MainViewBase : public QWidget, public EventLoopServices {
    Q_OBJECT
public:
    explicit MainViewBase(const CAppsString& applicationDirectory, std::ostream& errorStream = std::cerr);

    // Null until start-up has created the machine.
    ApplicationInterface* applicationInterface() const { return mApplication; }

    // Whether the canvas is drawn rotated (portrait).
    virtual bool isCanvasRotated() const = 0;

    void repaint(TInt32 x, TInt32 y, TInt32 width, TInt32 height) override;

    // A draw callback failed: its error message, and the event loop has been
    // asked to end with status 1. Nothing is drawn any more.
    bool drawFailed() const { return mDrawFailed; }
    const OString& drawFailure() const { return mDrawFailure; }

protected:
    void setApplicationInterface(ApplicationInterface* application) { mApplication = application; }
    void paintEvent(QPaintEvent* event) override;

private:
    ApplicationInterface* mApplication = nullptr;
    bool mDrawFailed = false;
    OString mDrawFailure;
};
