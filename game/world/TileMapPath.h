#pragma once
// TileMapPath: a named route over a map in tile coordinates: node descriptions (location,
// wait, random extra wait, explicit facing, free properties) and a loop count. Maps carry
// them by name, map objects in their values, and the route search returns one; movable
// objects turn a path into their queue of PathNode steps.
#include "foundation/KFArray.h"
#include "foundation/KFVector3.h"

#include <vector>

class KFDictionary;

class TileMapPath : public KFObject {
public:
    TileMapPath();
    // {"loopCount", "nodes"}; elements of "nodes" that are no dictionaries are passed over.
    explicit TileMapPath(KFDictionary* description);
    TileMapPath(const TileMapPath&) = delete;
    TileMapPath& operator=(const TileMapPath&) = delete;

    // Subdividing stops making points once the new list holds this many nodes, so a huge
    // segment from a file cannot fill memory; every node of the path is still kept, whole
    // where its points were cut short.
    static const u32 kMaximumSubdividedNodes = 65536;

    float longestSegment() const { return mLongestSegment; }

    virtual KFDictionary* nodeAtIndex(u32 index) const;
    // With mergeStraight, a node without a wait that goes on in the last node's direction
    // replaces the last node instead of following it.
    virtual void addNode(KFDictionary* node, bool mergeStraight);
    virtual void setLoopCount(int loopCount);
    virtual int loopCount() const;
    virtual u32 nodeCount() const;
    virtual void addNode(float x, float y, float z, float delay, float delayRange, KFDictionary* properties,
                         bool mergeStraight);
    // The same as addNode(x, y, z, 0, 0, null, mergeStraight) for each point in turn, but a
    // description is made only for each node that stays: a route of many straight steps
    // keeps only its corners, and building the steps that merge away would cost more than
    // the whole search.
    void addPoints(const std::vector<KFVector3>& points, bool mergeStraight);
    virtual void addNodeInDirection(float dx, float dy, float dz, float distance, float delay, float delayRange,
                                    KFDictionary* properties, bool mergeStraight);
    // (2147483648, 2147483648, 2147483648) outside the list.
    virtual KFVector3 nodeLocation(u32 index) const;
    virtual float nodeDelay(u32 index) const;
    virtual float nodeDelayRange(u32 index) const;
    virtual KFVector3 nodeDirection(u32 index) const;
    virtual KFDictionary* nodeProperties(u32 index) const;
    virtual void addNodesFromPath(TileMapPath* other, bool mergeStraight);
    virtual void translate(float dx, float dy, float dz);
    virtual void reverse();
    // Splits every segment longer than the step into points one step apart. A step that is
    // not a positive finite number, or a node at no finite place, leaves the path as it is.
    virtual void subdivide(float step);

    KFString className() const override;

    ~TileMapPath() override;

private:
    int mLoopCount;
    float mLongestSegment;
    KFArray mNodes;
};
