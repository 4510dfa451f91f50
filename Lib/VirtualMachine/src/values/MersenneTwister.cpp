/*
 * Implements MT19937. setSeed fills the 624-word state and marks it spent, regenerate twists the
 * whole state at once, and next tempers one word per call. The first call to next after seeding
 * therefore regenerates.
 */
#include "MersenneTwister.h"

#include <ctime>

namespace {

constexpr TInt32 kShift = 397;
constexpr TUint32 kMatrix = 0x9908B0DFu;
constexpr TUint32 kUpperBit = 0x80000000u;
constexpr TUint32 kLowerBits = 0x7FFFFFFFu;

}  // namespace

// The state of 624 words and an index: the 2500 bytes the VM reserves for it.
static_assert(sizeof(MersenneTwister) == 2500, "generator state size");

TUint32 MersenneTwister::clockSeed() {
    return TUint32(std::clock());
}

void MersenneTwister::setSeed(TUint32 seed) {
    mState[0] = seed != 0 ? seed : kSeedForZero;
    for (TInt32 i = 1; i < kStateWords; ++i) mState[i] = 69069u * mState[i - 1];
    mIndex = kStateWords;
}

void MersenneTwister::regenerate() {
    for (TInt32 i = 0; i < kStateWords; ++i) {
        // Joins the top bit of word i with the low 31 bits of the next word. For i + 397 past 623
        // the index wraps to words this pass has already replaced.
        TUint32 y = (mState[i] & kUpperBit) | (mState[(i + 1) % kStateWords] & kLowerBits);
        mState[i] = mState[(i + kShift) % kStateWords] ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0);
    }
    mIndex = 0;
}

TUint32 MersenneTwister::next() {
    if (mIndex >= kStateWords) regenerate();
    TUint32 y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}
