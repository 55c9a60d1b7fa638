/*
 * Draws the followed actor as a dot on a scaled picture of the map. The four views come from one
 * root at a time, the game screen's or the second window's, so each move hides the old mini map,
 * swaps the pointers through takeViews and shows the new one. mapDidChange notes whether the map
 * is the world map and refreshes the picture. update then settles the visibility from shows and
 * placeDot, whatever the moves had set.
 */
#include "game/flow/GameMiniMap.h"

#include <cmath>

#include "game/flow/SecondScreen.h"
#include "game/menus/MenuHost.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"
#include "ui/KUWindow.h"

GameMiniMap::GameMiniMap(MenuHost* game) : mGame(game) {}

KFString GameMiniMap::className() const {
    return KFString("GameMiniMap");
}

void GameMiniMap::setEnabled(bool enabled) {
    mEnabled = enabled;
}

// All four pointers are overwritten, with null for a null root, so no view of an earlier root
// stays behind.
void GameMiniMap::takeViews(KUView* root) {
    mView = root ? root->viewWithObjectID("miniMapView") : nullptr;
    mImageView = root ? dynamic_cast<KUImageView*>(root->viewWithObjectID("miniMapImageView")) : nullptr;
    mDotView = root ? root->viewWithObjectID("miniMapDotView") : nullptr;
    mCompassDotView = root ? root->viewWithObjectID("miniMapCompassDotView") : nullptr;
}

void GameMiniMap::moveToSecondWindow() {
    SecondScreen* secondScreen = SecondScreen::current();
    if (!secondScreen)
        return;
    // Has to come before takeViews replaces mView: afterwards the screen's own mini map is out of
    // reach here and would stay visible.
    if (mView)
        mView->setHidden(true);
    mOnSecondWindow = true;
    takeViews(secondScreen->secondScreenViewController()->view());
    Map* map = mGame->map();
    secondScreen->setMiniMapImageName(map ? map->mapThumbnail() : KFString(""));
    if (mView)
        mView->setHidden(false);
}

void GameMiniMap::moveBackFromSecondWindow() {
    if (mView)
        mView->setHidden(true);
    KUViewController* screen = mGame->menuGameController();
    // Cleared before showThumbnail, which returns at once while the flag is set and would leave
    // the screen's picture as it was.
    mOnSecondWindow = false;
    takeViews(screen && screen->isViewLoaded() ? screen->view() : nullptr);
    if (SecondScreen* secondScreen = SecondScreen::current())
        secondScreen->setMiniMapImageName(KFString(""));
    showThumbnail(mGame->map());
    if (mView)
        mView->setHidden(false);
}

void GameMiniMap::mapDidChange(Map* map) {
    // Only the last part of the path counts, so the world map is recognised in whatever folder it
    // lies.
    mIsWorldMap =
        map && map->path().lastComponentSeparatedByString("/").isEqualToCString("WorldMap.ktilemap");
    showThumbnail(map);
}

// Without its picture the screen's own mini map would be a dark box holding the dot alone.
void GameMiniMap::showThumbnail(Map* map) {
    if (mOnSecondWindow || !mImageView)
        return;
    KFString name = map ? map->mapThumbnail() : KFString("");
    mImageView->setImage(name.length() > 0 ? KGTexture::textureNamed(name) : nullptr);
}

bool GameMiniMap::shows(bool following) {
    if (!mEnabled || !mGame->camera())
        return false;
    // With a second window neither the kind of map nor a followed actor matters; on a single
    // screen all three conditions below must hold.
    if (secondaryWindow())
        return true;
    return following && mGame->is16BitEnabled() && mIsWorldMap;
}

void GameMiniMap::update() {
    if (!mView || !mDotView || !mGame->map())
        return;
    Actor* followed = mGame->camera()->followingActor();
    bool visible = shows(followed != nullptr);
    // placeDot has the last word when an actor is followed. With nobody followed a second window
    // still shows the map, only without the dot.
    if (visible && followed)
        visible = placeDot(followed);
    else if (!followed)
        mDotView->setHidden(true);
    mView->setHidden(!visible);
}

// False for a map without cells, which has nothing to scale: the mini map hides.
bool GameMiniMap::placeDot(Actor* actor) {
    Map* map = mGame->map();
    Camera* camera = mGame->camera();
    KFSize mini = mView->size();
    float mapWidth = float(map->width() * map->tileWidth());
    float mapHeight = float(map->height() * map->tileHeight());
    // Tested before the divisions below, where a width or height of zero would give no usable
    // scale.
    if (!(mapWidth > 0.0f && mapHeight > 0.0f))
        return false;
    // The smaller ratio fits the whole map undistorted, and the space left over is split evenly on
    // both sides. A 2000 by 1000 map in a 100 by 100 view gets the scale 0.05 and covers 100 by
    // 50, 25 down from the top, so an actor at (1000, 500) lands at (50, 50).
    float scale = std::fmin(mini.width / mapWidth, mini.height / mapHeight);
    KFVector3 at = actor->position();
    mDotView->setOrigin(at.x * scale + (mini.width - mapWidth * scale) * 0.5f,
                        at.y * scale + (mini.height - mapHeight * scale) * 0.5f);
    if (mCompassDotView) {
        KFSize dot = mDotView->size();
        KFVector3 heading = camera->facing();
        // Maps a heading from -1 to 1 onto the dot's own width and height: in a dot of 10 by 10,
        // the heading (1, 0) gives (10, 5).
        mCompassDotView->setOrigin(dot.width * (heading.x + 1.0f) * 0.5f,
                                   dot.height * (heading.y + 1.0f) * 0.5f);
        mCompassDotView->setHidden(!camera->isFlying());
    }
    mDotView->setHidden(false);
    return true;
}

GameMiniMap::~GameMiniMap() = default;
