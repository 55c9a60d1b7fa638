#include "game/flow/GameSaveKeeper.h"

#include <cstdio>

#include "app/KolvexApplication.h"
#include "app/save/SaveManager.h"
#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveHost.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/QuestLog.h"
#include "game/flow/SaveSlotMetadata.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptOverlayFunctions.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/SecondScreen.h"
#include "game/menus/BattleViewController.h"
#include "game/menus/MenuHost.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/GameVariables.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "game/rules/SavedShares.h"
#include "game/rules/SpellLibrary.h"
#include "game/rules/TextboxImageSet.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "game/world/TileMap.h"
#include "ui/KUAlertView.h"
#include "ui/KUView.h"

namespace {
bool battleOnSecondScreen() {
    SecondScreen* second = SecondScreen::current();
    KUViewController* controller = second ? second->secondScreenViewController() : nullptr;
    KUViewController* top = controller ? controller->topChildViewController() : nullptr;
    return top && top == BattleViewController::sharedController();
}
} // namespace

GameSaveKeeper::GameSaveKeeper(GameSaveHost* host, KUViewController* screen, MapActors* actors,
                               MapTransitions* transitions, QuestLog* quests, KFDictionary* saveData)
    : mHost(host), mScreen(screen), mMapActors(actors), mTransitions(transitions), mQuests(quests),
      mSaveData(KFRef<KFDictionary>::adopt(saveData ? saveData->deepCopy() : nullptr)) {}

KFString GameSaveKeeper::className() const {
    return KFString("GameSaveKeeper");
}

void GameSaveKeeper::addPlayTime(double elapsed) {
    mPlayTime += elapsed;
}

void GameSaveKeeper::loadSaveData(KFDictionary* save, const char* entrance) {
    mHost->saveWillLoad();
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
        variables->removeAllVariables();
    }
    KFObject* playTime = variables->variableForKey(KFString("playTime"));
    mPlayTime = playTime ? playTime->doubleValue() : 0.0;
    if (!data.hasMap()) {
        return;
    }
    // The saved map's scripts run on a budget of their own, whatever the step spent before.
    ScriptSandbox::beginOwnBudget();
    openSavedMap(data, entrance);
    ScriptSandbox::endOwnBudget();
}

void GameSaveKeeper::openSavedMap(const GameSaveData& data, const char* entrance) {
    bool readAhead = mReadAheadTiles && mReadAheadMapFile.isEqualToString(data.mapFile());
    auto map = KFRef<Map>::adopt(new Map(data.mapFile(), readAhead ? mReadAheadTiles.get() : nullptr));
    setReadAheadTiles(KFString(), nullptr);
    if (MapTransitions::reportUnloadedMap(map, data.mapFile()))
        return;
    // A location off the map would leave the party nowhere it can stand or walk back from.
    KFVector3 location = map->tileMap()
                             ? GameSaveData::locationOnMap(data.location(), map->width(), map->height())
                             : data.location();
    mHost->openMap(map, data.entranceForLoading(entrance), location);
}

// A game made with a save starts from it when it first appears, at the save's own entrance; one
// that comes back on screen with its map open goes on where it was.
void GameSaveKeeper::loadHeldSaveData() {
    if (!mSaveData || mMapActors->map())
        return;
    KFObject* entrance = mSaveData->objectForKey("entrance");
    KFString name =
        entrance && entrance->objectType() == KFObjectTypeString ? entrance->description() : KFString();
    KFRef<KFDictionary> save = mSaveData;
    loadSaveData(save, name.length() ? name.cString() : nullptr);
}

// The lines are the save's, taken once: the intro does not come back with a later save.
KFArray* GameSaveKeeper::takeIntroLines() {
    KFObject* intro = mSaveData ? mSaveData->objectForKey("introText") : nullptr;
    if (!intro || intro->objectType() != KFObjectTypeArray || static_cast<KFArray*>(intro)->count() == 0)
        return nullptr;
    KFArray* lines = new KFArray();
    lines->addObjectsFromArray(*static_cast<KFArray*>(intro), false);
    mSaveData->removeObjectForKey("introText");
    return lines;
}

void GameSaveKeeper::setReadAheadTiles(const KFString& mapFile, TileMap* tiles) {
    mReadAheadTiles = tiles;
    mReadAheadMapFile = mapFile;
}

bool GameSaveKeeper::tablesLoaded() {
    // Every table a save names entries of: items, spells and recipes.
    const char* unread = !ItemLibrary::sharedLibrary()->isLoaded()       ? "ItemLibrary.plist"
                         : !SpellLibrary::sharedLibrary()->isLoaded()    ? "SpellLibrary.plist"
                         : !CraftingLibrary::sharedLibrary()->isLoaded() ? "CraftingLibrary.plist"
                                                                         : nullptr;
    static bool told = false;
    if (unread && !told) {
        told = true;
        fprintf(stderr, "kolvex: the game is not saved while %s cannot be read: the save would lose what it names\n",
                unread);
    }
    return !unread;
}

bool GameSaveKeeper::updateSaveData(s32 mode, const char* entrance, const KFString& respawnMessage) {
    // The party's items and spells are written by key through the tables: from a table that
    // did not load, the save would hold none of them, over the player's own.
    if (!mSaveData || !tablesLoaded()) {
        return false;
    }
    Map* map = mMapActors->map();
    Actor* player = mMapActors->playerActor();
    GameSavePlace place;
    // A map whose file is not there (a script's openMap of a name no map has) opens empty: a
    // save naming it would be refused by Continue, over the save that was there.
    place.exists = map && player && map->isLoaded();
    if (place.exists) {
        place.mapPath = map->path();
        place.location = player->location();
    }
    if (mode != GameSaveData::kModeReturnToRespawn && !place.exists) {
        return false;
    }
    GameVariables* variables = GameVariables::sharedGameVariables();
    variables->setOwnVariableForKey(KFRef<KFNumber>::adopt(new KFNumber(mPlayTime)), KFString("playTime"));
    Party* party = Party::sharedParty();
    KFDictionary partyState = party ? party->stateDictionary() : KFDictionary();
    GameSaveData data(mSaveData);
    return data.update(mode, place, entrance, respawnMessage, *mQuests->quests(), partyState,
                       variables->stateDictionary());
}

KFData* GameSaveKeeper::updatedSaveData(s32 mode, const char* entrance, const KFString& respawnMessage) {
    return updateSaveData(mode, entrance, respawnMessage) ? GameSaveData::serialised(mSaveData) : nullptr;
}

void GameSaveKeeper::autosave(const char* entrance) {
    // A game without save data (the attract demo) must never touch the player's automatic save.
    if (!mSaveData || mAutosaveHeld || battleOnSecondScreen()) {
        return;
    }
    if (updateSaveData(GameSaveData::kModeUpdate, entrance, KFString(""))) {
        // The printing, the write and its sync run on a worker, from a copy of the save taken
        // now: neither a map opening nor a large save waits for them.
        SaveManager::sharedManager()->setAutosaveDictionaryInBackground(mSaveData);
    }
}

u64 GameSaveKeeper::startAutosaveNow() {
    if (!mSaveData || battleOnSecondScreen() || !updateSaveData(GameSaveData::kModeUpdate, nullptr, KFString(""))) {
        return 0;
    }
    return SaveManager::sharedManager()->startAutosaveOfDictionary(mSaveData);
}

void GameSaveKeeper::setScriptBridge(GameScriptBridge* scripts) {
    mScripts = scripts;
}

void GameSaveKeeper::startSaveAndQuit() {
    mQuitSaveTicket = startAutosaveNow();
    mQuitSaveStarted = true;
}

// The game ends only once its save has landed, so nothing since the last save is lost.
s32 GameSaveKeeper::saveAndQuitOutcome() {
    if (!mQuitSaveStarted)
        return MenuHost::SaveAndQuitFailed;
    s32 outcome = SaveManager::AutosaveLanded;
    // Nothing written because the tables did not load: the game goes on rather than quit unsaved.
    if (mQuitSaveTicket == 0 && !tablesLoaded())
        outcome = SaveManager::AutosaveFailed;
    if (mQuitSaveTicket != 0)
        outcome = SaveManager::sharedManager()->autosaveOutcome(mQuitSaveTicket);
    if (outcome == SaveManager::AutosaveInFlight)
        return MenuHost::SaveAndQuitInFlight;
    mQuitSaveStarted = false;
    if (outcome != SaveManager::AutosaveLanded)
        return MenuHost::SaveAndQuitFailed;
    if (mScripts) {
        mScripts->requestQuit(true);
        mScripts->markQuitSaved();
    }
    return MenuHost::SaveAndQuitLanded;
}

void GameSaveKeeper::reloadSaveData() {
    mReloadDue = true;
}

void GameSaveKeeper::reloadDueSaveData() {
    mStepSaveWork = 0.0;
    if (!mReloadDue)
        return;
    mReloadDue = false;
    reloadNow();
}

bool GameSaveKeeper::takeSaveWork(double instructions) {
    if (mStepSaveWork + instructions > SavedShares::kSaveWorkBudget)
        return false;
    mStepSaveWork += instructions;
    return true;
}

void GameSaveKeeper::reloadNow() {
    if (!mSaveData) {
        return;
    }
    // The dictionary read is the one the game keeps writing into.
    KFRef<KFDictionary> save = mSaveData;
    // The maps the reload opens save nothing themselves: the one save below writes the game
    // as they leave it, and a large save is copied for its worker once, not once for each.
    mAutosaveHeld = true;
    loadSaveData(save, nullptr);
    mAutosaveHeld = false;
    save = nullptr;
    autosave(nullptr);
}

KFString GameSaveKeeper::notSavedReason() {
    if (tablesLoaded()) {
        return KFString("");
    }
    const char* table = ItemLibrary::sharedLibrary()->isLoaded() ? "SpellLibrary.plist" : "ItemLibrary.plist";
    return KFString::stringWithFormat("The game was not saved: %s cannot be read.", table);
}

// Said over whatever is on screen, in the one kind of error box the game shows, and answered
// as the player's own cancel, so that a priest goes away and a script goes on.
void GameSaveKeeper::refuseSave(SaveManagerDelegate* delegate) {
    KFString reason = notSavedReason();
    KolvexApplication* application = KolvexApplication::existingSharedApplication();
    auto alert = KFRef<KUAlertView>::adopt(
        new KUAlertView(application ? application->title() : KFString("Vaelmoor"),
                        reason.length() > 0 ? reason : KFString("The game was not saved."), nullptr,
                        KFString("OK"), KFString(), false));
    alert->setName(KFString(kNotSavedAlertName));
    KUView* view = mScreen->isViewLoaded() ? mScreen->view() : nullptr;
    alert->show(true, view ? view->window() : nullptr);
    alert = nullptr;
    if (delegate) {
        delegate->saveCancelled(SaveManager::sharedManager());
    }
}

void GameSaveKeeper::commitSaveData(SaveManagerDelegate* delegate) {
    if (!tablesLoaded()) {
        refuseSave(delegate);
        return;
    }
    if (!mSaveData) {
        // The title's demonstration keeps no save: its scripts and priests go on as cancelled.
        if (delegate) {
            delegate->saveCancelled(SaveManager::sharedManager());
        }
        return;
    }
    // Described from the dictionary at hand: reading the printed save again would cost as much
    // as the printing.
    auto metadata = KFRef<KFDictionary>::adopt(saveSlotMetadataOfSave(mSaveData));
    SecondScreen* second = SecondScreen::current();
    if (second) {
        second->hideBlinder(true);
    }
    KUViewController* host = second ? second->secondScreenViewController() : mScreen;
    SaveManager* manager = SaveManager::sharedManager();
    manager->setDelegate(delegate);
    // Printed on a worker from a copy of the save as it stands: neither the step that asks for
    // the screen nor a large save waits for the printing.
    manager->showSaveScreenOfSave(host, mSaveData, metadata);
}

// A global function of the map script, with no arguments.
void GameSaveKeeper::tellMapScript(const char* function) {
    Map* map = mMapActors->map();
    if (map && map->scriptHandler()) {
        map->scriptHandler()->callFunction(KFString(function), nullptr, nullptr, false);
    } else {
        auto ownerless = KFRef<ScriptHandler>::adopt(new ScriptHandler(nullptr));
        ownerless->callFunction(KFString(function), nullptr, nullptr, false);
    }
}

void GameSaveKeeper::saveCancelled(SaveManager*) {
    tellMapScript("onSaveCancelled");
}

void GameSaveKeeper::loadFinished(SaveManager*, KFData*) {}

void GameSaveKeeper::saveFinished(SaveManager*, KFData*) {
    tellMapScript("onSaveCompleted");
}

void GameSaveKeeper::finishRespawn() {
    mIsRespawning = false;
    TextboxImageSet::sharedImageSet()->update();
    KFString message = GameSaveData(mSaveData).respawnMessage();
    if (message.length() > 0) {
        showTextboxAt(message, 0, true, false, KFString("Textbox.kinterface"), 0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void GameSaveKeeper::playerDiesAfterScripts() {
    mDeathDue = true;
}

void GameSaveKeeper::handleDueDeath() {
    if (!mDeathDue)
        return;
    mDeathDue = false;
    playerDied();
}

void GameSaveKeeper::playerDied() {
    mIsRespawning = true;
    if (SecondScreen* second = SecondScreen::current()) {
        second->reset();
    }
    GameVariables* variables = GameVariables::sharedGameVariables();
    if (KUView* shipBattle =
            mScreen->isViewLoaded() ? mScreen->view()->viewWithObjectID("shipBattleView") : nullptr) {
        shipBattle->setAlpha(0.0f);
    }
    mScreen->dismissAllViewControllers(false);
    if (Party* party = Party::sharedParty()) {
        GameSaveData::applyDeathPenalty(party, variables);
    } else {
        variables->removeVariableForKey(KFString("shipBattle"));
        variables->removeVariableForKey(KFString("defeatedEnemies"));
    }
    // Last: the map may open at once (a transition already on screen), and its enemies and
    // automatic save must see the enemies back, the gold lost and the party healed.
    KFString mapFile, entrance;
    if (GameSaveData(mSaveData).respawnPoint(&mapFile, &entrance)) {
        mTransitions->openMapNamed(mapFile, entrance, KFString("fade"), false);
    }
}

// The read-ahead tiles go before the save, in the members' order.
GameSaveKeeper::~GameSaveKeeper() = default;
