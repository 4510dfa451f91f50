#pragma once
// Frames compared with stored pictures, allowing for fonts that rasterise a
// little differently from one machine to the next.
#include <QImage>
#include <algorithm>
#include <cstdlib>

namespace FrameComparison {

// Of the pixels both pictures cover, how many differ by more than a little in
// some channel.
inline int differingPixels(const QImage& first, const QImage& second) {
    const QImage a = first.convertToFormat(QImage::Format_ARGB32);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32);
    const int width = std::min(a.width(), b.width()), height = std::min(a.height(), b.height());
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            differing += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                   std::abs(qBlue(p) - qBlue(q))}) > 24;
        }
    return differing;
}

// One pixel in 500 of an 800 x 480 frame.
constexpr int kTolerablePixels = 800 * 480 / 500;

}  // namespace FrameComparison
