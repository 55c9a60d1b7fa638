#include "game/flow/MapRoof.h"

#include <cmath>

#include "foundation/KFColor.h"
#include "foundation/KFEasingFunction.h"
#include "foundation/KFVector3.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/TileLayer.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapView.h"
#include "game/world/TileMapViewController.h"

namespace {
const float kRoofFadeDuration = 0.5f;
// The map view's layer group that draws the roofs.
const u32 kRoofLayerGroup = 4;
} // namespace

MapRoof::MapRoof(TileMapViewController* mapView) : mMapView(mapView) {}

KFString MapRoof::className() const {
    return KFString("MapRoof");
}

void MapRoof::mapDidChange(TileMap* tiles) {
    mIsUnderRoof = false;
    mRoofLayerIndex = -1;
    if (!tiles)
        return;
    // The index lookup answers the first layer for a missing name: the name must match too.
    u32 index = tiles->layerIndexNamed(KFString("Roof"));
    TileLayer* layer = tiles->layerAtIndex(index);
    if (layer && layer->name().lowercaseString().isEqualToCString("roof")) {
        mRoofLayerIndex = s32(index);
        if (TileMapView* roof = mMapView->layerTileMapView(kRoofLayerGroup))
            roof->setForegroundColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

void MapRoof::update(TileMap* tiles, Camera* camera) {
    bool under = isTargetUnderRoof(tiles, camera);
    if (under == mIsUnderRoof)
        return;
    mIsUnderRoof = under;
    if (TileMapView* roof = mMapView->layerTileMapView(kRoofLayerGroup)) {
        KFColor colour = under ? KFMakeColor(0.0f, 0.0f, 0.0f, 0.0f) : KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f);
        roof->animateForegroundColor(colour, kRoofFadeDuration, 0.0f, easingLinear, nullptr);
    }
}

bool MapRoof::isTargetUnderRoof(TileMap* tiles, Camera* camera) const {
    if (mRoofLayerIndex < 0 || !tiles || !camera)
        return false;
    Actor* target = camera->followingActor();
    KFVector3 point = target ? target->location() : camera->location();
    // A place past the int range is on no tile (and has no int form to look one up by).
    float column = std::floor(point.x + 0.5f);
    float row = std::floor(point.y + 0.5f);
    if (!(std::fabs(column) < 2147483520.0f) || !(std::fabs(row) < 2147483520.0f))
        return false;
    return tiles->tileAt(int(column), int(row), u32(mRoofLayerIndex)) != 0;
}
