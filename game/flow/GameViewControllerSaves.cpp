// GameViewController: the save dictionary's way in and out of the running game. The rules of
// the dictionary itself live in GameSaveData; this part gives them the live game.
#include "game/flow/GameViewController.h"

#include "app/save/SaveManager.h"
#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/QuestLog.h"
#include "game/flow/SaveSlotMetadata.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptOverlayFunctions.h"
#include "game/flow/SecondScreen.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/rules/TextboxImageSet.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "game/world/TileMap.h"
#include "ui/KUView.h"

namespace {
// True only while the shared battle controller is the topmost child of the second screen's
// controller; with no second screen, or with another controller on top of the battle, it is false.
// Both automatic saves ask this first and write nothing during such a battle.
bool battleOnSecondScreen() {
    SecondScreen* second = SecondScreen::current();
    KUViewController* controller = second ? second->secondScreenViewController() : nullptr;
    KUViewController* top = controller ? controller->topChildViewController() : nullptr;
    return top && top == BattleViewController::sharedController();
}

// A global function of the map script, with no arguments.
void callMapScript(Map* map, const char* function) {
    // With no map, or a map that has no handler, the function is still called, through a temporary
    // handler without an owner that lives only for this call.
    if (map && map->scriptHandler()) {
        map->scriptHandler()->callFunction(KFString(function), nullptr, nullptr, false);
    } else {
        ScriptHandler ownerless(nullptr);
        ownerless.callFunction(KFString(function), nullptr, nullptr, false);
    }
}
} // namespace

// Quests, party and variables are restored before the map is created, so whatever opening the map
// runs already finds the loaded state. A save without a map stops after that restoring and leaves
// the current map alone.
void GameViewController::loadSaveData(KFDictionary* save, const char* entrance) {
    view();
    GameSaveData data(save);
    mQuests->setQuests(data.quests());
    if (KFDictionary* party = data.party()) {
        if (Party* shared = Party::sharedParty()) {
            shared->restoreState(party);
        }
    }
    GameVariables* variables = GameVariables::sharedGameVariables();
    if (KFDictionary* saved = data.gameVariables()) {
        variables->restoreState(saved);
    } else {
        // A save without variables empties the shared set, or values from the game played before
        // would carry over into this one.
        variables->removeAllVariables();
    }
    // The play time travels as an ordinary game variable: updateSaveData puts it there, and here
    // it is read back, starting at 0 when absent. The variables must therefore be restored first.
    KFObject* playTime = variables->variableForKey(KFString("playTime"));
    mPlayTime = playTime ? playTime->doubleValue() : 0.0;
    mIs16BitEnabled = KFSettings::sharedSettings()->boolForKey("16BitEnabled");
    if (!data.hasMap()) {
        return;
    }
    // Tiles read ahead serve only the map file they were read for; for another file the map gets
    // null instead.
    bool readAhead = mReadAheadTiles && mReadAheadMapFile.isEqualToString(data.mapFile());
    Map* map = new Map(data.mapFile(), readAhead ? mReadAheadTiles : nullptr);
    // Gives up the controller's hold on the tiles, used or not, so they serve one load at most.
    // This has to follow the constructor, which is handed the same pointer.
    setReadAheadTiles(KFString(), nullptr);
    // By now the quests, party and variables are already those of the save; only the map change is
    // given up.
    if (reportUnloadedMap(map, data.mapFile())) {
        map->release();
        return;
    }
    // A location off the map would leave the party nowhere it can stand or walk back from.
    KFVector3 location = map->tileMap() ? GameSaveData::locationOnMap(data.location(), map->width(), map->height())
                                        : data.location();
    openMap(map, data.entranceForLoading(entrance), location);
    map->release();
}

// The new tiles are retained before the old ones are released, so passing the object already held
// cannot destroy it. Null tiles with an empty name clear the pair.
void GameViewController::setReadAheadTiles(const KFString& mapFile, TileMap* tiles) {
    if (tiles)
        tiles->retain();
    if (mReadAheadTiles)
        mReadAheadTiles->release();
    mReadAheadTiles = tiles;
    mReadAheadMapFile = mapFile;
}

// Gathers the live game into mSaveData and tells whether it did; nothing reaches the disk here.
bool GameViewController::updateSaveData(s32 mode, const char* entrance, const KFString& respawnMessage) {
    if (!mSaveData) {
        return false;
    }
    GameSavePlace place;
    place.exists = mMap && mPlayerActor;
    if (place.exists) {
        place.mapPath = mMap->path();
        place.location = mPlayerActor->location();
    }
    // Only the return-to-respawn mode can do without a current place; other modes need both a map
    // and a player.
    if (mode != GameSaveData::kModeReturnToRespawn && !place.exists) {
        return false;
    }
    GameVariables* variables = GameVariables::sharedGameVariables();
    KFNumber* playTime = new KFNumber(mPlayTime);
    // Has to come before stateDictionary() is taken below, or the save would carry the play time
    // of an earlier update.
    variables->setVariableForKey(playTime, KFString("playTime"));
    playTime->release();
    Party* party = Party::sharedParty();
    KFDictionary partyState = party ? party->stateDictionary() : KFDictionary();
    GameSaveData data(mSaveData);
    return data.update(mode, place, entrance, respawnMessage, mQuests->quests(), partyState,
                       variables->stateDictionary());
}

// The caller releases the data. Null also covers an update that was refused, so callers need just
// one check.
KFData* GameViewController::updatedSaveData(s32 mode, const char* entrance, const KFString& respawnMessage) {
    return updateSaveData(mode, entrance, respawnMessage) ? GameSaveData::serialised(mSaveData) : nullptr;
}

void GameViewController::autosave(const char* entrance) {
    // A game without save data (the attract demo) must never touch the player's automatic save.
    if (!mSaveData || battleOnSecondScreen()) {
        return;
    }
    KFData* data = updatedSaveData(GameSaveData::kModeUpdate, entrance, KFString(""));
    if (data) {
        // The write and its sync run on a worker: a map opening never waits for the disk.
        SaveManager::sharedManager()->setAutosaveInBackground(data);
        data->release();
    }
}

// Unlike autosave, this reports how the write went. Having nothing to write counts as success, so
// false means that a write was tried and failed.
bool GameViewController::autosaveNow() {
    if (!mSaveData || battleOnSecondScreen()) {
        return true;
    }
    KFData* data = updatedSaveData(GameSaveData::kModeUpdate, nullptr, KFString(""));
    if (!data) {
        return true;
    }
    bool landed = SaveManager::sharedManager()->setAutosave(data);
    data->release();
    return landed;
}

void GameViewController::reloadSaveData() {
    if (!mSaveData) {
        return;
    }
    // The dictionary read is the one the game keeps writing into.
    mSaveData->retain();
    // The local pointer keeps retain and release on the same object, even if mSaveData changes
    // during the load.
    KFDictionary* save = mSaveData;
    loadSaveData(save, nullptr);
    save->release();
    autosave(nullptr);
}

// Offers the dictionary as it stands: the live game is not gathered here, so a caller that wants
// the current position and party in it runs updateSaveData first.
void GameViewController::commitSaveData(SaveManagerDelegate* delegate) {
    KFData* data = GameSaveData::serialised(mSaveData);
    if (!data) {
        return;
    }
    KFDictionary* metadata = saveSlotMetadata(data);
    SecondScreen* second = SecondScreen::current();
    if (second) {
        second->hideBlinder(true);
    }
    KUViewController* host = second ? second->secondScreenViewController() : this;
    SaveManager* manager = SaveManager::sharedManager();
    // The manager is shared, so the delegate is set before the screen appears and its outcome goes
    // to this caller.
    manager->setDelegate(delegate);
    manager->showSaveScreen(host, data, metadata);
    metadata->release();
    data->release();
}

void GameViewController::saveCancelled(SaveManager*) {
    callMapScript(mMap, "onSaveCancelled");
}

void GameViewController::loadFinished(SaveManager*, KFData*) {}

void GameViewController::saveFinished(SaveManager*, KFData*) {
    callMapScript(mMap, "onSaveCompleted");
}

// Ends what playerDied began: the flag set there stays up until this call. An empty message shows
// no textbox.
void GameViewController::finishRespawn() {
    mIsRespawning = false;
    TextboxImageSet::sharedImageSet()->update();
    KFString message = GameSaveData(mSaveData).respawnMessage();
    if (message.length() > 0) {
        showTextboxAt(message, 0, true, false, KFString("Textbox.kinterface"), 0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void GameViewController::playerDied() {
    mIsRespawning = true;
    if (SecondScreen* second = SecondScreen::current()) {
        second->reset();
    }
    GameVariables* variables = GameVariables::sharedGameVariables();
    // The view is searched only if already loaded, and the ship battle is made transparent, not
    // removed.
    if (KUView* shipBattle = isViewLoaded() ? view()->viewWithObjectID("shipBattleView") : nullptr) {
        shipBattle->setAlpha(0.0f);
    }
    dismissAllViewControllers(false);
    if (Party* party = Party::sharedParty()) {
        GameSaveData::applyDeathPenalty(party, variables);
    } else {
        // Without a party there is no penalty to apply, but these two variables must still not
        // outlast the death.
        variables->removeVariableForKey(KFString("shipBattle"));
        variables->removeVariableForKey(KFString("defeatedEnemies"));
    }
    // Last: the map may open at once (a transition already on screen), and its enemies and
    // automatic save must see the enemies back, the gold lost and the party healed.
    KFString mapFile, entrance;
    // Without a respawn point in the save, no map is opened from here.
    if (GameSaveData(mSaveData).respawnPoint(&mapFile, &entrance)) {
        openMapNamed(mapFile, entrance, KFString("fade"), false);
    }
}
