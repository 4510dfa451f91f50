// The Encoder, Hash, KeyEvent and Touch natives (groups 28, 34, 35, 38) on a
// machine's stack.
#include "HashObject.h"
#include "KeyEvent.h"
#include "NativeStack.h"
#include "ObjectNatives.h"
#include "Touch.h"

namespace {

using Bytes = std::vector<TUint8>;

Bytes fromHex(const std::string& hex) {
    Bytes bytes;
    // Reads two hex characters per byte; the i + 1 bound drops an unpaired last character.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(TUint8(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

class ObjectNativesTest : public ::testing::Test, public NativeStack {
protected:
    // Calls `family` on `args` and expects `results` result slots.
    TInt32 run(TInt32 (*family)(VMState*, TInt32), TInt32 index, std::vector<TInt32> args, TInt32 results = 1) {
        clear();
        for (TInt32 arg : args) push(arg);
        EXPECT_EQ(family(&state(), index), results - 1);
        return slot(0);
    }
    // An object handed to the application: a pointer cell referring to it.
    template <class T, class... Args>
    TInt32 newObject(TInt32 heapType, Args&&... args) {
        return newCell(heap().createObject<T>(heapType, std::forward<Args>(args)...));
    }
};

TEST_F(ObjectNativesTest, EncoderToAndFromUtf8) {
    // Index 1 encodes a string to a UTF-8 byte array; an empty string gives an empty array.
    EXPECT_EQ(bytesInArray(run(encoderNative, 1, {newString("aé€")})), fromHex("61c3a9e282ac"));
    EXPECT_EQ(bytesInArray(run(encoderNative, 1, {newString("")})), Bytes{});

    struct Case {
        Bytes bytes;
        std::vector<TUint16> units;
    };
    const Case decoded[] = {
        {fromHex("c3a9"), {0xE9}},
        {fromHex("61e282ac"), {'a', 0x20AC}},
        {fromHex("f09f9880"), {0xD83D, 0xDE00}},  // a four-byte sequence becomes a surrogate pair
        {{}, {}},
    };
    // Index 2 decodes UTF-8 into UTF-16 units, splitting four-byte sequences into surrogate pairs.
    for (const Case& c : decoded) {
        const OString& s = stringIn(run(encoderNative, 2, {newBytes(c.bytes)}));
        EXPECT_EQ(std::vector<TUint16>(s.units(), s.units() + s.length()), c.units);
    }
    // A stray continuation byte raises code 4, and a truncated sequence raises code 2. Either way
    // the argument stays on the stack (top 0).
    const std::pair<Bytes, TInt32> refused[] = {{{0x80}, 4}, {{'a', 0xBF}, 4}, {{0xC3}, 2}, {fromHex("e282"), 2}};
    for (const auto& r : refused) {
        clear();
        push(newBytes(r.first));
        EXPECT_RUNTIME_ERROR(encoderNative(&state(), 2), r.second);
        EXPECT_EQ(top(), 0);
    }
    // The stack still holds the last refused argument, so only the unknown index 3 is tested here.
    EXPECT_RUNTIME_ERROR_MESSAGE(encoderNative(&state(), 3), 10, "VMException: Encoder: 3");
    clear();
    push(newString("not bytes"));
    EXPECT_RUNTIME_ERROR(encoderNative(&state(), 2), 11);
}

TEST_F(ObjectNativesTest, HashDigestsInOneStepAndFedInPieces) {
    const Bytes abcDigest = fromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const Bytes emptyDigest = fromHex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // Index 2 takes the bytes and a 0 and digests them in one step.
    EXPECT_EQ(bytesInArray(run(hashNative, 2, {newBytes({'a', 'b', 'c'}), 0})), abcDigest);

    const TInt32 hash = newCell();
    // Index 1 builds the hash object into the cell and leaves no result. Index 3 feeds bytes and
    // index 4 reads the digest.
    run(hashNative, 1, {hash, 0}, 0);
    EXPECT_EQ(heap().liveEntry(cellWord(hash))->gcCode, HashObject::kHeapType);
    EXPECT_EQ(bytesInArray(run(hashNative, 4, {hash})), emptyDigest);
    run(hashNative, 3, {hash, newBytes({'a'})}, 0);
    run(hashNative, 3, {hash, newBytes({'b', 'c'})}, 0);
    // Reading the digest earlier does not spoil later feeding: 'a' then 'bc' still give the same
    // digest as 'abc' in one step.
    EXPECT_EQ(bytesInArray(run(hashNative, 4, {hash})), abcDigest);

    EXPECT_RUNTIME_ERROR_MESSAGE(hashNative(&state(), 5), 10, "VMException: Hash:5");
    clear();
    push(newString("not a hash"));
    EXPECT_RUNTIME_ERROR(hashNative(&state(), 4), 11);
    clear();
    push(0);
    push(0);
    // A null reference where the cell is expected raises code 1.
    EXPECT_RUNTIME_ERROR(hashNative(&state(), 1), 1);
}

TEST_F(ObjectNativesTest, KeyEventFields) {
    const TInt32 key = newObject<Vantel::KeyEvent>(Vantel::KeyEvent::kHeapType, 65, 38, 0x04000000, CAppsString("A"));
    // The constructor takes 65, 38 and 0x04000000, but indices 1, 2 and 3 read 65, 0x04000000 and
    // 38, so index order differs from argument order.
    EXPECT_EQ(run(keyEventNative, 1, {key}), 65);
    EXPECT_EQ(run(keyEventNative, 2, {key}), 0x04000000);
    EXPECT_EQ(run(keyEventNative, 3, {key}), 38);
    EXPECT_EQ(text(run(keyEventNative, 4, {key})), "A");
    EXPECT_RUNTIME_ERROR_MESSAGE(keyEventNative(&state(), 5), 10, "VMException: KeyEvent: 5");
    clear();
    push(newObject<Touch>(Touch::kHeapType, 1, 2, 3, Touch::Pressed));
    // A Touch where a KeyEvent is expected raises the type code 11.
    EXPECT_RUNTIME_ERROR(keyEventNative(&state(), 1), 11);
}

TEST_F(ObjectNativesTest, TouchFieldsAndUnknownIndices) {
    const TInt32 touch = newObject<Touch>(Touch::kHeapType, 7, 120, 340, Touch::Moved);
    EXPECT_EQ(run(touchNative, 1, {touch}), 7);
    // Index 2 replaces the one argument with two results, x then y.
    run(touchNative, 2, {touch}, 2);  // one slot becomes two
    EXPECT_EQ(slot(0), 120);
    EXPECT_EQ(slot(1), 340);
    EXPECT_EQ(run(touchNative, 3, {touch}), Touch::Moved);
    // Unknown indices raise no error: they return 1 and leave both pushed words untouched.
    for (TInt32 index : {9, 0, 4, -1}) {
        clear();
        push(touch);
        push(55);
        EXPECT_EQ(touchNative(&state(), index), 1) << index;
        EXPECT_EQ(slot(0), touch);
        EXPECT_EQ(slot(1), 55);
    }
    clear();
    push(newObject<Vantel::KeyEvent>(Vantel::KeyEvent::kHeapType, 1, 2, 3, CAppsString("")));
    EXPECT_RUNTIME_ERROR(touchNative(&state(), 1), 11);
}

}  // namespace
