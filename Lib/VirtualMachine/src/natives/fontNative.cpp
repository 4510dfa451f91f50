// Font natives (group 20): line height, ascent and the measuring of text in
// either kind of font. A font whose cell holds null measures everything as 0.
#include "graphicsSupport.h"
#include "NativeRangeCheck.h"
#include "NativeTable.h"

using namespace GraphicsArguments;

namespace {

// 2: font -> line height; 3: font -> ascent.
TInt32 metric(NativeArguments& args, NativeForm form) {
    const CAppsFont* font = optionalFont(args);
    if (!font) return args.resultWord(0);
    return args.resultWord(form == 0 ? font->height() : font->ascent());
}

// The text and selection of a measuring native: s, or s and a range.
struct Measured {
    const OString& text;
    TInt32 first;
    TInt32 count;
};
Measured nextText(NativeArguments& args, bool withRange) {
    const OString& text = args.string();
    TInt32 first = 0, count = text.length();
    if (withRange) {
        first = args.integer();
        count = args.integer();
    }
    return Measured{text, first, checkNativeRange(first, count, 0, text.length())};
}

// 4: font, s; 5: font, s, range -> the width in pixels.
TInt32 width(NativeArguments& args, NativeForm form) {
    const CAppsFont* font = optionalFont(args);
    if (!font) return args.resultWord(0);
    const Measured m = nextText(args, form == 1);
    return args.resultWord(font->stringWidth(m.text, m.first, m.count));
}

// 6: font, s, max; 7: font, s, range, max -> how many characters fit.
TInt32 fitting(NativeArguments& args, NativeForm form) {
    const CAppsFont* font = optionalFont(args);
    if (!font) return args.resultWord(0);
    const Measured m = nextText(args, form == 1);
    return args.resultWord(font->charsThatFit(m.text, m.first, m.count, args.integer()));
}

constexpr NativeTable<2, 6> kTable = [] {
    NativeTable<2, 6> t{};
    t.put(2, MCB_NATIVE(metric), 1, 0);
    t.put(3, MCB_NATIVE(metric), 1, 1);
    t.put(4, MCB_NATIVE(width), 2, 0);
    t.put(5, MCB_NATIVE(width), 4, 1);
    t.put(6, MCB_NATIVE(fitting), 3, 0);
    t.put(7, MCB_NATIVE(fitting), 5, 1);
    return t;
}();

}  // namespace

const NativeFamily fontNatives{kTable};
