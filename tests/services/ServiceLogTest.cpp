// The log service byte for byte: standard error gets the low 8 bits of each
// code unit, the log file the UTF-8 form.
#include <gtest/gtest.h>

#include "OString.h"
#include "ServicesFixture.h"

namespace {

// setLogFile wraps a C string in an OString for the service, and errorBytes turns the collected
// standard error text into bytes for comparison.
class ServiceLogTest : public ServicesFixture {
protected:
    bool setLogFile(const char* path) {
        OString text(path);
        return services->setLogFile(&text);
    }
    QByteArray errorBytes() const {
        std::string text = errorOutput.str();
        return QByteArray(text.data(), int(text.size()));
    }
};

// "hi", U+00E9, U+20AC, U+0141.
const TUint16 kMixedUnits[] = {'h', 'i', 0x00E9, 0x20AC, 0x0141};
OString mixed() {
    return OString(kMixedUnits, 5);
}
// Only the low byte of each unit survives: 0x00E9 gives E9, 0x20AC gives AC and 0x0141 gives 41,
// the letter A.
const QByteArray kMixedOnErrorStream("LOG: hi\xE9\xAC\x41\n");
// The same units in UTF-8: 0x00E9 becomes C3 A9, 0x20AC becomes E2 82 AC and 0x0141 becomes C5 81.
const QByteArray kMixedInFile("LOG: hi\xC3\xA9\xE2\x82\xAC\xC5\x81\n");

TEST_F(ServiceLogTest, WithoutLogFileOnlyTheErrorStream) {
    services->log(mixed());
    // An empty string still produces a full line, "LOG: " and a newline.
    services->log(OString());
    EXPECT_EQ(errorBytes(), kMixedOnErrorStream + "LOG: \n");
    // One entry in the snapshot means the log created no file.
    EXPECT_EQ(snapshot().size(), 1);  // just the application directory
}

TEST_F(ServiceLogTest, WithLogFileBothGetTheLine) {
    ASSERT_TRUE(setLogFile("logs/app.log"));
    services->log(mixed());
    EXPECT_EQ(readFile("app/logs/app.log"), kMixedInFile);  // flushed at once
    services->log(OString("second"));
    EXPECT_EQ(readFile("app/logs/app.log"), kMixedInFile + "LOG: second\n");
    EXPECT_EQ(errorBytes(), kMixedOnErrorStream + "LOG: second\n");
}

// Both the empty path and a null pointer return true and stop file logging, while every line still
// reaches standard error.
TEST_F(ServiceLogTest, EmptyOrNullPathStopsFileLogging) {
    ASSERT_TRUE(setLogFile("app.log"));
    services->log(OString("one"));
    EXPECT_TRUE(setLogFile(""));
    services->log(OString("two"));
    EXPECT_TRUE(services->setLogFile(nullptr));
    services->log(OString("three"));
    EXPECT_EQ(readFile("app/app.log"), QByteArray("LOG: one\n"));
    EXPECT_EQ(errorBytes(), QByteArray("LOG: one\nLOG: two\nLOG: three\n"));
}

// second.log already holds stale text, so it passing with only "LOG: b" shows it was truncated,
// and first.log keeps only the line logged before the switch.
TEST_F(ServiceLogTest, ANewLogFileIsTruncatedAndReplacesTheOld) {
    writeFile("app/second.log", "stale contents");
    ASSERT_TRUE(setLogFile("first.log"));
    services->log(OString("a"));
    ASSERT_TRUE(setLogFile("second.log"));
    services->log(OString("b"));
    EXPECT_EQ(readFile("app/first.log"), QByteArray("LOG: a\n"));
    EXPECT_EQ(readFile("app/second.log"), QByteArray("LOG: b\n"));
}

// The refused path returns false and the open log file stays in use.
TEST_F(ServiceLogTest, RefusedPathKeepsTheCurrentLogFile) {
    ASSERT_TRUE(setLogFile("app.log"));
    EXPECT_FALSE(setLogFile("../escape.log"));
    services->log(OString("still here"));
    EXPECT_EQ(readFile("app/app.log"), QByteArray("LOG: still here\n"));
}

// A failed open returns false and also ends logging to the previous file, so app.log stays empty
// and "x" goes only to standard error.
TEST_F(ServiceLogTest, FailedOpenEndsFileLogging) {
    writeFile("app/taken/inner.txt", "");
    ASSERT_TRUE(setLogFile("app.log"));
    EXPECT_FALSE(setLogFile("taken"));  // a directory cannot be opened as a file
    services->log(OString("x"));
    EXPECT_EQ(readFile("app/app.log"), QByteArray());
    EXPECT_EQ(errorBytes(), QByteArray("LOG: x\n"));
}

}  // namespace
