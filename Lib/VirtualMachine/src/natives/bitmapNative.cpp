// Bitmap natives (group 19): bitmaps made blank, from a region or a copy of
// another, from image files and bytes; their size, pixels, resizing and
// encoding. New bitmaps are handed out as kind-2 bitmap handles stored into
// the target the first argument refers to.
#include "graphicsSupport.h"
#include "FrameworkServices.h"
#include "NativeRangeCheck.h"
#include "NativeTable.h"
#include "WrapperUtilities.h"

using namespace GraphicsArguments;

namespace {

// Stores a new kind-2 handle holding `bitmap` into the target (argument 0).
TInt32 storeHandle(NativeArguments& args, TInt32 bitmap) {
    args.store<TInt32>(0, BitmapHandle::create(args.heap(), bitmap));
    return args.none();
}

// Stores a decoded handle, or refuses undecodable data.
TInt32 storeDecoded(NativeArguments& args, TInt32 handle) {
    if (!handle) invalidArgument("Could not load image");
    args.store<TInt32>(0, handle);
    return args.none();
}

void checkSize(TInt32 width, TInt32 height) {
    if (width < 0) invalidArgument("Width should be non-negative");
    if (height < 0) invalidArgument("Height should be non-negative");
}

// The target checked before anything is made for it.
void beginConstructor(NativeArguments& args) {
    WrapperUtilities::requireGraphics();
    args.checkTarget(0);
    args.skip();
}

// 1: target, Size, Color; a blank bitmap filled with the colour.
TInt32 blank(NativeArguments& args, NativeForm) {
    beginConstructor(args);
    const TInt32 width = args.integer();
    const TInt32 height = args.integer();
    const TUint32 colour = TUint32(args.integer());
    checkSize(width, height);
    return storeHandle(args, BitmapHandle::newBitmap(args.heap(), width, height, colour));
}

// 2: target, src, Rectangle; a copy of src's pixels inside the rectangle.
TInt32 region(NativeArguments& args, NativeForm) {
    beginConstructor(args);
    BitmapHandle source = handle(args);
    const TInt32 x = args.integer(), y = args.integer(), width = args.integer(), height = args.integer();
    source.finishDrawing();
    BitmapContainer* pixels = source.bitmap();
    const std::string rectangle = "Source rectangle " + numbers({x, y, width, height});
    if (!pixels) invalidArgument(rectangle + " should be inside the bounds of the source bitmap, the bitmap is empty");
    TInt32 sourceWidth = 0, sourceHeight = 0;
    pixels->getSize(sourceWidth, sourceHeight);
    if (x < 0 || y < 0 || width < 0 || height < 0 || TInt64(x) + width > sourceWidth ||
        TInt64(y) + height > sourceHeight)
        invalidArgument(rectangle + " should be inside the bounds of the source bitmap: " +
                        numbers({sourceWidth, sourceHeight}));
    TInt32 bitmap = 0;
    if (width > 0 && height > 0) {
        bitmap = BitmapHandle::newBlankBitmap(args.heap(), width, height);
        args.heap().object<BitmapContainer>(bitmap, BitmapHandle::kBitmapHeapType)->copyRegionFrom(pixels, x, y,
                                                                                                   width, height);
    }
    return storeHandle(args, bitmap);
}

// 3: target, path; the image file of the application directory.
TInt32 fromFile(NativeArguments& args, NativeForm) {
    beginConstructor(args);
    const OString& path = args.string();
    return storeDecoded(args, WrapperUtilities::LoadBitmapFromFile(path, false, args.services(), args.heap()));
}

// 4: target, bytes; 5: target, bytes, range. The image encoded in the bytes.
TInt32 fromBytes(NativeArguments& args, NativeForm form) {
    beginConstructor(args);
    const NativeArrays::ByteView bytes = NativeArrays::nextBytes(args);
    if (form == 0) {
        if (bytes.count == 0) invalidArgument("byte[] is empty");
        return storeDecoded(args, WrapperUtilities::decodeBitmap(args.heap(), bytes.bytes, bytes.count));
    }
    const TInt32 first = args.integer();
    const TInt32 count = checkNativeRange(first, args.integer(), 0, bytes.count);
    if (count == 0) invalidArgument("size is zero");
    return storeDecoded(args, WrapperUtilities::decodeBitmap(args.heap(), bytes.bytes + first, count));
}

// 6: target, src; a copy of src's bitmap.
TInt32 copy(NativeArguments& args, NativeForm) {
    beginConstructor(args);
    BitmapHandle source = handle(args);
    source.finishDrawing();
    BitmapContainer* pixels = source.bitmap();
    return storeHandle(args, pixels ? args.heap().createObject<BitmapContainer>(BitmapHandle::kBitmapHeapType,
                                                                                 *pixels)
                                    : 0);
}

// The bitmap of a pixel access at (x, y), checked to lie inside it. The
// texts are made only for a refusal: pixel access is a hot path.
enum class Access { Read, Write };
BitmapContainer& pixelAt(BitmapHandle& bitmap, TInt32 x, TInt32 y, Access access) {
    bitmap.finishDrawing();
    BitmapContainer* pixels = bitmap.bitmap();
    if (!pixels) {
        if (access == Access::Write) invalidArgument("Position is outside the bounds of the bitmap: the bitmap is empty");
        invalidArgument("Position " + numbers({x, y}) + " is outside the bounds of the bitmap, the bitmap is empty");
    }
    TInt32 width = 0, height = 0;
    pixels->getSize(width, height);
    if (x < 0 || x >= width || y < 0 || y >= height)
        invalidArgument("Position " + numbers({x, y}) + " is outside the bounds of the bitmap: " +
                        numbers({width, height}));
    return *pixels;
}

// 7: bitmap, Position -> the pixel's colour.
TInt32 getPixel(NativeArguments& args, NativeForm) {
    BitmapHandle bitmap = handle(args);
    const TInt32 x = args.integer(), y = args.integer();
    return args.resultWord(TInt32(pixelAt(bitmap, x, y, Access::Read).getPixel(x, y)));
}

// 9: bitmap, Position, Color.
TInt32 setPixel(NativeArguments& args, NativeForm) {
    BitmapHandle bitmap = handle(args);
    const TInt32 x = args.integer(), y = args.integer();
    const TUint32 colour = TUint32(args.integer());
    pixelAt(bitmap, x, y, Access::Write).setPixel(x, y, colour);
    return args.none();
}

// 8: bitmap -> width, height; 14: -> width; 15: -> height.
TInt32 size(NativeArguments& args, NativeForm form) {
    TInt32 width = 0, height = 0;
    handle(args).size(width, height);
    if (width < 0 || height < 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    if (form == 1) return args.resultWord(width);
    if (form == 2) return args.resultWord(height);
    return args.resultWords(width, height);
}

// 10, 11: bitmap, Size, resized without smoothing; 12: with smoothing. A
// size with a zero side drops the pixels; a negative side is refused.
TInt32 resize(NativeArguments& args, NativeForm form) {
    BitmapHandle bitmap = handle(args);
    const TInt32 width = args.integer(), height = args.integer();
    checkSize(width, height);
    bitmap.finishDrawing();
    const bool wanted = width != 0 && height != 0;
    BitmapContainer* pixels = bitmap.bitmap();
    VMHeap& heap = args.heap();
    if (!pixels) {
        if (wanted) bitmap.replaceBitmap(BitmapHandle::newBitmap(heap, width, height, 0xFF000000u));
        return args.none();
    }
    if (!wanted) {
        bitmap.replaceBitmap(0);
        return args.none();
    }
    TInt32 oldWidth = 0, oldHeight = 0;
    pixels->getSize(oldWidth, oldHeight);
    if (oldWidth == width && oldHeight == height) return args.none();
    const TInt32 scaled = BitmapHandle::newBlankBitmap(heap, width, height);
    heap.object<BitmapContainer>(scaled, BitmapHandle::kBitmapHeapType)->scaleFrom(pixels, form == 2 ? 10 : 0);
    bitmap.replaceBitmap(scaled);
    return args.none();
}

// 13: bitmap, format -> a new byte array holding the encoded bitmap; empty
// when the format cannot be written.
TInt32 encode(NativeArguments& args, NativeForm) {
    static const char* const kFormats[] = {"", "jpg", "png", "gif", "bmp"};
    BitmapHandle bitmap = handle(args);
    const TInt32 format = args.integer();
    bitmap.finishDrawing();
    FrameworkServices& services = args.services();
    Vec<TUint8> bytes;
    services.reservedNotification1();
    if (BitmapContainer* pixels = bitmap.bitmap()) pixels->encode(bytes, kFormats[format >= 1 && format <= 4 ? format : 0]);
    services.reservedNotification1();
    return args.resultWord(NativeArrays::newByteArray(args.heap(), bytes));
}

constexpr NativeTable<1, 15> kTable = [] {
    NativeTable<1, 15> t{};
    t.put(1, MCB_NATIVE(blank), 4);
    t.put(2, MCB_NATIVE(region), 6);
    t.put(3, MCB_NATIVE(fromFile), 2);
    t.put(4, MCB_NATIVE(fromBytes), 2, 0);
    t.put(5, MCB_NATIVE(fromBytes), 4, 1);
    t.put(6, MCB_NATIVE(copy), 2);
    t.put(7, MCB_NATIVE(getPixel), 3);
    t.put(8, MCB_NATIVE(size), 1, 0);
    t.put(9, MCB_NATIVE(setPixel), 4);
    t.putRun(10, 11, MCB_NATIVE(resize), 3);
    t.put(12, MCB_NATIVE(resize), 3, 2);
    t.put(13, MCB_NATIVE(encode), 2);
    t.put(14, MCB_NATIVE(size), 1, 1);
    t.put(15, MCB_NATIVE(size), 1, 2);
    return t;
}();

}  // namespace

const NativeFamily bitmapNatives{kTable};
