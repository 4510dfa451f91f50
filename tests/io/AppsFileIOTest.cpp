/*
 * Tests CAppsFileReader and CAppsFileWriter against files that the fixture writes and reads back
 * with Qt directly. The reader tests walk a file byte by byte, check the bounds on seeks and
 * reads, and check that a closed reader answers every query with a failure value. The writer tests
 * check truncation on open, creation of parent directories, narrowing of 16-bit string units to
 * their low byte, and the start/count rules of writeVectorPart as a table. bytesOf and textOf
 * convert between C strings and Vec<signed char>, so vector contents can be compared as text.
 */
#include <gtest/gtest.h>

#include "AppsFileIO.h"
#include "FileFixture.h"

namespace {

Vec<signed char> bytesOf(const char* text) {
    Vec<signed char> v;
    // Stops at the terminating zero, so this helper cannot build a vector that holds a zero byte.
    for (const char* p = text; *p; ++p) v.append(static_cast<signed char>(*p));
    return v;
}

std::string textOf(const Vec<signed char>& v) {
    // Builds the string from data() and size() rather than as a C string, so the comparison sees
    // every byte of the vector.
    return std::string(reinterpret_cast<const char*>(v.data()), v.size());
}

class AppsFileIOTest : public FileFixture {};

TEST_F(AppsFileIOTest, ReaderPositionsAndReads) {
    writeFile("f", "0123456789");
    CAppsFileReader reader;
    ASSERT_TRUE(reader.open(path("f")));
    EXPECT_EQ(reader.path(), path("f"));
    EXPECT_EQ(reader.length(), 10);
    TUint8 byte = 0;
    EXPECT_TRUE(reader.readByte(byte));
    EXPECT_EQ(byte, '0');
    // Skips '1' and '2', which leaves the reader at index 3.
    EXPECT_TRUE(reader.skip(2));
    char buffer[4] = {};
    EXPECT_TRUE(reader.readBytes(buffer, 3));
    EXPECT_EQ(std::string(buffer, 3), "345");
    // Both -1 and 11 lie outside the ten-byte file, while 9 names its last byte.
    EXPECT_FALSE(reader.setPosition(-1));
    EXPECT_FALSE(reader.setPosition(11));
    EXPECT_TRUE(reader.setPosition(9));
    // Only one byte remains at position 9, so a two-byte read fails.
    EXPECT_FALSE(reader.readBytes(buffer, 2));
    // Seeks again so that the next read does not depend on where the failed read left the
    // position.
    EXPECT_TRUE(reader.setPosition(9));
    EXPECT_TRUE(reader.readByte(byte));
    // Reading the last byte is what puts the reader at its end, and a further read then fails.
    EXPECT_TRUE(reader.isAtEnd());
    EXPECT_FALSE(reader.readByte(byte));
    reader.close();
    EXPECT_FALSE(reader.isOpen());
}

TEST_F(AppsFileIOTest, ClosedReaderAnswersWithFailureValues) {
    CAppsFileReader reader;
    // An empty path and a missing file both fail, which leaves the reader closed for the queries
    // below.
    EXPECT_FALSE(reader.open(CAppsString("")));
    EXPECT_FALSE(reader.open(path("missing")));
    EXPECT_FALSE(reader.isOpen());
    TUint8 byte;
    Vec<signed char> v;
    CAppsString s;
    EXPECT_FALSE(reader.readBytes(&byte, 1));
    EXPECT_FALSE(reader.readByte(byte));
    EXPECT_EQ(reader.length(), 0);
    EXPECT_EQ(reader.position(), 0);
    EXPECT_FALSE(reader.setPosition(0));
    // Even a zero-byte skip or seek fails while the reader is closed. isAtEnd answers true, so a
    // loop that reads until the end stops at once.
    EXPECT_FALSE(reader.skip(0));
    EXPECT_TRUE(reader.isAtEnd());
    EXPECT_FALSE(reader.appendToVector(v, 0));
    EXPECT_FALSE(reader.appendRestOfFile(v));
    EXPECT_FALSE(reader.readString(s, 0));
}

TEST_F(AppsFileIOTest, AppendToVectorKeepsTheOldSizeOnFailure) {
    writeFile("f", "abcdef");
    CAppsFileReader reader;
    ASSERT_TRUE(reader.open(path("f")));
    Vec<signed char> v = bytesOf("xy");
    // Appending zero bytes succeeds without changing anything, while a negative count fails.
    EXPECT_TRUE(reader.appendToVector(v, 0));
    EXPECT_FALSE(reader.appendToVector(v, -1));
    EXPECT_TRUE(reader.appendToVector(v, 2));
    EXPECT_EQ(textOf(v), "xyab");
    EXPECT_FALSE(reader.appendToVector(v, 5));  // four bytes left
    EXPECT_EQ(textOf(v), "xyab");
    // Appends the four remaining bytes "cdef" after "xyab".
    EXPECT_TRUE(reader.appendRestOfFile(v));
    EXPECT_EQ(textOf(v), "xyabcdef");
    EXPECT_TRUE(reader.appendRestOfFile(v));  // nothing left: nothing to add
    EXPECT_EQ(v.size(), 8);
}

TEST_F(AppsFileIOTest, ReadStringGivesOneUnitPerByte) {
    writeFile("f", QByteArray("h\xe9!", 3));
    CAppsFileReader reader;
    ASSERT_TRUE(reader.open(path("f")));
    CAppsString s("old");
    EXPECT_FALSE(reader.readString(s, -1));
    // Replaces the earlier "old" content rather than appending to it, since the size is 3
    // afterwards.
    EXPECT_TRUE(reader.readString(s, 3));
    ASSERT_EQ(s.size(), 3);
    // Each byte becomes one unit of the same value, so 0xe9 is not taken as the start of a
    // multibyte sequence.
    EXPECT_EQ(s[1], 0xe9);
    // A zero-length read succeeds at the end of the file and empties the string. A one-byte read
    // at that point fails.
    EXPECT_TRUE(reader.readString(s, 0));
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(reader.readString(s, 1));
}

TEST_F(AppsFileIOTest, WriterTruncatesCreatesDirectoriesAndNarrows) {
    writeFile("f", "old contents");
    CAppsFileWriter writer;
    // A relative path is refused and leaves the writer closed.
    EXPECT_FALSE(writer.open(CAppsString("relative.txt")));
    EXPECT_FALSE(writer.isOpen());
    ASSERT_TRUE(writer.open(path("f")));
    // Opening an existing file truncates it at once, before anything is written.
    EXPECT_EQ(readFile("f"), QByteArray());
    EXPECT_TRUE(writer.writeByte(0x141));  // low 8 bits: 'A'
    const TUint16 units[] = {'b', 0x163, '\n'};
    // The count 2 takes 'b' and 0x163 but not the newline. 0x163 keeps its low byte 0x63, which is
    // 'c'.
    EXPECT_TRUE(writer.writeString(CAppsString(units, 2)));
    // writeLine adds a newline after the text, giving "line\n" in the expected file.
    EXPECT_TRUE(writer.writeLine(CAppsString("line")));
    // An empty string and a zero-length buffer both succeed and write nothing.
    EXPECT_TRUE(writer.writeString(CAppsString("")));
    EXPECT_TRUE(writer.writeByteBufferToFile("xyz", 0));
    writer.close();
    EXPECT_EQ(readFile("f"), QByteArray("Abcline\n"));
    // Writes fail once the writer is closed.
    EXPECT_FALSE(writer.writeByte('x'));

    // Opening a file under missing directories creates those directories.
    ASSERT_TRUE(writer.open(path("new/dir/g")));
    EXPECT_TRUE(writer.writeByteBufferToFile("xyz", 3));
    writer.close();
    EXPECT_EQ(readFile("new/dir/g"), QByteArray("xyz"));
}

TEST_F(AppsFileIOTest, WriteVectorPartRanges) {
    struct Case {
        TInt32 start, count;
        bool result;
        const char* written;
    };
    // A count of -1 means up to the end of the source. Start 5 with -1 and start 9 with count 0
    // both succeed and write nothing, even though 9 lies past the size. A negative start, a range
    // past the end (4+2 > 5) and a start past the size all fail and write nothing.
    const Case cases[] = {
        {0, 5, true, "abcde"}, {2, -1, true, "cde"}, {1, 2, true, "bc"}, {5, -1, true, ""},
        {9, 0, true, ""},      {-1, 1, false, ""},   {4, 2, false, ""},  {6, -1, false, ""},
    };
    const Vec<signed char> source = bytesOf("abcde");
    for (const Case& c : cases) {
        // A fresh writer for each case reopens and truncates "part", so each check sees only that
        // case's output.
        CAppsFileWriter writer;
        ASSERT_TRUE(writer.open(path("part")));
        EXPECT_EQ(writer.writeVectorPart(source, c.start, c.count), c.result) << c.start << "," << c.count;
        writer.close();
        EXPECT_EQ(readFile("part"), QByteArray(c.written)) << c.start << "," << c.count;
    }
}

}  // namespace
