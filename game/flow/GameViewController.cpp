#include "game/flow/GameViewController.h"

#include "game/world/MovableObject.h"
#include "game/world/TransitionViewController.h"
#include "ui/KUView.h"

namespace {
GameViewController* gSharedController = nullptr;
} // namespace

GameViewController::GameViewController() : TileMapViewController(KFString("Game")) {
    initializeGame();
}

GameViewController::GameViewController(const KFString& interfaceFile) : TileMapViewController(interfaceFile) {
    initializeGame();
}

void GameViewController::initializeGame() {
    mCamera = nullptr;
    mPlayerActor = nullptr;
    mTransition = nullptr;
    mTransitionContainerView = nullptr;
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

void GameViewController::setPlayerActor(MovableObject* actor) {
    if (actor) {
        actor->retain();
    }
    if (mPlayerActor) {
        mPlayerActor->release();
    }
    mPlayerActor = actor;
}

MovableObject* GameViewController::playerActor() const {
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
}

void GameViewController::viewWillUnload() {
    mTransitionContainerView = nullptr;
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
    setTransition(nullptr);
    setPlayerActor(nullptr);
    if (gSharedController == this) {
        setSharedController(nullptr);
    }
}
