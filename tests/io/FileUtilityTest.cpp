/*
 * Tests FileUtility's path helpers, its file system operations and its helpers for filter names
 * and extensions. Most tests build a tree in the fixture directory with Qt, call one FileUtility
 * function, and check both the return value and the tree as Qt reads it afterwards. One test moves
 * the working directory to the fixture root so that relative paths name real entries. It then
 * checks that every operation still refuses them and leaves both the tree and the output arguments
 * alone. Table tests cover applyFilterExtension, and the copy tests use file sizes around
 * kCopyChunkSize.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FileFixture.h"
#include "FileUtility.h"

namespace {

// Listings come back in no promised order, so the names are converted to UTF-8 and sorted before
// comparing.
std::vector<std::string> sorted(const Vec<CAppsString>& names) {
    std::vector<std::string> out;
    for (const CAppsString& name : names) out.push_back(name.toUtf8String());
    std::sort(out.begin(), out.end());
    return out;
}

using Names = std::vector<std::string>;

class FileUtilityTest : public FileFixture {};

TEST(FileUtilityPaths, SeparatorsAndJoining) {
    EXPECT_EQ(FileUtility::nativeSeparator(), CAppsString("/"));
    // Each backslash becomes a slash, one for one. The C literal holds c\\d, which gives "c//d"
    // with the doubled separator kept.
    EXPECT_EQ(FileUtility::convertSeparators(CAppsString("a\\b/c\\\\d")), CAppsString("a/b/c//d"));
    EXPECT_EQ(FileUtility::ensureTrailingSeparator(CAppsString("/a")), CAppsString("/a/"));
    // A trailing backslash already counts as a separator, so nothing is added. An empty path
    // becomes just "/".
    EXPECT_EQ(FileUtility::ensureTrailingSeparator(CAppsString("/a\\")), CAppsString("/a\\"));
    EXPECT_EQ(FileUtility::ensureTrailingSeparator(CAppsString("")), CAppsString("/"));
    EXPECT_EQ(FileUtility::join(CAppsString("/a"), CAppsString("b")), CAppsString("/a/b"));
    // join leaves a single separator where both sides bring one.
    EXPECT_EQ(FileUtility::join(CAppsString("/a/"), CAppsString("/b")), CAppsString("/a/b"));
    EXPECT_TRUE(FileUtility::isRelative(CAppsString("a/b")));
    // An empty path counts as relative.
    EXPECT_TRUE(FileUtility::isRelative(CAppsString("")));
    EXPECT_FALSE(FileUtility::isRelative(CAppsString("/a")));
    EXPECT_FALSE(FileUtility::isRelative(CAppsString("\\a")));  // converted to "/a" first
}

// Every operation that touches the file system refuses a relative path even
// when the path exists relative to the working directory, and changes nothing.
TEST_F(FileUtilityTest, RelativePathsAreRefusedEverywhere) {
    writeFile("rel/file.txt", "keep");
    writeFile("rel/sub/x", "x");
    QString previous = QDir::currentPath();
    // With the working directory at the fixture root, "rel" and "rel/file.txt" do exist, so a
    // failure here comes from the relative-path check alone.
    ASSERT_TRUE(QDir::setCurrent(qpath("")));
    const CAppsString dir("rel"), file("rel/file.txt"), absFile = path("rel/file.txt"), absDir = path("rel");
    Vec<CAppsString> names;
    names.append(CAppsString("untouched"));
    TInt64 size = -7;
    CFileDateTime stamp;
    CAppsString error;
    // Each case puts a relative path in one argument only, so both argument positions are covered
    // for the operations that take two paths.
    const std::vector<std::pair<const char*, std::function<bool()>>> cases = {
        {"getFileListing", [&] { return FileUtility::getFileListing(dir, names, false); }},
        {"getSubdirectoryListing", [&] { return FileUtility::getSubdirectoryListing(dir, names, false); }},
        {"fileExists", [&] { return FileUtility::fileExists(file); }},
        {"isReadOnly", [&] { return FileUtility::isReadOnly(file); }},
        {"directoryExists", [&] { return FileUtility::directoryExists(dir); }},
        {"fileSize", [&] { return FileUtility::fileSize(file, size); }},
        {"renameDirectory new", [&] { return FileUtility::renameDirectory(CAppsString("renamed"), absDir); }},
        {"renameDirectory old", [&] { return FileUtility::renameDirectory(path("renamed"), dir); }},
        {"isSameFile", [&] { return FileUtility::isSameFile(file, file); }},
        {"makeReadOnly", [&] { return FileUtility::makeReadOnly(file); }},
        {"deleteFile", [&] { return FileUtility::deleteFile(file); }},
        {"createDirectory", [&] { return FileUtility::createDirectory(CAppsString("newdir")); }},
        {"createSubdirectory", [&] { return FileUtility::createSubdirectory(dir, CAppsString("newdir")); }},
        {"deleteDirectoryTree", [&] { return FileUtility::deleteDirectoryTree(dir); }},
        {"moveFile from", [&] { return FileUtility::moveFile(file, path("moved")); }},
        {"moveFile to", [&] { return FileUtility::moveFile(absFile, CAppsString("moved")); }},
        {"copyFile from", [&] { return FileUtility::copyFile(path("copy"), file); }},
        {"copyFile to", [&] { return FileUtility::copyFile(CAppsString("copy"), absFile); }},
        {"copyDirectoryTree from", [&] { return FileUtility::copyDirectoryTree(dir, path("tree"), &error); }},
        {"copyDirectoryTree to", [&] { return FileUtility::copyDirectoryTree(absDir, CAppsString("tree"), &error); }},
        {"getFileDateTime", [&] { return FileUtility::getFileDateTime(file, stamp); }},
    };
    for (const auto& c : cases) EXPECT_FALSE(c.second()) << c.first;
    // Restored right after the calls. The checks that follow use the fixture's absolute paths.
    QDir::setCurrent(previous);

    EXPECT_EQ(readFile("rel/file.txt"), QByteArray("keep"));
    // The file is still writable, which shows that makeReadOnly did not act on it.
    EXPECT_TRUE(QFileInfo(qpath("rel/file.txt")).isWritable());
    EXPECT_TRUE(exists("rel/sub/x"));
    for (const char* created : {"renamed", "newdir", "rel/newdir", "moved", "copy", "tree"})
        EXPECT_FALSE(exists(created)) << created;
    // The listings left names as they were, unlike a missing absolute directory, which clears
    // them.
    EXPECT_EQ(sorted(names), Names{"untouched"});
    EXPECT_EQ(size, -7);
    EXPECT_EQ(stamp.year, 0);
    // copyDirectoryTree reports refused parameters through its error argument as "Invalid
    // parameters".
    EXPECT_EQ(error, CAppsString("Invalid parameters"));
}

TEST_F(FileUtilityTest, ListingsFollowTheDotNameRule) {
    writeFile("d/plain", "1");
    writeFile("d/.hidden", "2");
    writeFile("d/sub/inner", "3");
    writeFile("d/.dotdir/inner", "4");
    // Symbolic links to a file and to a directory appear in neither listing.
    ASSERT_TRUE(QFile::link(qpath("d/plain"), qpath("d/link")));
    ASSERT_TRUE(QFile::link(qpath("d/sub"), qpath("d/dirlink")));

    Vec<CAppsString> names;
    ASSERT_TRUE(FileUtility::getFileListing(path("d"), names, false));
    EXPECT_EQ(sorted(names), (Names{".hidden", "plain"}));
    // Passing true drops names that start with a dot, while false keeps them.
    ASSERT_TRUE(FileUtility::getFileListing(path("d"), names, true));
    EXPECT_EQ(sorted(names), Names{"plain"});
    ASSERT_TRUE(FileUtility::getSubdirectoryListing(path("d"), names, false));
    EXPECT_EQ(sorted(names), (Names{".dotdir", "sub"}));
    ASSERT_TRUE(FileUtility::getSubdirectoryListing(path("d"), names, true));
    EXPECT_EQ(sorted(names), Names{"sub"});

    EXPECT_FALSE(FileUtility::getFileListing(path("missing"), names, false));
    EXPECT_EQ(names.size(), 0);  // cleared before the directory is looked at
    EXPECT_FALSE(FileUtility::getFileListing(CAppsString(""), names, false));
}

TEST_F(FileUtilityTest, ExistenceSizeAndSameFile) {
    writeFile("d/f", "12345");
    EXPECT_TRUE(FileUtility::fileExists(path("d/f")));
    EXPECT_FALSE(FileUtility::fileExists(path("d/g")));
    EXPECT_TRUE(FileUtility::directoryExists(path("d")));
    EXPECT_FALSE(FileUtility::directoryExists(path("e")));
    EXPECT_FALSE(FileUtility::directoryExists(CAppsString("")));
    TInt64 size = 0;
    EXPECT_TRUE(FileUtility::fileSize(path("d/f"), size));
    EXPECT_EQ(size, 5);
    EXPECT_FALSE(FileUtility::fileSize(path("d/g"), size));

    // Two empty paths compare equal, but an empty path does not match a real one on either side.
    EXPECT_TRUE(FileUtility::isSameFile(CAppsString(""), CAppsString("")));
    EXPECT_FALSE(FileUtility::isSameFile(CAppsString(""), path("d/f")));
    EXPECT_FALSE(FileUtility::isSameFile(path("d/f"), CAppsString("")));
    // Paths are compared after "." segments and backslashes are normalised, so these name the same
    // file.
    EXPECT_TRUE(FileUtility::isSameFile(path("d/f"), path("d/./f")));
    EXPECT_TRUE(FileUtility::isSameFile(path("d/f"), path("d\\f")));
    writeFile("d/h", "12345");
    // Equal contents do not make two files the same, and a missing file is not the same as itself.
    EXPECT_FALSE(FileUtility::isSameFile(path("d/f"), path("d/h")));
    EXPECT_FALSE(FileUtility::isSameFile(path("d/g"), path("d/g")));
}

TEST_F(FileUtilityTest, MakeReadOnlyLeavesOnlyReadPermissions) {
    writeFile("f", "x");
    EXPECT_FALSE(FileUtility::isReadOnly(path("f")));
    ASSERT_TRUE(FileUtility::makeReadOnly(path("f")));
    // The "user" bits describe the caller (root may write anything), so
    // look at the owner, group and other bits.
    const QFile::Permissions userBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    EXPECT_EQ(QFile::permissions(qpath("f")) & ~userBits, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Root can write any file, so isReadOnly is checked only when running as another user.
    if (geteuid() != 0) {
        EXPECT_TRUE(FileUtility::isReadOnly(path("f")));
    }
    EXPECT_FALSE(FileUtility::makeReadOnly(path("missing")));
    // The fixture root is a directory, so makeReadOnly refuses it.
    EXPECT_FALSE(FileUtility::makeReadOnly(root()));  // not a regular file
}

TEST_F(FileUtilityTest, CreateDeleteMoveAndRename) {
    // The intermediate directories a and a/b are created as needed.
    EXPECT_TRUE(FileUtility::createDirectory(path("a/b/c")));
    EXPECT_TRUE(exists("a/b/c"));
    EXPECT_TRUE(FileUtility::createSubdirectory(path("a"), CAppsString("x/y")));
    EXPECT_TRUE(exists("a/x/y"));
    EXPECT_FALSE(FileUtility::createSubdirectory(path("a"), path("z")));  // second part must be relative
    EXPECT_FALSE(FileUtility::createSubdirectory(path("a"), CAppsString("")));

    writeFile("m/file", "move me");
    // Moving the file creates the missing destination directories n/o.
    EXPECT_TRUE(FileUtility::moveFile(path("m/file"), path("n/o/file2")));
    EXPECT_FALSE(exists("m/file"));
    EXPECT_EQ(readFile("n/o/file2"), QByteArray("move me"));

    EXPECT_TRUE(FileUtility::renameDirectory(path("renamed"), path("n")));  // new path first
    EXPECT_TRUE(exists("renamed/o/file2"));
    EXPECT_FALSE(exists("n"));

    EXPECT_TRUE(FileUtility::deleteFile(path("renamed/o/file2")));
    // A second delete of the same file fails.
    EXPECT_FALSE(FileUtility::deleteFile(path("renamed/o/file2")));
}

TEST_F(FileUtilityTest, DeleteTreeRemovesHiddenEntriesAndRefusesDotDot) {
    writeFile("t/a", "1");
    writeFile("t/.h", "2");
    writeFile("t/s/.d/deep", "3");
    writeFile("t/s/b", "4");
    // A path with ".." is refused even where it names a real directory.
    EXPECT_FALSE(FileUtility::deleteDirectoryTree(path("t/s/../s")));
    EXPECT_FALSE(FileUtility::deleteDirectoryTree(path("t/s/..")));
    EXPECT_TRUE(exists("t/s/b"));
    // Hidden files and hidden subdirectories are removed too, so the whole tree goes and a second
    // call fails.
    EXPECT_TRUE(FileUtility::deleteDirectoryTree(path("t")));
    EXPECT_FALSE(exists("t"));
    EXPECT_FALSE(FileUtility::deleteDirectoryTree(path("t")));
}

// Sizes around the copy chunk: empty, one chunk exactly, one byte over, several.
TEST_F(FileUtilityTest, CopyFileAcrossChunkBoundaries) {
    const int chunk = FileUtility::kCopyChunkSize;
    // The asserted value pins the sizes below to the boundaries of the copy loop.
    ASSERT_EQ(chunk, 8196);
    for (int size : {0, 1, chunk - 1, chunk, chunk + 1, 3 * chunk + 17}) {
        // The destinations sit under "out/", which does not exist yet, so copyFile must create it.
        // The destination comes first in the argument list.
        QString from = QString("src%1").arg(size), to = QString("out/dst%1").arg(size);
        writeFile(from, pattern(size));
        ASSERT_TRUE(FileUtility::copyFile(path(to), path(from))) << size;
        EXPECT_EQ(readFile(to), pattern(size)) << size;
    }
}

TEST_F(FileUtilityTest, CopyFileRefusals) {
    writeFile("f", "data");
    EXPECT_FALSE(FileUtility::copyFile(path("g"), path("missing")));
    // A missing source leaves no empty destination behind.
    EXPECT_FALSE(exists("g"));
    // Copying onto itself would truncate the source first.
    EXPECT_FALSE(FileUtility::copyFile(path("f"), path("./f")));
    EXPECT_EQ(readFile("f"), QByteArray("data"));
    writeFile("old", "previous and longer");
    // Copying onto a longer existing file truncates it. "old" ends up as "data", with no tail left
    // from its previous 19 bytes.
    EXPECT_TRUE(FileUtility::copyFile(path("old"), path("f")));
    EXPECT_EQ(readFile("old"), QByteArray("data"));
}

TEST_F(FileUtilityTest, CopyTreeSkipsHiddenEntries) {
    writeFile("src/a.txt", "a");
    writeFile("src/.hidden", "h");
    // 9000 bytes is more than one 8196-byte copy chunk.
    writeFile("src/sub/b.txt", pattern(9000));
    writeFile("src/sub/deeper/c.txt", "c");
    writeFile("src/.hiddendir/d.txt", "d");
    ASSERT_TRUE(QDir().mkpath(qpath("src/empty")));
    CAppsString error("unchanged");
    ASSERT_TRUE(FileUtility::copyDirectoryTree(path("src"), path("dst"), &error));
    // A successful copy leaves the error argument untouched.
    EXPECT_EQ(error, CAppsString("unchanged"));
    EXPECT_EQ(readFile("dst/a.txt"), QByteArray("a"));
    EXPECT_EQ(readFile("dst/sub/b.txt"), pattern(9000));
    EXPECT_EQ(readFile("dst/sub/deeper/c.txt"), QByteArray("c"));
    // Empty directories are copied, while top-level names that start with a dot are skipped.
    EXPECT_TRUE(exists("dst/empty"));
    EXPECT_FALSE(exists("dst/.hidden"));
    EXPECT_FALSE(exists("dst/.hiddendir"));
    // A null error pointer is accepted as well.
    EXPECT_TRUE(FileUtility::copyDirectoryTree(path("src"), path("dst"), nullptr));  // into an existing tree
}

TEST_F(FileUtilityTest, CopyTreeNamesWhatFailed) {
    CAppsString error;
    EXPECT_FALSE(FileUtility::copyDirectoryTree(CAppsString(""), path("x"), &error));
    EXPECT_EQ(error, CAppsString("Invalid parameters"));

    EXPECT_FALSE(FileUtility::copyDirectoryTree(path("missing"), path("x"), &error));
    // Directory paths in these messages carry a trailing separator, while the file path in the
    // last message does not.
    EXPECT_EQ(error.toUtf8String(), "Could not list files from: " + path("missing/").toUtf8String());

    writeFile("src/sub/f", "1");
    writeFile("blocked", "a file where a directory should be");
    // A regular file at the destination stops the directory from being created.
    EXPECT_FALSE(FileUtility::copyDirectoryTree(path("src"), path("blocked"), &error));
    EXPECT_EQ(error.toUtf8String(), "Could not create directory: " + path("blocked/").toUtf8String());

    ASSERT_TRUE(QDir().mkpath(qpath("dst/sub/f")));  // a directory in the way of file f
    EXPECT_FALSE(FileUtility::copyDirectoryTree(path("src"), path("dst"), &error));
    // The copy stops at the file it could not write and names that file's source path.
    EXPECT_EQ(error.toUtf8String(), "Could not copy file: " + path("src/sub/f").toUtf8String());
}

TEST_F(FileUtilityTest, CopyTreeRefusesADestinationInsideTheSource) {
    writeFile("src/f", "1");
    CAppsString error;
    EXPECT_FALSE(FileUtility::copyDirectoryTree(path("src"), path("src/inner"), &error));
    EXPECT_EQ(error, CAppsString("Invalid parameters"));
    // Copying a directory into itself, written with a trailing separator, is refused as well.
    EXPECT_FALSE(FileUtility::copyDirectoryTree(path("src"), path("src/"), &error));
    EXPECT_FALSE(exists("src/inner"));
    // "src2" starts with the text "src" but is not inside that directory, and the copy goes ahead.
    EXPECT_TRUE(FileUtility::copyDirectoryTree(path("src"), path("src2"), &error));  // a name sharing the prefix
}

TEST_F(FileUtilityTest, FileDateTimeIsTheModificationTimeInUtc) {
    writeFile("f", "x");
    // A UTC time written as the modification time must come back with the same fields, so no local
    // time-zone shift applies.
    QDateTime stamp(QDate(2009, 3, 7), QTime(8, 5, 9), Qt::UTC);
    {
        // The block closes the file before getFileDateTime looks at it.
        QFile file(qpath("f"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    CFileDateTime out;
    ASSERT_TRUE(FileUtility::getFileDateTime(path("f"), out));
    EXPECT_EQ(out.year, 2009);
    EXPECT_EQ(out.month, 3);
    EXPECT_EQ(out.day, 7);
    EXPECT_EQ(out.hour, 8);
    EXPECT_EQ(out.minute, 5);
    EXPECT_EQ(out.second, 9);
    CFileDateTime untouched;
    untouched.year = 1;
    // A failed lookup leaves the output as it was.
    EXPECT_FALSE(FileUtility::getFileDateTime(path("missing"), untouched));
    EXPECT_EQ(untouched.year, 1);
}

TEST(FileUtilityNames, ApplyFilterExtension) {
    struct Case {
        const char* name;
        const char* filter;
        bool result;
        const char* expected;
    };
    // The first pattern inside the parentheses supplies the extension, whether the patterns are
    // separated by a space or by ';'. "*.*" adds nothing but still succeeds.
    const Case cases[] = {
        {"notes", "Text (*.txt)", true, "notes.txt"},
        {"notes.txt", "Text (*.txt)", true, "notes.txt"},
        {"notes.TXT", "Text (*.txt)", true, "notes.TXT.txt"},  // the comparison is case-sensitive
        {"notestxt", "Text (*.txt)", true, "notestxt.txt"},    // the dot belongs to the extension
        {"pic", "Images (*.png *.jpg)", true, "pic.png"},      // the first pattern only
        {"pic", "Images (*.png;*.jpg)", true, "pic.png"},
        {"any", "All (*.*)", true, "any"},
        {"x", "no pattern", false, "x"},
        {"x", "Text (*.txt", false, "x"},
    };
    // Each case starts from a fresh name, and a false result must leave that name unchanged.
    for (const Case& c : cases) {
        CAppsString name(c.name);
        EXPECT_EQ(FileUtility::applyFilterExtension(name, CAppsString(c.filter)), c.result) << c.filter;
        EXPECT_EQ(name.toUtf8String(), c.expected) << c.name << " / " << c.filter;
    }
}

TEST(FileUtilityNames, FindExtension) {
    Vec<CAppsString> extensions;
    extensions.append(CAppsString("png"));
    extensions.append(CAppsString("jpg"));
    extensions.append(CAppsString("g"));
    // Matching ignores case, so "a.JPG" finds "jpg", and the result is the index in the list.
    EXPECT_EQ(FileUtility::findExtension(CAppsString("a.JPG"), extensions), 1);
    EXPECT_EQ(FileUtility::findExtension(CAppsString("a.png"), extensions), 0);
    EXPECT_EQ(FileUtility::findExtension(CAppsString("a.jpeg"), extensions), -1);
    EXPECT_EQ(FileUtility::findExtension(CAppsString("ajpg"), extensions), -1);
    EXPECT_EQ(FileUtility::findExtension(CAppsString("a.svg"), extensions), -1);  // "g" only after a dot
    EXPECT_EQ(FileUtility::findExtension(CAppsString("a.png"), Vec<CAppsString>()), -1);
}

}  // namespace
