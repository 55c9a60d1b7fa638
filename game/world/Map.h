#pragma once
// Map: one playable map of the game. It owns the tile map with the map's tiles, layers and
// stored objects, reads the map-level settings out of its properties (script, music, camera
// mode, warping, wrapping, thumbnail, enemy regions, tile-property overrides, per-chapter
// overrides), owns the script handler of the map's cues, keeps the objects standing on each
// tile, and finds routes over its tiles for movable objects. The game flow makes one for
// every map it opens; actors, the camera and movable objects ask it about the ground.
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRect.h"
#include "foundation/KFRef.h"
#include "foundation/KFSize.h"
#include "foundation/KFString.h"
#include "foundation/KFVector3.h"

class ScriptCaller;
class TileMap;
class TileMapPath;

class Map : public KFObject {
public:
    // A name without an extension (or with a one-character one) is read as "<name>.ktilemap";
    // a relative name is a resource name. A file that cannot be read gives a 0 × 0 map.
    explicit Map(const KFString& path);
    // The same map over tiles already read from its file (retained; null reads the file), so
    // that a file checked with tileMapIfLoads is not read a second time.
    Map(const KFString& path, TileMap* tiles);
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // The path of a tile set's file that is there but damaged, or the null string: a picture
    // that does not decode (the whole map would be black) or a property table that is no
    // tile-set table (the map would have no walls, doors or battle ground).
    static KFString damagedTileSetFile(const TileMap* tiles);
    // Whether the file named as the constructor names it reads as a map with cells and layers;
    // a map that does not (missing, unreadable, damaged) must not be opened.
    static bool fileLoads(const KFString& path);
    // The same check, keeping what it read: the file's tile map (a new one the caller
    // releases) when it loads, else null.
    static TileMap* tileMapIfLoads(const KFString& path);

    KFString path() const;
    TileMap* tileMap() const { return mTileMap; }
    // Its file gave a map with cells and layers: an empty or damaged file gives a 0 × 0 map
    // that would open as an empty black screen.
    bool isLoaded() const;
    // Null when the program has no scripts (WorldScripts).
    ScriptCaller* scriptHandler() const { return mScriptHandler; }

    u32 width() const;
    u32 height() const;
    u32 tileWidth() const;
    u32 tileHeight() const;
    KFSize pixelSize() const;

    bool hasEnemies() const { return mEnemies != nullptr; }
    // A new array sharing the banks' list.
    KFRef<KFArray> audioBanks() const { return KFRef<KFArray>::adopt(new KFArray(mAudioBanks)); }
    virtual void setBackgroundMusic(const KFString& name);
    KFString backgroundMusic() const { return mBackgroundMusic; }
    KFString cameraMode() const { return mCameraMode; }
    bool canWarp() const { return mCanWarp; }
    bool repeats() const { return mRepeats; }
    KFString mapThumbnail() const { return mMapThumbnail; }

    // The tile map's stored objects, no reference added.
    KFObject* assets() const;
    KFDictionary* paths() const;
    KFDictionary* properties() const;

    bool isValidTile(int x, int y) const;
    // The tile set's "default" and "tile-<gid>" properties of the tile in layer 0, then the
    // map's "tile-<x>_<y>" and "override", later keys winning; empty outside the map.
    virtual KFDictionary tilePropertiesAt(int x, int y);
    // The enemy set of the region holding the tile, or null.
    virtual KFObject* enemySetAt(int x, int y) const;
    virtual KFDictionary* exitNamed(const KFString& name) const;
    // (tile x, tile y, z): a stored entrance of that name, else a name "location_<x>_<y>",
    // else the middle of the map.
    virtual KFVector3 locationForEntrance(const KFString& name) const;

    // The objects standing on each tile: one entry per object, in arrival order. Positions
    // outside the map are ignored; an emptied list leaves its tile, so objectsAt gives null.
    virtual void addObjectAt(int x, int y, KFObject* object);
    virtual void removeObjectAt(int x, int y, KFObject* object);
    virtual KFArray* objectsAt(int x, int y) const;

    virtual u32 collisionFlagsAt(int x, int y) const;

    // A route of tile steps from start to goal (tile x and y; z unused), as a new path the
    // caller owns whose nodes run from the first step to the goal, straight runs merged; null
    // when there is none, when start and goal are the same tile, or when either lies outside
    // the map. With acceptBlockedGoal the goal tile itself may be entered whatever its walls.
    // A limit of four zeros is the whole map; otherwise the route stays inside it.
    virtual TileMapPath* findPath(bool allowDiagonals, const KFVector3& start, const KFVector3& goal,
                                  bool acceptBlockedGoal, const KFRect& limit);

    KFString className() const override;

    ~Map() override;

private:
    static bool isUsableTileMap(const TileMap* tiles);
    // One node of the route search per tile, reused by every search.
    struct SearchNode {
        u32 state;
        float g;
        float h;
        s32 x;
        s32 y;
        s32 parentX;
        s32 parentY;
        SearchNode* parent;
        SearchNode* next;
    };
    struct SearchBounds {
        s32 left;
        s32 top;
        s32 right;
        s32 bottom;
    };

    void readSettings(const KFString& name);
    void readStoryOverrides();
    KFString scriptName(const KFString& name) const;
    u32 tileIndex(int x, int y) const { return u32(x) + u32(y) * width(); }

    u32 searchFlagsForGid(u16 gid);
    u32 searchFlagsAt(int x, int y);
    bool moveAllowed(int fromX, int fromY, int dx, int dy);
    void resetSearchNodes(const SearchBounds& bounds);
    bool evaluateNeighbour(SearchNode* node, int dx, int dy, int goalX, int goalY, bool acceptBlockedGoal,
                           const SearchBounds& limit, SearchNode** openList);
    TileMapPath* buildPath(SearchNode* goal, int startX, int startY) const;

    KFString mPath;
    KFRef<TileMap> mTileMap;
    std::vector<SearchNode> mSearchNodes;
    // Collision flags by tile id, each looked up once per search (a stamp per id tells
    // which search filled it in): the tile map's lookup goes through a property name.
    std::vector<u32> mSearchGidFlags;
    std::vector<u32> mSearchGidStamps;
    u32 mSearchStamp = 0;
    KFArray mAudioBanks;
    KFString mBackgroundMusic;
    KFString mCameraMode;
    bool mRepeats;
    bool mCanWarp;
    KFString mMapThumbnail;
    KFRef<KFDictionary> mEnemies;
    std::vector<KFRef<KFArray>> mTileObjects;
    // Emptied tile lists kept for the next tile an object steps on, so walking allocates none.
    std::vector<KFRef<KFArray>> mSpareObjectLists;
    KFRef<KFDictionary> mTileProperties;
    KFRef<ScriptCaller> mScriptHandler;
};
