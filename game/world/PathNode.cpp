/*
 * Fills a queue step with its values, either on construction or again through reset, so that one
 * node can serve many steps in turn.
 */
#include "game/world/PathNode.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

PathNode::PathNode(float dx, float dy, float dz, float distance, float delay, float delayRange,
                   KFDictionary* properties)
    : mDirection(KFMakeVector3(dx, dy, dz)), mDistance(distance), mDelay(delay), mDelayRange(delayRange),
      mProperties(properties) {}

// Overwrites each field, so nothing of the finished step carries over into the next one.
void PathNode::reset(float dx, float dy, float dz, float distance, float delay, float delayRange,
                     KFDictionary* properties) {
    mDirection = KFMakeVector3(dx, dy, dz);
    mDistance = distance;
    mDelay = delay;
    mDelayRange = delayRange;
    mProperties = properties;
}

KFString PathNode::className() const {
    return "PathNode";
}

PathNode::~PathNode() {}
