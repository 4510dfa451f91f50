#pragma once
// Shared pieces of the drawing tests: the GUI application that pixmaps and
// fonts need (on the offscreen platform), pictures made with Qt, and a
// machine whose natives run with host services over a temporary application
// directory.
// The native helpers come before the Qt headers, whose `slots` keyword macro
// they use as a name.
#include "NativeDispatch.h"
#include "NativeStack.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <string>

#include "BitmapContainer.h"
#include "ServicesFixture.h"

inline void ensureGuiApplication() {
    static int argc = 1;
    static char name[] = "test_graphics";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

// A picture filled with one colour, with optional single pixels set.
inline QImage solidImage(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// Every pixel of a bitmap, read through its pixel cache.
inline QImage picture(BitmapContainer& bitmap) {
    TInt32 width = 0, height = 0;
    bitmap.getSize(width, height);
    QImage image(width, height, QImage::Format_ARGB32);
    for (TInt32 y = 0; y < height; ++y)
        for (TInt32 x = 0; x < width; ++x) image.setPixel(x, y, bitmap.getPixel(x, y));
    return image;
}

// Rows of a picture as text, one character per pixel from a legend, so that a
// failed comparison shows the picture.
inline std::string rows(const QImage& image, const std::vector<std::pair<QRgb, char>>& legend) {
    std::string text;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            char c = '?';
            for (const auto& entry : legend)
                if (image.pixel(x, y) == entry.first) c = entry.second;
            text += c;
        }
        text += '\n';
    }
    return text;
}

class NativeMachineFixture : public ServicesFixture {
protected:
    void SetUp() override {
        ensureGuiApplication();
        ServicesFixture::SetUp();
        context.state = &s.state();
        context.services = services;
    }

    VMHeap& heap() { return s.heap(); }
    // Runs a native on the stack; the top it returns must be the state's.
    void call(NativeGroup group, TInt32 index) {
        const TInt32 top = NativeDispatcher::call(context, TInt32(group), index);
        EXPECT_EQ(top, s.state().stackTop);
    }
    // Runs a native and returns the word it leaves on top, emptying the stack.
    TInt32 result(NativeGroup group, TInt32 index) {
        call(group, index);
        const TInt32 word = s.topWord();
        s.state().stackTop = -1;
        return word;
    }

    // A new pointer cell holding `reference`.
    TInt32 cell(TInt32 reference = 0) {
        const TInt32 c = heap().allocateWords(1, GC_CODE_POINTER_CELL);
        HeapEntry::ofReference(c)->words()[0] = reference;
        return c;
    }
    TInt32 byteArray(const QByteArray& bytes) {
        return cell(NativeArrays::newByteArray(heap(), reinterpret_cast<const TUint8*>(bytes.constData()),
                                               bytes.size()));
    }
    QByteArray bytesOf(TInt32 array) {
        const OByteVector& vector = *heap().object<OByteVector>(array, GC_CODE_NATIVE);
        return QByteArray(reinterpret_cast<const char*>(vector.elements().data()), vector.count());
    }
    // Bitmap 1: a new handle's cell, of that size and colour.
    TInt32 newBitmap(TInt32 width, TInt32 height, TUint32 colour) {
        const TInt32 target = cell();
        s.push({target, width, height, TInt32(colour)});
        call(NativeGroup::Bitmap, 1);
        return target;
    }
    // Bitmap 4: a handle's cell holding the decoded image.
    TInt32 bitmapOf(const QImage& image) {
        const TInt32 target = cell();
        s.push({target, byteArray(encoded(image, "png"))});
        call(NativeGroup::Bitmap, 4);
        return target;
    }
    // Bitmap 7.
    TUint32 pixel(TInt32 bitmap, TInt32 x, TInt32 y) {
        s.push({bitmap, x, y});
        return TUint32(result(NativeGroup::Bitmap, 7));
    }
    // Every pixel through Bitmap 8 and 7.
    QImage pixels(TInt32 bitmap) {
        s.push(bitmap);
        call(NativeGroup::Bitmap, 8);
        const TInt32 height = s.topWord();
        const TInt32 width = s.state().stack[s.state().stackTop - 1];
        s.state().stackTop = -1;
        QImage image(width, height, QImage::Format_ARGB32);
        for (TInt32 y = 0; y < height; ++y)
            for (TInt32 x = 0; x < width; ++x) image.setPixel(x, y, pixel(bitmap, x, y));
        return image;
    }

    NativeStack s;
    NativeContext context;
};
