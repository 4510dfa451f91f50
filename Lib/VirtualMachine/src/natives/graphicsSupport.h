#pragma once
// What the Graphics, Bitmap and Font natives share: reading bitmap handles
// and fonts from their arguments, and the detail texts built from numbers.
#include <string>

// Before the Qt headers, whose `slots` keyword macro the table's fields share.
#include "NativeTable.h"

#include "BitmapHandle.h"
#include "CAppsFont.h"

namespace GraphicsArguments {

// The handle the next argument refers to; a null argument throws code 1.
inline BitmapHandle handle(NativeArguments& args) {
    return BitmapHandle(args.heap(), args.objectReference());
}
// The reference of the handle the next argument refers to, 0 when its cell
// holds null (the argument itself must not be null).
inline TInt32 optionalHandle(NativeArguments& args) {
    return args.load<TInt32>();
}
// The font the next argument refers to, null when its cell holds null.
inline CAppsFont* optionalFont(NativeArguments& args) {
    const TInt32 font = args.load<TInt32>();
    return font ? args.heap().object<CAppsFont>(font, GC_CODE_NATIVE) : nullptr;
}

// "(a, b, ...)" of the numbers.
inline std::string numbers(std::initializer_list<TInt32> values) {
    std::string text = "(";
    for (TInt32 v : values) text += (text.size() > 1 ? ", " : "") + std::to_string(v);
    return text + ")";
}

[[noreturn]] inline void invalidArgument(const std::string& detail) {
    ErrorHandling::throwError(ErrorHandling::InvalidArgument, detail.c_str());
}

}  // namespace GraphicsArguments
