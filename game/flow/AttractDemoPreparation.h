#pragma once
// AttractDemoPreparation: what the title's demonstration reads and uploads first, made over the
// title's last frames before its idle timer starts it, one piece a frame, so that the frame that
// starts the demonstration only builds the game. The pieces change nothing a player can see or
// a game can tell: the rule tables the party's restore reads (made once in the process, as their
// first use would), the map's tiles (handed to the demonstration's game, which then does not read
// its map file again), and the textures of the map's tile sets and of the figures the title's
// read-ahead found (uploaded from the pictures it decoded), each then drawn once unseen by the
// preparation's warm-up view, which the title shows while it runs: the first draw of a texture is
// paid for there, and the draw keeps the texture budget from unloading it for a second, longer
// than the preparation runs ahead. When the player presses a key first, the preparation is
// dropped: the tables and textures stay as any later start would make them, the tiles go.
#include "foundation/KFArray.h"
#include "foundation/KFString.h"

class GameViewController;
class KFDictionary;
class TileDrawingWarmUpView;
class TileMap;

class AttractDemoPreparation : public KFObject {
public:
    // The demonstration's save (retained); the tile-set entries of the maps read ahead (each a
    // map's "tileMap" "tileSets" item) and the pictures of their figures, by resource name.
    AttractDemoPreparation(KFDictionary* save, const KFArray& tileSetEntries, const KFArray& pictureNames);
    AttractDemoPreparation(const AttractDemoPreparation&) = delete;
    AttractDemoPreparation& operator=(const AttractDemoPreparation&) = delete;

    // Makes the next piece; false when none was left.
    virtual bool step();
    virtual bool isFinished() const;
    // The pieces made so far.
    u32 stepCount() const { return mNext; }
    // Hands what the game would read to the game that is about to load the save: the tiles, when
    // they were read; once.
    virtual void handTo(GameViewController* game);
    // The tiles read ahead (not retained), or null.
    TileMap* tiles() const { return mTiles; }
    // The view that draws each texture made once (unseen); the title shows it while the
    // preparation lives, which takes it out of its superview when it goes.
    TileDrawingWarmUpView* warmUpView() const { return mWarmUp; }

    KFString className() const override;

    ~AttractDemoPreparation() override;

private:
    void makeRuleTables();
    void readTiles();
    void makeTexture(u32 index);

    KFDictionary* mSave;
    KFString mMapFile;
    // Tile-set entries first, then picture names: one texture each.
    KFArray mTextures;
    TileMap* mTiles;
    TileDrawingWarmUpView* mWarmUp;
    u32 mNext;
};
