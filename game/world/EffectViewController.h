#pragma once
// EffectViewController: the base of the weather and atmosphere views a map names in its
// properties ("effect", "effectProperties"). A full-screen view that takes no touches and
// moves its own layers every step: tile-map overlays at fixed speeds, endlessly tiled images
// that follow the wall clock and the camera, and so on. effectNamed makes one by name; the
// game view places it above the map or beneath it, as isOverlayEffect says.
#include "foundation/KFPoint.h"
#include "foundation/KFRect.h"
#include "ui/KUView.h"

class KGTexture;
class KUScrollView;
class TileMapView;

class EffectViewController : public KUView {
public:
    // The size of the main window, mask 18, no input, clear background.
    EffectViewController();
    // The view tree of an interface file (a full path, or a resource name), mask 18, no input.
    explicit EffectViewController(const KFString& interfaceFile);
    EffectViewController(const EffectViewController&) = delete;
    EffectViewController& operator=(const EffectViewController&) = delete;

    // A new effect the caller owns, by name in any case; null for an unknown name.
    static EffectViewController* effectNamed(const KFString& name);

    KFString className() const override;
    // The view's own keys, then "isDream" adds the haze on top.
    void restoreState(KFDictionary* state) override;
    // Above the map layers (true) or beneath the map.
    virtual bool isOverlayEffect() const;

    // A new layer the caller owns: a scroll view of the frame whose content is one tile of the
    // texture, filled with enough image views of it to cover the frame plus a tile. A texture
    // without size gives a layer without image views.
    static KUScrollView* makeTiledLayer(KFRect frame, KGTexture* texture);
    // Offsets from the wall clock and the camera, wrapped into [0, wrap); a wrap that is not
    // positive gives 0.
    static KFPoint scrollOffset(KFSize wrap, KFPoint speed);
    static KFPoint scrollOffsetForLayer(KUView* layer, KFPoint speed);
    static KFPoint swayOffset(KFSize wrap, KFPoint amplitude, float period);
    static KFPoint swayOffsetOverMap(TileMapView* mapView, KFPoint amplitude, float period);
    // `value` wrapped into [0, wrap); 0 when the wrap is not positive or the value not finite.
    static float wrapOffset(double value, float wrap);

    // The visible rectangle of the current game's camera, which the offsets follow; a
    // rectangle of size 0 at (0, 0) without a game or its camera.
    static KFRect cameraVisibleRect();

protected:
    // Alpha 0, then up to 1 over 2 s.
    static void fadeIn(KUView* layer);
    // A clear, centred, flexible layer of the whole effect, named and added on top.
    void addLayer(KUView* layer, const char* name);
    // A tile-map layer showing a map resource, added on top; not owned by the caller.
    TileMapView* addMapLayer(const char* resource, const char* name);
    // A tiled layer of a texture resource, added on top (fading in when asked); not owned by
    // the caller.
    KUScrollView* addTiledLayer(const char* texture, const char* name, bool fades);
    // Sets the layer's content offset to scrollOffsetForLayer at that speed.
    static void scrollLayer(KUView* layer, float speedX, float speedY);

private:
    void setUpEffectView();
};
