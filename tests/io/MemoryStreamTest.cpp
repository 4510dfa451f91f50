/*
 * Tests the VANTEL memory streams, which read from and write to Vec<signed char> buffers.
 * MemoryInputStream is checked for unsigned byte results, a 0 rather than -1 at the end,
 * all-or-nothing reads, positions stored past the end, and copying its source. MemoryOutputStream
 * is checked for overwriting below the vector's size, appending at it and failing beyond it. It is
 * also checked for making its own vector when built without one and releasing it on close, while a
 * vector passed in survives the stream.
 */
#include <gtest/gtest.h>

#include "ErrorAssertions.h"
#include "MemoryStreams.h"

namespace {

using VANTEL::MemoryInputStream;
using VANTEL::MemoryOutputStream;

// Takes ints so that negative values such as -1 can be stored as the byte 0xff.
Vec<signed char> bytes(std::initializer_list<int> values) {
    Vec<signed char> v;
    for (int b : values) v.append(static_cast<signed char>(b));
    return v;
}

TEST(MemoryInputStream, ReadsBytesAsUnsignedAndGivesZeroAtTheEnd) {
    MemoryInputStream in(bytes({0x7f, -1, 0}));
    EXPECT_TRUE(in.isOpen());
    EXPECT_EQ(in.length(), 3);
    EXPECT_EQ(in.readByte(), 0x7f);
    // The stored -1 comes back as 255.
    EXPECT_EQ(in.readByte(), 0xff);
    EXPECT_FALSE(in.isEof());
    EXPECT_EQ(in.readByte(), 0);
    EXPECT_TRUE(in.isEof());
    // At the end the result is 0, not -1, and the position stays put.
    EXPECT_EQ(in.readByte(), 0);
    EXPECT_EQ(in.position(), 3);
}

TEST(MemoryInputStream, ReadIsAllOrNothing) {
    MemoryInputStream in(bytes({1, 2, 3, 4}));
    signed char buffer[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // A zero-length read succeeds without moving the position.
    EXPECT_TRUE(in.read(buffer, 0));
    EXPECT_EQ(in.position(), 0);
    EXPECT_TRUE(in.read(buffer, 1));
    EXPECT_EQ(buffer[0], 1);
    // One byte more than remains: nothing copied, position at the end.
    EXPECT_FALSE(in.read(buffer + 1, 4));
    EXPECT_EQ(buffer[1], 9);
    EXPECT_EQ(in.position(), 4);
    EXPECT_TRUE(in.isEof());
    // A zero-length read still succeeds at the end.
    EXPECT_TRUE(in.read(buffer, 0));

    MemoryInputStream negative(bytes({1, 2}));
    // A negative count fails.
    EXPECT_FALSE(negative.read(buffer, -1));
}

TEST(MemoryInputStream, PositionPastTheEndIsStoredButReported) {
    MemoryInputStream in(bytes({1, 2, 3}));
    EXPECT_TRUE(in.setPosition(2));
    EXPECT_EQ(in.readByte(), 3);
    // A position at or past the length returns false, yet the value 10 is still stored, as
    // position() shows.
    EXPECT_FALSE(in.setPosition(3));
    EXPECT_FALSE(in.setPosition(10));
    EXPECT_EQ(in.position(), 10);
    EXPECT_TRUE(in.isEof());
    EXPECT_EQ(in.readByte(), 0);
    signed char b;
    EXPECT_FALSE(in.read(&b, 1));
    // The failed read pulls the stored position back from 10 to the length 3.
    EXPECT_EQ(in.position(), 3);
    // A negative position would index before the buffer: refused, not stored.
    EXPECT_FALSE(in.setPosition(-1));
    EXPECT_EQ(in.position(), 3);
}

TEST(MemoryInputStream, ReplacingTheContentsRewinds) {
    MemoryInputStream in;
    EXPECT_TRUE(in.isEof());
    const signed char raw[] = {5, 6};
    // setBuffer takes a raw pointer and a count.
    in.setBuffer(raw, 2);
    EXPECT_EQ(in.readByte(), 5);
    in.setContents(bytes({7}));
    // setContents replaces the data and rewinds the position to 0.
    EXPECT_EQ(in.position(), 0);
    EXPECT_EQ(in.length(), 1);
    EXPECT_EQ(in.readByte(), 7);
}

TEST(MemoryInputStream, CopiesItsSource) {
    Vec<signed char> source = bytes({1});
    MemoryInputStream in(source);
    // Changing the source after construction does not reach the stream's copy.
    source[0] = 2;
    EXPECT_EQ(in.readByte(), 1);
}

TEST(MemoryOutputStream, AppendsOverwritesAndFailsPastTheEnd) {
    Vec<signed char> target = bytes({1, 2});
    MemoryOutputStream out(&target);
    // length() starts at the size of the vector passed in.
    EXPECT_EQ(out.length(), 2);
    EXPECT_TRUE(out.writeByte(10));  // position 0 < size: overwrite
    EXPECT_TRUE(out.setPosition(2));
    EXPECT_TRUE(out.writeByte(0x1ff));  // position = size: append, low 8 bits
    EXPECT_EQ(target.size(), 3);
    EXPECT_EQ(target[0], 10);
    EXPECT_EQ(target[1], 2);
    EXPECT_EQ(target[2], -1);

    EXPECT_FALSE(out.setPosition(5));  // stored, but past the size
    EXPECT_EQ(out.position(), 5);
    // A write at a stored position past the size fails and does not pad the vector.
    EXPECT_FALSE(out.writeByte(1));
    EXPECT_EQ(target.size(), 3);
    EXPECT_EQ(out.position(), 5);
    EXPECT_FALSE(out.setPosition(-1));
    EXPECT_EQ(out.position(), 5);
}

TEST(MemoryOutputStream, WriteReportsFailedBytes) {
    Vec<signed char> target;
    MemoryOutputStream out(&target);
    const signed char data[] = {1, 2, 3};
    EXPECT_TRUE(out.write(data, 3));
    EXPECT_TRUE(out.setPosition(1));
    EXPECT_TRUE(out.write(data, 3));  // overwrites two, appends one
    // Writing 1,2,3 at position 1 of [1,2,3] gives [1,1,2,3].
    ASSERT_EQ(target.size(), 4);
    EXPECT_EQ(target[0], 1);
    EXPECT_EQ(target[1], 1);
    EXPECT_EQ(target[3], 3);
    EXPECT_TRUE(out.write(data, 0));
    EXPECT_FALSE(out.write(data, -1));

    out.setPosition(9);
    EXPECT_FALSE(out.write(data, 3));  // nothing written is no success
    EXPECT_EQ(target.size(), 4);
}

TEST(MemoryOutputStream, OwnedTargetAndClose) {
    MemoryOutputStream out;
    // A stream built without a target makes its own vector, which target() exposes.
    EXPECT_TRUE(out.writeByte(4));
    ASSERT_NE(out.target(), nullptr);
    EXPECT_EQ(out.target()->size(), 1);
    EXPECT_TRUE(out.flush());
    out.close();
    EXPECT_FALSE(out.isOpen());
    // close releases the owned vector, so target() is null and length() is 0.
    EXPECT_EQ(out.target(), nullptr);
    EXPECT_FALSE(out.writeByte(5));  // no write into a released vector
    EXPECT_EQ(out.length(), 0);

    Vec<signed char> target;
    {
        // close on a borrowed vector leaves the vector itself in place.
        MemoryOutputStream borrowed(&target);
        borrowed.writeByte(1);
        borrowed.close();
    }
    EXPECT_EQ(target.size(), 1);  // a caller's vector outlives the stream
}

}  // namespace
