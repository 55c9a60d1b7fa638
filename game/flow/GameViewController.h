#pragma once
// GameViewController: the screen on which the game is played, one map at a time, in the
// layered map view it inherits. At most one is current; game code reaches it through its
// shared instance, the script functions through ScriptGame. It owns the camera (which scrolls
// its layer views and turns its world) and coordinates its collaborators, which hold the rest:
// MapActors (the map and its actors), MapObjectSpawner (the map's objects), PlayerMovement (the
// player's walk), MapTransitions (transitions, the effect and map changes), GameOverlays (the
// overlays and the focus), GameSaveKeeper (the save and the play time), GameScriptBridge (the
// delayed calls, quests and requests of the scripts) and GameMiniMap. Each frame it fades the
// roof over the camera's target, moves the actors unless an overlay (on this controller or on
// the second screen) is up, runs the transition and the camera, leaves the game when asked and
// places the mini map's dot. Its view's animator plays the camera modes; the second screen's
// pad talks to the player's walk (PlayerMovement).
#include <deque>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFVector3.h"
#include "game/flow/GameSaveHost.h"
#include "game/flow/MapActorsHost.h"
#include "game/flow/MapTransitionsHost.h"
#include "game/flow/ScriptGame.h"
#include "game/menus/MenuHost.h"
#include "game/menus/MonologueViewControllerDelegate.h"
#include "game/rules/CombatantListener.h"
#include "game/world/ActorDelegate.h"
#include "game/world/TileMapViewController.h"
#include "game/world/WorldHost.h"

class Actor;
class Camera;
class ChanceSnapshot;
class EffectViewController;
class GameMiniMap;
class GameOverlays;
class GameSaveKeeper;
class GameScriptBridge;
class KFDictionary;
class KUImageView;
class KUNavigationController;
class Map;
class MapActors;
class MapObjectSpawner;
class MapTransitions;
class PlayerMovement;
class TileMap;
class TransitionViewController;

class GameViewController : public TileMapViewController,
                           public MonologueViewControllerDelegate,
                           public ActorDelegate,
                           public CombatantListener,
                           public ScriptGame,
                           public WorldHost,
                           public MenuHost,
                           public MapActorsHost,
                           public MapTransitionsHost,
                           public GameSaveHost {
public:

    // "Game.kinterface" from the resources. The save dictionary is deep-copied; without one,
    // unless skipDefaultSave, the current story's starting save is, when there is one.
    GameViewController(KFDictionary* saveData, bool skipDefaultSave, bool noMapObjects);
    // The same view from another interface file; no save data unless one is given.
    explicit GameViewController(const KFString& interfaceFile, KFDictionary* saveData = nullptr,
                                bool skipDefaultSave = true, bool noMapObjects = false);
    GameViewController(const GameViewController&) = delete;
    GameViewController& operator=(const GameViewController&) = delete;

    // The running game while its screen shows (from viewWillAppear to viewDidDisappear), null
    // otherwise; not retained. A game is the running one (RunningGame) from its making.
    static GameViewController* sharedController();
    // Makes the controller the running game, as shown; null leaves no game running.
    static void setSharedController(GameViewController* controller);
    // RunningGame: from viewWillAppear to viewDidDisappear.
    bool showsScreen() override;

    // The collaborators that own the game's state (see docs/ARCHITECTURE.md, "The game
    // screen"): callers reach what one owns through it. Made in the constructor, released in
    // the destructor; never null.
    MapActors* mapActors() const { return mMapActors; }
    MapObjectSpawner* spawner() const { return mSpawner; }
    PlayerMovement* movement() const { return mMovement; }
    MapTransitions* transitions() const { return mTransitions; }
    GameOverlays* overlays() const { return mOverlays; }
    GameSaveKeeper* saveKeeper() const { return mSaves; }
    GameScriptBridge* scriptBridge() const { return mScripts; }
    GameMiniMap* miniMap() const { return mMiniMap; }

    // The player's walk (PlayerMovement), under the names the pad, the scripts and the tests
    // call: running (double speed, never on the world map), one step along a direction of the
    // pad (countsAsStep: it brings encounters and poison nearer), the confirm action (whether
    // anything took it) and the interaction with the tile beyond a location.
    virtual void startRunning();
    virtual void stopRunning();
    virtual void movePlayer(bool countsAsStep, KFVector3 direction, float dt);
    virtual bool positiveAction(KUTouch* touch);
    virtual bool interactAt(KFVector3 location, KFVector3 direction);
    // ActorDelegate: the player's arrival runs the tile's events; its stop walks on while the
    // pad still holds a direction.
    void actorReachedTile(Actor* actor) override;
    void actorDidStop(Actor* actor) override;
    // Opening a map does not start its music while locked.
    void setBackgroundMusicLocked(bool locked) override;
    virtual bool isBackgroundMusicLocked();
    // Retained; the actor under the player's control, linked to the party's first active
    // member. With cameraFollows the camera follows it (also when it is already the player).
    void setPlayerActor(Actor* actor, bool cameraFollows) override;
    Actor* playerActor() const override;
    // Opens a map at once with no entrance and no location.
    virtual void openMap(Map* map);
    // Opens a map at once: the old one's actors, cues and effect go; the party is placed at
    // the location (the entrance's without one), the map objects spawn as the map script's
    // "onInitialize" allows, the music, the effect (already two seconds under way) and the
    // scripts' "onEntrance" and "onSpawn" follow, then the step counters and the automatic
    // save. A null map leaves an empty map view. A script that opens another map during the
    // opening ends this one: the later opening has done every step.
    void openMap(Map* map, const KFString& entrance, KFVector3 location) override;
    Map* map() override;
    Camera* camera() const override;
    // A copy of the quest list (the quest dictionaries are shared).
    KFArray quests() override;
    // Stores "16BitEnabled", asks the application to mount its bundles again and plays the
    // camera mode's state (the town state in 8-bit), animated.
    void set16BitEnabled(bool enabled) override;
    bool is16BitEnabled() override;
    bool hasNoSaveData() override;
    // A game played for show (the title's demonstration): once its screen has gone, the game's
    // generators are put back where they stood at this call, so that what the show drew (its
    // length hangs on when a key or a new game ends it) never moves the player's chances.
    virtual void leaveChancesAsFound();
    // Marks the title's demonstration, as the title makes it: a game watched rather than played,
    // whose text boxes leave the keys where they are (see MenuHost::isDemo).
    virtual void setDemo(bool demo);
    virtual void setMiniMapEnabled(bool enabled);
    virtual bool isMiniMapEnabled();
    // Retained; its view goes over the map and it gets this controller as its delegate.
    virtual void setTransition(TransitionViewController* transition);
    virtual TransitionViewController* transition() const;
    // Retained; sized to the root view, behind the whole map unless it is an overlay effect,
    // else in the effect container above the map.
    virtual void setEffect(EffectViewController* effect);
    virtual EffectViewController* effect() const;
    // What the world's objects ask of this screen (WorldHost), while it is the shared one.
    bool hostTakesInput() override;
    KUAnimator* hostAnimator() override;
    Camera* hostCamera() override;
    KFSize hostViewSize() override;
    double playTime() override;
    // Leaves the game at the next update, saving automatically first when asked.
    void requestQuit(bool withAutosave) override;
    // Writes the automatic save now and leaves the game at the next update once it has landed;
    // false, the game going on, when the store refused it.
    void startSaveAndQuit() override;
    s32 saveAndQuitOutcome() override;
    // The pad drops its direction, then running stops.
    void resetControls() override;

    // The saves (GameSaveKeeper), under the names the scripts, menus and battles call: see
    // the keeper for each. The script function "load" (reloadSaveData) reads the save again at
    // the start of the next step, so that the calling script ends first and the map it opens
    // runs its scripts on their own budget.
    virtual void loadSaveData(KFDictionary* save, const char* entrance);
    bool updateSaveData(s32 mode, const char* entrance, const KFString& respawnMessage) override;
    KFData* updatedSaveData(s32 mode, const char* entrance, const KFString& respawnMessage) override;
    void autosave(const char* entrance) override;
    virtual void reloadSaveData();
    void commitSaveData(SaveManagerDelegate* delegate) override;
    // GameSaveHost: the view loaded and the graphics mode read from the settings.
    void saveWillLoad() override;
    // The party was defeated (GameSaveKeeper::playerDied).
    void playerDied() override;

    // Changes the map behind a transition (the shutter unless another is named); a later
    // request while one is pending only replaces the names.
    void openMapNamed(const KFString& mapFile, const KFString& entrance, const KFString& transitionName,
                      bool animated) override;
    // Hides or shows the overlay layer (layer view 3); opening a map shows it again.
    void setOverlayLayerHidden(bool hidden) override;
    void setShakeMagnitude(float x, float y) override;
    bool performFunctionAfterDelay(const KFString& functionName, KFArray* arguments, float delay) override;
    bool addQuestStep(const KFString& title, const KFString& step) override;
    void markQuestComplete(const KFString& title) override;
    // Fades the second-window indicator to fully shown or gone, over half a second when
    // animated; nothing without the view.
    virtual void setSecondaryWindowIndicatorVisible(bool visible, bool animated);

    // The actor operations the scripts and menus call by these names (MapActors, see there).
    void addActor(Actor* actor) override;
    virtual void destroyActor(Actor* actor);
    virtual void removeAllActors();
    virtual Actor* actorWithID(const KFString& actorID);
    virtual KFArray actorsWithCombatantID(const KFString& identifier, bool companionsOnly);
    // Past MapActors::kCompanionCap companions the actor stays as it was.
    void addCompanionActor(Actor* actor) override;
    virtual void removeCompanionActor(Actor* actor);
    virtual void removeAllCompanionActors();

    // Map objects (MapObjectSpawner::spawnMapObjects). Each object of the list that passes
    // its story, bounty, prerequisite, ID and type tests becomes an actor on the map, set up by
    // the map script for its behaviour (only the types listed, when a list is given), with
    // its inline scripts as cues. Without spawnAll only the IDs listed spawn; with
    // skipExisting an ID already on the map does not spawn again.
    virtual void spawnMapObjects(KFArray* objects, KFDictionary* activeBounties, bool spawnAll, KFArray* actorIDs,
                                 KFArray* behaviourTypes, bool skipExisting);
    // Stores the setting; off, the map's monsters leave; on, the missing ones come back.
    virtual void setVisibleMonstersEnabled(bool enabled);
    // The setting "visibleMonstersEnabled"; false when absent.
    virtual bool visibleMonstersEnabled();

    KUView* horizonImageView() const { return mHorizonImageView; }
    KUImageView* cloudsImageView() const { return mCloudsImageView; }
    s32 roofLayerIndex() const { return mRoofLayerIndex; }
    bool isUnderRoof() const { return mIsUnderRoof; }

    // CombatantListener: a member's change of status or hit points refreshes the text-box
    // look, except under an overlay while a battle shows on the second screen.
    void combatantStatusDidChange(Combatant* combatant, u32 previousStatus) override;
    void combatantHitPointsDidChange(Combatant* combatant, s32 change) override;
    void combatantMagicPointsDidChange(Combatant* combatant, s32 change) override;
    // Hears the member (once) until the game leaves its map: the party's members as they are
    // placed, and a monster that joins after a battle.
    void listenToCombatant(Combatant* combatant) override;

    // The intro has gone: the shutter opens the map, as after appearing.
    void monologueDidFinish(MonologueViewController* monologue) override;
    // No save dictionary: the story's default save starts the chapter, as a new game.
    void monologueStartsChapter(MonologueViewController* monologue, KUNavigationController* navigation) override;

    // MenuHost: the menus act on this screen while it shows.
    KUViewController* menuGameController() override;
    KUViewController* menuOverlayHost() override;
    TileMap* tileMap() const override;
    void reportAchievementNamed(const KFString& name) override;
    // Set by setDemo.
    bool isDemo() override;

    bool becomeFirstResponder() override;
    void viewDidLoad() override;
    void viewWillUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willPresentViewController(KUViewController* child, bool animated) override;
    void willDismissViewController(KUViewController* child, bool animated) override;
    void didDismissViewController(KUViewController* child, bool animated) override;
    void secondaryWindowDidAppear(KUWindow* window, bool animated) override;
    void secondaryWindowDidDisappear(KUWindow* window, bool animated) override;
    // One frame of the game; see the class comment.
    void update(float elapsed) override;
    KFString className() const override;

    ~GameViewController() override;

private:
    void initializeGame(KFDictionary* saveData, bool skipDefaultSave, bool noMapObjects);
    void addCloudsView();
    void playCameraModeState(bool animated);
    void runStressTest();
    void updateRoof();
    void updateVirtualController();
    // The save's "introText" as a monologue over the map; false when it has no lines.
    bool presentIntroMonologue();
    void openWithShutter();
    void performQuit();
    void takeMap(Map* map);
    // The steps of an opening.
    void clearMapView();
    bool enterMap(Map* map, const KFString& entrance);

    bool mIs16BitEnabled;
    KUView* mHorizonImageView;
    KUImageView* mCloudsImageView;
    KUView* mSecondaryWindowIndicatorView;
    GameMiniMap* mMiniMap;
    MapActors* mMapActors;
    MapObjectSpawner* mSpawner;
    PlayerMovement* mMovement;
    GameOverlays* mOverlays;
    MapTransitions* mTransitions;
    GameScriptBridge* mScripts;
    GameSaveKeeper* mSaves;
    // The save-and-quit in flight: its save manager ticket (0: nothing to write).
    bool mQuitSaveStarted = false;
    u64 mQuitSaveTicket = 0;
    s32 mRoofLayerIndex;
    bool mIsUnderRoof;
    Camera* mCamera;
    // Between viewWillAppear and viewDidDisappear.
    bool mShowing = false;
    // A script asked for the save to be read again.
    bool mReloadDue = false;
    // Taken by leaveChancesAsFound, restored and dropped as the screen goes.
    ChanceSnapshot* mFoundChances = nullptr;
    bool mIsDemo = false;
};
