/*
 * Measures text with QFontMetrics for the default font at the default pixel size; both measuring
 * methods first clip the selection through select().
 */
#include "NativeFont.h"

QFont NativeFont::defaultFont() {
    QFont font;
    font.setPixelSize(kDefaultPixelSize);
    return font;
}

NativeFont::NativeFont() : mFont(defaultFont()), mMetrics(mFont) {}

TInt32 NativeFont::ascent() const {
    return mMetrics.ascent();
}

TInt32 NativeFont::height() const {
    return mMetrics.height();
}

TInt32 NativeFont::stringWidth(const OString& text, TInt32 start, TInt32 count) const {
    const Selection s = select(text, start, count);
    if (s.count < 1) return 0;
    return mMetrics.horizontalAdvance(text.substring(s.first, s.first + s.count - 1).toQString());
}

TInt32 NativeFont::charsThatFit(const OString& text, TInt32 start, TInt32 count, TInt32 maxWidth) const {
    const Selection s = select(text, start, count);
    if (s.count < 1) return 0;
    const QString selected = text.substring(s.first, s.first + s.count - 1).toQString();
    // Advances are not additive (kerning), so each prefix is measured whole.
    for (TInt32 n = 1; n <= s.count; ++n) {
        // Example: with maxWidth 50 and prefix widths 20, 41 and 62, the third prefix is too wide
        // and 2 is returned.
        if (mMetrics.horizontalAdvance(selected, n) > maxWidth) return n - 1;
    }
    return s.count;
}
