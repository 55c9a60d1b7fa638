#pragma once
// MapTransitions: what plays over the game screen's map, kept by the game view controller: the
// screen transition (which closes the screen while another map opens), the map's weather
// effect, the containers that hold them, and the map change waiting behind a transition. The
// controller forwards the scripts' map changes and the transitions' delegate calls here.
#include "foundation/KFObject.h"
#include "foundation/KFString.h"

class EffectViewController;
class GameViewController;
class KUView;
class Map;
class TransitionViewController;

class MapTransitions : public KFObject {
public:
    // The controller owns the transitions' keeper and outlives it; it is every transition's
    // delegate. Not retained.
    explicit MapTransitions(GameViewController* game);
    MapTransitions(const MapTransitions&) = delete;
    MapTransitions& operator=(const MapTransitions&) = delete;

    // True, with the damaged-file alert, for a map whose file is there but did not load.
    static bool reportUnloadedMap(Map* map, const KFString& mapFile);

    // See GameViewController for the operations the controller forwards here.
    virtual void setTransition(TransitionViewController* transition);
    TransitionViewController* transition() const { return mTransition; }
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
    // A transition that covers the screen opens the waiting map behind it, then uncovers it.
    virtual void transitionDidPresent(TransitionViewController* transition);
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

    GameViewController* mGame;
    TransitionViewController* mTransition = nullptr;
    EffectViewController* mEffect = nullptr;
    KUView* mEffectContainerView = nullptr;
    KUView* mTransitionContainerView = nullptr;
    bool mMapChangePending = false;
    // The waiting map opens at the next step, behind the transition already on screen.
    bool mMapChangeDue = false;
    KFString mPendingMapFile;
    KFString mPendingEntrance;
};
