#pragma once
// MapTransitions: what plays over the game screen's map, kept by the game view controller: the
// screen transition (which closes the screen while another map opens), the map's weather
// effect, the containers that hold them, and the map change waiting behind a transition. The
// scripts' map changes come here through the script bridge; it is every transition's delegate.
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "game/world/TransitionViewControllerDelegate.h"

class EffectViewController;
class GameSaveKeeper;
class KUView;
class Map;
class MapActors;
class MapTransitionsHost;
class TileMapViewController;
class TransitionViewController;

class MapTransitions : public KFObject, public TransitionViewControllerDelegate {
public:
    // The host opens the maps; the map view holds the effect under its ground layer; the
    // actors' map is the one being left. None is retained: in the game the host is the
    // controller's map opening and the map view the controller, which owns the transitions and
    // outlives them.
    MapTransitions(MapTransitionsHost* host, TileMapViewController* mapView, MapActors* actors);
    MapTransitions(const MapTransitions&) = delete;
    MapTransitions& operator=(const MapTransitions&) = delete;

    // True, with the damaged-file alert, for a map whose file is there but did not load.
    static bool reportUnloadedMap(Map* map, const KFString& mapFile);

    // The saves whose death's fade ends when a transition uncovers the screen; not retained
    // (the game view controller's, made after this keeper); null: no death to finish.
    void setSaveKeeper(GameSaveKeeper* saves) { mSaves = saves; }
    // Retained; its view goes over the map and this keeper is its delegate.
    virtual void setTransition(TransitionViewController* transition);
    TransitionViewController* transition() const { return mTransition; }
    // Retained; sized to the map view, behind the whole map unless it is an overlay effect,
    // else in the effect container above the map.
    virtual void setEffect(EffectViewController* effect);
    EffectViewController* effect() const { return mEffect; }
    // The named transition, set and shown at once (the shutter, a damage flash).
    virtual void presentTransitionNamed(const KFString& name);
    // The map opens behind a transition: the one on screen (at the next step, so the caller,
    // a script perhaps, ends first and the new map's scripts run on their own budget), else a
    // new one once it covers the screen. A further change asked before it opens replaces the
    // map waiting.
    virtual void openMapNamed(const KFString& mapFile, const KFString& entrance,
                              const KFString& transitionName, bool animated);
    // Called first thing each step: opens the map waiting behind the transition on screen.
    virtual void openDueMap();
    // TransitionViewControllerDelegate. A transition that covers the second screen too lowers
    // its blinder (when the second screen's controller shows in the second window), which
    // uncovering lifts; one that covers the screen opens the waiting map behind it, then
    // uncovers it; uncovered, the transition on screen is dropped and a death's fade finishes.
    void transitionWillPresent(TransitionViewController* transition, bool animated) override;
    void transitionDidPresent(TransitionViewController* transition, bool animated) override;
    void transitionWillDismiss(TransitionViewController* transition, bool animated) override;
    void transitionDidDismiss(TransitionViewController* transition, bool animated) override;
    // The map's "effect", with its "effectProperties"; an unknown name gives no effect.
    virtual void startMapEffect(Map* map);
    // Rain or snow is already under way when the screen opens.
    virtual void warmUpEffect();
    // The effect container above the map and the transition container above everything.
    virtual void addContainerViews(KUView* root);
    virtual void forgetContainerViews();
    KUView* effectContainerView() const { return mEffectContainerView; }
    KUView* transitionContainerView() const { return mTransitionContainerView; }
    KFString className() const override;

    ~MapTransitions() override;

private:
    void openPendingMap();
    void openPendingMapBehind(TransitionViewController* covering);

    MapTransitionsHost* mHost;
    TileMapViewController* mMapView;
    MapActors* mMapActors;
    GameSaveKeeper* mSaves = nullptr;
    KFRef<TransitionViewController> mTransition;
    KFRef<EffectViewController> mEffect;
    KUView* mEffectContainerView = nullptr;
    KUView* mTransitionContainerView = nullptr;
    bool mMapChangePending = false;
    // The waiting map opens at the next step, behind the transition already on screen.
    bool mMapChangeDue = false;
    KFString mPendingMapFile;
    KFString mPendingEntrance;
};
