/*
 * Packs and unpacks 0xAARRGGBB colour words; every channel that is written is checked to 0..255
 * first, and kShift holds each Channel's bit position for both reads and writes.
 */
#include "Color.h"

#include "ErrorHandling.h"

namespace Color {

namespace {

// Bit position of each channel, in Channel order.
constexpr TUint32 kShift[] = {16, 8, 0, 24};

TUint32 checkedChannel(TInt32 value) {
    // A negative value becomes a large unsigned one, so -1 fails just as 256 does.
    if (TUint32(value) > 255) ErrorHandling::throwError(ErrorHandling::InvalidArgument);
    return TUint32(value);
}

TUint32 shiftOf(Channel which) {
    return kShift[static_cast<int>(which)];
}

}  // namespace

TUint32 fromChannels(TInt32 red, TInt32 green, TInt32 blue, TInt32 alpha) {
    TUint32 r = checkedChannel(red), g = checkedChannel(green), b = checkedChannel(blue), a = checkedChannel(alpha);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

TUint32 opaque(TInt32 red, TInt32 green, TInt32 blue) {
    return fromChannels(red, green, blue, 255);
}

TInt32 channel(TUint32 color, Channel which) {
    return TInt32((color >> shiftOf(which)) & 0xFF);
}

TUint32 withChannel(TUint32 color, Channel which, TInt32 value) {
    TUint32 shift = shiftOf(which);
    // Clears the channel's eight bits, e.g. green of 0xFF102030 gives 0xFF100030, then ORs in the
    // checked value.
    return (color & ~(0xFFu << shift)) | (checkedChannel(value) << shift);
}

}  // namespace Color
