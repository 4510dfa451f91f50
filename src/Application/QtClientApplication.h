#pragma once
// QtClientApplication: the runtime's application object. Beside Qt's own
// work it watches, under X11, which application window is the current one
// (the root window's "_MB_CURRENT_APP_WINDOW") and tells the main view
// whether it is in the foreground.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <memory>

class MainView;

class QtClientApplication : public QApplication {
    Q_OBJECT
public:
    // Qt takes its own options out of argc and argv here.
    QtClientApplication(int& argc, char** argv);
    ~QtClientApplication() override;

    // The view told about the foreground; null while there is none.
    void setMainView(MainView* view) { mMainView = view; }
    MainView* mainView() const { return mMainView; }

private:
    MainView* mMainView = nullptr;
    std::unique_ptr<QAbstractNativeEventFilter> mCurrentWindowWatcher;
};
