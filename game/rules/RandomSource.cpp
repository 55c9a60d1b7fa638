/*
 * Keeps one shared generator in a slot that is filled on first use, and reduces its raw values to
 * rolls and picks, each call drawing exactly one value.
 */
#include "game/rules/RandomSource.h"

#include "game/world/SharedInstance.h"

namespace {

KFRef<RandomSource>& sharedRandomSourceSlot() {
    return sharedInstanceSlot<RandomSource>();
}

} // namespace

RandomSource::RandomSource() {}

RandomSource* RandomSource::sharedSource() {
    if (!sharedRandomSourceSlot()) {
        sharedRandomSourceSlot() = KFRef<RandomSource>::adopt(new RandomSource());
    }
    return sharedRandomSourceSlot();
}

void RandomSource::setSharedSource(RandomSource* source) {
    sharedRandomSourceSlot() = source;
}

float RandomSource::roll() {
    return unitValue(sharedSource()->nextValue());
}

u32 RandomSource::pick(u32 n) {
    // The top bit is dropped before the remainder: 0x80000005 counts as 5, so pick(4) gives 1.
    u32 value = sharedSource()->nextValue() & 0x7fffffffu;
    return n == 0 ? 0 : value % n;
}

KFString RandomSource::className() const {
    return KFString("RandomSource");
}

RandomSource::~RandomSource() {}
