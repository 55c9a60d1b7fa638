#include "game/world/PathNode.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

PathNode::PathNode(float dx, float dy, float dz, float distance, float delay, float delayRange,
                   KFDictionary* properties)
    : mDirection(KFMakeVector3(dx, dy, dz)), mDistance(distance), mDelay(delay), mDelayRange(delayRange),
      mProperties(properties) {
    if (mProperties)
        mProperties->retain();
}

void PathNode::reset(float dx, float dy, float dz, float distance, float delay, float delayRange,
                     KFDictionary* properties) {
    if (properties)
        properties->retain();
    if (mProperties)
        mProperties->release();
    mDirection = KFMakeVector3(dx, dy, dz);
    mDistance = distance;
    mDelay = delay;
    mDelayRange = delayRange;
    mProperties = properties;
}

KFString PathNode::className() const {
    return "PathNode";
}

PathNode::~PathNode() {
    if (mProperties)
        mProperties->release();
}
