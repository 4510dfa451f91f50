#pragma once
// The range check shared by the natives that take a (first, count) range over
// something indexed from `base` with `length` elements: arrays, streams,
// bitmaps, fonts and drawn strings. A count below 0 means "to the end".
#include "Types.h"

// Returns the count of the accepted range (the resolved count for "to the
// end"); a bad range throws code 5 with a message naming the numbers.
TInt32 checkNativeRange(TInt32 first, TInt32 count, TInt32 base, TInt32 length);
