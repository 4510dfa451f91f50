/*
 * Tests the VANTEL file streams against files that the fixture makes and reads back.
 * FileInputStream is checked for exact reads, a -1 byte at the end, and position bounds. Both
 * streams are checked for failing quietly when closed and for refusing empty or relative paths.
 * FileOutputStream is checked for truncation on open, seeking within what has been written,
 * creating parent directories, and failing when a regular file sits where a parent directory
 * should be.
 */
#include <gtest/gtest.h>

#include "FileFixture.h"
#include "FileStreams.h"

namespace {

using VANTEL::FileInputStream;
using VANTEL::FileOutputStream;

class FileStreamTest : public FileFixture {};

TEST_F(FileStreamTest, InputReadsExactlyAndGivesMinusOneAtTheEnd) {
    writeFile("in.bin", QByteArray("\x01\xff\x02", 3));
    FileInputStream in;
    ASSERT_TRUE(in.open(path("in.bin")));
    EXPECT_EQ(in.length(), 3);
    EXPECT_EQ(in.readByte(), 1);
    // readByte gives bytes as 0..255, so 0xff comes back as 255 and -1 is left to mean the end.
    EXPECT_EQ(in.readByte(), 0xff);
    char buffer[4] = {};
    EXPECT_FALSE(in.read(buffer, 2));  // one byte left
    // Seeks back to the last byte so the next reads do not depend on where the failed read
    // stopped.
    EXPECT_TRUE(in.setPosition(2));
    EXPECT_TRUE(in.read(buffer, 0));
    EXPECT_TRUE(in.read(buffer, 1));
    EXPECT_EQ(buffer[0], 2);
    EXPECT_TRUE(in.isEof());
    EXPECT_EQ(in.readByte(), -1);
    EXPECT_EQ(in.position(), 3);
    // Seeking to the length itself is allowed, but one past it or below zero is not.
    EXPECT_TRUE(in.setPosition(3));
    EXPECT_FALSE(in.setPosition(4));
    EXPECT_FALSE(in.setPosition(-1));
}

TEST_F(FileStreamTest, ClosedStreamsFailQuietly) {
    FileInputStream in;
    char c;
    EXPECT_FALSE(in.isOpen());
    EXPECT_EQ(in.readByte(), -1);
    EXPECT_FALSE(in.read(&c, 1));
    EXPECT_EQ(in.length(), 0);
    EXPECT_EQ(in.position(), 0);
    EXPECT_FALSE(in.setPosition(0));
    EXPECT_TRUE(in.isEof());

    FileOutputStream out;
    EXPECT_FALSE(out.writeByte(1));
    EXPECT_FALSE(out.write(&c, 1));
    // A closed output stream fails even a zero-length write.
    EXPECT_FALSE(out.write(&c, 0));
    EXPECT_EQ(out.length(), 0);
    EXPECT_FALSE(out.setPosition(0));
    EXPECT_FALSE(out.flush());
}

TEST_F(FileStreamTest, OpenRefusesEmptyRelativeAndMissing) {
    writeFile("present", "x");
    FileInputStream in;
    EXPECT_FALSE(in.open(CAppsString("")));
    // "present" is refused because it is relative, whatever the working directory holds.
    EXPECT_FALSE(in.open(CAppsString("present")));
    EXPECT_FALSE(in.open(path("absent")));
    EXPECT_FALSE(in.isOpen());

    FileOutputStream out;
    EXPECT_FALSE(out.open(CAppsString("")));
    EXPECT_FALSE(out.open(CAppsString("relative/out.txt")));
    // The failed open must not leave a directory behind in the working directory.
    EXPECT_FALSE(QFileInfo::exists("relative"));
    EXPECT_FALSE(out.isOpen());
}

TEST_F(FileStreamTest, OutputTruncatesCreatesParentsAndSeeksWithinTheFile) {
    writeFile("old.txt", "previous contents");
    FileOutputStream out;
    ASSERT_TRUE(out.open(path("old.txt")));
    EXPECT_EQ(out.length(), 0);
    EXPECT_TRUE(out.write("abcd", 4));
    EXPECT_TRUE(out.writeByte('e'));
    EXPECT_EQ(out.position(), 5);
    EXPECT_EQ(out.length(), 5);
    // After five bytes the length is 5, so seeking to 6 fails. Writing at position 1 overwrites
    // 'b' without changing the length.
    EXPECT_FALSE(out.setPosition(6));
    EXPECT_TRUE(out.setPosition(1));
    EXPECT_TRUE(out.writeByte('B'));
    // Flushing before close makes the bytes visible to the fixture's separate read.
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(readFile("old.txt"), QByteArray("aBcde"));
    out.close();
    EXPECT_FALSE(out.isOpen());

    FileOutputStream nested;
    ASSERT_TRUE(nested.open(path("a/b/c.txt")));
    EXPECT_TRUE(nested.write("z", 1));
    nested.close();
    EXPECT_EQ(readFile("a/b/c.txt"), QByteArray("z"));
}

TEST_F(FileStreamTest, OutputIntoAPathBlockedByAFileFails) {
    writeFile("blocker", "x");
    FileOutputStream out;
    // The parent "blocker" is a regular file, so no directory can be created there and open fails.
    EXPECT_FALSE(out.open(path("blocker/child.txt")));
    EXPECT_FALSE(out.isOpen());
}

}  // namespace
