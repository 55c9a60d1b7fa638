#pragma once
// GameSaveKeeper: the running game's save dictionary and play time, kept by the game view
// controller. It starts the game from a save, writes the live game back into it (for the
// automatic save, the save screen and the scripts) and takes the party back to the respawn
// point after a death. As the save manager's delegate for a commit of the map script, it tells
// the map script how the save screen ended. The dictionary's own rules live in GameSaveData.
#include "app/save/SaveManagerDelegate.h"
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class GameSaveData;
class GameSaveHost;
class GameScriptBridge;
class KFArray;
class KFData;
class KFDictionary;
class KUViewController;
class MapActors;
class MapTransitions;
class QuestLog;
class TileMap;

class GameSaveKeeper : public KFObject, public SaveManagerDelegate {
public:
    // The name of the box that says a save was refused.
    static constexpr const char* kNotSavedAlertName = "gameNotSavedAlert";
    // A deep copy of the save, or none. The host opens the save's map; the save screen and a
    // death's fade go over the screen; the actors give the map and the player written back;
    // the transitions take the party to the respawn point; the quests are loaded and saved.
    // None is retained: in the game they are the game view controller's (the host its map
    // opening, the screen the controller itself), which owns the keeper and outlives it.
    GameSaveKeeper(GameSaveHost* host, KUViewController* screen, MapActors* actors, MapTransitions* transitions,
                   QuestLog* quests, KFDictionary* saveData);
    GameSaveKeeper(const GameSaveKeeper&) = delete;
    GameSaveKeeper& operator=(const GameSaveKeeper&) = delete;

    KFDictionary* saveData() const { return mSaveData; }
    double playTime() const { return mPlayTime; }
    virtual void addPlayTime(double elapsed);
    // Starts the game from a save: quests, party, variables and play time, then its map at the
    // location, else at the entrance given, the save's own, or "Intro" before an opening text.
    // The save is read, not kept.
    virtual void loadSaveData(KFDictionary* save, const char* entrance);
    // The held save, once, when the controller first appears without a map.
    virtual void loadHeldSaveData();
    // The save's "introText", taken once (a new array the caller owns), or null without lines.
    virtual KFArray* takeIntroLines();
    // Tiles already read from a map file (the title checks a new game's map loads before it
    // starts): the next save opening of that file uses them instead of reading it again.
    // Retained until that opening; null drops them.
    virtual void setReadAheadTiles(const KFString& mapFile, TileMap* tiles);
    // Writes the live game into the save dictionary in a write mode (0 update, 1 set the
    // respawn point here, 2 return to it); false, nothing written, without save data, or in
    // modes 0 and 1 without a map and a player.
    // Also false while the item, spell or recipe table was refused (no save is written from
    // such a game: it would drop what the player has).
    virtual bool updateSaveData(s32 mode, const char* entrance, const KFString& respawnMessage);
    // Whether the item, spell and recipe tables were read; said once on standard error when not.
    static bool tablesLoaded();
    // Why no save can be written now, in the player's words ("The game was not saved:
    // ItemLibrary.plist cannot be read."); empty while a save can be written.
    static KFString notSavedReason();
    // Every way of saving the player or a script asks for ends here when nothing can be
    // saved: the player is told that nothing was saved and why, and the caller hears a cancel
    // (the delegate's saveCancelled; none without a delegate).
    virtual void refuseSave(SaveManagerDelegate* delegate);
    // The same, then the save as a JSON property list (caller owns), or null.
    virtual KFData* updatedSaveData(s32 mode, const char* entrance, const KFString& respawnMessage);
    // Hands the updated save to the save manager as the automatic save; nothing during a battle
    // on the second screen, and never from a game without save data (the attract demo). While a
    // reload opens its maps, nothing: the reload saves once they are open.
    virtual void autosave(const char* entrance);
    // Starts the automatic save now, in the background, for a player who waits on it: the save
    // manager's ticket to ask after it, or 0 when there is nothing to write.
    virtual u64 startAutosaveNow();
    // The bridge told when a save-and-quit has landed; not retained (the game view
    // controller's, as the keeper is). Without one a landed save asks no one to quit.
    virtual void setScriptBridge(GameScriptBridge* scripts);
    // Writes the automatic save now (startAutosaveNow) for a player who leaves once it lands.
    virtual void startSaveAndQuit();
    // After startSaveAndQuit, asked each frame: MenuHost::SaveAndQuitInFlight while the store
    // writes, then once SaveAndQuitLanded (the bridge asked to quit, its save marked written)
    // or SaveAndQuitFailed (the game goes on); SaveAndQuitFailed with nothing started.
    virtual s32 saveAndQuitOutcome();
    // The script function "load": the held save is read again at the start of the next step
    // (reloadDueSaveData), so that the calling script ends first and the map it opens runs its
    // scripts on their own budget. Asked twice before a step, it is read once.
    virtual void reloadSaveData();
    // At the start of each step: the save functions' budget of the step renewed, the held save
    // read again when asked, then saved automatically.
    virtual void reloadDueSaveData();
    // The save functions' own budget (SavedShares::kSaveWorkBudget, in instructions' time) for
    // the work of one step beside the scripts' calls: true, and the work counted, while it has
    // room for it; false, nothing counted, when it has not.
    virtual bool takeSaveWork(double instructions);
    // The save screen for the dictionary as it stands, over the second screen's controller (or
    // the screen), with the slot description; the delegate hears how it ended. While no save
    // can be written (refuseSave), or without save data, the delegate hears a cancel at once.
    virtual void commitSaveData(SaveManagerDelegate* delegate);
    // The map script hears how the save screen ended ("onSaveCancelled", "onSaveCompleted").
    virtual void tellMapScript(const char* function);
    // SaveManagerDelegate, for the scripts' commit: the map script continues in
    // "onSaveCancelled" or "onSaveCompleted"; a load tells it nothing.
    void saveCancelled(SaveManager* manager) override;
    void loadFinished(SaveManager* manager, KFData* data) override;
    void saveFinished(SaveManager* manager, KFData* data) override;
    // True from a death until its fade has gone.
    bool isRespawning() const { return mIsRespawning; }
    // The party was defeated: back to the respawn point behind a fade, with the gold penalty
    // and the map enemies back.
    virtual void playerDied();
    // The script function "die": the death is handled at the start of the next step
    // (handleDueDeath). It dismisses every screen, the battle's among them, and a script may
    // call it from a cue of that battle or screen, whose engine code still runs once the cue
    // returns. Asked twice before a step, the party dies once.
    virtual void playerDiesAfterScripts();
    // At the start of each step: the death a script asked for, when it asked for one.
    virtual void handleDueDeath();
    // True from a script's "die" until the step that handles it.
    bool isDeathDue() const { return mDeathDue; }
    // After a death's fade: the text-box look refreshed and the save's respawn message shown.
    virtual void finishRespawn();
    KFString className() const override;

    ~GameSaveKeeper() override;

private:
    void reloadNow();
    void openSavedMap(const GameSaveData& data, const char* entrance);

    GameSaveHost* mHost;
    KUViewController* mScreen;
    MapActors* mMapActors;
    MapTransitions* mTransitions;
    QuestLog* mQuests;
    KFRef<KFDictionary> mSaveData;
    double mPlayTime = 0.0;
    KFRef<TileMap> mReadAheadTiles;
    KFString mReadAheadMapFile;
    bool mIsRespawning = false;
    GameScriptBridge* mScripts = nullptr;
    // The save-and-quit in flight: its save manager ticket (0: nothing to write).
    bool mQuitSaveStarted = false;
    u64 mQuitSaveTicket = 0;
    // A script asked for the save to be read again.
    bool mReloadDue = false;
    // The save functions' work counted in this step.
    double mStepSaveWork = 0.0;
    // A script asked for the party to die.
    bool mDeathDue = false;
    // While a reload opens its maps: their automatic saves wait for the reload's own.
    bool mAutosaveHeld = false;
};
