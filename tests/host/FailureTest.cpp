// What happens when an application callback fails, by kind of callback, and
// the entry's messages and exit statuses, seen from a process of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <algorithm>
#include <QTest>

#include "ClientVM.h"
#include "FrameComparison.h"
#include "HostFixture.h"

namespace {

// Loads from an address outside VM memory: code 11, which reaches the host.
const char kBadMemoryAccess[] = "  PUSH_I32 8\n  DEREF\n  ADJUST8 -1\n";

// An application whose callbacks log their name and then fail with code 11;
// `failing` names the callbacks that fail.
std::string failingApplication(const std::string& failing) {
    struct Callback {
        const char* exportName;
        const char* name;
        int params;
    };
    const Callback callbacks[] = {
        {"<*application>.draw to<canvas>", "draw", 2},
        {"<*application>.key pressed<*keyevent>", "key", 2},
        {"<*application>.pointer event<int>at x<int>y<int>modifiers<int>", "pointer", 5},
        {"<*application>.foreground event", "foreground", 1},
    };
    std::string text = R"(
export "main" main main
class App
method main
main:
  NEW 1 2
  DUP
  SET_CLASS App
  NATIVE System 5
  RETURN 0 1
)";
    for (const Callback& c : callbacks) {
        const std::string name = c.name;
        text += "export \"" + std::string(c.exportName) + "\" " + name + " " + name + "\n";
        text += "method " + name + " params " + std::to_string(c.params) + "\n";
        text += "string " + name + "Text \"" + name + "\"\n";
        text += name + ":\n  PUSH_STRING " + name + "Text\n  NATIVE Debug 1\n";
        if (failing.find(name) != std::string::npos) text += kBadMemoryAccess;
        text += "  RETURN 0 " + std::to_string(c.params + 1) + "\n";
    }
    return text;
}

class FailureTest : public HostFixture {};

TEST_F(FailureTest, AFailingKeyCallbackIsDroppedAndTheApplicationGoesOn) {
    startApplication(failingApplication("key"));
    takeLog();
    QTest::keyClick(view.get(), 'a');
    QTest::keyClick(view.get(), 'b');
    QTest::mouseClick(view.get(), Qt::LeftButton);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"key", "key", "pointer", "pointer"}));
    EXPECT_TRUE(view->clientVM()->isIdle());
}

TEST_F(FailureTest, AFailingPointerCallbackEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            startApplication(failingApplication("pointer"));
            QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(5, 5));
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Exit due to exception\\.\nMessage: \"RuntimeException: [^\"]+\"\n");
}

TEST_F(FailureTest, AFailingActivityCallbackEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            startApplication(failingApplication("foreground"));
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(view.get(), &activate);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Exit due to exception\\.\nMessage: \"RuntimeException: ");
}

TEST_F(FailureTest, AFailingDrawCallbackEndsTheEventLoopWithItsMessage) {
    startApplication(failingApplication("draw"));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QApplication::processEvents();
    EXPECT_TRUE(view->drawFailed());
    EXPECT_EQ(view->drawFailure().toUtf8String().rfind("RuntimeException: ", 0), 0u)
        << view->drawFailure().toUtf8String();
    // No draw is attempted again.
    takeLog();
    view->QWidget::repaint();
    EXPECT_EQ(takeLog(), std::vector<std::string>{});
}

// ---- The runtime as a process (offscreen).

struct Outcome {
    int status;
    QByteArray err;
    QByteArray out;
};

class Runtime : public HostFixture {
protected:
    // Runs the runtime with `argv0` as its program name, in `directory`,
    // without a display. `platform` names the Qt platform it runs on; empty,
    // none is named.
    Outcome run(const QStringList& arguments, const QString& directory, const QString& argv0 = MCBRUN,
                int killAfterMs = 0, const QString& platform = "offscreen") {
        QProcess process;
        process.setWorkingDirectory(directory);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", platform);
        if (platform.isEmpty()) environment.remove("QT_QPA_PLATFORM");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("MCB_ARGV0", argv0);
        process.setProcessEnvironment(environment);
        QStringList script{"-c", "exec -a \"$MCB_ARGV0\" \"$0\" \"$@\"", MCBRUN};
        process.start("/bin/bash", script + arguments);
        EXPECT_TRUE(process.waitForStarted());
        if (killAfterMs > 0 && !process.waitForFinished(killAfterMs)) process.kill();
        EXPECT_TRUE(process.waitForFinished(30000));
        return Outcome{process.exitCode(), process.readAllStandardError(), process.readAllStandardOutput()};
    }
};

TEST_F(Runtime, AFailingDrawCallbackIsFatal) {
    writeImageFile("app/index.mcb", failingApplication("draw"));
    const Outcome r = run({}, qpath("app"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("\nFATAL: RuntimeException: ")) << r.err.constData();
}

TEST_F(Runtime, TheApplicationIsLookedForInTheCurrentOrTheAutomaticDirectory) {
    struct Case {
        const char* name;
        QStringList arguments;
        QString argv0;
        QByteArray err;
    };
    const QByteArray longest(4091, 'g');
    const Case cases[] = {
        {"no options", {}, MCBRUN, "Failed to open '" + qpath("app").toUtf8() + "/index.mcb'\n"},
        {"auto", {"--auto", "--title", "t"}, "/usr/bin/game", "Failed to open '/opt/game/index.mcb'\n"},
        {"the longest base name", {"--auto"}, "/bin/" + longest, "Failed to open '/opt/" + longest + "/index.mcb'\n"},
        {"one more", {"--auto"}, longest + "g", longest + "g: VM basename too long\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(c.arguments, qpath("app"), c.argv0);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.left(300).constData();
    }
}

TEST_F(Runtime, AMalformedImageIsFatal) {
    writeFile("app/index.mcb", "no bytecode");
    const Outcome r = run({}, qpath("app"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("\nFATAL: RuntimeException: OPEN BYTECODE EXCEPTION\n")) << r.err.constData();
}

TEST_F(Runtime, AnErrorEscapingMainEndsSilently) {
    writeImageFile("app/index.mcb", "export \"main\" main main\nmethod main\nmain:\n" + std::string(kBadMemoryAccess) +
                                        "  RETURN 0 1\n");
    const Outcome r = run({}, qpath("app"));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.err.contains("FATAL")) << r.err.constData();
}

TEST_F(Runtime, HelpAndVersionNeedNeitherADisplayNorAnApplication) {
    struct Case {
        QStringList arguments;
        QByteArray out;
    };
    const Case cases[] = {
        {{"--help"}, "  --screenshot FILE "},
        {{"--title", "t", "--version", "--help"}, "mcbrun " MCB_VERSION "\n"},
        {{"--help", "--version"}, "Usage: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The xcb platform without a display would abort the process.
        const Outcome r = run(c.arguments, qpath("app"), MCBRUN, 0, "xcb");
        EXPECT_EQ(r.status, 0) << r.err.constData();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.constData();
        EXPECT_FALSE(r.err.contains("Failed to open")) << r.err.constData();
    }
}

TEST_F(Runtime, ExitAfterEndsTheEventLoopWithStatusZero) {
    writeImageFile("app/index.mcb", "export \"main\" main main\nmethod main\nmain:\n  RETURN 0 1\n");
    QElapsedTimer clock;
    clock.start();
    const Outcome r = run({"--exit-after", "300"}, qpath("app"));
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_GE(clock.elapsed(), 300);
    for (const char* bad : {"-1", "", "12ms", "99999999999"}) {
        SCOPED_TRACE(bad);
        const Outcome refused = run({"--exit-after", bad}, qpath("app"));
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.err.contains("--exit-after needs a number of milliseconds")) << refused.err.constData();
    }
}

// How many pixels of the frame in `framePath` differ from the picture in
// `goldenPath`, over the part both cover (at least 800 x 480 of it).
int differingPixels(const QString& framePath, const QString& goldenPath) {
    const QImage frame(framePath), golden(goldenPath);
    EXPECT_FALSE(frame.isNull());
    EXPECT_FALSE(golden.isNull());
    EXPECT_GE(std::min(frame.width(), golden.width()), 800);
    EXPECT_GE(std::min(frame.height(), golden.height()), 480);
    return FrameComparison::differingPixels(frame, golden);
}

using FrameComparison::kTolerablePixels;

// The drawing example's frame as the window shows it; the offscreen screen
// is 800 x 600, so the part both share is compared with the stored 854 x 480
// picture.
TEST_F(Runtime, AScreenshotHoldsTheWindowsLastFrame) {
    const QString file = qpath("shots/frame.png");
    QDir().mkpath(qpath("shots"));
    const Outcome r = run({"--screenshot", file, "--exit-after", "200"}, MCB_DRAWING_EXAMPLE_DIR);
    ASSERT_EQ(r.status, 0) << r.err.constData();
    EXPECT_TRUE(r.err.contains("LOG: drawing example ready\n")) << r.err.constData();
    EXPECT_LE(differingPixels(file, MCB_DRAWING_FRAME), kTolerablePixels);

    // A file that cannot be written fails the run.
    const Outcome unwritable = run({"--screenshot", qpath("missing/dir/frame.png"), "--exit-after", "0"},
                                   MCB_DRAWING_EXAMPLE_DIR);
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(unwritable.err.contains("cannot write the screenshot")) << unwritable.err.constData();
}

// Without a display and without a platform named, a screenshot run takes its
// frame on the offscreen platform, however the option is written; a platform
// the caller names is kept (here one that has no display to reach).
TEST_F(Runtime, AScreenshotNeedsNoDisplay) {
    QDir().mkpath(qpath("shots"));
    struct Case {
        QStringList arguments;
        bool written;
    };
    const QString file = qpath("shots/frame.png");
    const Case cases[] = {
        {{"--screenshot", file, "--exit-after", "200"}, true},
        {{"--exit-after", "200", "--screenshot=" + file}, true},
        {{"-platform", "xcb", "--screenshot", file, "--exit-after", "200"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QFile::remove(file);
        const Outcome r = run(c.arguments, MCB_DRAWING_EXAMPLE_DIR, MCBRUN, 0, "");
        EXPECT_EQ(r.status == 0, c.written) << r.err.constData();
        EXPECT_EQ(QFile::exists(file), c.written);
        if (c.written) {
            EXPECT_LE(differingPixels(file, MCB_DRAWING_FRAME), kTolerablePixels);
        }
    }
}

// The showcase with its animation stopped (speed 0 in its settings) and a
// best score of 7 in its high-score file: the window's frame matches the
// stored one, and what it read is logged.
TEST_F(Runtime, TheShowcasesFrameMatchesTheStoredPicture) {
    const QDir example(MCB_SHOWCASE_EXAMPLE_DIR);
    QDir().mkpath(qpath("showcase"));
    for (const char* file : {"index.mcb", "font.png"})
        ASSERT_TRUE(QFile::copy(example.filePath(file), qpath(QString("showcase/") + file))) << file;
    writeFile("showcase/settings.xml", "<settings speed=\"0\"/>");
    writeFile("showcase/highscore.txt", "7");
    const QString file = qpath("showcase-frame.png");
    const Outcome r = run({"--screenshot", file, "--exit-after", "300"}, qpath("showcase"));
    ASSERT_EQ(r.status, 0) << r.err.constData();
    EXPECT_TRUE(r.err.contains("LOG: speed 0\nLOG: best 7\nLOG: showcase ready\n")) << r.err.constData();
    if (qEnvironmentVariableIsSet("MCB_UPDATE_GOLDEN")) {
        QFile::remove(MCB_SHOWCASE_FRAME);
        ASSERT_TRUE(QFile::copy(file, MCB_SHOWCASE_FRAME));
        GTEST_SKIP() << "wrote " << MCB_SHOWCASE_FRAME;
    }
    EXPECT_LE(differingPixels(file, MCB_SHOWCASE_FRAME), kTolerablePixels);
}

}  // namespace
