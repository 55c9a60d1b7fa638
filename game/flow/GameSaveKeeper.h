#pragma once
// GameSaveKeeper: the running game's save dictionary and play time, kept by the game view
// controller. It starts the game from a save, writes the live game back into it (for the
// automatic save, the save screen and the scripts) and takes the party back to the respawn
// point after a death. The dictionary's own rules live in GameSaveData.
#include "foundation/KFObject.h"
#include "foundation/KFString.h"

class GameViewController;
class KFArray;
class KFData;
class KFDictionary;
class SaveManagerDelegate;
class TileMap;

class GameSaveKeeper : public KFObject {
public:
    // A deep copy of the save, or none; the controller owns the keeper and outlives it.
    GameSaveKeeper(GameViewController* game, KFDictionary* saveData);
    GameSaveKeeper(const GameSaveKeeper&) = delete;
    GameSaveKeeper& operator=(const GameSaveKeeper&) = delete;

    KFDictionary* saveData() const { return mSaveData; }
    double playTime() const { return mPlayTime; }
    virtual void addPlayTime(double elapsed);
    // See GameViewController::loadSaveData; the controller has set its display mode first.
    virtual void loadSaveData(KFDictionary* save, const char* entrance);
    // The held save, once, when the controller first appears without a map.
    virtual void loadHeldSaveData();
    // The save's "introText", taken once (a new array the caller owns), or null without lines.
    virtual KFArray* takeIntroLines();
    virtual void setReadAheadTiles(const KFString& mapFile, TileMap* tiles);
    virtual bool updateSaveData(s32 mode, const char* entrance, const KFString& respawnMessage);
    virtual KFData* updatedSaveData(s32 mode, const char* entrance, const KFString& respawnMessage);
    virtual void autosave(const char* entrance);
    // Starts the automatic save now, in the background, for a player who waits on it: the save
    // manager's ticket to ask after it, or 0 when there is nothing to write.
    virtual u64 startAutosaveNow();
    virtual void reloadSaveData();
    virtual void commitSaveData(SaveManagerDelegate* delegate);
    // The map script hears how the save screen ended ("onSaveCancelled", "onSaveCompleted").
    virtual void tellMapScript(const char* function);
    bool isRespawning() const { return mIsRespawning; }
    virtual void playerDied();
    // After a death's fade: the text-box look refreshed and the save's respawn message shown.
    virtual void finishRespawn();
    KFString className() const override;

    ~GameSaveKeeper() override;

private:
    KFData* quitSaveData();

    GameViewController* mGame;
    KFDictionary* mSaveData;
    double mPlayTime = 0.0;
    TileMap* mReadAheadTiles = nullptr;
    KFString mReadAheadMapFile;
    bool mIsRespawning = false;
};
