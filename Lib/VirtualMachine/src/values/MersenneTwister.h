#pragma once
// The Mersenne Twister MT19937, seeded the classic way: x0 = seed and
// xi = 69069 x x(i-1) mod 2^32 for i = 1..623. One generator belongs to each
// virtual machine, which seeds it from clock() when it is created; tests seed
// it themselves.
#include "Types.h"

class MersenneTwister {
public:
    static constexpr TInt32 kStateWords = 624;
    // The seed 0 would leave the whole state 0, and the generator would give
    // nothing but zeros; it is replaced by this one.
    static constexpr TUint32 kSeedForZero = 4357;

    explicit MersenneTwister(TUint32 seed) { setSeed(seed); }
    // The seed a new virtual machine uses: the processor time, clock().
    static TUint32 clockSeed();

    void setSeed(TUint32 seed);
    // The next 32-bit output.
    TUint32 next();

private:
    void regenerate();

    TUint32 mState[kStateWords];
    TInt32 mIndex;  // next state word to temper; kStateWords when spent
};
