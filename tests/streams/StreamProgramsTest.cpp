// Assembled programs using the stream and file natives, run by the headless
// runner in an application directory of their own.
#include <QFile>

#include "McbexecRun.h"
#include "ServicesFixture.h"

namespace {

class StreamPrograms : public ServicesFixture {
protected:
    // Runs the assembled image `name` as the application in "app".
    McbexecOutcome run(const QString& name) {
        const QString image = QString(MCB_TEST_BINARY_DIR) + "/images/" + name + ".mcb";
        QFile::remove(qpath("app/index.mcb"));
        EXPECT_TRUE(QFile::copy(image, qpath("app/index.mcb"))) << image.toStdString();
        return runMcbexec({qpath("app")});
    }
};

TEST_F(StreamPrograms, WritesAppendsAndReadsBack) {
    const McbexecOutcome r = run("writeback");
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "LOG: 6\nLOG: abcdef\nLOG: -1\nLOG: 0\n");
    EXPECT_EQ(readFile("app/data/notes.txt"), "abcdef");
}

TEST_F(StreamPrograms, BuildsListsMovesAndDeletesATreeInsideItsDirectory) {
    writeFile("outside.txt", "outside");
    writeFile("app/c:outside.txt", "not this one either");
    auto before = snapshot();
    const McbexecOutcome r = run("tree");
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
