// GameViewController: the mini map. The screen's mini map shows on the second window, or over
// a world map seen in 16-bit, with the followed actor's dot and, in flight, its compass dot.
#include "game/flow/GameViewController.h"

#include <cmath>

#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "ui/KUView.h"
#include "ui/KUWindow.h"

// The mini map.

void GameViewController::setMiniMapEnabled(bool enabled) {
    mMiniMapEnabled = enabled;
}

bool GameViewController::isMiniMapEnabled() {
    return mMiniMapEnabled;
}

void GameViewController::takeMiniMapViews(KUView* root) {
    mMiniMapView = root ? root->viewWithObjectID("miniMapView") : nullptr;
    mMiniMapDotView = root ? root->viewWithObjectID("miniMapDotView") : nullptr;
    mMiniMapCompassDotView = root ? root->viewWithObjectID("miniMapCompassDotView") : nullptr;
}

bool GameViewController::miniMapShows(bool following) {
    if (!mMiniMapEnabled || !mCamera)
        return false;
    if (secondaryWindow())
        return true;
    return following && mIs16BitEnabled && mIsWorldMap;
}

void GameViewController::updateMiniMap() {
    Actor* followed = mCamera->followingActor();
    bool shows = miniMapShows(followed != nullptr);
    if (shows && followed)
        shows = placeMiniMapDot(followed);
    else if (!followed)
        mMiniMapDotView->setHidden(true);
    mMiniMapView->setHidden(!shows);
}

// False for a map without cells, which has nothing to scale: the mini map hides.
bool GameViewController::placeMiniMapDot(Actor* actor) {
    KFSize mini = mMiniMapView->size();
    float mapWidth = float(mMap->width() * mMap->tileWidth());
    float mapHeight = float(mMap->height() * mMap->tileHeight());
    if (!(mapWidth > 0.0f && mapHeight > 0.0f))
        return false;
    float scale = std::fmin(mini.width / mapWidth, mini.height / mapHeight);
    KFVector3 at = actor->position();
    mMiniMapDotView->setOrigin(at.x * scale + (mini.width - mapWidth * scale) * 0.5f,
                               at.y * scale + (mini.height - mapHeight * scale) * 0.5f);
    if (mMiniMapCompassDotView) {
        KFSize dot = mMiniMapDotView->size();
        KFVector3 heading = mCamera->facing();
        mMiniMapCompassDotView->setOrigin(dot.width * (heading.x + 1.0f) * 0.5f,
                                          dot.height * (heading.y + 1.0f) * 0.5f);
        mMiniMapCompassDotView->setHidden(!mCamera->isFlying());
    }
    mMiniMapDotView->setHidden(false);
    return true;
}
