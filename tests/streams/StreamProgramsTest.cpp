// Assembled programs using the stream and file natives, run by the headless
// runner in an application directory of their own.
#include <QFile>
#include <QProcess>

#include "ServicesFixture.h"

namespace {

struct Outcome {
    int status;
    QByteArray err;
};

class StreamPrograms : public ServicesFixture {
protected:
    // Runs the assembled image `name` as the application in "app".
    Outcome run(const QString& name) {
        const QString image = QString(MCB_TEST_BINARY_DIR) + "/images/" + name + ".mcb";
        QFile::remove(qpath("app/index.mcb"));
        EXPECT_TRUE(QFile::copy(image, qpath("app/index.mcb"))) << image.toStdString();
        QProcess process;
        process.start(MCBEXEC, {qpath("app")});
        EXPECT_TRUE(process.waitForFinished(30000));
        return Outcome{process.exitCode(), process.readAllStandardError()};
    }
};

TEST_F(StreamPrograms, WritesAppendsAndReadsBack) {
    const Outcome r = run("writeback");
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "LOG: 6\nLOG: abcdef\nLOG: -1\nLOG: 0\n");
    EXPECT_EQ(readFile("app/data/notes.txt"), "abcdef");
}

TEST_F(StreamPrograms, BuildsListsMovesAndDeletesATreeInsideItsDirectory) {
    writeFile("outside.txt", "outside");
    writeFile("app/c:outside.txt", "not this one either");
    auto before = snapshot();
    const Outcome r = run("tree");
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err,
              "LOG: 1\nLOG: sub\nLOG: 1\nLOG: a.txt\nLOG: 2\nLOG: -1\nLOG: 0\n"
              "LOG: 0\nLOG: 0\nLOG: 0\nLOG: 0\n");
    // The tree is gone again and nothing else changed.
    auto after = snapshot();
    before.remove("app/index.mcb");
    after.remove("app/index.mcb");
    EXPECT_EQ(after, before);
}

}  // namespace
