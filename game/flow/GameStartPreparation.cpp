/*
 * Splits the loading a game start needs into numbered pieces, and a counter moves on by one with
 * each call to step. Piece 0 fills the shared rule tables, piece 1 reads the save's map tiles, and
 * each later piece loads one texture and gives it to the warm-up view. The tiles then leave by one
 * of two ways, handTo or takeTiles, and whichever comes first empties the slot. Without a save,
 * the pieces for the tiles and the level table find no name and do nothing.
 */
#include "game/flow/GameStartPreparation.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFRef.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapReadAheadTask.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Levels.h"
#include "game/rules/Party.h"
#include "game/rules/SpellLibrary.h"
#include "game/world/Map.h"
#include "game/world/TileDrawingWarmUpView.h"
#include "game/world/TileMap.h"
#include "game/world/TileSet.h"
#include "graphics/KGTexture.h"

namespace {
// The rule tables, then the tiles, then the textures.
const u32 kRuleTablesStep = 0;
const u32 kTilesStep = 1;
// Piece numbers from here on map to texture indices by subtraction: piece 2 is texture 0, piece 5
// is texture 3.
const u32 kFirstTextureStep = 2;
} // namespace

GameStartPreparation::GameStartPreparation(KFDictionary* save, const KFArray& tileSetEntries,
                                           const KFArray& pictureNames)
    : mSave(save), mWarmUp(KFRef<TileDrawingWarmUpView>::adopt(
                       new TileDrawingWarmUpView(0.0f, 0.0f, 16.0f, 16.0f, KFArray()))),
      mNext(0) {
    if (mSave) {
        mMapFile = GameSaveData(mSave).mapFile();
    }
    // Entries of another type are dropped here, because makeTexture casts a dictionary to a
    // tile-set entry and takes whatever else it finds as a picture name.
    for (u32 i = 0; i < tileSetEntries.count(); i++) {
        if (tileSetEntries.objectAtIndex(i)->objectType() == KFObjectTypeDictionary) {
            mTextures.addObject(tileSetEntries.objectAtIndex(i));
        }
    }
    for (u32 i = 0; i < pictureNames.count(); i++) {
        if (pictureNames.objectAtIndex(i)->objectType() == KFObjectTypeString) {
            mTextures.addObject(pictureNames.objectAtIndex(i));
        }
    }
}

GameStartPreparation* GameStartPreparation::preparationFromReadAhead(KFDictionary* save, KUView* host) {
    if (!save || !host || !MapReadAheadTask::isSharedDone()) {
        return nullptr;
    }
    // The caller receives the reference made by new and has to release it.
    GameStartPreparation* preparation = new GameStartPreparation(save, MapReadAheadTask::sharedTileSetEntries(),
                                                                 MapReadAheadTask::sharedPictureNames());
    host->insertSubviewAtIndex(preparation->warmUpView(), 0);
    return preparation;
}

KFString GameStartPreparation::leadingClass() const {
    KFDictionary* leader = mSave ? Party::savedLeadingMember(GameSaveData(mSave).party()) : nullptr;
    return stringValueForKey(leader, "class", KFString(""));
}

KFString GameStartPreparation::className() const {
    return "GameStartPreparation";
}

bool GameStartPreparation::isFinished() const {
    // With three textures the pieces are 0 to 4, so this turns true once mNext reaches 5.
    return mNext >= kFirstTextureStep + mTextures.count();
}

bool GameStartPreparation::step() {
    if (isFinished()) {
        return false;
    }
    // The counter moves before the work, so a piece that finds nothing to load still counts as
    // made and is not tried again.
    u32 piece = mNext++;
    if (piece == kRuleTablesStep) {
        makeRuleTables();
    } else if (piece == kTilesStep) {
        readTiles();
    } else {
        makeTexture(piece - kFirstTextureStep);
    }
    return true;
}

// Restoring the party reads the item, spell and level tables, each made once in the process.
void GameStartPreparation::makeRuleTables() {
    ItemLibrary::sharedLibrary();
    SpellLibrary::sharedLibrary();
    KFString kind = leadingClass();
    if (kind.length() > 0) {
        Levels::levelsForKey(kind);
    }
}

void GameStartPreparation::readTiles() {
    if (mMapFile.length() > 0) {
        mTiles.resetAdopting(Map::tileMapIfLoads(mMapFile));
    }
}

// Made as the map and the figures make them (a tile set's from its entry, a figure's by name),
// so that their first use finds them loaded; one the texture budget has unloaded since the
// title made it is loaded again.
void GameStartPreparation::makeTexture(u32 index) {
    KFObject* source = mTextures.objectAtIndex(index);
    KGTexture* texture = nullptr;
    KFRef<TileSet> set;
    if (source->objectType() == KFObjectTypeDictionary) {
        // The set is held until the function ends, so the texture obtained from it stays valid
        // through the load and the hand-over.
        set.resetAdopting(new TileSet(*static_cast<KFDictionary*>(source), KFString("")));
        texture = set->texture();
    } else {
        texture = KGTexture::textureNamed(source->description());
    }
    if (texture) {
        texture->load();
        mWarmUp->addTexture(texture);
    }
}

TileMap* GameStartPreparation::takeTiles(const KFString& mapFile) {
    // The empty-name test keeps a save that names no map from matching an empty request.
    if (!mTiles || mMapFile.length() == 0 || !mMapFile.isEqualToString(mapFile)) {
        return nullptr;
    }
    return mTiles.take();
}

void GameStartPreparation::handTo(GameViewController* game) {
    if (game && mTiles) {
        game->saveKeeper()->setReadAheadTiles(mMapFile, mTiles);
    }
    // Let go even when there was no game to take them, so a second call has nothing to hand over.
    mTiles = nullptr;
}

GameStartPreparation::~GameStartPreparation() {
    // The view, the tiles and the save go in that order, the members' own.
    mWarmUp->removeFromSuperview();
}
