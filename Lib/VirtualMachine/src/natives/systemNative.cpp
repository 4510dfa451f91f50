// System natives (group 32): the client machine's own services (exit,
// restart, clocks, the application object, platform texts, the current date)
// and "dll entry" (index 99), which loads an image and enters its entry
// method. Touch-event switching needs the window and is refused with
// ErrorHandling::UnsupportedFeature where there is none; fonts need the GUI
// application (on the offscreen platform without a display).
#include "ClientVM.h"
#include "DateTime.h"
#include "NativeTable.h"
#include "TouchEventSwitch.h"
#include "WrapperUtilities.h"

namespace {

const char kCallstackText[] = "No Callstack available";
const char kDeviceIdentifier[] = "KeltuEmulatorIMEI";

// 1: ends the application.
TInt32 exitApplication(NativeArguments& args, NativeForm) {
    args.services().exit();
    return args.none();
}
// 2: text; asks the host for a restart and ends the invocation.
TInt32 restart(NativeArguments& args, NativeForm) {
    args.services().requestRestart(args.optionalString());
    args.none();
    ErrorHandling::throwError(ErrorHandling::VMRestart);
}
// 3: -> milliseconds since the start, low 32 bits.
TInt32 millisSinceStart(NativeArguments& args, NativeForm) {
    return args.resultWord(TInt32(args.services().millisSinceStart()));
}
// 4: -> the call-stack text.
TInt32 callstack(NativeArguments& args, NativeForm) {
    return args.resultString(OString(kCallstackText));
}
// 5: obj; becomes the application object.
TInt32 setApplicationObject(NativeArguments& args, NativeForm) {
    args.client().setApplicationObject(args.integer());
    return args.none();
}
// 6, 7: -> the host's answer to the query.
TInt32 query6(NativeArguments& args, NativeForm) {
    return args.resultWord(args.services().systemNative6Query());
}
TInt32 query7(NativeArguments& args, NativeForm) {
    return args.resultWord(args.services().systemNative7Query());
}
// 8: -> milliseconds since the epoch, low 32 bits.
TInt32 currentTimeMillis(NativeArguments& args, NativeForm) {
    return args.resultWord(TInt32(args.services().currentTimeMillis()));
}
// 9: timezone -> the current date and time in a new cell.
TInt32 currentDate(NativeArguments& args, NativeForm) {
    const Vantel::DateTime now = Vantel::DateTime::current(args.integer());
    return args.resultWord(args.heap().createObjectInCell<Vantel::DateTime>(Vantel::DateTime::kHeapType, now).cell);
}
// 10: -> the platform font in a new cell.
TInt32 nativeFont(NativeArguments& args, NativeForm) {
    return args.resultWord(WrapperUtilities::newNativeFont(args.heap()));
}
// A bitmap font's new cell, or refusal of what did not decode.
TInt32 bitmapFontResult(NativeArguments& args, TInt32 cell) {
    if (!cell) ErrorHandling::throwError(ErrorHandling::InvalidArgument, "Could not load font");
    return args.resultWord(cell);
}
// 11: path -> the bitmap font drawn in the image file, in a new cell.
TInt32 bitmapFontFromFile(NativeArguments& args, NativeForm) {
    const OString& path = args.string();
    return bitmapFontResult(args, WrapperUtilities::LoadBitmapFromFile(path, true, args.services(), args.heap()));
}
// 12: bytes -> the bitmap font drawn in the encoded image, in a new cell.
TInt32 bitmapFontFromBytes(NativeArguments& args, NativeForm) {
    const NativeArrays::ByteView bytes = NativeArrays::nextBytes(args);
    if (bytes.count == 0) ErrorHandling::throwError(ErrorHandling::InvalidArgument, "byte[] is empty");
    return bitmapFontResult(args, WrapperUtilities::decodeFont(args.heap(), bytes.bytes, bytes.count));
}
// 15 (flag): touch events on or off, where the host has a window that takes them.
TInt32 touchEvents(NativeArguments& args, NativeForm) {
    auto* window = dynamic_cast<TouchEventSwitch*>(&args.services());
    if (!window) ErrorHandling::throwError(ErrorHandling::UnsupportedFeature, "touch events need the window");
    window->enableTouchEvents(args.integer() != 0);
    return args.none();
}
// 13 (two slots) and 16 (one): accepted and ignored.
TInt32 ignored(NativeArguments& args, NativeForm) {
    return args.none();
}
// 14: -> the platform's name.
TInt32 platformName(NativeArguments& args, NativeForm) {
    return args.resultString(OString::fromCAppsString(args.services().platformName()));
}
// 17: -> the device identifier.
TInt32 deviceIdentifier(NativeArguments& args, NativeForm) {
    return args.resultString(OString(kDeviceIdentifier));
}
// 99: type, file name; the client machine enters the image's entry method.
TInt32 dllEntry(NativeArguments& args, NativeForm) {
    args.client().dllEntry(args);
    return args.state().stackTop;
}

constexpr NativeTable<1, 99> kTable = [] {
    NativeTable<1, 99> t{};
    t.put(1, MCB_NATIVE(exitApplication), 0);
    t.put(2, MCB_NATIVE(restart), 1);
    t.put(3, MCB_NATIVE(millisSinceStart), 0);
    t.put(4, MCB_NATIVE(callstack), 0);
    t.put(5, MCB_NATIVE(setApplicationObject), 1);
    t.put(6, MCB_NATIVE(query6), 0);
    t.put(7, MCB_NATIVE(query7), 0);
    t.put(8, MCB_NATIVE(currentTimeMillis), 0);
    t.put(9, MCB_NATIVE(currentDate), 1);
    t.put(10, MCB_NATIVE(nativeFont), 0);
    t.put(11, MCB_NATIVE(bitmapFontFromFile), 1);
    t.put(12, MCB_NATIVE(bitmapFontFromBytes), 1);
    t.put(13, MCB_NATIVE(ignored), 2);
    t.put(14, MCB_NATIVE(platformName), 0);
    t.put(15, MCB_NATIVE(touchEvents), 1);
    t.put(16, MCB_NATIVE(ignored), 1);
    t.put(17, MCB_NATIVE(deviceIdentifier), 0);
    t.put(99, MCB_NATIVE(dllEntry), 2);
    return t;
}();

}  // namespace

const NativeFamily systemNatives{kTable};
