#pragma once
// TileMapViewController: shows a tile map with sprites between its layers. Inside the view
// named "worldRotationView" (itself inside "worldView") of its interface it stacks five tile
// map views, one per group of layers sorted by layer name (background, underwater, ground,
// overlay, roof), each followed by a scroll view holding the sprites of that sprite layer. As
// the sprites' manager it moves them between the layer views and says which are on screen;
// each frame it keeps them upright while the world turns and shakes the map on request. The
// game view controller builds on it.
#include <utility>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFMatrix.h"
#include "foundation/KFRef.h"
#include "game/world/SpriteManager.h"
#include "ui/KUViewController.h"

class Camera;
class KUScrollView;
class KUView;
class TileMap;
class TileMapView;

class TileMapViewController : public KUViewController, public SpriteManager {
public:
    static const u32 kLayerGroupCount = 5;

    explicit TileMapViewController(const KFString& interfaceFile);
    TileMapViewController(const TileMapViewController&) = delete;
    TileMapViewController& operator=(const TileMapViewController&) = delete;

    // Retains the map and sorts its layers into the five tile map views.
    virtual void setTileMap(TileMap* tileMap);
    virtual TileMap* tileMap() const;
    virtual void setShakeMagnitude(float x, float y);
    virtual KFPoint shakeMagnitude() const;
    virtual bool isWorldUnrotated() const;
    // The sprite joins the view of its layer (a layer outside 0 to 4 counts as the nearest).
    virtual void addSprite(Sprite* sprite);
    virtual void removeSprite(Sprite* sprite);
    virtual void removeAllSprites();
    // Each sprite view orders its sprites by draw order, the lowest behind.
    virtual void sortSprites();
    virtual void assignLayerViews();

    void spriteLayerDidChange(Sprite* sprite) override;
    bool isSpriteVisible(Sprite* sprite) override;

    KUView* worldView() const { return mWorldView; }
    KUView* worldRotationView() const { return mWorldRotationView; }
    // Null before the view is loaded, or when the interface lacks the world views.
    TileMapView* layerTileMapView(u32 index) const;
    KUScrollView* layerSpriteView(u32 index) const;
    KFArray* sprites() { return &mSprites; }
    // The group whose views draw a layer of this name (0 the far background, which scrolls at
    // half the map's pace); kLayerGroupCount for a layer no view draws.
    static u32 groupForLayerName(const KFString& name);
    // Gives the camera every layer view to scroll (the far background at half the map's pace)
    // and the world rotation view to turn, in place of what it had. The views take no touches:
    // the camera moves them.
    virtual void attachLayerViewsToCamera(Camera* camera);

    void viewDidLoad() override;
    void viewWillUnload() override;
    void viewWillAppear(bool animated) override;
    void update(float elapsed) override;
    KFString className() const override;

    // Sprites still held elsewhere forget this manager.
    ~TileMapViewController() override;

private:
    KUScrollView* spriteViewForLayer(s32 layer) const;
    void keepSpritesUpright();
    void fitWorldView(bool unrotated);
    void shake();
    void forgetViews();

    KUView* mWorldView;
    KUView* mWorldRotationView;
    TileMapView* mLayerTileMapViews[kLayerGroupCount];
    KUScrollView* mLayerSpriteViews[kLayerGroupCount];
    bool mWorldUnrotated;
    KFRef<TileMap> mTileMap;
    KFArray mSprites;
    KFPoint mShakeOffset;
    KFPoint mShakeMagnitude;
    KFMatrix mCounterRotation;
    // Where each sprite of the view being sorted stood (by address): equal draw orders keep
    // those places. Kept between sorts, so that a steady frame's sort allocates nothing.
    std::vector<std::pair<const KFObject*, u32>> mSortPlaces;
};
