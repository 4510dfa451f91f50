/*
 * Runs the tracedump tool as a separate process on trace files written with Trace::TraceLog and
 * checks what it prints. Each test writes a file in the fixture's directory, then runs the binary
 * and collects its exit code, standard output split into lines, and standard error. Output is one
 * header line followed by one line per node. A fault is written to standard error with exit code
 * 1, and running with no argument gives exit code 2.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "../io/FileFixture.h"
#include "tracelog.h"

namespace {

struct ToolRun {
    int exitCode;
    QStringList out;  // standard output, line by line
    QString err;
};

ToolRun tracedump(const QStringList& arguments) {
    QProcess process;
    process.start(TRACEDUMP_BINARY, arguments);
    // A tool that hangs fails here after 30 seconds, instead of blocking the test.
    EXPECT_TRUE(process.waitForFinished(30000));
    QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Empty lines are dropped, so the final newline adds no element to out.
    return {process.exitCode(), out.split('\n', Qt::SkipEmptyParts), QString::fromUtf8(process.readAllStandardError())};
}

class TraceDumpTest : public FileFixture {};

TEST_F(TraceDumpTest, PrintsEveryNode) {
    {
        // The log is scoped so it is destroyed before the tool opens the file.
        Trace::TraceLog log;
        log.create(path("run.trace"));
        Vec<signed char> data;
        for (int i = 0; i < 3; ++i) data.append(static_cast<signed char>(0xa0 + i));
        log.writeBinary(1, 2, 3, CAppsString("blob"), data, 4, 5);
        log.writeMethodCall(6, 7);
        log.writeMethodReturn(8);
        log.writeGarbageCollection(9, 10, 11);
        log.writeStopTrace(12);
        log.writeStartTrace(13, 14);
        log.writeMessage(15, CAppsString("say \"hi\"\n"));
        log.writeExceptionThrown(16, 17, 18);
        log.writeExceptionCaught(19, 20);
    }
    ToolRun run = tracedump({qpath("run.trace")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    // One header line plus the nine nodes written above.
    ASSERT_EQ(run.out.size(), 10);
    EXPECT_TRUE(run.out[0].startsWith("header version=1.0 producer=\"Keltu Studio Emulator\" created="))
        << run.out[0].toStdString();
    EXPECT_TRUE(run.out[0].endsWith(" units-per-second=1000000")) << run.out[0].toStdString();
    const char* const expected[] = {
        "binary a=1 b=2 c=3 text=\"blob\" data[3]=a0 a1 a2 d=4 e=5",
        "method-call a=6 b=7",
        "method-return a=8",
        "garbage-collection a=9 b=10 c=11",
        "stop-trace a=12",
        "start-trace a=13 b=14",
        "message a=15 text=\"say \\\"hi\\\"\\x0a\"",
        "exception-thrown a=16 b=17 c=18",
        "exception-caught a=19 b=20",
    };
    for (int i = 0; i < 9; ++i) {
        // "#n <seconds>s " precedes each description.
        QString line = run.out[i + 1];
        // The file was written moments earlier, so each elapsed time begins with "0.".
        EXPECT_TRUE(line.startsWith(QString("#%1 0.").arg(i + 1))) << line.toStdString();
        // section(' ', 2) drops the node number and the time, leaving the description.
        EXPECT_EQ(line.section(' ', 2).toStdString(), expected[i]);
    }
}

TEST_F(TraceDumpTest, ReportsABadFileWithTheReadersErrorText) {
    {
        Trace::TraceLog log;
        log.create(path("bad.trace"));
        log.writeMethodReturn(1);
    }
    QFile file(qpath("bad.trace"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The five appended bytes do not form a valid node, and the reader's message below names type
    // 7.
    file.write(QByteArray("\x07\x00\x00\x00\x00", 5));
    file.close();

    ToolRun run = tracedump({qpath("bad.trace")});
    EXPECT_EQ(run.exitCode, 1);
    // What was read before the fault is still shown.
    ASSERT_EQ(run.out.size(), 2);
    // The header and the one valid node are still printed before the fault is reported.
    EXPECT_EQ(run.out[1].section(' ', 2), QString("method-return a=1"));
    EXPECT_EQ(run.err, "tracedump: " + qpath("bad.trace") + ": Error while reading location: 96Invalid type: 7\n");

    writeFile("garbage", "not a trace");
    run = tracedump({qpath("garbage")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.endsWith(": Error while reading location: 1invalid type (expecting type: 5) 110\n"))
        << run.err.toStdString();
}

TEST_F(TraceDumpTest, MissingFileAndUsage) {
    ToolRun run = tracedump({qpath("absent")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "tracedump: " + qpath("absent") + ": cannot open file\n");
    // With no arguments the tool exits with 2, separate from the 1 used for file faults.
    EXPECT_EQ(tracedump({}).exitCode, 2);
}

TEST_F(TraceDumpTest, AcceptsARelativePath) {
    {
        Trace::TraceLog log;
        log.create(path("rel.trace"));
    }
    QProcess process;
    // The working directory is the fixture's directory, so "rel.trace" resolves there.
    process.setWorkingDirectory(qpath(""));
    process.start(TRACEDUMP_BINARY, {"rel.trace"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("header "));
}

}  // namespace
