#include "world/WorldBenchScreen.h"

#include "game/world/Camera.h"
#include "game/world/TileMapView.h"
#include "ui/KUScrollView.h"
#include "ui/KUView.h"

namespace {
// The far background scrolls at half the map's pace, as on the game's own screen.
const float kWorldBenchBackgroundFactor = 0.5f;
} // namespace

WorldBenchScreen::WorldBenchScreen(const KFString& interfaceFile)
    : TileMapViewController(interfaceFile), mCamera(new Camera()) {}

Camera* WorldBenchScreen::camera() const {
    return mCamera;
}

void WorldBenchScreen::viewDidLoad() {
    TileMapViewController::viewDidLoad();
    registerLayerViewsWithCamera();
}

void WorldBenchScreen::registerLayerViewsWithCamera() {
    mCamera->removeAllScrollingViews();
    for (u32 i = 0; i < kLayerGroupCount; i++) {
        float factor = i == 0 ? kWorldBenchBackgroundFactor : 1.0f;
        KUView* pair[2] = {layerTileMapView(i), layerSpriteView(i)};
        for (KUView* layerView : pair) {
            if (layerView)
                mCamera->addScrollingView(layerView, factor);
        }
    }
    mCamera->setView(worldRotationView());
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
    mCamera->removeAllScrollingViews();
    mCamera->setView(nullptr);
    mCamera->release();
}
