#pragma once
// PathNode: one step of a movable object's queue, in pixels: a unit direction (or zero for a
// turn or a wait in place), the distance to go, the wait before it with its random extra,
// and the node's free properties. Built whole; read only.
#include "foundation/KFVector3.h"
#include "foundation/KFObject.h"

class KFDictionary;

class PathNode : public KFObject {
public:
    // The properties are retained.
    PathNode(float dx, float dy, float dz, float distance, float delay, float delayRange,
             KFDictionary* properties);
    PathNode(const PathNode&) = delete;
    PathNode& operator=(const PathNode&) = delete;

    KFVector3 direction() const { return mDirection; }
    float distance() const { return mDistance; }
    float delay() const { return mDelay; }
    float delayRange() const { return mDelayRange; }
    KFDictionary* properties() const { return mProperties; }

    KFString className() const override;

    ~PathNode() override;

private:
    KFVector3 mDirection;
    float mDistance;
    float mDelay;
    float mDelayRange;
    KFDictionary* mProperties;
};
