// The browser and the video player hand their URLs and files to the
// platform: the browser through Qt's URL handlers, the video player through
// the desktop's opener, which the tests replace.
#include <QDesktopServices>
#include <QUrl>

#include "PlatformFixture.h"

namespace {

// Receives URLs through a slot registered with QDesktopServices, so the test can see what the
// browser opened without leaving the process.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // The slot name must match the "open" string passed to setUrlHandler, or the handler never
    // fires.
    void open(const QUrl& url) { urls << url; }
};

class HandOff : public PlatformFixture {
protected:
    struct Run {
        QString program;
        QStringList arguments;
    };
    // The opener records what it is given and exits with `exitCode`.
    void replaceOpener(int exitCode) {
        PlatformLaunch::setExecute([this, exitCode](const QString& program, const QStringList& arguments) {
            runs.push_back(Run{program, arguments});
            return exitCode;
        });
    }
    std::vector<Run> runs;
};

TEST_F(HandOff, TheBrowserOpensAUrlThroughItsHandler) {
    UrlCatcher catcher;
    // Only URLs with the "mcbtest" scheme reach the catcher.
    QDesktopServices::setUrlHandler(QStringLiteral("mcbtest"), &catcher, "open");
    replaceOpener(0);
    EXPECT_EQ(callForWord(kBrowser, 1, {newString("mcbtest://host/a page?q=1")}), -1);
    // The handler is removed before any ASSERT can end the test, so it never leaks into later
    // tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mcbtest"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("mcbtest://host/a page?q=1")));
    // When a handler takes the URL, the opener is not run.
    EXPECT_TRUE(runs.empty());
}

TEST_F(HandOff, WithoutAWindowTheBrowserUsesTheDesktopsOpener) {
    for (int exitCode : {0, 1, -2}) {
        SCOPED_TRACE(exitCode);
        runs.clear();
        replaceOpener(exitCode);
        // Other URLs go to xdg-open with the URL as the only argument. Exit code 0 gives -1, and
        // any other code gives 0.
        EXPECT_EQ(callForWord(kBrowser, 1, {newString("http://example.invalid/x")}), exitCode == 0 ? -1 : 0);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].program, QStringLiteral("/usr/bin/xdg-open"));
        EXPECT_EQ(runs[0].arguments, QStringList{"http://example.invalid/x"});
    }
}

TEST_F(HandOff, BrowserRefusals) {
    // A null argument raises NullPointer, and an unknown code raises a VM error.
    EXPECT_RUNTIME_ERROR(call(kBrowser, 1, {0}), ErrorHandling::NullPointer);
    EXPECT_RUNTIME_ERROR_MESSAGE(call(kBrowser, 2, {}), ErrorHandling::VM,
                                 "VMException: Invalid opcode in browser, code = 2");
}

// URLs with a scheme pass through unchanged, and absolute paths are kept. Relative paths are
// resolved under the application directory, with doubled slashes collapsed and non-ASCII names
// preserved; success returns 1.
TEST_F(HandOff, TheVideoPlayerOpensFilesOfTheApplicationAndUrls) {
    const QString app = qpath("app");
    const struct {
        const char* given;
        QString opened;
    } cases[] = {
        {"http://host/v.mp4", "http://host/v.mp4"},
        {"rtsp://host/live", "rtsp://host/live"},
        {"clips/a.mp4", app + "/clips/a.mp4"},
        {"clips//b.mp4", app + "/clips/b.mp4"},
        {"c.mp4", app + "/c.mp4"},
        {"/media/d.mp4", "/media/d.mp4"},
        {"vidéo ü.mp4", app + QString::fromUtf8("/vidéo ü.mp4")},
    };
    replaceOpener(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        runs.clear();
        EXPECT_EQ(callForWord(kVideoPlayer, 1, {newString(QString::fromUtf8(c.given))}), 1);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].program, QStringLiteral("/usr/bin/xdg-open"));
        EXPECT_EQ(runs[0].arguments, QStringList{c.opened});
    }
}

TEST_F(HandOff, TheVideoPlayerReportsTheOpenersFailure) {
    for (int exitCode : {1, -1, -2}) {
        SCOPED_TRACE(exitCode);
        replaceOpener(exitCode);
        // Any nonzero exit code from the opener gives 0.
        EXPECT_EQ(callForWord(kVideoPlayer, 1, {newString("http://host/v.mp4")}), 0);
    }
    // A cell without a string opens nothing; a null reference is an error.
    runs.clear();
    replaceOpener(0);
    // A cell holding no string returns 0 without running the opener, while a bare null raises
    // NullPointer.
    EXPECT_EQ(callForWord(kVideoPlayer, 1, {newCell(0)}), 0);
    EXPECT_TRUE(runs.empty());
    EXPECT_RUNTIME_ERROR(call(kVideoPlayer, 1, {0}), ErrorHandling::NullPointer);
    // An unknown code here is a Runtime error, unlike the browser's VM error.
    EXPECT_RUNTIME_ERROR_MESSAGE(call(kVideoPlayer, 2, {}), ErrorHandling::Runtime,
                                 "RuntimeException: VideoPlayer: Unknown opcode: 2");
}

}  // namespace

#include "HandOffTest.moc"
