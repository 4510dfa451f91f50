#pragma once
// Colours (group 13): one word 0xAARRGGBB. Channel values come from int slots
// and must lie in 0..255 taken as unsigned, else InvalidArgument (nothing is changed).
#include "Types.h"

namespace Color {

// In the order of the channel indices 4-7 (read) and 8-11 (write).
enum class Channel { Red, Green, Blue, Alpha };

constexpr TUint32 WHITE = 0xFFFFFFFFu;  // index 1

// Indices 3 and 25: the colour from its channels.
TUint32 fromChannels(TInt32 red, TInt32 green, TInt32 blue, TInt32 alpha);
// Index 26: alpha 255.
TUint32 opaque(TInt32 red, TInt32 green, TInt32 blue);

TInt32 channel(TUint32 color, Channel which);
TUint32 withChannel(TUint32 color, Channel which, TInt32 value);

// Indices 14-24 in order: red, green, blue, black, white, cyan, magenta,
// yellow, grey, brown, orange.
constexpr TInt32 kFirstPredefinedIndex = 14;
constexpr TUint32 kPredefined[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF00FFFFu,
                                   0xFFFF00FFu, 0xFFFFFF00u, 0xFF808080u, 0xFF964B00u, 0xFFFF7F00u};
constexpr TInt32 kPredefinedCount = TInt32(sizeof(kPredefined) / sizeof(kPredefined[0]));

}  // namespace Color
