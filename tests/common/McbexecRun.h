#pragma once
// Runs the headless runner as a process, for the suites that test an
// application end to end. The suite defines MCBEXEC, the runner's path.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

struct McbexecOutcome {
    int status;
    QByteArray out;
    QByteArray err;

    // The application's log lines without their "LOG: " prefix; other lines
    // on standard error (the extensions' debug messages) are left out.
    QStringList logLines() const {
        QStringList lines;
        for (const QString& line : QString::fromUtf8(err).split('\n'))
            if (line.startsWith(QLatin1String("LOG: "))) lines << line.mid(5);
        return lines;
    }
};

inline McbexecOutcome runMcbexec(const QStringList& arguments, const QString& workingDirectory = QString()) {
    QProcess process;
    if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
    process.start(MCBEXEC, arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return McbexecOutcome{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}
