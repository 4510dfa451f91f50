/*
 * Turns image or font bytes, held in memory or read from a file through the framework services,
 * into heap objects once a GUI application is confirmed. Loading a file reads its whole contents
 * into a buffer, deletes the stream, then hands the bytes to decodeBitmap or decodeFont, which
 * return 0 for data they cannot decode.
 */
#include "WrapperUtilities.h"

#include <QGuiApplication>
#include <memory>
#include <vector>

#include "BitmapHandle.h"
#include "ErrorHandling.h"
#include "FileStreams.h"
#include "FrameworkServices.h"
#include "NativeFont.h"
#include "VantelFont.h"

namespace WrapperUtilities {

void requireGraphics() {
    // qobject_cast yields null both when no application exists and when it is not a GUI one, so
    // either case throws.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        ErrorHandling::throwError(ErrorHandling::UnsupportedFeature, "graphics need a GUI application");
}

TInt32 decodeBitmap(VMHeap& heap, const TUint8* bytes, TInt32 count) {
    requireGraphics();
    const QPixmap pixmap = BitmapContainer::decode(bytes, count);
    if (pixmap.isNull()) return 0;
    // The decoded bitmap is created first and then wrapped in a new kind-2 handle, whose reference
    // is returned.
    return BitmapHandle::create(heap, heap.createObject<BitmapContainer>(BitmapHandle::kBitmapHeapType, pixmap));
}

TInt32 decodeFont(VMHeap& heap, const TUint8* bytes, TInt32 count) {
    requireGraphics();
    QImage image;
    if (!VantelFont::decode(bytes, count, image)) return 0;
    return heap.createObjectInCell<VantelFont>(GC_CODE_NATIVE, image).cell;
}

TInt32 newNativeFont(VMHeap& heap) {
    requireGraphics();
    return heap.createObjectInCell<NativeFont>(GC_CODE_NATIVE).cell;
}

TInt32 LoadBitmapFromFile(const OString& path, bool bitmapFont, FrameworkServices& services, VMHeap& heap) {
    if (path.length() == 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument, "Filename is empty");
    std::unique_ptr<VANTEL::FileInputStream> stream(services.openFileForReading(path.toCAppsString()));
    if (!stream) {
        OString detail("Could not open file: ");
        detail.append(path);
        ErrorHandling::throwError(ErrorHandling::IO, detail);
    }
    const TInt64 length = stream->length();
    if (length == 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument, "File is empty");
    // The read takes a TInt32 count, so a length above INT_MAX is refused like a negative one
    // before anything is allocated.
    if (length < 0 || length > 0x7FFFFFFF) ErrorHandling::throwError(ErrorHandling::IO, "Could not read file");
    std::vector<TUint8> bytes(static_cast<size_t>(length));
    const bool read = stream->read(bytes.data(), TInt32(length));
    // The stream is deleted before decoding begins, so it is not held while the bytes are decoded.
    stream.reset();
    if (!read) ErrorHandling::throwError(ErrorHandling::IO, "Could not read file");
    return bitmapFont ? decodeFont(heap, bytes.data(), TInt32(length))
                      : decodeBitmap(heap, bytes.data(), TInt32(length));
}

}  // namespace WrapperUtilities
