#pragma once
// MapRoof: the roofs over the game screen's map, kept by the game view controller. A map's
// layer named "Roof" (in any case) holds them; while the tile under the camera's target (the
// actor it follows, else its own location, rounded to the nearest tile) has a roof, the map
// view's roof layer view fades out, so that the player sees who walks beneath, and back once
// the target has left it.
#include "foundation/KFObject.h"
#include "foundation/KFString.h"

class Camera;
class TileMap;
class TileMapViewController;

class MapRoof : public KFObject {
public:
    // The map view whose roof layer view fades (the game view controller, which owns the roof
    // and outlives it); not retained.
    explicit MapRoof(TileMapViewController* mapView);
    MapRoof(const MapRoof&) = delete;
    MapRoof& operator=(const MapRoof&) = delete;

    // A new map's tiles (or none): its roof layer looked up, nothing under a roof; a map with
    // one shows its roof layer view whole.
    virtual void mapDidChange(TileMap* tiles);
    // Each frame, over the map's tiles: whether the camera's target stands under a roof; a
    // change fades the roof layer view out or back in over half a second.
    virtual void update(TileMap* tiles, Camera* camera);
    // The roof layer's index in the map, -1 without one.
    s32 roofLayerIndex() const { return mRoofLayerIndex; }
    bool isUnderRoof() const { return mIsUnderRoof; }
    KFString className() const override;

private:
    bool isTargetUnderRoof(TileMap* tiles, Camera* camera) const;

    TileMapViewController* mMapView;
    s32 mRoofLayerIndex = -1;
    bool mIsUnderRoof = false;
};
