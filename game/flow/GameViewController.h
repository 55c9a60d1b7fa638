#pragma once
// GameViewController: the screen on which the game is played, one map at a time, in the
// layered map view it inherits. At most one is current; game code reaches it through its
// shared instance. The rest of the game sees the running game through its faces (GameFaces:
// the menus' MenuHost, the world's WorldHost, the rules' RulesGame, the scripts'
// ScriptGameHost), which the controller makes the running game and which route each question
// to the part that owns the answer. It owns the camera (which scrolls its layer views and turns
// its world) and coordinates its collaborators, which hold the rest and answer their callers
// themselves: MapOpening (the opening of maps and of the screen; the transitions' and the save
// keeper's host), MapActors (the map and its actors), MapObjectSpawner (the map's objects),
// PlayerMovement (the player's walk and controls, the pad's and the actors' delegate),
// MapTransitions (transitions, the effect and map changes; the transitions' delegate),
// GameOverlays (the overlays and the focus; the members' listener), GameSaveKeeper (the save
// and the play time; the save screen's delegate), GameScriptBridge (the scripts' game: delayed
// calls, quests and requests), GameMiniMap and MapRoof (the roof over the camera's target).
// Itself it keeps the view's life and the order of a frame: each frame it has the roof fade,
// moves the actors unless an overlay (on this controller or on the second screen) is up, runs
// the transition and the camera, leaves the game when asked and places the mini map's dot. Its
// view's animator plays the camera modes.
#include <deque>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFVector3.h"
#include "game/flow/GameFaces.h"
#include "game/flow/MapActorsHost.h"
#include "game/flow/MapOpening.h"
#include "game/world/TileMapViewController.h"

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
class MapRoof;
class MapTransitions;
class PlayerMovement;
class TileMap;
class TransitionViewController;

class GameViewController : public TileMapViewController, public MapActorsHost {
public:

    // "Game.kinterface" from the resources. The save dictionary is deep-copied; without one,
    // unless skipDefaultSave, the current story's starting save is, when there is one.
    GameViewController(KFDictionary* saveData, bool skipDefaultSave, bool noMapObjects);
    // The same view from another interface file; no save data unless one is given.
    explicit GameViewController(const KFString& interfaceFile, KFDictionary* saveData = nullptr,
                                bool skipDefaultSave = true, bool noMapObjects = false);
    GameViewController(const GameViewController&) = delete;
    GameViewController& operator=(const GameViewController&) = delete;

    // The controller of the running game while its screen shows (from viewWillAppear to
    // viewDidDisappear), null otherwise; not retained. A game's faces are the running game
    // (RunningGame) from its making.
    static GameViewController* sharedController();
    // Makes the controller's faces the running game, as shown; null leaves no game running.
    static void setSharedController(GameViewController* controller);

    // The running game as the menus, the world, the rules and the scripts see it: the one
    // object the controller makes current. Made in the constructor, released in the
    // destructor; never null.
    GameFaces* faces() const { return mFaces; }
    // The collaborators that own the game's state (see docs/ARCHITECTURE.md, "The game
    // screen"): callers reach what one owns through it. Made in the constructor, released in
    // the destructor; never null.
    MapOpening* opening() const { return mOpening; }
    MapActors* mapActors() const { return mMapActors; }
    MapObjectSpawner* spawner() const { return mSpawner; }
    PlayerMovement* movement() const { return mMovement; }
    MapTransitions* transitions() const { return mTransitions; }
    GameOverlays* overlays() const { return mOverlays; }
    GameSaveKeeper* saveKeeper() const { return mSaves; }
    GameScriptBridge* scriptBridge() const { return mScripts; }
    GameMiniMap* miniMap() const { return mMiniMap; }
    MapRoof* roof() const { return mRoof; }

    // MapActorsHost: around a change of player (MapActors::setPlayerActor) the movement lets go
    // of the controls, and the pad's status bar hides without a player or waits its idle time.
    void playerActorWillChange() override;
    void playerActorDidChange(Actor* actor) override;
    Camera* camera() const override;
    // A game played for show (the title's demonstration): once its screen has gone, the game's
    // generators are put back where they stood at this call, so that what the show drew (its
    // length hangs on when a key or a new game ends it) never moves the player's chances.
    virtual void leaveChancesAsFound();

    // Fades the second-window indicator to fully shown or gone, over half a second when
    // animated; nothing without the view.
    virtual void setSecondaryWindowIndicatorVisible(bool visible, bool animated);

    KUView* horizonImageView() const { return mHorizonImageView; }
    KUImageView* cloudsImageView() const { return mCloudsImageView; }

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
    void addCloudsView();
    void runStressTest();
    void updateVirtualController();
    void performQuit();

    KUView* mHorizonImageView = nullptr;
    KUImageView* mCloudsImageView = nullptr;
    KUView* mSecondaryWindowIndicatorView = nullptr;
    KFRef<GameFaces> mFaces;
    KFRef<GameMiniMap> mMiniMap;
    KFRef<MapOpening> mOpening;
    KFRef<MapActors> mMapActors;
    KFRef<MapObjectSpawner> mSpawner;
    KFRef<PlayerMovement> mMovement;
    KFRef<GameOverlays> mOverlays;
    KFRef<MapTransitions> mTransitions;
    KFRef<GameScriptBridge> mScripts;
    KFRef<GameSaveKeeper> mSaves;
    KFRef<MapRoof> mRoof;
    KFRef<Camera> mCamera;
    // Taken by leaveChancesAsFound, restored and dropped as the screen goes.
    KFRef<ChanceSnapshot> mFoundChances;
};
