#pragma once
// Bitmap-font images made for the tests: glyph cells side by side above a
// marker row, column 0 marking the ascent and the marker row, as a font
// designer would draw them. Marked pixels are opaque white (blue 255);
// glyph coverage is the blue component.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <vector>

struct FontImageLayout {
    int ascent;
    int height;  // glyph height H
    std::vector<int> widths;
};

constexpr QRgb kMark = 0xFFFFFFFF;

// One strip: glyph i fills its cell with coverage `coverage(i, x, y)`.
template <class Coverage>
QImage singleStripFont(const FontImageLayout& layout, Coverage coverage) {
    int width = 1;
    for (int w : layout.widths) width += w;
    QImage image(width + 1, layout.height + 1, QImage::Format_ARGB32);
    image.fill(0);
    for (int y = 0; y < layout.ascent; ++y) image.setPixel(0, y, kMark);
    image.setPixel(0, layout.height, kMark);
    int x = 1;
    for (size_t i = 0; i < layout.widths.size(); ++i) {
        for (int gx = 0; gx < layout.widths[i]; ++gx)
            for (int gy = 0; gy < layout.height; ++gy) {
                const int c = coverage(int(i), gx, gy);
                image.setPixel(x + gx, gy, qRgba(c, c, c, c));
            }
        x += layout.widths[i];
        image.setPixel(x, layout.height, kMark);
    }
    return image;
}

inline QImage singleStripFont(const FontImageLayout& layout) {
    return singleStripFont(layout, [](int, int, int) { return 255; });
}

// The printable ASCII characters of DejaVu Sans at `pixelSize`, each glyph
// as wide as its advance, drawn white on transparent.
inline QImage dejaVuFont(int pixelSize, QFontMetrics** metricsOut = nullptr) {
    static const int id = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    QFont font(id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    static QFontMetrics* metrics = nullptr;
    delete metrics;
    metrics = new QFontMetrics(font);
    if (metricsOut) *metricsOut = metrics;
    FontImageLayout layout{metrics->ascent(), metrics->height(), {}};
    for (int c = 32; c < 127; ++c) layout.widths.push_back(metrics->horizontalAdvance(QChar(c)));
    QImage image = singleStripFont(layout, [](int, int, int) { return 0; });
    QPainter painter(&image);
    // Glyphs stay off the metrics column and the marker row.
    painter.setClipRect(1, 0, image.width() - 1, layout.height);
    painter.setFont(font);
    painter.setPen(Qt::white);
    int x = 1;
    for (int c = 32; c < 127; ++c) {
        painter.drawText(x, metrics->ascent(), QString(QChar(c)));
        x += layout.widths[size_t(c - 32)];
    }
    return image;
}
