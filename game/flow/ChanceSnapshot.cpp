/*
 * Reads both shared generators' states into plain numbers at construction and writes them back on
 * request.
 */
#include "game/flow/ChanceSnapshot.h"

#include "game/rules/RandomSource.h"
#include "game/world/MovableObject.h"

ChanceSnapshot::ChanceSnapshot()
    : mDice(RandomSource::sharedSource()->state()), mPaths(MovableObject::randomGenerator()->state()) {}

KFString ChanceSnapshot::className() const {
    return KFString("ChanceSnapshot");
}

// Leaves the saved states unchanged, so a second call rewinds to the same point.
void ChanceSnapshot::restore() const {
    RandomSource::sharedSource()->setState(mDice);
    MovableObject::randomGenerator()->setState(mPaths);
}

// Destruction restores nothing: restore() must be called explicitly.
ChanceSnapshot::~ChanceSnapshot() {}
