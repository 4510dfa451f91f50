// The stream and file natives on a real machine's operand stack, over headless
// services: what each index does to the files, the results it leaves, and the
// errors and their texts.
#include <QDir>
#include <QFile>

#include "StreamsFixture.h"

namespace {

using G = NativeGroup;

// An empty subclass gives these tests their own suite name. Every helper used below, such as call,
// word, openWriter, readFile and exists, comes from StreamsFixture and the fixture under it.
class StreamNatives : public StreamsFixture {};

// Follows one file through three writers and a reader. FileWriter index 3 reports the position and
// index 4 the length, FileReader uses the same two indices, and index 2 of either group moves the
// position.
TEST_F(StreamNatives, WritingAppendingAndReadingBack) {
    // openWriter's default append flag of 0 creates the file together with its missing directory
    // "notes".
    const TInt32 w = openWriter("notes/a.txt");
    EXPECT_TRUE(exists("app/notes/a.txt"));
    write(w, "hello");
    // Five bytes written from position 0 leave the write position at 5.
    EXPECT_EQ(word(G::FileWriter, 3, {w}), 5);
    EXPECT_EQ(readFile("app/notes/a.txt"), "hello");  // written through at once
    // A writer holder is closed through the OutputStream group as well as being used through
    // FileWriter.
    close(w, G::OutputStream);

    // Appending keeps the bytes and writes after them.
    const TInt32 a = openWriter("notes/a.txt", 1);
    // With append 1 the writer starts at the end, so its position and its length are both the 5
    // bytes already there.
    EXPECT_EQ(word(G::FileWriter, 3, {a}), 5);
    EXPECT_EQ(word(G::FileWriter, 4, {a}), 5);
    write(a, " world");
    close(a, G::OutputStream);
    EXPECT_EQ(readFile("app/notes/a.txt"), "hello world");

    const TInt32 r = openReader("notes/a.txt");
    // "hello" plus " world" gives a length of 11.
    EXPECT_EQ(word(G::FileReader, 4, {r}), 11);
    EXPECT_EQ(read(r, 5), "hello");
    EXPECT_EQ(word(G::FileReader, 3, {r}), 5);
    // Position 6 skips "hello" and the space, so the next 5 bytes are "world".
    call(G::FileReader, 2, {r, 6});
    EXPECT_EQ(read(r, 5), "world");
    // A count of 0 at the end still succeeds and hands out an empty array.
    EXPECT_EQ(read(r, 0), "");
    // More than is left fails and consumes nothing.
    call(G::FileReader, 2, {r, 8});
    // At position 8 only 3 bytes remain, so asking for 4 is an IO error, and the next check shows
    // the position still at 8.
    EXPECT_RUNTIME_ERROR_MESSAGE(call(G::InputStream, 3, {r, 4}), ErrorHandling::IO, "IOException");
    EXPECT_EQ(word(G::FileReader, 3, {r}), 8);
    EXPECT_EQ(read(r, 3), "rld");

    // Not appending empties the file.
    const TInt32 t = openWriter("notes/a.txt", 0);
    // Opening with append 0 truncates at once, before anything is written.
    EXPECT_EQ(word(G::FileWriter, 4, {t}), 0);
    EXPECT_EQ(readFile("app/notes/a.txt"), "");
}

// Opening for appending leaves the file as it was until something is written:
// a reader opened meanwhile, or a crash, finds the old bytes in place.
TEST_F(StreamNatives, OpeningForAppendingKeepsTheBytesOnDisk) {
    // The test's paths are relative to the temporary directory, so "app/log.txt" is the file the
    // natives see as "log.txt".
    writeFile("app/log.txt", "abc");
    const TInt32 w = openWriter("log.txt", 1);
    EXPECT_EQ(readFile("app/log.txt"), "abc");
    const TInt32 r = openReader("log.txt");
    // A reader opened while the appending writer is open still sees all 3 bytes.
    EXPECT_EQ(word(G::FileReader, 4, {r}), 3);
    write(w, "d");
    EXPECT_EQ(readFile("app/log.txt"), "abcd");
    // The position still moves back over the old bytes.
    call(G::FileWriter, 2, {w, 1});
    write(w, "X");
    EXPECT_EQ(readFile("app/log.txt"), "aXcd");
    // A new file is created as before.
    const TInt32 fresh = openWriter("new/log.txt", 1);
    // Append mode on a path that does not exist creates it, with its directory "new", and the
    // length starts at 0.
    EXPECT_EQ(word(G::FileWriter, 4, {fresh}), 0);
    EXPECT_TRUE(exists("app/new/log.txt"));
}

// Writing "abcdef", moving to 2 and writing "XY" replaces bytes 2 and 3. The position ends at 4
// and the length stays 6.
TEST_F(StreamNatives, WriterPositionsOverwriteInPlace) {
    const TInt32 w = openWriter("p.bin");
    write(w, "abcdef");
    call(G::FileWriter, 2, {w, 2});
    write(w, "XY");
    EXPECT_EQ(word(G::FileWriter, 3, {w}), 4);
    EXPECT_EQ(readFile("app/p.bin"), "abXYef");
    // A negative position is refused as an invalid argument, and the message names the value.
    EXPECT_RUNTIME_ERROR_MESSAGE(call(G::FileWriter, 2, {w, -5}), ErrorHandling::InvalidArgument,
                                 "InvalidArgumentException: Position is less than zero: -5");
    // Past the end is refused by the stream.
    EXPECT_RUNTIME_ERROR_MESSAGE(call(G::FileWriter, 2, {w, 7}), ErrorHandling::IO, "IOException");
    // Neither refused move changed the position the last write left.
    EXPECT_EQ(word(G::FileWriter, 3, {w}), 4);
}

// OutputStream index 4 writes a range of an array, given as first and count. Here it is tried
// against the 5-byte array "abcde", where a count of -1 means everything from first to the end.
TEST_F(StreamNatives, RangesOfArrays) {
    struct Case {
        TInt32 first, count;
        const char* written;  // null: the range is refused with code 5
    };
    // Worked rows: first 2 with -1 writes bytes 2 to 4, "cde". First 5 with -1 is the empty tail.
    // First 4 with count 2 would need byte 5 of 0..4 and is refused. First 6 starts past the end.
    // A negative first is refused even with count 0.
    const Case cases[] = {
        {2, -1, "cde"}, {0, 5, "abcde"}, {1, 2, "bc"}, {5, -1, ""}, {3, 0, ""},
        {4, 2, nullptr}, {-1, 1, nullptr}, {6, -1, nullptr}, {-1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ", " + std::to_string(c.count));
        // Each case reopens range.bin without appending, which empties it. A refused range must
        // therefore leave it empty, and an accepted one holds exactly its bytes.
        const TInt32 w = openWriter("range.bin");
        const TInt32 five = bytes("abcde");
        if (c.written) {
            // The arguments are pushed as holder, first, count, then the variable that holds the
            // array.
            call(G::OutputStream, 4, {w, c.first, c.count, five});
            EXPECT_EQ(readFile("app/range.bin"), c.written);
        } else {
            EXPECT_RUNTIME_ERROR(call(G::OutputStream, 4, {w, c.first, c.count, five}), ErrorHandling::Range);
            EXPECT_EQ(readFile("app/range.bin"), "");
        }
        close(w, G::OutputStream);
    }
}

// Every index that needs an open stream, with a holder that is null, of the
// other kind, or closed.
TEST_F(StreamNatives, HolderChecksInTheirOrder) {
    writeFile("app/in.txt", "data");
    // Each row describes one index and the least arguments it needs after the holder.
    struct Use {
        G group;
        TInt32 index;
        bool reader;  // the kind of holder the index needs
        std::vector<TInt32> rest;
        bool arrayLast;  // a byte array follows the rest
    };
    // Each index 2 gets position 0, InputStream 3 gets a count of 1, OutputStream 3 gets an array,
    // and OutputStream 4 gets first 0, count -1 and an array.
    const std::vector<Use> uses = {
        {G::FileReader, 2, true, {0}, false},   {G::FileReader, 3, true, {}, false},
        {G::FileReader, 4, true, {}, false},    {G::FileWriter, 2, false, {0}, false},
        {G::FileWriter, 3, false, {}, false},   {G::FileWriter, 4, false, {}, false},
        {G::InputStream, 3, true, {1}, false},  {G::OutputStream, 3, false, {}, true},
        {G::OutputStream, 4, false, {0, -1}, true},
    };
    for (const Use& u : uses) {
        SCOPED_TRACE(std::string(nativeGroupName(TInt32(u.group))) + " " + std::to_string(u.index));
        // Builds the arguments as holder, then the row's rest, then a fresh "xy" array variable
        // when the row asks for one.
        auto run = [&](TInt32 h) {
            std::vector<TInt32> args{h};
            args.insert(args.end(), u.rest.begin(), u.rest.end());
            if (u.arrayLast) args.push_back(bytes("xy"));
            call(u.group, u.index, args);
        };
        // The checks keep this order: a cell holding 0 is "not open" before any kind check, a
        // holder of the other kind is a VM "Invalid TYPEID" error, and a closed holder of the
        // right kind is again "not open".
        EXPECT_RUNTIME_ERROR_MESSAGE(run(cell()), ErrorHandling::IO, "IOException: File is not open");
        // For a reader index the wrong kind is a writer, and for a writer index it is a reader.
        const TInt32 other = u.reader ? openWriter("out.txt") : openReader("in.txt");
        EXPECT_RUNTIME_ERROR_MESSAGE(run(other), ErrorHandling::VM, "VMException: Invalid TYPEID");
        const TInt32 closed = u.reader ? openReader("in.txt") : openWriter("out.txt");
        close(closed, u.reader ? G::InputStream : G::OutputStream);
        EXPECT_RUNTIME_ERROR_MESSAGE(run(closed), ErrorHandling::IO, "IOException: File is not open");
    }
    EXPECT_EQ(readFile("app/out.txt"), "");
}

// Index 2 of InputStream and OutputStream answers -1 for an open holder and 0 otherwise. Index 1
// closes the holder.
TEST_F(StreamNatives, OpenStateAndClosing) {
    writeFile("app/in.txt", "data");
    const TInt32 none = cell();
    for (G group : {G::InputStream, G::OutputStream}) {
        EXPECT_EQ(word(group, 2, {none}), 0);
        // Closing an empty cell is not an error and leaves nothing on the stack.
        EXPECT_TRUE(call(group, 1, {none}).empty());
    }
    const TInt32 r = openReader("in.txt");
    const TInt32 w = openWriter("out.txt");
    EXPECT_EQ(word(G::InputStream, 2, {r}), -1);
    EXPECT_EQ(word(G::OutputStream, 2, {w}), -1);
    // Closing twice is allowed. The second close raises nothing.
    for (int twice = 0; twice < 2; ++twice) {
        close(r, G::InputStream);
        close(w, G::OutputStream);
    }
    EXPECT_EQ(word(G::InputStream, 2, {r}), 0);
    EXPECT_EQ(word(G::OutputStream, 2, {w}), 0);
    // The holders stay and keep their kind.
    EXPECT_EQ(heap().object<StreamHolder>(held(r), StreamHolder::kHeapType)->typeId(), StreamHolder::FILE_READER_TYPE_ID);
    EXPECT_EQ(heap().object<StreamHolder>(held(w), StreamHolder::kHeapType)->typeId(), StreamHolder::FILE_WRITER_TYPE_ID);
    // Because the kind survives the close, asking InputStream about a closed writer is a type
    // error rather than "not open".
    EXPECT_RUNTIME_ERROR_MESSAGE(call(G::InputStream, 2, {w}), ErrorHandling::VM, "VMException: Invalid TYPEID");
}

TEST_F(StreamNatives, OpeningErrors) {
    EXPECT_RUNTIME_ERROR_MESSAGE(call(G::FileReader, 1, {cell(), string("")}), ErrorHandling::InvalidArgument,
                                 "InvalidArgumentException: Filename is empty");
    EXPECT_RUNTIME_ERROR_MESSAGE(call(G::FileWriter, 1, {cell(), string(""), 0}), ErrorHandling::InvalidArgument,
                                 "InvalidArgumentException: Filename is empty");
    // A cell holding 0 in place of a string counts as an empty filename and gets the same message.
    EXPECT_RUNTIME_ERROR_MESSAGE(call(G::FileReader, 1, {cell(), cell()}), ErrorHandling::InvalidArgument,
                                 "InvalidArgumentException: Filename is empty");
    // A missing file is an IO error whose message names the path as it was given.
    EXPECT_RUNTIME_ERROR_MESSAGE(call(G::FileReader, 1, {cell(), string("missing.txt")}), ErrorHandling::IO,
                                 "IOException: Could not open file: missing.txt");
    QDir().mkpath(qpath("app/dir"));
    EXPECT_RUNTIME_ERROR_MESSAGE(call(G::FileWriter, 1, {cell(), string("dir"), 0}), ErrorHandling::IO,
                                 "IOException: Could not open file: dir");
    // A name that is a directory: the directories made for it are removed again.
    EXPECT_RUNTIME_ERROR(call(G::FileWriter, 1, {cell(), string("fresh/deeper/"), 1}), ErrorHandling::IO);
    EXPECT_RUNTIME_ERROR(call(G::FileSystem, 7, {string("fresh/deeper/")}), ErrorHandling::IO);
    EXPECT_FALSE(exists("app/fresh"));
    EXPECT_TRUE(exists("app/dir"));
    // A target that cannot take the holder: the file is not created.
    EXPECT_RUNTIME_ERROR(call(G::FileWriter, 1, {0, string("never.txt"), 0}), ErrorHandling::NullPointer);
    EXPECT_FALSE(exists("app/never.txt"));
}

TEST_F(StreamNatives, ReadCountErrors) {
    writeFile("app/in.txt", "abc");
    const TInt32 r = openReader("in.txt");
    // A negative count has its own InvalidArgument message.
    EXPECT_RUNTIME_ERROR_MESSAGE(call(G::InputStream, 3, {r, -1}), ErrorHandling::InvalidArgument,
                                 "InvalidArgumentException: The number of bytes should be non-negative");
    // A count far beyond the file fails without trying to make room for it.
    EXPECT_RUNTIME_ERROR_MESSAGE(call(G::InputStream, 3, {r, 0x7FFFFFFF}), ErrorHandling::IO, "IOException");
    // Neither failure consumed anything, so all three bytes still read from position 0.
    EXPECT_EQ(read(r, 3), "abc");
}

// A length or position a word cannot hold is refused rather than wrapped.
TEST_F(StreamNatives, OffsetsBeyondAWordAreRefused) {
    QFile big(qpath("app/big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 2^32 is 4294967296 bytes, above the largest TInt32 of 2147483647, so this length cannot be
    // returned as a word.
    ASSERT_TRUE(big.resize(qint64(1) << 32));  // sparse: no data written
    big.close();
    const TInt32 r = openReader("big.bin");
    // Asking for this length is an IO error, and the position, still 0, can be read.
    EXPECT_RUNTIME_ERROR_MESSAGE(call(G::FileReader, 4, {r}), ErrorHandling::IO, "IOException");
    EXPECT_EQ(word(G::FileReader, 3, {r}), 0);
    // The appending writer starts at the end, 2^32, so even its position cannot be reported.
    const TInt32 w = openWriter("big.bin", 1);
    EXPECT_RUNTIME_ERROR_MESSAGE(call(G::FileWriter, 3, {w}), ErrorHandling::IO, "IOException");
}

TEST_F(StreamNatives, AWriteTheFileRefusesIsAnError) {
    // The test needs a device on which every write fails, and it is skipped where there is none.
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // A link inside app lets the writer reach the device through an ordinary relative name.
    ASSERT_TRUE(QFile::link("/dev/full", qpath("app/full")));
    const TInt32 w = openWriter("full");
    // Both the whole-array write and the range write with first 0 and count -1 turn the refused
    // write into an IO error.
    EXPECT_RUNTIME_ERROR_MESSAGE(write(w, "lost"), ErrorHandling::IO, "IOException");
    EXPECT_RUNTIME_ERROR_MESSAGE(call(G::OutputStream, 4, {w, 0, -1, bytes("lost")}), ErrorHandling::IO,
                                 "IOException");
}

// An index a group does not handle is a VM error whose message names the group and the index,
// including 0 and negative indices.
TEST_F(StreamNatives, UnknownIndicesNameTheirGroup) {
    struct Case {
        G group;
        TInt32 index;
        const char* message;
    };
    const Case cases[] = {
        {G::OutputStream, 5, "VMException: OutputStream: 5"}, {G::FileWriter, 0, "VMException: FileWriter: 0"},
        {G::InputStream, 4, "VMException: InputStream: 4"},   {G::FileReader, 5, "VMException: FileReader: 5"},
        {G::FileSystem, 11, "VMException: FileSystem: 11"},   {G::FileSystem, -1, "VMException: FileSystem: -1"},
    };
    for (const Case& c : cases) EXPECT_RUNTIME_ERROR_MESSAGE(call(c.group, c.index, {}), ErrorHandling::VM, c.message);
}

TEST_F(StreamNatives, AForgottenWriterIsFlushedAndClosedByTheCollector) {
    // The entries of /proc/self/fd count the open descriptors, so the same count is expected
    // afterwards.
    const int openFiles = QDir("/proc/self/fd").count();
    const TInt32 w = openWriter("forgotten.txt");
    StreamHolder& holder = *heap().object<StreamHolder>(held(w), StreamHolder::kHeapType);
    // Bytes handed to the stream but not yet to the file.
    ASSERT_TRUE(holder.outputStream().write("kept", 4));
    EXPECT_EQ(readFile("app/forgotten.txt"), "");
    // Setting the cell's word to 0 drops the reference the test kept to the holder before the
    // collection runs.
    HeapEntry::ofReference(w)->words()[0] = 0;
    vm.collectGarbage();
    // Collecting the holder flushed the pending bytes and closed the file, so the descriptor count
    // matches again.
    EXPECT_EQ(readFile("app/forgotten.txt"), "kept");
    EXPECT_EQ(QDir("/proc/self/fd").count(), openFiles);
}

// ---- FileSystem

TEST_F(StreamNatives, FileSystemTreeOperations) {
    // FileSystem index 8 creates a directory with all its missing parents and leaves nothing on
    // the stack. Index 7 creates an empty file.
    EXPECT_TRUE(call(G::FileSystem, 8, {string("tree/sub/deep")}).empty());
    call(G::FileSystem, 8, {string("tree/other")});
    call(G::FileSystem, 7, {string("tree/a.txt")});
    writeFile("app/tree/b.txt", "bbb");
    writeFile("app/tree/.hidden", "h");
    // Index 1 tells whether a file exists and index 2 whether a directory does, and a file does
    // not count as a directory.
    EXPECT_EQ(word(G::FileSystem, 1, {string("tree/a.txt")}), -1);
    EXPECT_EQ(word(G::FileSystem, 1, {string("tree/none.txt")}), 0);
    EXPECT_EQ(word(G::FileSystem, 2, {string("tree")}), -1);
    EXPECT_EQ(word(G::FileSystem, 2, {string("tree/a.txt")}), 0);
    // An empty name and an empty cell make both queries answer 0 rather than fail.
    for (TInt32 index : {1, 2}) {
        EXPECT_EQ(word(G::FileSystem, index, {string("")}), 0);
        EXPECT_EQ(word(G::FileSystem, index, {cell()}), 0);
    }

    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Index 5 lists only subdirectory names and index 6 only file names, both without the parent
    // path. The hidden file is missing from index 6's list.
    EXPECT_EQ(sorted(stringList(word(G::FileSystem, 5, {string("tree")}))),
              (std::vector<std::string>{"other", "sub"}));
    EXPECT_EQ(sorted(stringList(word(G::FileSystem, 6, {string("tree")}))),
              (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(stringList(word(G::FileSystem, 6, {string("tree/other")})).empty());

    // Creating a file that exists empties it.
    call(G::FileSystem, 7, {string("tree/b.txt")});
    EXPECT_EQ(readFile("app/tree/b.txt"), "");

    // Index 9 moves a file and creates the target's missing directory "moved". Index 10 renames a
    // directory.
    call(G::FileSystem, 9, {string("tree/a.txt"), string("moved/a.txt")});
    EXPECT_FALSE(exists("app/tree/a.txt"));
    EXPECT_TRUE(exists("app/moved/a.txt"));
    call(G::FileSystem, 10, {string("tree/other"), string("tree/renamed")});
    EXPECT_TRUE(exists("app/tree/renamed"));
    EXPECT_FALSE(exists("app/tree/other"));
    // Index 3 deletes a file. Index 4 then removes "tree" with everything still in it.
    call(G::FileSystem, 3, {string("moved/a.txt")});
    EXPECT_FALSE(exists("app/moved/a.txt"));
    call(G::FileSystem, 4, {string("tree")});
    EXPECT_FALSE(exists("app/tree"));
}

TEST_F(StreamNatives, FileSystemErrors) {
    struct Case {
        TInt32 index;
        std::vector<std::string> paths;
        TInt32 code;
        const char* message;
    };
    // An empty path argument is refused with a message naming which argument was empty. A
    // non-empty path the services cannot act on gives a plain IOException.
    const std::vector<Case> cases = {
        {3, {""}, ErrorHandling::InvalidArgument, "InvalidArgumentException: Path is empty"},
        {4, {""}, ErrorHandling::InvalidArgument, "InvalidArgumentException: Path is empty"},
        {5, {""}, ErrorHandling::InvalidArgument, "InvalidArgumentException: Path is empty"},
        {6, {""}, ErrorHandling::InvalidArgument, "InvalidArgumentException: Path is empty"},
        {7, {""}, ErrorHandling::InvalidArgument, "InvalidArgumentException: Path is empty"},
        {8, {""}, ErrorHandling::InvalidArgument, "InvalidArgumentException: Path is empty"},
        {9, {"", "b"}, ErrorHandling::InvalidArgument, "InvalidArgumentException: Source filename is empty"},
        {9, {"a", ""}, ErrorHandling::InvalidArgument, "InvalidArgumentException: Target filename is empty"},
        {10, {"", "b"}, ErrorHandling::InvalidArgument, "InvalidArgumentException: Source path is empty"},
        {10, {"a", ""}, ErrorHandling::InvalidArgument, "InvalidArgumentException: Target path is empty"},
        // Services that fail.
        {3, {"missing.txt"}, ErrorHandling::IO, "IOException"},
        {4, {"missing"}, ErrorHandling::IO, "IOException"},
        {5, {"missing"}, ErrorHandling::IO, "IOException"},
        {6, {"missing"}, ErrorHandling::IO, "IOException"},
        {7, {"dir"}, ErrorHandling::IO, "IOException"},
        {9, {"missing.txt", "b.txt"}, ErrorHandling::IO, "IOException"},
        {10, {"missing", "b"}, ErrorHandling::IO, "IOException"},
    };
    // "dir" must exist so that index 7 fails when creating a file with that name.
    QDir().mkpath(qpath("app/dir"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        if (c.paths.size() == 1) {
            EXPECT_RUNTIME_ERROR_MESSAGE(call(G::FileSystem, c.index, {string(c.paths[0])}), c.code, c.message);
        } else {
            EXPECT_RUNTIME_ERROR_MESSAGE(call(G::FileSystem, c.index, {string(c.paths[0]), string(c.paths[1])}),
                                         c.code, c.message);
        }
    }
}

// Paths that could leave the application directory are refused by every
// index that takes one, and nothing outside it changes.
TEST_F(StreamNatives, PathsLeavingTheApplicationDirectoryAreRefused) {
    // victim.txt and victimdir sit beside app, outside the application directory. The inside
    // entries give indices 9 and 10 a valid source.
    writeFile("victim.txt", "outside");
    QDir().mkpath(qpath("victimdir"));
    writeFile("app/inside.txt", "inside");
    QDir().mkpath(qpath("app/insidedir"));
    // A snapshot of the whole temporary tree, compared at the end, shows that nothing anywhere
    // changed.
    const auto before = snapshot();
    for (const char* bad : {"../victim.txt", "../victimdir", "c:victim.txt", "a|b", "insidedir/../../victim.txt"}) {
        SCOPED_TRACE(bad);
        // The two queries answer 0 for these names instead of raising an error.
        EXPECT_EQ(word(G::FileSystem, 1, {string(bad)}), 0);
        EXPECT_EQ(word(G::FileSystem, 2, {string(bad)}), 0);
        for (TInt32 index = 3; index <= 8; ++index)
            EXPECT_RUNTIME_ERROR(call(G::FileSystem, index, {string(bad)}), ErrorHandling::IO);
        // Indices 9 and 10 get each name as source, and as target after both a valid file and a
        // valid directory.
        for (TInt32 index : {9, 10}) {
            EXPECT_RUNTIME_ERROR(call(G::FileSystem, index, {string(bad), string("x")}), ErrorHandling::IO);
            EXPECT_RUNTIME_ERROR(call(G::FileSystem, index, {string("inside.txt"), string(bad)}), ErrorHandling::IO);
            EXPECT_RUNTIME_ERROR(call(G::FileSystem, index, {string("insidedir"), string(bad)}), ErrorHandling::IO);
        }
        // The two open natives refuse the same names, with and without appending.
        EXPECT_RUNTIME_ERROR(call(G::FileReader, 1, {cell(), string(bad)}), ErrorHandling::IO);
        for (TInt32 append : {0, 1})
            EXPECT_RUNTIME_ERROR(call(G::FileWriter, 1, {cell(), string(bad), append}), ErrorHandling::IO);
    }
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
