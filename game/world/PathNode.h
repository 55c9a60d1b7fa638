#pragma once
// PathNode: one step of a movable object's queue, in pixels: a unit direction (or zero for a
// turn or a wait in place), the distance to go, the wait before it with its random extra,
// and the node's free properties. Read only while queued; a movable object refills the nodes of
// its finished paths instead of making new ones.
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"
#include "foundation/KFVector3.h"

class KFDictionary;

class PathNode : public KFObject {
public:
    // The properties are retained.
    PathNode(float dx, float dy, float dz, float distance, float delay, float delayRange,
             KFDictionary* properties);
    PathNode(const PathNode&) = delete;
    PathNode& operator=(const PathNode&) = delete;

    // Refills a spare node as the constructor fills a new one (the old properties released).
    void reset(float dx, float dy, float dz, float distance, float delay, float delayRange, KFDictionary* properties);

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
    KFRef<KFDictionary> mProperties;
};
