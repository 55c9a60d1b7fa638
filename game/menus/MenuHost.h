#pragma once
// MenuHost: what the menus, the overlays and the battle's screens ask of the game running above
// them: the game screen and where menus go over it, its graphics mode, the player's actor, the
// camera and the map, companions and captured monsters, the saves, the play time and quests,
// the player's death, achievements and the end of the game. The menus' face of the running game
// (RunningGame): the game screen's faces implement it, and they are the current host while
// the screen shows; without one the menus act as with no game.
// Not an engine object: the game screen's faces implement it beside their own base.
#include "app/save/SaveManagerDelegate.h"
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "game/world/RunningGame.h"

class Actor;
class Camera;
class Combatant;
class KFData;
class KUViewController;
class Map;
class TileMap;

class MenuHost : public virtual RunningGame {
public:
    // The running game while its screen shows, or null.
    static MenuHost* currentHost();

    // The game screen itself.
    virtual KUViewController* menuGameController() = 0;
    // Where menus and notices over the game go: the second screen's controller while there is
    // one, else the game screen.
    virtual KUViewController* menuOverlayHost() = 0;

    virtual bool is16BitEnabled() = 0;
    virtual void set16BitEnabled(bool enabled) = 0;
    // Null when there is none.
    virtual Actor* playerActor() const = 0;
    virtual Camera* camera() const = 0;
    virtual Map* map() = 0;
    virtual TileMap* tileMap() const = 0;
    // The actor joins the map's actors and follows the player.
    virtual void addActor(Actor* actor) = 0;
    virtual void addCompanionActor(Actor* actor) = 0;
    // The game hears of the combatant's changes (a monster captured in battle).
    virtual void listenToCombatant(Combatant* combatant) = 0;
    virtual void playerDied() = 0;

    // The save's record of where the party stands, in the save modes of the game screen.
    virtual bool updateSaveData(s32 mode, const char* entrance, const KFString& respawnMessage) = 0;
    // The updated record as the bytes of a save, owned by the caller; null when none.
    virtual KFData* updatedSaveData(s32 mode, const char* entrance, const KFString& respawnMessage) = 0;
    virtual void commitSaveData(SaveManagerDelegate* delegate) = 0;
    // Nothing can be saved (updatedSaveData gave nothing): the player is told so and why, and
    // the delegate hears a cancel. A host that cannot tell only answers the cancel.
    virtual void refuseSave(SaveManagerDelegate* delegate) {
        if (delegate)
            delegate->saveCancelled(nullptr);
    }
    // Why no save can be written now, in the player's words; empty while one can (or when the
    // host cannot tell).
    virtual KFString notSavedReason() { return KFString(""); }
    virtual void autosave(const char* entrance) = 0;
    virtual double playTime() = 0;
    // A new list of the quest log's records (the records themselves are shared).
    virtual KFRef<KFArray> quests() = 0;
    virtual void reportAchievementNamed(const KFString& name) = 0;
    // Ends the game, saving first when asked to.
    virtual void requestQuit(bool saveFirst) = 0;
    // Starts the save of the game as it stands, without waiting for the disk; the game ends
    // once it has landed. saveAndQuitOutcome answers, each frame, SaveAndQuitInFlight, then
    // SaveAndQuitLanded (the game is ending) or SaveAndQuitFailed (the game goes on). A host
    // that cannot tell ends the game as requestQuit(true) does.
    enum SaveAndQuitOutcome : s32 { SaveAndQuitInFlight = 0, SaveAndQuitLanded = 1, SaveAndQuitFailed = 2 };
    virtual void startSaveAndQuit() { requestQuit(true); }
    virtual s32 saveAndQuitOutcome() { return SaveAndQuitLanded; }
    // The title's demonstration: a game watched rather than played, whose boxes leave the keys
    // to the pad (a key release there ends it) or to the continue screen beside it.
    virtual bool isDemo() { return false; }

    ~MenuHost() override = default;
};

// Where menus over the game go (MenuHost::menuOverlayHost), or null without a game.
KUViewController* overlayHostController();
