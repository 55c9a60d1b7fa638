#pragma once
// GameSaveData: the rules of the save dictionary, the running game as one property list. It
// writes the live game into a save in one of the write modes, reads a save back for loading
// (map file, location, entrance) whatever types a damaged file holds, finds the respawn point
// and applies the death penalty. The game view controller holds the dictionary and gives the
// live values; everything here works on the dictionary alone, so a save that cannot be read
// right gives defaults, never a crash.
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"
#include "foundation/KFVector3.h"
#include "game/rules/SavedShares.h"

class KFData;
class GameVariables;
class Party;

// The live game one write takes its values from. Without a place (no map or no player) only
// a return to the respawn point can be written.
struct GameSavePlace {
    bool exists = false;
    // The current map's file path; the save keeps what follows its last "/".
    KFString mapPath;
    KFVector3 location = {0.0f, 0.0f, 0.0f};
};

class GameSaveData : public KFObject {
public:
    // A save lands whole in one entry of the store, which keeps a file of kSavedBytesCap (its
    // entry, the file as base64 inside XML, is larger, and the store counts its bound on it): the
    // parts scripts fill have shares that fit it together (game variables and quest log by
    // their own caps, the respawn message by kRespawnMessageBytesCap), and kOtherPartsBytes is
    // left for the party, the place and the rest. A script step past its share is refused.
    // The figures are SavedShares', where the fullest save within them is held to the save
    // functions' own budget.
    static constexpr u64 kSavedBytesCap = SavedShares::kSavedBytes;
    static constexpr u64 kRespawnMessageBytesCap = SavedShares::kRespawnMessageBytes;
    static constexpr u64 kOtherPartsBytes = SavedShares::kOtherPartsBytes;

    // The write modes: the ordinary update, setting the respawn point here, returning to it.
    enum Mode : s32 { kModeUpdate = 0, kModeSetRespawn = 1, kModeReturnToRespawn = 2 };

    // Not retained; it must outlive this object.
    explicit GameSaveData(KFDictionary* save);
    GameSaveData(const GameSaveData&) = delete;
    GameSaveData& operator=(const GameSaveData&) = delete;

    // Writes the live game: the entrance (removed when null), the quests, the place as the
    // mode says, copies of the party's and the variables' saved forms, and "saveVersion" 2.1.
    // False, and nothing changed, when modes 0 and 1 have no place.
    virtual bool update(s32 mode, const GameSavePlace& place, const char* entrance,
                        const KFString& respawnMessage, const KFArray& quests, const KFDictionary& party,
                        const KFDictionary& gameVariables);

    // Loading. The map file to open, with old map names resolved first and ".ktilemap" added to
    // a key without extension; empty when the save has no string "map".
    virtual KFString mapFile() const;
    virtual bool hasMap() const;
    // "location" as a vector; no location (every component 2147483648) when absent or damaged,
    // a component that is not a finite number included.
    virtual KFVector3 location() const;
    // The caller's entrance, else the save's, else "Intro" before an opening text, else empty.
    virtual KFString entranceForLoading(const char* entrance) const;
    // The typed parts of a save; null when absent or of another type.
    virtual KFArray* quests() const;
    virtual KFDictionary* party() const;
    // The map file found where the game opens maps from (an absolute path as it is).
    virtual bool hasMapFile() const;
    // True when "party" is there but cannot give the game its members as saved: not a
    // dictionary, no member, a marching order that is empty or names a member it does not
    // hold, or any part of another type or out of what its field holds (Party's check).
    // Loading it would start a game without a player, or with parts lost.
    virtual bool hasDamagedParty() const;
    // Whether the save cannot be loaded as it was written: no map, a map file that is not
    // there, a damaged party, or one of its parts of another type. Every way of loading a save
    // refuses a damaged one whole, so that nothing is started from it and nothing saved over.
    virtual bool isDamaged() const;
    // The same, leaving out whether its map's file is there: the new game's save is the game's
    // own file, and a map file that failed is named as itself, not as that save.
    virtual bool isDamagedBesidesItsMapFile() const;
    // The path of the first part that makes it damaged besides its map's file ("map",
    // "party.allCombatants.Harlo.hitPoints", "gameVariables.playTime"), "save" without a
    // save; empty when it is sound. Every part is checked against its field's kind and range.
    virtual KFString damagedPart() const;
    virtual KFDictionary* gameVariables() const;
    virtual KFArray* introText() const;

    // Death. The respawn point as a map file and a "location_%d_%d" entrance (x and y rounded):
    // the respawn map and location when both are there, else the saved map and location;
    // false when neither pair is complete. A location whose x or y is not finite counts as absent.
    virtual bool respawnPoint(KFString* mapFile, KFString* entrance) const;
    // The message to show after a respawn, or empty.
    virtual KFString respawnMessage() const;

    KFDictionary* dictionary() const { return mSave; }
    KFString className() const override;

    // The save as a JSON property list (caller owns), or null when it has no such form.
    static KFData* serialised(const KFDictionary* save);
    // A loaded location kept on a map of that many tiles: x and y clamped to its last tile; no
    // location, or a map without tiles, leaves it as it is.
    static KFVector3 locationOnMap(KFVector3 location, u32 width, u32 height);
    // The map file of a save's map key (see mapFile).
    static KFString mapFileForSavedKey(const KFString& key);
    // The gold a defeated party keeps: over 1000 it keeps 1000, from 2000 on half.
    static u32 goldAfterDeath(u32 gold);
    // The party back on its feet with the gold penalty, and the map enemies back:
    // "shipBattle" and "defeatedEnemies" go from the variables.
    static void applyDeathPenalty(Party* party, GameVariables* variables);

    ~GameSaveData() override;

private:
    void writePlace(s32 mode, const GameSavePlace& place, const KFString& respawnMessage);
    KFObject* valueOfType(const char* key, u32 type) const;

    KFDictionary* mSave;
};
