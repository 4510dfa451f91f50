// The Bitmap natives on a machine with host services: new bitmaps and their
// checks, pixel access, regions, copies, resizing, encoding and loading.
#include "GraphicsTestSupport.h"

#include "BitmapHandle.h"

namespace {

constexpr TUint32 kRed = 0xFFFF0000, kBlack = 0xFF000000;

class BitmapNatives : public NativeMachineFixture {
protected:
    // The handle in a cell and its words.
    TInt32 handleOf(TInt32 cell) { return loadVariable<TInt32>(cell); }
    // The handle's heap entry words: the tests below read word 0 as the handle's kind, word 1 as
    // its drawing container and word 2 as its pixel object, with 0 in word 2 for a bitmap without
    // pixels.
    TInt32* words(TInt32 cell) { return HeapEntry::ofReference(handleOf(cell))->words(); }
    // Bitmap index 8 leaves two results, width at stack[0] and height at stack[1]; stackTop 1
    // confirms exactly two were pushed, and resetting it to -1 empties the stack for the next
    // call.
    std::pair<TInt32, TInt32> size(TInt32 cell) {
        s.push(cell);
        call(NativeGroup::Bitmap, 8);
        const std::pair<TInt32, TInt32> result{s.state().stack[0], s.state().stack[1]};
        EXPECT_EQ(s.state().stackTop, 1);
        s.state().stackTop = -1;
        return result;
    }
    // A picture with a distinct colour in every pixel.
    static QImage gradient(int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 40, y * 40, 200));
        return image;
    }
    // The native is called directly so the runtime error it throws reaches the macro, which checks
    // both its code and its exact text; the stack is then emptied so each case starts from
    // nothing, whatever the failed call left.
    void expectError(NativeGroup group, TInt32 index, TInt32 code, const std::string& message) {
        EXPECT_RUNTIME_ERROR_MESSAGE(NativeDispatcher::call(context, TInt32(group), index), code, message);
        s.state().stackTop = -1;
    }
};

// Kind word 2 marks a bitmap handle, and indices 14 and 15 each return one dimension.
TEST_F(BitmapNatives, BlankBitmapsHaveTheirSizeAndColour) {
    const TInt32 bitmap = newBitmap(3, 2, kRed);
    EXPECT_EQ(s.state().stackTop, -1);
    EXPECT_EQ(words(bitmap)[0], 2);
    EXPECT_EQ(pixels(bitmap), solidImage(3, 2, kRed));
    EXPECT_EQ(size(bitmap), std::make_pair(3, 2));
    s.push(bitmap);
    EXPECT_EQ(result(NativeGroup::Bitmap, 14), 3);
    s.push(bitmap);
    EXPECT_EQ(result(NativeGroup::Bitmap, 15), 2);

    // A width of 0 with a height of 10 gives no pixel object, and the size then reads back as 0 by
    // 0: one zero dimension empties both.
    const TInt32 empty = newBitmap(0, 10, kRed);
    EXPECT_EQ(words(empty)[2], 0);
    EXPECT_EQ(size(empty), std::make_pair(0, 0));
    s.push(empty);
    EXPECT_EQ(result(NativeGroup::Bitmap, 14), 0);
}

// Each row pushes its arguments, calls one index and expects that error code and text exactly, so
// any change of wording breaks a row. An argument-less cell() serves as the result cell, and in
// the copy case also as the null source.
TEST_F(BitmapNatives, RefusalsNameWhatIsWrong) {
    const TInt32 five = newBitmap(5, 5, kRed);
    const TInt32 empty = newBitmap(0, 0, kRed);
    const struct {
        const char* name;
        TInt32 index;
        Slots in;
        TInt32 code;
        std::string message;
    } cases[] = {
        {"negative width", 1, {cell(), -1, 5, 0}, 6, "InvalidArgumentException: Width should be non-negative"},
        {"negative height", 1, {cell(), 5, -1, 0}, 6, "InvalidArgumentException: Height should be non-negative"},
        // Pixels beyond memory would end the process.
        {"too large", 1, {cell(), 70000, 70000, 0}, 6, "InvalidArgumentException: Bitmap too large"},
        {"resize too large", 12, {five, 9000, 9000}, 6, "InvalidArgumentException: Bitmap too large"},
        {"pixel past the right", 7, {five, 5, 0}, 6,
         "InvalidArgumentException: Position (5, 0) is outside the bounds of the bitmap: (5, 5)"},
        {"pixel above", 9, {five, 0, -1, 0}, 6,
         "InvalidArgumentException: Position (0, -1) is outside the bounds of the bitmap: (5, 5)"},
        {"read without pixels", 7, {empty, 0, 0}, 6,
         "InvalidArgumentException: Position (0, 0) is outside the bounds of the bitmap, the bitmap is empty"},
        {"write without pixels", 9, {empty, 0, 0, 0}, 6,
         "InvalidArgumentException: Position is outside the bounds of the bitmap: the bitmap is empty"},
        {"region past the edge", 2, {cell(), five, 2, 2, 4, 1}, 6,
         "InvalidArgumentException: Source rectangle (2, 2, 4, 1) should be inside the bounds of the source "
         "bitmap: (5, 5)"},
        {"region of negative width", 2, {cell(), five, 0, 0, -1, 1}, 6,
         "InvalidArgumentException: Source rectangle (0, 0, -1, 1) should be inside the bounds of the source "
         "bitmap: (5, 5)"},
        {"region without pixels", 2, {cell(), empty, 0, 0, 0, 0}, 6,
         "InvalidArgumentException: Source rectangle (0, 0, 0, 0) should be inside the bounds of the source "
         "bitmap, the bitmap is empty"},
        {"copy of null", 6, {cell(), cell()}, 1, "NullPointerException: NULL pointer"},
        {"resize to a negative size", 10, {five, -2, 3}, 6, "InvalidArgumentException: Width should be non-negative"},
        {"unknown index", 16, {}, 10, "VMException: Bitmap: 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.push(c.in);
        expectError(NativeGroup::Bitmap, c.index, c.code, c.message);
    }
}

// Only the kind word decides whether a handle is a bitmap: the forged handle keeps valid words 1
// and 2, and a canvas handle is refused by Bitmap natives with two different messages, depending
// on the index.
TEST_F(BitmapNatives, HandleKindsAreChecked) {
    // A bitmap handle whose kind bytecode overwrote, and a canvas handle.
    const TInt32 forged = newBitmap(2, 2, kRed);
    // Only word 0 changes, so the kind check alone can refuse this handle.
    words(forged)[0] = 3;
    QImage window = solidImage(2, 2, kBlack);
    // The container wraps a local QImage as the device that the canvas handle made from it draws
    // on.
    const TInt32 container = heap().createObject<GraphicsContainer>(GC_CODE_NATIVE, &window);
    const TInt32 canvas = cell(BitmapHandle::createCanvas(heap(), container));
    const struct {
        NativeGroup group;
        TInt32 index;
        Slots in;
        std::string message;
    } cases[] = {
        {NativeGroup::Bitmap, 7, {canvas, 0, 0}, "VMException: Invalid bitmap handle"},
        {NativeGroup::Bitmap, 14, {canvas}, "VMException: Invalid typeid on bitmap"},
        {NativeGroup::Bitmap, 8, {forged}, "VMException: Invalid typeid on bitmap"},
        {NativeGroup::Graphics, 4, {forged, 0, 0, 1, 1, 0}, "VMException: Invalid object type ID"},
        {NativeGroup::Graphics, 1, {forged, canvas, 0, 0, 255}, "VMException: Invalid bitmap handle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        s.push(c.in);
        expectError(c.group, c.index, ErrorHandling::VM, c.message);
    }
    // Ended here while the local window image it was made on still exists.
    heap().object<GraphicsContainer>(container, GC_CODE_NATIVE)->end();
    // A word that is no handle at all is refused, never followed.
    const TInt32 notAHandle = cell(s.variable({2, 0, 0}));
    s.push(notAHandle);
    // Only the error kind is checked here, not its message.
    EXPECT_RUNTIME_ERROR(NativeDispatcher::call(context, TInt32(NativeGroup::Bitmap), 14), ErrorHandling::Runtime);
    s.state().stackTop = -1;
}

// Index 9 stores the translucent colour as given, alpha included, rather than blending it over the
// black beneath; the untouched pixel at (0, 1) stays black.
TEST_F(BitmapNatives, PixelsAreWrittenAndReadExactly) {
    const TInt32 bitmap = newBitmap(2, 2, kBlack);
    s.push({bitmap, 1, 0, TInt32(0x80FF0000)});
    call(NativeGroup::Bitmap, 9);
    EXPECT_EQ(s.state().stackTop, -1);
    EXPECT_EQ(pixel(bitmap, 1, 0), 0x80FF0000u);
    EXPECT_EQ(pixel(bitmap, 0, 1), kBlack);
}

// Index 2 takes the result cell, the source and a rectangle as x, y, width, height, and its pixels
// equal QImage::copy of the same rectangle.
TEST_F(BitmapNatives, RegionsAndCopiesAreIndependentPictures) {
    const TInt32 source = bitmapOf(gradient(4, 3));
    const TInt32 region = cell();
    s.push({region, source, 1, 1, 2, 2});
    call(NativeGroup::Bitmap, 2);
    EXPECT_EQ(pixels(region), gradient(4, 3).copy(1, 1, 2, 2));

    // Writing red into the copy while the source still equals the gradient shows that index 6
    // duplicates the pixels rather than sharing them.
    const TInt32 copy = cell();
    s.push({copy, source});
    call(NativeGroup::Bitmap, 6);
    s.push({copy, 0, 0, TInt32(kRed)});
    call(NativeGroup::Bitmap, 9);
    EXPECT_EQ(pixel(copy, 0, 0), kRed);
    EXPECT_EQ(pixels(source), gradient(4, 3));

    // A zero-width rectangle at x 4 on a 4-wide source is accepted even though x equals the width,
    // and yields a bitmap without a pixel object; copying that gives another empty one. A 0 by 0
    // rectangle on an empty source is refused above.
    const TInt32 none = cell();
    s.push({none, source, 4, 0, 0, 3});
    call(NativeGroup::Bitmap, 2);
    EXPECT_EQ(words(none)[2], 0);
    const TInt32 copyOfNone = cell();
    s.push({copyOfNone, none});
    call(NativeGroup::Bitmap, 6);
    EXPECT_EQ(words(copyOfNone)[2], 0);
}

// Index 10 to the current size of 2 by 1 keeps the same pixel object in word 2.
TEST_F(BitmapNatives, Resizing) {
    const TInt32 bitmap = bitmapOf(gradient(2, 1));
    const TInt32 before = words(bitmap)[2];
    s.push({bitmap, 2, 1});
    call(NativeGroup::Bitmap, 10);
    EXPECT_EQ(words(bitmap)[2], before);

    // Without smoothing every pixel is a copy of one of the source's.
    s.push({bitmap, 4, 2});
    // Index 11 matches QImage::scaled with its default, unsmoothed transformation, and it frees
    // the old pixel object.
    call(NativeGroup::Bitmap, 11);
    const QImage fast = pixels(bitmap);
    const QImage source = gradient(2, 1);
    EXPECT_EQ(fast, source.scaled(4, 2));
    EXPECT_FALSE(s.vm.isLive(before));

    // Index 12 on the same 2 by 1 source blends its two different pixels, so its result differs
    // from the unsmoothed one.
    const TInt32 smooth = bitmapOf(gradient(2, 1));
    s.push({smooth, 4, 2});
    call(NativeGroup::Bitmap, 12);
    EXPECT_NE(pixels(smooth), fast);

    // Resizing to 0 by 4 drops the pixel object; growing that empty bitmap to 2 by 2 through index
    // 10 then gives all-black pixels.
    s.push({bitmap, 0, 4});
    call(NativeGroup::Bitmap, 10);
    EXPECT_EQ(words(bitmap)[2], 0);
    s.push({bitmap, 2, 2});
    call(NativeGroup::Bitmap, 10);
    EXPECT_EQ(pixels(bitmap), solidImage(2, 2, kBlack));
}

// Index 13 encodes into a byte array and index 4 decodes one; formats 2 and 4 must round-trip
// pixel for pixel, while format 1 is only checked for size.
TEST_F(BitmapNatives, EncodedBitmapsDecodeAgain) {
    const TInt32 bitmap = bitmapOf(gradient(5, 4));
    const struct {
        TInt32 format;
        bool exact;
    } formats[] = {{2, true}, {4, true}, {1, false}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        s.push({bitmap, f.format});
        const TInt32 array = result(NativeGroup::Bitmap, 13);
        const QByteArray bytes = bytesOf(array);
        ASSERT_FALSE(bytes.isEmpty());
        const TInt32 decoded = cell();
        s.push({decoded, cell(array)});
        call(NativeGroup::Bitmap, 4);
        const QImage back = pixels(decoded);
        ASSERT_EQ(back.size(), QSize(5, 4));
        if (f.exact) {
            EXPECT_EQ(back, gradient(5, 4));
        }
    }
    // gif is read but not written, and an unknown format has no encoder:
    // both give an empty array.
    for (TInt32 format : {3, 0, 9}) {
        SCOPED_TRACE(format);
        s.push({bitmap, format});
        EXPECT_TRUE(bytesOf(result(NativeGroup::Bitmap, 13)).isEmpty());
    }
    // An empty bitmap gives an empty array even in a format that encodes the others.
    const TInt32 empty = newBitmap(0, 0, 0);
    s.push({empty, 2});
    EXPECT_TRUE(bytesOf(result(NativeGroup::Bitmap, 13)).isEmpty());
}

// Index 5 decodes a range given as array, offset and length; the PNG sits behind 4 junk bytes, so
// offset 4 with the PNG's length selects exactly it.
TEST_F(BitmapNatives, BytesAndRangesOfBytes) {
    const QByteArray png = encoded(gradient(3, 2), "png");
    const TInt32 padded = byteArray("junk" + png + "tail");
    const TInt32 ranged = cell();
    s.push({ranged, padded, 4, png.size()});
    call(NativeGroup::Bitmap, 5);
    EXPECT_EQ(pixels(ranged), gradient(3, 2));

    // For the range past the end, offset 4 plus length png + 5 ends at png + 9, while the array
    // holds 4 + png + 4 = png + 8 bytes, which is the comparison the message reports. Such a range
    // gives code 5, while a zero size or undecodable bytes give 6.
    const struct {
        const char* name;
        TInt32 index;
        Slots in;
        TInt32 code;
        std::string message;
    } cases[] = {
        {"empty array", 4, {cell(), byteArray(QByteArray())}, 6, "InvalidArgumentException: byte[] is empty"},
        {"not an image", 4, {cell(), byteArray("hello")}, 6, "InvalidArgumentException: Could not load image"},
        {"empty range", 5, {cell(), padded, 2, 0}, 6, "InvalidArgumentException: size is zero"},
        {"range past the end", 5, {cell(), padded, 4, png.size() + 5}, 5,
         "RangeException: Invalid Range, range out of bounds: " + std::to_string(png.size() + 9) + " > " +
             std::to_string(png.size() + 8)},
        {"range of junk", 5, {cell(), padded, 0, 4}, 6, "InvalidArgumentException: Could not load image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.push(c.in);
        expectError(NativeGroup::Bitmap, c.index, c.code, c.message);
    }
}

// Index 3 opens files by names relative to the app directory: files written under app/ are loaded
// without that prefix, and the missing file's message repeats the name as given. The jpg is
// checked only for size.
TEST_F(BitmapNatives, ImageFilesOfTheApplicationDirectory) {
    writeFile("app/images/picture.png", encoded(gradient(2, 3), "png"));
    writeFile("app/images/picture.jpg", encoded(gradient(2, 3), "jpg"));
    writeFile("app/images/picture.bmp", encoded(gradient(2, 3), "bmp"));
    writeFile("app/notes.txt", "not an image");
    writeFile("app/empty.png", "");
    for (const char* name : {"images/picture.png", "images/picture.bmp", "images/picture.jpg"}) {
        SCOPED_TRACE(name);
        const TInt32 loaded = cell();
        s.push({loaded, s.newString(name)});
        call(NativeGroup::Bitmap, 3);
        EXPECT_EQ(size(loaded), std::make_pair(2, 3));
    }
    const struct {
        const char* path;
        TInt32 code;
        std::string message;
    } cases[] = {
        {"notes.txt", 6, "InvalidArgumentException: Could not load image"},
        {"empty.png", 6, "InvalidArgumentException: File is empty"},
        {"missing.png", 7, "IOException: Could not open file: missing.png"},
        {"", 6, "InvalidArgumentException: Filename is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        s.push({cell(), s.newString(c.path)});
        expectError(NativeGroup::Bitmap, 3, c.code, c.message);
    }
}

TEST_F(BitmapNatives, TheCollectorKeepsWhatAHandleHolds) {
    const TInt32 kept = newBitmap(2, 2, kRed);
    const TInt32 dropped = newBitmap(2, 2, kRed);
    // Drawing makes each handle's container.
    for (TInt32 bitmap : {kept, dropped}) {
        s.push({bitmap, 0, 0, 1, 1, TInt32(kBlack)});
        call(NativeGroup::Graphics, 4);
    }
    // Rooting only kept's handle, then collecting, shows that the collector keeps both the pixel
    // object and the container named by a live handle's words, and frees both for a handle that is
    // not reachable.
    const TInt32 keptBitmap = words(kept)[2], keptContainer = words(kept)[1];
    const TInt32 droppedBitmap = words(dropped)[2], droppedContainer = words(dropped)[1];
    ASSERT_NE(keptContainer, 0);
    heap().addRoot(kept);
    heap().collect();
    EXPECT_TRUE(s.vm.isLive(keptBitmap));
    EXPECT_TRUE(s.vm.isLive(keptContainer));
    EXPECT_FALSE(s.vm.isLive(droppedBitmap));
    EXPECT_FALSE(s.vm.isLive(droppedContainer));
    // Reading the pixels ends the drawing and discards the container.
    EXPECT_EQ(pixel(kept, 0, 0), kBlack);
    // Word 1 returns to 0 once the container is discarded.
    EXPECT_EQ(words(kept)[1], 0);
    EXPECT_FALSE(s.vm.isLive(keptContainer));
}

// A painter stays open on its bitmap between draws, and lookups of objects are
// remembered between calls: an ended container or a freed bitmap that a
// handle's words still name must be refused all the same, never drawn with.
TEST_F(BitmapNatives, EndedContainersAndFreedBitmapsAreRefused) {
    const TInt32 target = newBitmap(2, 1, kBlack);
    const TInt32 source = newBitmap(1, 1, kRed);
    const auto fillFirstPixel = [&](TInt32 bitmap) {
        s.push({bitmap, 0, 0, 1, 1, TInt32(kRed)});
        call(NativeGroup::Graphics, 4);
    };
    // A second handle whose words bytecode copied from the target's.
    fillFirstPixel(target);
    const TInt32 copy = newBitmap(1, 1, kBlack);
    // The copy now names the target's container and pixel object, so its fill goes into the same
    // open drawing.
    words(copy)[1] = words(target)[1];
    words(copy)[2] = words(target)[2];
    fillFirstPixel(copy);
    // Reading the target's pixels ends the container both handles name.
    EXPECT_EQ(pixel(target, 0, 0), kRed);
    // Black at (1, 0) shows that both fills reached only the first pixel.
    EXPECT_EQ(pixel(target, 1, 0), kBlack);
    s.push({copy, 0, 0, 1, 1, TInt32(kBlack)});
    // The copy's word 1 still names the ended container, so drawing through it is refused.
    EXPECT_RUNTIME_ERROR(NativeDispatcher::call(context, TInt32(NativeGroup::Graphics), 4), ErrorHandling::Runtime);
    s.state().stackTop = -1;

    // Resizing the copy frees the bitmap it shares with the target, while a
    // painter is open on the target: that painter keeps its own picture.
    words(copy)[1] = 0;
    fillFirstPixel(target);
    s.push({source, 0, 0, 1, 1, TInt32(kBlack)});  // the source's painter, open too
    call(NativeGroup::Graphics, 4);
    s.push({copy, 3, 3});
    call(NativeGroup::Bitmap, 10);
    // Drawing the source onto the target still succeeds after the free, because the target's open
    // painter keeps its own picture.
    s.push({target, source, 1, 0, 255});
    call(NativeGroup::Graphics, 1);
    const struct {
        const char* name;
        Slots in;
        NativeGroup group;
        TInt32 index;
    } refused[] = {
        {"pixel read", {target, 0, 0}, NativeGroup::Bitmap, 7},
        {"drawn as a source", {source, target, 0, 0, 255}, NativeGroup::Graphics, 1},
    };
    // The target's word 2 still names the freed pixel object, so both reading its pixels and
    // drawing it as a source are refused.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        s.push(c.in);
        EXPECT_RUNTIME_ERROR(NativeDispatcher::call(context, TInt32(c.group), c.index), ErrorHandling::Runtime);
        s.state().stackTop = -1;
    }
    // The source's pixel still holds the black its own painter drew.
    EXPECT_EQ(pixel(source, 0, 0), kBlack);
}

}  // namespace
