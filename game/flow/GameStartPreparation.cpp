#include "game/flow/GameStartPreparation.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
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
const u32 kFirstTextureStep = 2;
} // namespace

GameStartPreparation::GameStartPreparation(KFDictionary* save, const KFArray& tileSetEntries,
                                           const KFArray& pictureNames)
    : mSave(save), mTiles(nullptr), mWarmUp(new TileDrawingWarmUpView(0.0f, 0.0f, 16.0f, 16.0f, KFArray())),
      mNext(0) {
    if (mSave) {
        mSave->retain();
        mMapFile = GameSaveData(mSave).mapFile();
    }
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
    return mNext >= kFirstTextureStep + mTextures.count();
}

bool GameStartPreparation::step() {
    if (isFinished()) {
        return false;
    }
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
        mTiles = Map::tileMapIfLoads(mMapFile);
    }
}

// Made as the map and the figures make them (a tile set's from its entry, a figure's by name),
// so that their first use finds them loaded; one the texture budget has unloaded since the
// title made it is loaded again.
void GameStartPreparation::makeTexture(u32 index) {
    KFObject* source = mTextures.objectAtIndex(index);
    KGTexture* texture = nullptr;
    TileSet* set = nullptr;
    if (source->objectType() == KFObjectTypeDictionary) {
        set = new TileSet(*static_cast<KFDictionary*>(source), KFString(""));
        texture = set->texture();
    } else {
        texture = KGTexture::textureNamed(source->description());
    }
    if (texture) {
        texture->load();
        mWarmUp->addTexture(texture);
    }
    if (set) {
        set->release();
    }
}

TileMap* GameStartPreparation::takeTiles(const KFString& mapFile) {
    if (!mTiles || mMapFile.length() == 0 || !mMapFile.isEqualToString(mapFile)) {
        return nullptr;
    }
    TileMap* tiles = mTiles;
    mTiles = nullptr;
    return tiles;
}

void GameStartPreparation::handTo(GameViewController* game) {
    if (game && mTiles) {
        game->saveKeeper()->setReadAheadTiles(mMapFile, mTiles);
    }
    if (mTiles) {
        mTiles->release();
        mTiles = nullptr;
    }
}

GameStartPreparation::~GameStartPreparation() {
    mWarmUp->removeFromSuperview();
    mWarmUp->release();
    if (mTiles) {
        mTiles->release();
    }
    if (mSave) {
        mSave->release();
    }
}
