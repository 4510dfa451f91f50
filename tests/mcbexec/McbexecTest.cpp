// The headless runner as a process: its messages, exit statuses and the
// directory it runs.
#include <QProcess>

#include "Assembler.h"
#include "FileFixture.h"
#include "ImageModel.h"

namespace {

struct Outcome {
    int status;
    QByteArray out;
    QByteArray err;
};

class Mcbexec : public FileFixture {
protected:
    Outcome run(const QStringList& arguments, const QString& workingDirectory = QString()) {
        QProcess process;
        if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
        process.start(MCBEXEC, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return Outcome{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    void writeImage(const QString& relative, const std::string& text) {
        const std::vector<uint8_t> bytes = McbImage::writeImage(McbImage::assemble(text));
        writeFile(relative, QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    }
};

TEST_F(Mcbexec, AMissingImageIsNamedWithItsFullPath) {
    const Outcome r = run({qpath("nowhere")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Failed to open '" + qpath("nowhere").toUtf8() + "/index.mcb'\n");
    EXPECT_TRUE(r.out.isEmpty());
}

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
    EXPECT_EQ(run({}, qpath("app")).status, 0);
    EXPECT_EQ(run({"app"}, qpath(".")).status, 0);
    EXPECT_EQ(run({"app"}, qpath("app")).status, 1);  // app/app/index.mcb
}

TEST_F(Mcbexec, TheExampleApplicationRuns) {
    const Outcome r = run({MCB_EXAMPLE_DIR});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    const QList<QByteArray> lines = r.err.split('\n');
    EXPECT_TRUE(lines.contains("LOG: Hello from the example application"));
    EXPECT_TRUE(lines.contains("LOG: 47"));
    EXPECT_TRUE(lines.contains("LOG: DivisionByZeroException: Division by zero."));
    EXPECT_EQ(lines.last(), "");  // every line ends with a newline
}

TEST_F(Mcbexec, MoreThanOneArgumentIsAUsageError) {
    EXPECT_EQ(run({"a", "b"}).status, 2);
}

}  // namespace
