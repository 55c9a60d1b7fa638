#include "game/flow/GameViewController.h"

#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/TileMapView.h"
#include "game/world/TransitionViewController.h"
#include "ui/KUScrollView.h"
#include "ui/KUView.h"

namespace {
GameViewController* gSharedController = nullptr;
// The far background scrolls at half the map's pace.
const float kBackgroundScrollFactor = 0.5f;
const float kIndicatorFadeDuration = 0.5f;
} // namespace

GameViewController::GameViewController() : TileMapViewController(KFString("Game")) {
    initializeGame();
}

GameViewController::GameViewController(const KFString& interfaceFile) : TileMapViewController(interfaceFile) {
    initializeGame();
}

void GameViewController::initializeGame() {
    mCamera = new Camera();
    mPlayerActor = nullptr;
    mTransition = nullptr;
    mTransitionContainerView = nullptr;
    mSecondaryWindowIndicatorView = nullptr;
}

KFString GameViewController::className() const {
    return KFString("GameViewController");
}

GameViewController* GameViewController::sharedController() {
    return gSharedController;
}

void GameViewController::setSharedController(GameViewController* controller) {
    gSharedController = controller;
}

Camera* GameViewController::camera() const {
    return mCamera;
}

void GameViewController::setPlayerActor(Actor* actor) {
    if (actor) {
        actor->retain();
    }
    if (mPlayerActor) {
        mPlayerActor->release();
    }
    mPlayerActor = actor;
}

Actor* GameViewController::playerActor() const {
    return mPlayerActor;
}

// Views.

void GameViewController::viewDidLoad() {
    TileMapViewController::viewDidLoad();
    KUView* root = view();
    KFSize size = root->size();
    mTransitionContainerView = new KUView(0.0f, 0.0f, size.width, size.height);
    mTransitionContainerView->setName(KFString("transitionContainerView"));
    mTransitionContainerView->setUserInputEnabled(false);
    mTransitionContainerView->setAutoresizingMask(KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight);
    mTransitionContainerView->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    root->addSubview(mTransitionContainerView);
    mTransitionContainerView->release();
    if (mTransition) {
        mTransitionContainerView->addSubview(mTransition->view());
    }
    registerLayerViewsWithCamera();
    mSecondaryWindowIndicatorView = root->viewWithObjectID("secondaryWindowIndicatorView");
}

void GameViewController::registerLayerViewsWithCamera() {
    mCamera->removeAllScrollingViews();
    mCamera->setView(worldRotationView());
    for (u32 i = 0; i < kLayerGroupCount; i++) {
        float factor = i == 0 ? kBackgroundScrollFactor : 1.0f;
        mCamera->addScrollingView(layerTileMapView(i), factor);
        mCamera->addScrollingView(layerSpriteView(i), factor);
    }
}

void GameViewController::viewWillUnload() {
    mCamera->removeAllScrollingViews();
    mCamera->setView(nullptr);
    mTransitionContainerView = nullptr;
    mSecondaryWindowIndicatorView = nullptr;
    TileMapViewController::viewWillUnload();
}

void GameViewController::viewWillAppear(bool animated) {
    TileMapViewController::viewWillAppear(animated);
    setSharedController(this);
}

void GameViewController::viewDidDisappear(bool animated) {
    TileMapViewController::viewDidDisappear(animated);
    if (gSharedController == this) {
        setSharedController(nullptr);
    }
}

void GameViewController::update(float elapsed) {
    TileMapViewController::update(elapsed);
    mCamera->update(elapsed);
}

void GameViewController::setSecondaryWindowIndicatorVisible(bool visible, bool animated) {
    if (!mSecondaryWindowIndicatorView) {
        return;
    }
    float alpha = visible ? 1.0f : 0.0f;
    mSecondaryWindowIndicatorView->animateAlpha(alpha, animated ? kIndicatorFadeDuration : 0.0f, 0.0f,
                                                easingLinear, nullptr);
}

// Transitions.

void GameViewController::setTransition(TransitionViewController* transition) {
    if (transition == mTransition) {
        return;
    }
    if (mTransition) {
        mTransition->setDelegate(nullptr);
        if (mTransition->isViewLoaded()) {
            mTransition->view()->removeFromSuperview();
        }
        mTransition->release();
    }
    mTransition = transition;
    if (!transition) {
        return;
    }
    transition->retain();
    transition->setDelegate(this);
    if (mTransitionContainerView) {
        mTransitionContainerView->addSubview(transition->view());
    }
}

TransitionViewController* GameViewController::transition() const {
    return mTransition;
}

void GameViewController::transitionDidDismiss(TransitionViewController* transition, bool) {
    if (transition == mTransition) {
        setTransition(nullptr);
    }
}

// Input.

bool GameViewController::hasOverlay() {
    return childViewControllers()->count() > 0;
}

bool GameViewController::acceptsPlayerInput() {
    return !mTransition && mPlayerActor && !hasOverlay();
}

GameViewController::~GameViewController() {
    // Before the animator goes: the camera may still listen to it.
    mCamera->release();
    setTransition(nullptr);
    setPlayerActor(nullptr);
    if (gSharedController == this) {
        setSharedController(nullptr);
    }
}
