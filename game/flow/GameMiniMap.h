#pragma once
// GameMiniMap: the game screen's mini map, kept by the game view controller. It holds the mini
// map's views (the screen's own, or the second window's while one shows) and places the
// followed actor's dot and, in flight, its compass dot, each frame the controller asks.
#include "foundation/KFObject.h"
#include "foundation/KFString.h"

class Actor;
class Map;
class KUImageView;
class KUView;
class MenuHost;

class GameMiniMap : public KFObject {
public:
    // The game whose map, camera, graphics mode and screen it shows (the game view controller's
    // faces, which the controller keeps as long as the mini map); not retained.
    explicit GameMiniMap(MenuHost* game);
    GameMiniMap(const GameMiniMap&) = delete;
    GameMiniMap& operator=(const GameMiniMap&) = delete;

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    // The views named "miniMapView", "miniMapImageView", "miniMapDotView" and
    // "miniMapCompassDotView" under the root; none without one.
    virtual void takeViews(KUView* root);
    // The views move to the second window's controller, which shows the map's thumbnail.
    virtual void moveToSecondWindow();
    // Back to the screen's own views, the second window's thumbnail cleared.
    virtual void moveBackFromSecondWindow();
    // The mini map shows on a single screen only over "WorldMap.ktilemap", with the map's
    // thumbnail under the dot.
    virtual void mapDidChange(Map* map);
    // Shows or hides the mini map and places the dots; nothing without the views or a map.
    virtual void update();
    KUView* view() const { return mView; }
    KUImageView* imageView() const { return mImageView; }
    KUView* dotView() const { return mDotView; }
    KUView* compassDotView() const { return mCompassDotView; }
    KFString className() const override;

    ~GameMiniMap() override;

private:
    bool shows(bool following);
    bool placeDot(Actor* actor);
    void showThumbnail(Map* map);

    MenuHost* mGame;
    KUView* mView = nullptr;
    KUImageView* mImageView = nullptr;
    KUView* mDotView = nullptr;
    KUView* mCompassDotView = nullptr;
    bool mEnabled = true;
    bool mIsWorldMap = false;
    // The second window's controller puts the picture into its own mini map.
    bool mOnSecondWindow = false;
};
