#pragma once
// MovableObject: the base of everything on a map that moves by itself (map characters, the
// camera). It keeps a facing, a speed, the map it stands on and a queue of PathNode steps
// that it works through frame by frame: single steps from the game flow, named paths, and
// routes the map's search finds. When the queue is done it fires its script cue
// "onPathCompletion", which is how scripts go on after a movement. Positions are map
// pixels; locations are tiles; speed 1 is one pixel per 1/60 s.
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRandomGenerator.h"
#include "foundation/KFRef.h"
#include "foundation/KFVector3.h"

class Map;
class PathNode;
class ScriptCaller;
class TileMapPath;

class MovableObject : public KFObject {
public:
    MovableObject();
    MovableObject(const MovableObject&) = delete;
    MovableObject& operator=(const MovableObject&) = delete;

    // The paths' chances (a pause's length, the way of a step without a direction) come from a
    // generator of their own, not the C library's `rand`, which the drawing code draws from as
    // often as a frame needs: a fixed seed then walks every character the same way.
    static void setRandomSeed(u32 seed);
    // One raw value in [0, 2^31), as a path draws it.
    static u32 nextRandomValue();
    // The paths' generator itself, made on first use (a test keeper puts its state back).
    static KFRandomGenerator* randomGenerator();

    virtual void didStartMoving();
    virtual void didStopMoving();
    // afterNode: a step had begun (the node index is not 0).
    virtual void didReachNode(bool afterNode, KFDictionary* properties);
    virtual void didCompletePath();
    // True when the queue is done; a replay of a looping queue starts over instead.
    virtual bool checkPathCompletion();
    virtual void beginNextNode();
    // Moves one frame along a unit direction; returns the distance moved.
    virtual float moveInDirection(float dx, float dy, float dz, float dt) = 0;
    virtual void willReachNode() = 0;
    // Where the queued steps end (every step still held in the queue counted), kept as steps
    // are queued rather than summed again.
    virtual KFVector3 pathEndPosition();
    virtual bool occupiesTiles();
    virtual void reserveLocation(const KFVector3& location);
    virtual void setLocation(float x, float y, float z);
    virtual KFVector3 location();
    virtual void setPosition(float x, float y, float z) = 0;
    virtual KFVector3 position() = 0;
    virtual void setSpeed(float speed);
    virtual float speed();
    // The map is not retained.
    virtual void setMap(Map* map);
    virtual Map* map();
    // Replays of the whole queue after it is done; negative replays it forever.
    virtual void setPathLoopCount(int count);
    virtual int pathLoopCount();
    // The queued steps; null when nothing is queued.
    virtual KFArray* pathNodes();
    virtual void setDirection(float x, float y, float z);
    virtual KFVector3 direction();
    virtual bool movesOnGrid();
    virtual bool isMoving();
    // Null when the program has no scripts (WorldScripts).
    virtual ScriptCaller* scriptHandler();
    virtual void setCurrentNodeProperties(KFDictionary* properties);
    virtual KFDictionary* currentNodeProperties();
    virtual KFDictionary* values();
    // Tile to pixel (the tile's centre) and back; unchanged without a map or a tile size.
    virtual KFVector3 positionForLocation(const KFVector3& location);
    virtual KFVector3 locationForPosition(const KFVector3& position);
    virtual bool canMoveTo(float x, float y, float z, bool explicitDirection);
    // The object's own "paths" value first, then the map's; looked up once per name.
    virtual TileMapPath* pathNamed(const KFString& name);
    // The steps one queue holds: a script may ask for a path cut into tens of thousands, and
    // each is kept (and walked) until the path completes.
    static constexpr u32 kPathNodeCap = 4096;
    // The steps one frame's update may reach: walking, a step spans many frames, so a frame
    // reaches one; only steps of no length (turns, cues) come several in a frame.
    static constexpr u32 kArrivalsPerUpdate = 8;
    // One step in pixels; the first step of an idle queue begins at once. False, queueing
    // nothing, when the queue holds kPathNodeCap steps.
    virtual bool addPathNode(float dx, float dy, float dz, float distance, float delay, float delayRange,
                             KFDictionary* properties);
    // The steps queued now, the finished ones of a path still running included.
    u32 pathNodeCount() const { return mPathNodes.count(); }
    // Nodes start to start + count − 1 of the path (wrapping round); count −1 takes the whole
    // path as it is with its loop count, any other count indexes it cut into one-tile steps.
    // The steps past the queue's cap are left out.
    virtual void addPath(TileMapPath* path, int start, int count);
    virtual bool addPathNamed(const KFString& name, int start, int count);
    // Walks the route the map finds to the location; false without a map or a route.
    virtual bool findPathToLocation(float x, float y, float z);
    virtual void clearPath();
    virtual void moveStep(float dt);
    // The per-frame entry point, dt in seconds.
    virtual void update(float dt);
    virtual void skipToNextNode();

    KFString className() const override;

    ~MovableObject() override;

private:
    // The frame's work after the current step reached its target; false when the frame ends.
    bool arrive();
    float tileWidthOrOne();
    bool hasPath() const { return mPathNodes.count() > 0; }
    KFRef<PathNode> newPathNode(float dx, float dy, float dz, float distance, float delay, float delayRange,
                                KFDictionary* properties);
    // Empties the queue, keeping its nodes for the next steps.
    void recyclePathNodes();

    KFVector3 mDirection;
    float mSpeed;
    Map* mMap;
    // The queue (empty when there is no path) and the nodes of finished paths, both kept so
    // that a walk in steady state allocates nothing.
    KFArray mPathNodes;
    KFArray mSpareNodes;
    int mPathLoopCount;
    u32 mNodeIndex;
    float mDelayRemaining;
    KFVector3 mTarget;
    // The sum of the queued steps' travel.
    KFVector3 mQueuedTravel;
    KFVector3 mNodeDirection;
    KFRef<KFDictionary> mCurrentNodeProperties;
    bool mMoving;
    KFRef<ScriptCaller> mScriptHandler;
    KFRef<KFDictionary> mValues;
    KFDictionary mPathCache;
};
