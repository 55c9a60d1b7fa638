#pragma once
// GameStartPreparation: what a game's first frame reads and uploads, made ahead one piece a frame
// on a screen that stands before the start, so that the frame that starts the game only builds
// it: the title over its last frames before its idle timer starts the demonstration, and the
// continue screen while the player chooses a new game's chapter. The pieces change nothing a
// player can see or a game can tell: the rule tables the party's restore reads (made once in the
// process, as their first use would), the map's tiles (handed to the game that starts on that
// map, which then does not read its map file again), and the textures of the map's tile sets and
// of the figures the title's read-ahead found (uploaded from the pictures it decoded), each then
// drawn once unseen by the preparation's warm-up view, which its screen shows while it runs: the
// first draw of a texture is paid for there, and the draw keeps the texture budget from
// unloading it for a second. A preparation dropped before the start (a key on the title,
// another chapter, the screen going) leaves the tables and textures as any later start would
// make them; the tiles go.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class GameViewController;
class KFDictionary;
class KUView;
class TileDrawingWarmUpView;
class TileMap;

class GameStartPreparation : public KFObject {
public:
    // The save the game would start from (retained); the tile-set entries of the maps read ahead
    // (each a map's "tileMap" "tileSets" item) and the pictures of their figures, by resource name.
    GameStartPreparation(KFDictionary* save, const KFArray& tileSetEntries, const KFArray& pictureNames);
    // One for the save from what the process's map read-ahead found (null until it has handed
    // its findings over), its warm-up view put at the back of the host view.
    static GameStartPreparation* preparationFromReadAhead(KFDictionary* save, KUView* host);
    GameStartPreparation(const GameStartPreparation&) = delete;
    GameStartPreparation& operator=(const GameStartPreparation&) = delete;

    // Makes the next piece; false when none was left.
    virtual bool step();
    virtual bool isFinished() const;
    // The pieces made so far.
    u32 stepCount() const { return mNext; }
    // Hands what the game would read to the game that is about to load the save: the tiles, when
    // they were read; once.
    virtual void handTo(GameViewController* game);
    // The tiles read ahead, given up to the caller (retained) when they are of that map file;
    // else null, and the tiles stay.
    virtual TileMap* takeTiles(const KFString& mapFile);
    // The save's map file, as the save names it.
    const KFString& mapFile() const { return mMapFile; }
    // The class whose level table the rule tables' piece reads: the one of the member the save's
    // party leads with; empty when it has none.
    virtual KFString leadingClass() const;
    // The tiles read ahead (not retained), or null.
    TileMap* tiles() const { return mTiles; }
    // The view that draws each texture made once (unseen); the title shows it while the
    // preparation lives, which takes it out of its superview when it goes.
    TileDrawingWarmUpView* warmUpView() const { return mWarmUp; }

    KFString className() const override;

    ~GameStartPreparation() override;

private:
    void makeRuleTables();
    void readTiles();
    void makeTexture(u32 index);

    KFRef<KFDictionary> mSave;
    KFString mMapFile;
    // Tile-set entries first, then picture names: one texture each.
    KFArray mTextures;
    KFRef<TileMap> mTiles;
    KFRef<TileDrawingWarmUpView> mWarmUp;
    u32 mNext;
};
