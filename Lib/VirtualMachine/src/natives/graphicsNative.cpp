// Graphics natives (group 18): drawing lines, rectangles, bitmaps and text
// onto a drawing target, a bitmap handle of kind 1 (the host's canvas) or 2
// (a bitmap). A target or source handle whose cell holds null draws nothing.
// A bitmap used as a source has its own drawing finished first, so that
// everything drawn into it shows.
#include "graphicsSupport.h"
#include "NativeRangeCheck.h"
#include "NativeTable.h"
#include "ORaw.h"
#include "VantelFont.h"

using namespace GraphicsArguments;

namespace {

// A target and a source: both handles, or nothing to draw.
struct Pair {
    TInt32 target;
    TInt32 source;
    bool drawable() const { return target && source; }
};
Pair nextPair(NativeArguments& args) {
    const TInt32 target = optionalHandle(args);
    return Pair{target, optionalHandle(args)};
}

// The source's bitmap, with its drawing finished.
BitmapContainer* finishedSource(NativeArguments& args, TInt32 source) {
    return BitmapHandle(args.heap(), source).finishedBitmap();
}

GraphicsContainer& containerOf(NativeArguments& args, TInt32 target) {
    return BitmapHandle(args.heap(), target).container();
}

// 1: dst, src, Position, alpha; nothing when dst and src are one handle.
TInt32 drawBitmap(NativeArguments& args, NativeForm) {
    const Pair p = nextPair(args);
    const TInt32 x = args.integer(), y = args.integer(), alpha = args.integer();
    if (!p.drawable() || p.target == p.source) return args.none();
    BitmapContainer* bitmap = finishedSource(args, p.source);
    containerOf(args, p.target).drawBitmap(bitmap, x, y, alpha);
    return args.none();
}

// 2: dst, s, Position, Color, font; 3: dst, s, range, Position, Color, font.
TInt32 drawString(NativeArguments& args, NativeForm form) {
    const TInt32 target = optionalHandle(args);
    const OString& text = args.string();
    TInt32 first = 0, count = text.length();
    if (form == 1) {
        first = args.integer();
        count = args.integer();
    }
    count = checkNativeRange(first, count, 0, text.length());
    const TInt32 x = args.integer(), y = args.integer();
    const TUint32 colour = TUint32(args.integer());
    CAppsFont* font = optionalFont(args);
    if (!font || !target) return args.none();
    switch (font->fontType()) {
        case CAppsFont::Bitmap:
            if (VantelFont* bitmapFont = dynamic_cast<VantelFont*>(font)) {
                containerOf(args, target).drawText(text, x, y, *bitmapFont, colour, first, count);
                return args.none();
            }
            break;
        case CAppsFont::Native:
            containerOf(args, target).drawText(text, x, y, colour, first, count);
            return args.none();
        default:
            break;
    }
    invalidArgument("Draw string: invalid font type");
}

// 4: dst, Rectangle, Color.
TInt32 fillRectangle(NativeArguments& args, NativeForm) {
    const TInt32 target = optionalHandle(args);
    const TInt32 x = args.integer(), y = args.integer(), width = args.integer(), height = args.integer();
    const TUint32 colour = TUint32(args.integer());
    if (target) containerOf(args, target).fillRect(x, y, width, height, colour);
    return args.none();
}

// 5: dst, Position p1, Position p2, Color; a one-pixel line.
TInt32 drawLine(NativeArguments& args, NativeForm) {
    const TInt32 target = optionalHandle(args);
    const TInt32 x1 = args.integer(), y1 = args.integer(), x2 = args.integer(), y2 = args.integer();
    const TUint32 colour = TUint32(args.integer());
    if (target) containerOf(args, target).drawLine(x1, y1, x2, y2, colour);
    return args.none();
}

// 6: dst, src, Rectangle, Position, alpha; the rectangle tiled with src, the
// tiling moved by the position.
TInt32 drawTiled(NativeArguments& args, NativeForm) {
    const Pair p = nextPair(args);
    const TInt32 x = args.integer(), y = args.integer(), width = args.integer(), height = args.integer();
    const TInt32 dx = args.integer(), dy = args.integer(), alpha = args.integer();
    if (!p.drawable()) return args.none();
    BitmapContainer* bitmap = finishedSource(args, p.source);
    containerOf(args, p.target).drawTiled(x, y, width, height, bitmap, dx, dy, alpha);
    return args.none();
}

// 7: dst, src, Position, Rectangle, alpha; the rectangle of src at the position.
TInt32 drawRegion(NativeArguments& args, NativeForm) {
    const Pair p = nextPair(args);
    const TInt32 x = args.integer(), y = args.integer();
    const TInt32 sourceX = args.integer(), sourceY = args.integer(), width = args.integer(), height = args.integer();
    const TInt32 alpha = args.integer();
    if (!p.drawable()) return args.none();
    BitmapContainer* bitmap = finishedSource(args, p.source);
    containerOf(args, p.target).drawBitmapRegion(bitmap, x, y, sourceX, sourceY, width, height, alpha);
    return args.none();
}

// 8: dst, Color; a bitmap is filled whole, the canvas cleared.
TInt32 clear(NativeArguments& args, NativeForm) {
    const TInt32 target = optionalHandle(args);
    const TUint32 colour = TUint32(args.integer());
    if (!target) return args.none();
    BitmapHandle handle(args.heap(), target);
    if (handle.kind() != BitmapHandle::Bitmap) {
        handle.container().clear(colour);
        return args.none();
    }
    handle.finishDrawing();
    if (BitmapContainer* bitmap = handle.bitmap()) bitmap->fill(colour);
    return args.none();
}

// 9: four references and an int; no effect.
TInt32 ignored(NativeArguments& args, NativeForm) {
    return args.none();
}

// 10: dst, src, Position, fixed angle, fixed scale-x, fixed scale-y, alpha.
TInt32 drawTransformed(NativeArguments& args, NativeForm) {
    const Pair p = nextPair(args);
    const TInt32 x = args.integer(), y = args.integer();
    const double angle = ORaw::toDouble(args.wide());
    const double scaleX = ORaw::toDouble(args.wide());
    const double scaleY = ORaw::toDouble(args.wide());
    const TInt32 alpha = args.integer();
    if (!p.drawable()) return args.none();
    BitmapContainer* bitmap = finishedSource(args, p.source);
    containerOf(args, p.target).drawTransformed(bitmap, x, y, angle, scaleX, scaleY, alpha);
    return args.none();
}

constexpr NativeTable<1, 10> kTable = [] {
    NativeTable<1, 10> t{};
    t.put(1, MCB_NATIVE(drawBitmap), 5);
    t.put(2, MCB_NATIVE(drawString), 6, 0);
    t.put(3, MCB_NATIVE(drawString), 8, 1);
    t.put(4, MCB_NATIVE(fillRectangle), 6);
    t.put(5, MCB_NATIVE(drawLine), 6);
    t.put(6, MCB_NATIVE(drawTiled), 9);
    t.put(7, MCB_NATIVE(drawRegion), 9);
    t.put(8, MCB_NATIVE(clear), 2);
    t.put(9, MCB_NATIVE(ignored), 5);
    t.put(10, MCB_NATIVE(drawTransformed), 11);
    return t;
}();

}  // namespace

const NativeFamily graphicsNatives{kTable};
