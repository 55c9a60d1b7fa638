#pragma once
// GameViewController: the screen on which the game is played, one map at a time, in the
// layered map view it inherits. At most one is current; game code reaches it through its
// shared instance. So far it holds the transition on screen (as the transition's delegate it
// drops it once uncovered), the player actor and the camera, which scrolls its layer views and
// turns its world, and answers whether the player's input is taken; its view's animator plays
// the camera modes.
#include "game/world/TileMapViewController.h"
#include "game/world/TransitionViewControllerDelegate.h"

class Actor;
class Camera;
class TransitionViewController;

class GameViewController : public TileMapViewController, public TransitionViewControllerDelegate {
public:
    // "Game.kinterface" from the resources.
    GameViewController();
    explicit GameViewController(const KFString& interfaceFile);
    GameViewController(const GameViewController&) = delete;
    GameViewController& operator=(const GameViewController&) = delete;

    // The running game, null while none runs; not retained.
    static GameViewController* sharedController();
    static void setSharedController(GameViewController* controller);

    // The map camera, made with the controller; once the view is loaded it scrolls the layer
    // views (the far background at half speed) and turns the world rotation view.
    virtual Camera* camera() const;
    // Retained; the actor under the player's control.
    virtual void setPlayerActor(Actor* actor);
    virtual Actor* playerActor() const;
    // Retained; its view goes over the map and it gets this controller as its delegate.
    virtual void setTransition(TransitionViewController* transition);
    virtual TransitionViewController* transition() const;
    // Whether an overlay is presented over the game.
    virtual bool hasOverlay();
    // No transition runs, a player actor exists and no overlay is presented.
    virtual bool acceptsPlayerInput();
    KUView* transitionContainerView() const { return mTransitionContainerView; }
    // Fades the second-window indicator to fully shown or gone, over half a second when
    // animated; nothing without the view.
    virtual void setSecondaryWindowIndicatorVisible(bool visible, bool animated);

    void transitionDidDismiss(TransitionViewController* transition, bool animated) override;

    void viewDidLoad() override;
    void viewWillUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The camera moves after everything else has.
    void update(float elapsed) override;
    KFString className() const override;

    ~GameViewController() override;

private:
    void initializeGame();
    void registerLayerViewsWithCamera();

    Camera* mCamera;
    Actor* mPlayerActor;
    TransitionViewController* mTransition;
    KUView* mTransitionContainerView;
    KUView* mSecondaryWindowIndicatorView;
};
