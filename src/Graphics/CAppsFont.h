#pragma once
// A font applications measure and draw text with: a bitmap font shipped as an
// image (VantelFont) or the platform's font (NativeFont). Text is selected as
// `count` characters from `start`; a selection reaching past the text is cut
// at its end.
#include "GCObject.h"
#include "OString.h"
#include "Types.h"

class CAppsFont : public GCObject {
public:
    // The pixel size of the platform font and of every drawing surface's font.
    static constexpr TInt32 kDefaultPixelSize = 40;
    enum Type : TInt32 { Native = 0, Bitmap = 1 };

    virtual TInt32 ascent() const = 0;
    virtual TInt32 height() const = 0;
    virtual TInt32 stringWidth(const OString& text, TInt32 start, TInt32 count) const = 0;
    // How many leading characters of the selection fit into `maxWidth` pixels.
    virtual TInt32 charsThatFit(const OString& text, TInt32 start, TInt32 count, TInt32 maxWidth) const = 0;
    virtual TInt32 fontType() const = 0;

protected:
    // The part of the text a selection covers: first unit and count (0 when
    // the selection is empty or lies outside the text).
    struct Selection {
        TInt32 first;
        TInt32 count;
    };
    static Selection select(const OString& text, TInt32 start, TInt32 count) {
        const TInt32 length = text.length();
        if (count <= 0 || start < 0 || start >= length) return Selection{0, 0};
        return Selection{start, count < length - start ? count : length - start};
    }
};
