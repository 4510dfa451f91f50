/*
 * Drives FileUtility's save and open dialogs through Qt's widget file dialog on the offscreen
 * platform. The dialog functions return only after the dialog closes, so each test first arms a
 * polling timer with whenDialogShows and then calls the dialog function. The timer fires inside
 * the dialog's event loop, finds the active modal QFileDialog, and either types a name and accepts
 * or rejects the dialog. The answering lambdas also capture the title, directory and filters that
 * the dialog was shown with.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <functional>

#include "FileFixture.h"
#include "FileUtility.h"

namespace {

QApplication& application() {
    // The platform is set before the QApplication exists, so the tests run without a display
    // unless the environment has already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv are static because QApplication keeps references to them for its whole life.
    // The function-local static app is created once and shared by every test.
    static int argc = 1;
    static char name[] = "test_io";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Offers the file dialog to `answer` once it is shown, and again on every
// tick until `answer` reports that it closed the dialog.
void whenDialogShows(std::function<bool(QFileDialog&)> answer) {
    // The timer is parented to the application so that it outlives this call. It deletes itself
    // once the answer succeeds.
    auto* poll = new QTimer(&application());
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // If there is no dialog yet, or the answer returns false, the timer keeps running for the
        // next 10 ms tick.
        if (dialog && answer(*dialog)) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

// Types the file's name into the dialog and accepts, as a user would.
bool choose(QFileDialog& dialog, const QString& file) {
    // Returns false while the name field does not exist yet, so the poll retries.
    auto* nameEdit = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (!nameEdit) return false;
    // Only the file name is typed. The dialog already shows the fixture root, so the chosen path
    // lands there.
    nameEdit->setText(QFileInfo(file).fileName());
    // Invoked through the meta-object so that the dialog's own accept slot runs, as a button press
    // would.
    QMetaObject::invokeMethod(&dialog, "accept");
    return true;
}

bool cancel(QFileDialog& dialog) {
    // Closing with Rejected makes the dialog function return an empty string, which is checked
    // after each cancel.
    static_cast<QDialog&>(dialog).done(QDialog::Rejected);
    return true;
}

class FileDialogTest : public FileFixture {};

TEST_F(FileDialogTest, SaveDialogGivesTheChosenPathOrEmpty) {
    application();
    QString title, directory;
    QStringList filters;
    whenDialogShows([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        directory = dialog.directory().absolutePath();
        filters = dialog.nameFilters();
        return choose(dialog, qpath("chosen.txt"));
    });
    CAppsString chosen = FileUtility::fileSaveDialog(CAppsString("Text (*.txt)"), root());
    EXPECT_EQ(chosen, path("chosen.txt"));
    // With no caption argument, the save dialog is titled "Save As", and its filter list is
    // exactly the filter passed in.
    EXPECT_EQ(title, QString("Save As"));
    EXPECT_EQ(directory, qpath(""));
    EXPECT_EQ(filters, QStringList{"Text (*.txt)"});

    whenDialogShows(cancel);
    EXPECT_TRUE(FileUtility::fileSaveDialog(CAppsString("Text (*.txt)"), root()).isEmpty());
}

TEST_F(FileDialogTest, OpenDialogUsesTheCaptionOrOpen) {
    application();
    writeFile("existing.txt", "x");
    QString title;
    whenDialogShows([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        return choose(dialog, qpath("existing.txt"));
    });
    EXPECT_EQ(FileUtility::fileOpenDialog(CAppsString("Pick one"), root()), path("existing.txt"));
    EXPECT_EQ(title, QString("Pick one"));

    whenDialogShows([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        return cancel(dialog);
    });
    // An empty caption falls back to the title "Open".
    EXPECT_TRUE(FileUtility::fileOpenDialog(CAppsString(""), root()).isEmpty());
    EXPECT_EQ(title, QString("Open"));
}

}  // namespace
