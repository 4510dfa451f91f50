#pragma once
// The platform's font at the default pixel size, measured with QFontMetrics.
#include <QFont>
#include <QFontMetrics>

#include "CAppsFont.h"

class NativeFont : public CAppsFont {
public:
    NativeFont();
    // The font of every size code; the codes 0 to 2 are the sizes there are.
    static bool isSizeCode(TInt32 code) { return code >= 0 && code <= 2; }

    TInt32 ascent() const override;
    TInt32 height() const override;
    TInt32 stringWidth(const OString& text, TInt32 start, TInt32 count) const override;
    TInt32 charsThatFit(const OString& text, TInt32 start, TInt32 count, TInt32 maxWidth) const override;
    TInt32 fontType() const override { return Native; }

    const QFont& font() const { return mFont; }
    // The default font at the default pixel size.
    static QFont defaultFont();

private:
    QFont mFont;
    QFontMetrics mMetrics;
};
