#include "game/rules/RandomSource.h"

namespace {

RandomSource* gSharedSource = nullptr;

} // namespace

RandomSource::RandomSource() {}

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

float RandomSource::roll() {
    return unitValue(sharedSource()->nextValue());
}

u32 RandomSource::pick(u32 n) {
    u32 value = sharedSource()->nextValue() & 0x7fffffffu;
    return n == 0 ? 0 : value % n;
}

KFString RandomSource::className() const {
    return KFString("RandomSource");
}

RandomSource::~RandomSource() {}
