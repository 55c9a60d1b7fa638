/*
 * Ties one camera, made and released with the screen, to the map screen's life. The layer views
 * are attached to it when the view loads and detached before the base class unloads, and the
 * screen registers itself as world host on appearing and withdraws on disappearing or destruction.
 */
#include "world/WorldBenchScreen.h"

#include "game/world/Camera.h"
#include "ui/KUView.h"

WorldBenchScreen::WorldBenchScreen(const KFString& interfaceFile)
    : TileMapViewController(interfaceFile), mCamera(new Camera()) {}

Camera* WorldBenchScreen::camera() const {
    return mCamera;
}

void WorldBenchScreen::viewDidLoad() {
    TileMapViewController::viewDidLoad();
    attachLayerViewsToCamera(mCamera);
}

void WorldBenchScreen::viewWillUnload() {
    mCamera->removeAllScrollingViews();
    mCamera->setView(nullptr);
    TileMapViewController::viewWillUnload();
}

void WorldBenchScreen::viewWillAppear(bool animated) {
    TileMapViewController::viewWillAppear(animated);
    WorldHost::setCurrentHost(this);
}

void WorldBenchScreen::viewDidDisappear(bool animated) {
    // Another host may have registered since; clearing without this check would remove that one.
    if (WorldHost::currentHost() == this)
        WorldHost::setCurrentHost(nullptr);
    TileMapViewController::viewDidDisappear(animated);
}

void WorldBenchScreen::update(float elapsed) {
    TileMapViewController::update(elapsed);
    mCamera->update(elapsed);
    sortSprites();
}

KFString WorldBenchScreen::className() const {
    return KFString("WorldBenchScreen");
}

bool WorldBenchScreen::hostTakesInput() {
    return false;
}

KUAnimator* WorldBenchScreen::hostAnimator() {
    return animator();
}

Camera* WorldBenchScreen::hostCamera() {
    return mCamera;
}

KFSize WorldBenchScreen::hostViewSize() {
    return view()->size();
}

WorldBenchScreen::~WorldBenchScreen() {
    if (WorldHost::currentHost() == this)
        WorldHost::setCurrentHost(nullptr);
    // The release gives up only this screen's reference, so a camera held elsewhere must first
    // lose its links to the views.
    mCamera->removeAllScrollingViews();
    mCamera->setView(nullptr);
    mCamera->release();
}
