// The file services as the natives use them: paths resolved inside the
// application directory, and what each operation does there.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FileStreams.h"
#include "ServicesFixture.h"

namespace {

using VANTEL::FileInputStream;
using VANTEL::FileOutputStream;

// Adds nothing to ServicesFixture, so each test starts from a fresh temporary directory whose
// empty subdirectory "app" is the application directory.
class FileServices : public ServicesFixture {};

// Collects the UTF-8 names from index `from` onward and sorts them, so a listing compares equal
// whatever order the service returns; `from` skips entries that were in the vector before the
// call, such as "earlier" at index 0.
std::vector<std::string> names(const Vec<CAppsString>& list, TInt32 from) {
    std::vector<std::string> result;
    for (TInt32 i = from; i < list.size(); ++i) result.push_back(list[i].toUtf8String());
    std::sort(result.begin(), result.end());
    return result;
}

TEST_F(FileServices, PathsStayInsideTheApplicationDirectory) {
    writeFile("outside.txt", "outside");
    writeFile("app/inside.txt", "inside");
    writeFile("app/sub/file.txt", "sub");
    EXPECT_TRUE(services->fileExists("inside.txt"));
    EXPECT_TRUE(services->fileExists("/inside.txt"));    // a leading separator still means the application directory
    EXPECT_TRUE(services->fileExists("sub\\file.txt"));  // either separator
    EXPECT_FALSE(services->fileExists(path("outside.txt")));  // an absolute path is taken as relative too
    EXPECT_EQ(services->getApplicationDirectory(), path("app"));
    CAppsString image;
    // index.mcb was never written, so resolve turns a name into an absolute path under the
    // application directory without needing the file to exist.
    ASSERT_TRUE(headless->applicationFiles().resolve("index.mcb", image));
    EXPECT_EQ(image.toQString(), qpath("app") + "/index.mcb");
}

// A missing name and a directory both give false, the directory's contents survive, and deleting
// the same file twice gives true and then false.
TEST_F(FileServices, DeleteFileRemovesOnlyExistingFiles) {
    writeFile("app/old.txt", "x");
    writeFile("app/dir/inner.txt", "y");
    EXPECT_FALSE(services->deleteFile("missing.txt"));
    EXPECT_FALSE(services->deleteFile("dir"));
    EXPECT_TRUE(exists("app/dir/inner.txt"));
    EXPECT_TRUE(services->deleteFile("old.txt"));
    EXPECT_FALSE(exists("app/old.txt"));
    EXPECT_FALSE(services->deleteFile("old.txt"));
}

TEST_F(FileServices, WritingModeOneTruncatesEveryOtherModeAppends) {
    struct Case {
        TInt32 mode;
        TInt64 position;
        const char* after;
    };
    // Mode 1 starts at position 0, so "de" replaces "abc"; modes 0, 2 and -1 start at position 3,
    // the length of "abc", so "de" lands after it and gives "abcde".
    const Case cases[] = {{1, 0, "de"}, {0, 3, "abcde"}, {2, 3, "abcde"}, {-1, 3, "abcde"}};
    for (const Case& c : cases) {
        // Rewritten on every pass so each case starts from the same three bytes, whatever the
        // previous case left.
        writeFile("app/three.bin", "abc");
        std::unique_ptr<FileOutputStream> out(services->openFileForWriting("three.bin", c.mode));
        ASSERT_NE(out, nullptr) << c.mode;
        EXPECT_TRUE(out->isOpen());
        EXPECT_EQ(out->position(), c.position) << c.mode;
        EXPECT_TRUE(out->write("de", 2));
        out.reset();
        EXPECT_EQ(readFile("app/three.bin"), QByteArray(c.after)) << c.mode;
    }
}

// Both modes must create the missing directories newN/deeper and an empty file; each mode gets its
// own name so the second pass cannot find the file the first one made.
TEST_F(FileServices, WritingCreatesMissingFilesAndDirectories) {
    for (TInt32 mode : {0, 1}) {
        QString name = QString("new%1/deeper/file.bin").arg(mode);
        std::unique_ptr<FileOutputStream> out(services->openFileForWriting(CAppsString::fromQString(name), mode));
        ASSERT_NE(out, nullptr) << mode;
        EXPECT_EQ(out->position(), 0);
        out.reset();
        EXPECT_EQ(readFile("app/" + name), QByteArray());
    }
}

TEST_F(FileServices, AppendingKeepsWhatIsThere) {
    // A directory cannot be opened for appending, and its contents stay.
    writeFile("app/dir/inner.txt", "inner");
    // In mode 0 a directory gives nullptr rather than a stream.
    EXPECT_EQ(services->openFileForWriting("dir", 0), nullptr);
    EXPECT_EQ(readFile("app/dir/inner.txt"), QByteArray("inner"));

    // A file too long for one buffer is appended to in place, never read
    // into memory and written back.
    const qint64 huge = qint64(1) << 31;
    QFile big(qpath("app/big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(huge));  // sparse: no data written
    big.close();
    std::unique_ptr<FileOutputStream> out(services->openFileForWriting("big.bin", 0));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->position(), huge);
    out.reset();
    // Closing a stream that wrote nothing leaves the size where it was, so the stream neither
    // truncated nor padded the file.
    EXPECT_EQ(QFileInfo(qpath("app/big.bin")).size(), huge);
}

TEST_F(FileServices, ReadingOpensExistingFilesOnly) {
    // The first byte is zero, so a read that stopped at a zero byte would not return all three.
    writeFile("app/data.bin", QByteArray("\x00\x01\x02", 3));
    std::unique_ptr<FileInputStream> in(services->openFileForReading("data.bin"));
    ASSERT_NE(in, nullptr);
    char buffer[3];
    ASSERT_TRUE(in->read(buffer, 3));
    EXPECT_EQ(QByteArray(buffer, 3), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(services->openFileForReading("missing.bin"), nullptr);
}

// Entries whose names start with a dot are left out of both lists, results are appended after what
// the vectors already hold, and a failed listing changes neither vector.
TEST_F(FileServices, ListDirectoryAppendsOnlyOnSuccess) {
    writeFile("app/list/a.txt", "");
    writeFile("app/list/b.txt", "");
    writeFile("app/list/.hidden", "");
    writeFile("app/list/d1/x", "");
    writeFile("app/list/.d2/x", "");
    Vec<CAppsString> files, directories;
    files.append(CAppsString("earlier"));
    EXPECT_TRUE(services->listDirectory("list", files, directories));
    // Three means "earlier" plus a.txt and b.txt, with .hidden left out.
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0], CAppsString("earlier"));
    EXPECT_EQ(names(files, 1), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(names(directories, 0), (std::vector<std::string>{"d1"}));

    // After the failure the counts are still 3 and 1, the values from the successful listing.
    EXPECT_FALSE(services->listDirectory("missing", files, directories));
    EXPECT_EQ(files.size(), 3);
    EXPECT_EQ(directories.size(), 1);
}

// createDirectory makes every missing level, directoryExists is false for a file, renaming moves
// the whole tree, and renaming or deleting a name that is gone gives false.
TEST_F(FileServices, DirectoryOperations) {
    EXPECT_TRUE(services->createDirectory("one/two/three"));
    EXPECT_TRUE(services->directoryExists("one/two/three"));
    EXPECT_FALSE(services->directoryExists("one/two/four"));
    writeFile("app/one/two/file.txt", "f");
    EXPECT_FALSE(services->directoryExists("one/two/file.txt"));

    EXPECT_TRUE(services->renameDirectory("one", "uno"));
    EXPECT_FALSE(exists("app/one"));
    EXPECT_EQ(readFile("app/uno/two/file.txt"), QByteArray("f"));
    EXPECT_FALSE(services->renameDirectory("one", "eins"));

    EXPECT_TRUE(services->deleteDirectory("uno"));
    EXPECT_FALSE(exists("app/uno"));
    EXPECT_FALSE(services->deleteDirectory("uno"));
    // Deleting "uno" removes only that directory, never the application directory above it.
    EXPECT_TRUE(exists("app"));
}

TEST_F(FileServices, MoveFileCreatesTheTargetDirectory) {
    writeFile("app/from.txt", "moving");
    EXPECT_TRUE(services->moveFile("from.txt", "to/here/file.txt"));
    EXPECT_FALSE(exists("app/from.txt"));
    EXPECT_EQ(readFile("app/to/here/file.txt"), QByteArray("moving"));
    // The source is already gone after the first move, so a second move of it fails.
    EXPECT_FALSE(services->moveFile("from.txt", "again.txt"));
}

}  // namespace
