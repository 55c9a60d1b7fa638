#pragma once
// GameFaces: the running game (RunningGame) as the rest of the game sees it, kept by the game
// view controller: the menus' MenuHost, the world's WorldHost, the rules' RulesGame and the
// script side's ScriptGameHost, all one object that the controller makes the running game.
// Each operation goes to the part that owns what it asks: the map and its actors to MapActors,
// the saves, the play time and the save-and-quit to GameSaveKeeper, the quests, the scripts'
// game and the end of the game to GameScriptBridge, whether the player takes input to
// PlayerMovement, the screen itself (its camera, animator, view and tile map) to the
// controller. It keeps what is the running game's own: whether the screen shows, the 16-bit
// switch and the demonstration mark.
#include "foundation/KFObject.h"
#include "game/flow/ScriptGameHost.h"
#include "game/menus/MenuHost.h"
#include "game/rules/RulesGame.h"
#include "game/world/WorldHost.h"

class GameSaveKeeper;
class GameScriptBridge;
class GameViewController;
class MapActors;
class PlayerMovement;

class GameFaces : public KFObject,
                  public MenuHost,
                  public WorldHost,
                  public RulesGame,
                  public ScriptGameHost {
public:
    // The controller whose screen the faces answer for, and the parts it made that own the rest;
    // none is retained: the controller owns them all and outlives the faces.
    GameFaces(GameViewController* controller, MapActors* actors, PlayerMovement* movement,
              GameSaveKeeper* saves, GameScriptBridge* scripts);
    GameFaces(const GameFaces&) = delete;
    GameFaces& operator=(const GameFaces&) = delete;

    // The game screen these are the faces of; never null.
    GameViewController* controller() const { return mController; }

    // RunningGame: from the screen's appearing to its disappearing (setShowsScreen).
    bool showsScreen() override;
    virtual void setShowsScreen(bool shows);

    // MenuHost.
    KUViewController* menuGameController() override;
    KUViewController* menuOverlayHost() override;
    // Stores "16BitEnabled", asks the application to mount its bundles again and plays the
    // camera mode's state (the town state in 8-bit), animated.
    void set16BitEnabled(bool enabled) override;
    bool is16BitEnabled() override;
    // The switch as the settings hold it, with nothing played (a save about to load).
    virtual void read16BitSetting();
    // The screen's animator plays the town state in 8-bit, else the map's camera mode; nothing
    // without an animator.
    virtual void playCameraModeState(bool animated);
    Actor* playerActor() const override;
    Camera* camera() const override;
    Map* map() override;
    TileMap* tileMap() const override;
    void addActor(Actor* actor) override;
    // Past MapActors::kCompanionCap companions the actor stays as it was.
    void addCompanionActor(Actor* actor) override;
    // The overlays hear the member (once) until the game leaves its map (MapActors).
    void listenToCombatant(Combatant* combatant) override;
    void playerDied() override;
    bool updateSaveData(s32 mode, const char* entrance, const KFString& respawnMessage) override;
    KFData* updatedSaveData(s32 mode, const char* entrance, const KFString& respawnMessage) override;
    void commitSaveData(SaveManagerDelegate* delegate) override;
    void refuseSave(SaveManagerDelegate* delegate) override;
    KFString notSavedReason() override;
    void autosave(const char* entrance) override;
    double playTime() override;
    // A copy of the quest list (the quest dictionaries are shared).
    KFRef<KFArray> quests() override;
    void reportAchievementNamed(const KFString& name) override;
    // Leaves the game at the screen's next update, saving automatically first when asked.
    void requestQuit(bool withAutosave) override;
    void startSaveAndQuit() override;
    s32 saveAndQuitOutcome() override;
    // Marks the title's demonstration, as the title makes it: a game watched rather than
    // played, whose text boxes leave the keys where they are.
    virtual void setDemo(bool demo);
    bool isDemo() override;

    // WorldHost.
    bool hostTakesInput() override;
    KUAnimator* hostAnimator() override;
    Camera* hostCamera() override;
    KFSize hostViewSize() override;

    // ScriptGameHost: the script functions' game is the bridge.
    ScriptGame* scriptGame() override;

    KFString className() const override;
    ~GameFaces() override;

private:
    GameViewController* mController;
    MapActors* mMapActors;
    PlayerMovement* mMovement;
    GameSaveKeeper* mSaves;
    GameScriptBridge* mScripts;
    bool mShowsScreen = false;
    bool mIs16BitEnabled = true;
    bool mIsDemo = false;
};
