#include "game/rules/RandomSource.h"

#include <cmath>

namespace {

RandomSource* gSharedSource = nullptr;

// Knuth's 64-bit linear congruential step; the high bits, the well-mixed ones, are kept.
const u64 kRandomSourceMultiplier = 6364136223846793005ull;
const u64 kRandomSourceIncrement = 1442695040888963407ull;

} // namespace

RandomSource::RandomSource() : mState(0) {
    setSeed(0);
}

RandomSource* RandomSource::sharedSource() {
    if (!gSharedSource) {
        gSharedSource = new RandomSource();
    }
    return gSharedSource;
}

void RandomSource::setSharedSource(RandomSource* source) {
    if (source) {
        source->retain();
    }
    if (gSharedSource) {
        gSharedSource->release();
    }
    gSharedSource = source;
}

u32 RandomSource::nextValue() {
    mState = mState * kRandomSourceMultiplier + kRandomSourceIncrement;
    return (u32)(mState >> 33) & 0x7fffffffu;
}

void RandomSource::setSeed(u32 seed) {
    mState = seed;
}

float RandomSource::roll() {
    u32 value = sharedSource()->nextValue() & 0x7fffffffu;
    float result = (float)((double)value * (1.0 / 2147483648.0));
    // Values within 64 of 2^31 round to 1.0 as a float; a roll must stay below every chance of 1.
    return result < 1.0f ? result : std::nextafter(1.0f, 0.0f);
}

u32 RandomSource::pick(u32 n) {
    u32 value = sharedSource()->nextValue() & 0x7fffffffu;
    return n == 0 ? 0 : value % n;
}

RandomSource::~RandomSource() {}
