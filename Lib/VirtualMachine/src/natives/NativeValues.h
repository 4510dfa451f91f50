#pragma once
// Handler shapes shared by the families of plain values (numbers, characters,
// colours, geometry): a value or a variable goes through a function and the
// result replaces the arguments; a variable is assigned or updated in place.
//
// A value is read from the argument slots by its type: an int or a character
// from one slot, a fixed or a double from two (the low word first), a float
// from one, and a struct of words (geometry values) from as many as it has.
// A variable is the value a reference argument designates.
//
// The function of a handler either takes just its operands or, when the
// operation is one member of a family of similar ones (the six comparisons,
// the four arithmetic operations, the fields of a rectangle), its operands
// and the entry's form, which tells the members apart.
#include <type_traits>

#include "Comparison.h"
#include "NativeTable.h"

namespace NativeValues {

// The next value of type T from the argument slots.
template <typename T>
T next(NativeArguments& args) {
    if constexpr (std::is_same<T, TInt64>::value) {
        return args.wide();
    } else if constexpr (std::is_same<T, double>::value) {
        return args.real();
    } else if constexpr (std::is_same<T, float>::value) {
        return args.single();
    } else if constexpr (std::is_integral<T>::value) {
        return T(args.integer());
    } else {
        return args.value<T>();
    }
}

// Leaves `value` as the result, in as many slots as its type takes.
template <typename T>
TInt32 result(const NativeArguments& args, const T& value) {
    if constexpr (std::is_same<T, bool>::value) {
        return args.resultBool(value);
    } else if constexpr (std::is_same<T, TInt64>::value) {
        return args.resultWide(value);
    } else if constexpr (std::is_same<T, double>::value) {
        return args.resultDouble(value);
    } else if constexpr (std::is_same<T, float>::value) {
        return args.resultFloat(value);
    } else if constexpr (std::is_same<T, OString>::value) {
        return args.resultString(value);
    } else if constexpr (std::is_integral<T>::value) {
        return args.resultWord(TInt32(value));
    } else {
        static_assert(sizeof(T) % 4 == 0, "a run of words");
        TInt32 words[sizeof(T) / 4];
        std::memcpy(words, &value, sizeof(T));
        for (TInt32 i = 0; i < TInt32(sizeof(T) / 4); ++i) args.slot(i) = words[i];
        return args.resultSlots(TInt32(sizeof(T) / 4));
    }
}

// function(operands...), or function(operands..., form) for a family member.
template <auto function, typename... Operands>
auto apply(NativeForm form, const Operands&... operands) {
    if constexpr (std::is_invocable<decltype(function), const Operands&..., NativeForm>::value)
        return function(operands..., form);
    else
        return function(operands...);
}

// ---- Results from values and variables

// A value of type T, through `function`.
template <typename T, auto function>
TInt32 map(NativeArguments& args, NativeForm form) {
    const T value = next<T>(args);
    return result(args, apply<function>(form, value));
}
// Two values of type T, through `function`.
template <typename T, auto function>
TInt32 combine(NativeArguments& args, NativeForm form) {
    const T a = next<T>(args);
    const T b = next<T>(args);
    return result(args, apply<function>(form, a, b));
}
// The variable of type T that the argument refers to, through `function`.
template <typename T, auto function>
TInt32 mapVariable(NativeArguments& args, NativeForm form) {
    const T value = args.load<T>();
    return result(args, apply<function>(form, value));
}
// A string argument, through `function`.
template <auto function>
TInt32 mapString(NativeArguments& args, NativeForm form) {
    const OString& text = args.string();
    return result(args, apply<function>(form, text));
}
// No arguments: a constant.
template <typename T, T value>
TInt32 constant(NativeArguments& args, NativeForm) {
    return result(args, value);
}
// The first argument is not read; the rest are `handler`'s, and its result
// replaces them all.
template <NativeHandler handler>
TInt32 skippingFirst(NativeArguments& args, NativeForm form) {
    args.skip();
    return handler(args, form);
}

// ---- Variables: the first argument refers to a variable of type T.

// The variable receives what `make` reads from the other arguments.
template <typename T, T (*make)(NativeArguments&, NativeForm)>
TInt32 assign(NativeArguments& args, NativeForm form) {
    args.skip();
    const T value = make(args, form);
    args.store<T>(0, value);
    return args.none();
}
// The variable's value as `change` leaves it; `change` reads the other arguments.
template <typename T, void (*change)(T&, NativeArguments&, NativeForm)>
TInt32 update(NativeArguments& args, NativeForm form) {
    T value = args.load<T>();
    change(value, args, form);
    args.store<T>(0, value);
    return args.none();
}

// ---- Common functions for the shapes above

template <typename T>
T same(const T& value) {
    return value;
}
template <typename T>
T zero(NativeArguments&, NativeForm) {
    return T{};
}
// The next value as it stands, or the variable the next argument refers to.
template <typename T>
T nextValue(NativeArguments& args, NativeForm) {
    return next<T>(args);
}
template <typename T>
T nextVariable(NativeArguments& args, NativeForm) {
    return args.load<T>();
}
// The variable becomes `operate`(itself, the next value) for the form's operation.
template <typename T, T (*operate)(T, T, NativeForm)>
void operateOn(T& value, NativeArguments& args, NativeForm operation) {
    value = operate(value, next<T>(args), operation);
}
// The comparison the form names (a Comparison::Kind), as 1 or 0.
template <typename T>
bool compare(const T& a, const T& b, NativeForm kind) {
    return Comparison::compare(Comparison::Kind(kind), a, b);
}
// Form 0: equal; form 1: different.
template <typename T>
bool equality(const T& a, const T& b, NativeForm different) {
    return (a == b) != (different != 0);
}

}  // namespace NativeValues
