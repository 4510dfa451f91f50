// The headless runner as a process: its messages, exit statuses and the
// directory it runs.
#include <QElapsedTimer>

#include "Assembler.h"
#include "FileFixture.h"
#include "ImageModel.h"
#include "McbexecRun.h"
#include "TimerApplication.h"

namespace {

using Outcome = McbexecOutcome;

// Adds to FileFixture a way to run the headless runner as a process and a helper that writes
// assembled images under the fixture's directory.
class Mcbexec : public FileFixture {
protected:
    Outcome run(const QStringList& arguments, const QString& workingDirectory = QString()) {
        return runMcbexec(arguments, workingDirectory);
    }

    void writeImage(const QString& relative, const std::string& text) {
        // The text is assembled to an image, serialized, and written as raw bytes at the relative
        // path.
        const std::vector<uint8_t> bytes = McbImage::writeImage(McbImage::assemble(text));
        writeFile(relative, QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    }
};

// The runner opens index.mcb in the given directory and reports the full path it tried. It exits
// with status 1 and writes nothing to standard output.
TEST_F(Mcbexec, AMissingImageIsNamedWithItsFullPath) {
    const Outcome r = run({qpath("nowhere")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Failed to open '" + qpath("nowhere").toUtf8() + "/index.mcb'\n");
    EXPECT_TRUE(r.out.isEmpty());
}

// Bytes that are not an image stop the run with the loader's error as a FATAL line and status 1.
TEST_F(Mcbexec, AMalformedImageIsFatal) {
    writeFile("app/index.mcb", "this is no bytecode image");
    const Outcome r = run({qpath("app")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, QByteArray("FATAL: RuntimeException: OPEN BYTECODE EXCEPTION\n"));
}

TEST_F(Mcbexec, AnErrorEscapingMainIsFatal) {
    // A Runtime error is passed to the host rather than to the application.
    writeImage("app/index.mcb", "export \"main\" main main\nmethod main\nmain:\n  NEW 8 1\n  RETURN 0 1\n");
    const Outcome r = run({qpath("app")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, QByteArray("FATAL: RuntimeException: Invalid mem alloc gc code\n"));
}

// The "::global::init" export runs before "main", as its log line comes first. Debug output goes
// to standard error with a "LOG: " prefix.
TEST_F(Mcbexec, InitAndMainRunAndLogToStandardError) {
    writeImage("app/index.mcb", R"(
export "::global::init" init init
export "main" main main
method init
method main
string initText "init"
string mainText "main"
init:
  PUSH_STRING initText
  NATIVE Debug 1
  RETURN 0 1
main:
  PUSH_STRING mainText
  NATIVE Debug 1
  RETURN 0 1
)");
    const Outcome r = run({qpath("app")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, QByteArray("LOG: init\nLOG: main\n"));
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(Mcbexec, TheDirectoryDefaultsToTheCurrentOneAndMayBeRelative) {
    writeImage("app/index.mcb", "export \"main\" main main\nmethod main\nmain:\n  RETURN 0 1\n");
    // With no directory argument the runner uses its working directory.
    EXPECT_EQ(run({}, qpath("app")).status, 0);
    EXPECT_EQ(run({"app"}, qpath(".")).status, 0);
    // A relative directory resolves against the working directory, so from app it looks for
    // app/app/index.mcb and fails.
    EXPECT_EQ(run({"app"}, qpath("app")).status, 1);  // app/app/index.mcb
}

TEST_F(Mcbexec, TheExampleApplicationRuns) {
    const Outcome r = run({MCB_EXAMPLE_DIR});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    const QList<QByteArray> lines = r.err.split('\n');
    EXPECT_TRUE(lines.contains("LOG: Hello from the example application"));
    EXPECT_TRUE(lines.contains("LOG: 47"));
    EXPECT_TRUE(lines.contains("LOG: DivisionByZeroException: Division by zero."));
    // Splitting at each newline leaves an empty last piece only if the output ends with a newline.
    EXPECT_EQ(lines.last(), "");  // every line ends with a newline
}

// Two directories, a missing, negative or non-numeric --max-ms value, and the --frames case each
// exit with status 2.
TEST_F(Mcbexec, BadCommandLinesAreUsageErrors) {
    for (const QStringList& arguments :
         {QStringList{"a", "b"}, QStringList{"--max-ms"}, QStringList{"--max-ms", "-5"}, QStringList{"--max-ms", "x"},
          QStringList{"--frames", "app"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_EQ(run(arguments).status, 2);
    }
}

TEST_F(Mcbexec, TimersRunUntilTheApplicationEnds) {
    using namespace TimerApplication;
    struct Case {
        const char* name;
        std::string tickCode;
        QStringList options;
        QByteArray err;
    };
    // Both applications end by themselves with status 0: one exits from its fifth tick, and one
    // stops its only timer with the 5000 ms limit unused.
    const Case cases[] = {
        {"exits from the fifth tick", onTick(5, kExit), {}, "LOG: 1\nLOG: 2\nLOG: 3\nLOG: 4\nLOG: 5\n"},
        {"stops its last timer", onTick(3, kStopOwnTimer), {"--max-ms", "5000"}, "LOG: 1\nLOG: 2\nLOG: 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeImage("app/index.mcb", application(10, c.tickCode));
        const Outcome r = run(c.options + QStringList{qpath("app")});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Mcbexec, ATimerThatNeverStopsEndsAtTheLimit) {
    writeImage("app/index.mcb", TimerApplication::application(10, ""));
    QElapsedTimer clock;
    clock.start();
    const Outcome r = run({"--max-ms", "200", qpath("app")});
    EXPECT_EQ(r.status, 0);
    // The run lasts at least as long as the limit it was given.
    EXPECT_GE(clock.elapsed(), 200);
    QList<QByteArray> lines = r.err.split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.takeLast(), "");
    // The limit message is the last line before the final newline.
    EXPECT_EQ(lines.takeLast(), "LOG: mcbexec: stopped at the limit of 200 ms");
    EXPECT_GE(lines.size(), 5);  // about 20 ticks are due in that time
    // Each tick logs its own number in order, starting at 1, with none skipped.
    for (int i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], "LOG: " + QByteArray::number(i + 1));
}

}  // namespace
