// Group 13, Color: one word 0xAARRGGBB. r is a reference to a colour variable.
#include "Color.h"
#include "NativeValues.h"

using namespace NativeValues;

namespace {

// Channels are read in the order red, green, blue, alpha.
TUint32 white(NativeArguments&, NativeForm) {
    return Color::WHITE;
}
TUint32 fromChannels(NativeArguments& args, NativeForm) {
    const TInt32 red = args.integer();
    const TInt32 green = args.integer();
    const TInt32 blue = args.integer();
    // The locals make red, green and blue be read in that order, because C++ leaves the order of
    // evaluating function arguments unspecified; alpha is read last.
    return Color::fromChannels(red, green, blue, args.integer());
}
TUint32 opaque(NativeArguments& args, NativeForm) {
    const TInt32 red = args.integer();
    const TInt32 green = args.integer();
    // Reads only three channels, red then green then blue, with no alpha argument.
    return Color::opaque(red, green, args.integer());
}
TInt32 newColor(NativeArguments& args, NativeForm form) {
    // Form 0 (entry 25, four arguments) reads alpha too. Form 1 (entry 26, three arguments) builds
    // an opaque colour.
    return args.resultWord(TInt32(form ? opaque(args, form) : fromChannels(args, form)));
}
// The form is the Color::Channel.
TInt32 channel(TInt32 color, NativeForm which) {
    return Color::channel(TUint32(color), Color::Channel(which));
}
void setChannel(TUint32& color, NativeArguments& args, NativeForm which) {
    // Only the channel the form names is replaced. The new value is the next integer after r.
    color = Color::withChannel(color, Color::Channel(which), args.integer());
}
TInt32 predefined(NativeArguments& args, NativeForm which) {
    // The form is used as the index into Color::kPredefined, so each form comes from the run of
    // table entries that starts at kFirstPredefinedIndex.
    return args.resultWord(TInt32(Color::kPredefined[which]));
}

constexpr NativeTable<1, 26> buildTable() {
    NativeTable<1, 26> t;
    t.put(1, MCB_NATIVE(assign<TUint32, white>), 1);
    t.put(2, MCB_NATIVE(assign<TInt32, nextValue<TInt32>>), 2);
    t.put(3, MCB_NATIVE(assign<TUint32, fromChannels>), 5);
    t.putRun(4, 7, MCB_NATIVE(map<TInt32, channel>), 1);
    t.putRun(8, 11, MCB_NATIVE(update<TUint32, setChannel>), 2);
    t.putRun(12, 13, MCB_NATIVE(combine<TInt32, equality<TInt32>>), 2);
    t.putRun(Color::kFirstPredefinedIndex, Color::kFirstPredefinedIndex + Color::kPredefinedCount - 1,
             MCB_NATIVE(predefined), 0);
    t.put(25, MCB_NATIVE(newColor), 4, 0);
    t.put(26, MCB_NATIVE(newColor), 3, 1);
    return t;
}
constexpr auto kTable = buildTable();

}  // namespace

const NativeFamily colorNatives{kTable};
