#pragma once
// Tables of String native calls: the arguments as bytecode pushes them and
// what the native must leave behind.
#include <sstream>
#include <string>
#include <vector>

#include "NativeStack.h"
#include "stringNative.h"

// An argument: a string (pushed as a new string value) or a plain slot.
struct Arg {
    bool isString;
    std::string text;
    TInt32 value;
};
inline Arg S(const std::string& text) {
    return Arg{true, text, 0};
}
inline Arg I(TInt32 value) {
    return Arg{false, "", value};
}
inline Arg C(char c) {
    return I(TUint8(c));
}

struct Outcome {
    enum Kind { Slots, NewString, Edited, Error } kind;
    std::vector<TInt32> slots;  // Slots: the result slots
    std::string text;           // NewString: the new string; Edited: the first argument afterwards
    TInt32 code = 0;            // Error
};
// The result slots, from the first argument's slot on.
inline Outcome gives(std::vector<TInt32> slots) {
    return Outcome{Outcome::Slots, std::move(slots), "", 0};
}
inline Outcome gives(TInt32 value) {
    return gives(std::vector<TInt32>{value});
}
// One result slot holding a new string.
inline Outcome yields(const std::string& text) {
    return Outcome{Outcome::NewString, {}, text, 0};
}
// No result; the first argument (a string) now holds `text`.
inline Outcome leaves(const std::string& text) {
    return Outcome{Outcome::Edited, {}, text, 0};
}
inline Outcome fails(TInt32 code) {
    return Outcome{Outcome::Error, {}, "", code};
}

struct StringCase {
    TInt32 index;
    std::vector<Arg> args;
    Outcome outcome;
};

inline std::string describe(const StringCase& c) {
    std::ostringstream out;
    out << "String " << c.index << " (";
    for (size_t i = 0; i < c.args.size(); ++i) {
        if (i) out << ", ";
        if (c.args[i].isString)
            out << '"' << c.args[i].text << '"';
        else
            out << c.args[i].value;
    }
    out << ")";
    return out.str();
}

class StringNativeTest : public ::testing::Test, public NativeStack {
protected:
    TInt32 call(TInt32 index) { return stringNative(&state(), index); }

    // A new pointer cell that constructor 2 fills with a copy of `source`.
    TInt32 copyOf(TInt32 source) {
        const TInt32 copy = newCell();
        push(copy);
        push(source);
        EXPECT_EQ(call(2), -1);
        return copy;
    }

    void check(const std::vector<StringCase>& cases) {
        for (const StringCase& c : cases) {
            SCOPED_TRACE(describe(c));
            clear();
            for (const Arg& arg : c.args) push(arg.isString ? newString(arg.text) : arg.value);
            const TInt32 first = slot(0);
            const TInt32 topBefore = top();
            const Outcome& expected = c.outcome;
            switch (expected.kind) {
                case Outcome::Error:
                    EXPECT_RUNTIME_ERROR(call(c.index), expected.code);
                    EXPECT_EQ(top(), topBefore) << "a failed native leaves the stack as it was";
                    break;
                case Outcome::Slots: {
                    ASSERT_EQ(call(c.index), TInt32(expected.slots.size()) - 1);
                    ASSERT_EQ(top(), TInt32(expected.slots.size()) - 1);
                    std::vector<TInt32> left(state().stack, state().stack + expected.slots.size());
                    EXPECT_EQ(left, expected.slots);
                    break;
                }
                case Outcome::NewString:
                    ASSERT_EQ(call(c.index), 0);
                    EXPECT_NE(slot(0), first) << "a new string value";
                    EXPECT_EQ(text(slot(0)), expected.text);
                    break;
                case Outcome::Edited:
                    ASSERT_EQ(call(c.index), -1);
                    EXPECT_EQ(text(first), expected.text);
                    break;
            }
        }
    }
};
