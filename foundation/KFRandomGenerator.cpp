/*
 * Advances one 64-bit state by multiply and add, and gives out its top 31 bits as the draw.
 */
#include "foundation/KFRandomGenerator.h"

#include <cmath>

namespace {

const u64 kRandomGeneratorMultiplier = 6364136223846793005ull;
const u64 kRandomGeneratorIncrement = 1442695040888963407ull;

} // namespace

KFRandomGenerator::KFRandomGenerator() : mState(0) {}

u32 KFRandomGenerator::nextValue() {
    // Unsigned arithmetic wraps modulo 2^64, which the sequence relies on. From state 0 the first
    // draw is 167951807.
    mState = mState * kRandomGeneratorMultiplier + kRandomGeneratorIncrement;
    return u32(mState >> 33) & 0x7fffffffu;
}

void KFRandomGenerator::setSeed(u32 seed) {
    mState = seed;
}

u64 KFRandomGenerator::state() const {
    return mState;
}

void KFRandomGenerator::setState(u64 state) {
    mState = state;
}

float KFRandomGenerator::unitValue(u32 value) {
    // Bit 31 is masked off, and the product is exact as a double until it narrows: 0x40000000
    // gives 0.5.
    float result = float(double(value & 0x7fffffffu) * (1.0 / 2147483648.0));
    // Values within 64 of 2^31 round to 1.0 as a float.
    return result < 1.0f ? result : std::nextafter(1.0f, 0.0f);
}

KFString KFRandomGenerator::className() const {
    return KFString("KFRandomGenerator");
}

KFRandomGenerator::~KFRandomGenerator() {}
