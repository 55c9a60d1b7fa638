#include "game/flow/MapTransitions.h"

#include "app/KolvexApplication.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFRef.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitionsHost.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/SecondScreen.h"
#include "game/world/EffectViewController.h"
#include "game/world/Map.h"
#include "game/world/TileMapView.h"
#include "game/world/TileMapViewController.h"
#include "game/world/TransitionViewController.h"
#include "ui/KUView.h"
#include "ui/KUWindow.h"

namespace {
const u32 kFlexibleSize = KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight;
// An effect starts eight steps of a quarter second (two seconds) under way.
const u32 kEffectWarmUpSteps = 8;
const float kEffectWarmUpStep = 0.25f;

// A map's name: its file name without folder and extension.
KFString baseNameOfMap(Map* map) {
    return map->path().lastComponentSeparatedByString("/").stringByDeletingPathExtension();
}
} // namespace

MapTransitions::MapTransitions(MapTransitionsHost* host, TileMapViewController* mapView, MapActors* actors)
    : mHost(host), mMapView(mapView), mMapActors(actors) {}

KFString MapTransitions::className() const {
    return KFString("MapTransitions");
}

bool MapTransitions::reportUnloadedMap(Map* map, const KFString& mapFile) {
    // A tile set's picture that does not decode would draw the whole map black; its property
    // table damaged, the map would have no walls, doors or battle ground.
    KFString picture = Map::damagedTileSetFile(map->tileMap());
    if (!picture.isNull()) {
        if (KolvexApplication* application = KolvexApplication::existingSharedApplication())
            application->damagedFileAlert(picture);
        return true;
    }
    // A missing file stays an empty map, as before; one that is there and gives no map is damaged.
    KFString path = map->path();
    if (map->isLoaded() || path.isNull() || !KFEnvironment::sharedEnvironment()->fileExists(path, nullptr))
        return false;
    if (KolvexApplication* application = KolvexApplication::existingSharedApplication())
        application->damagedFileAlert(map->path().isNull() ? mapFile : map->path());
    return true;
}

void MapTransitions::setTransition(TransitionViewController* transition) {
    if (transition == mTransition.get()) {
        return;
    }
    if (mTransition) {
        // A change waiting for this transition to cover the screen would never hear it: it
        // opens at the next step instead, behind whatever covers the screen then.
        if (mMapChangePending)
            mMapChangeDue = true;
        mTransition->setDelegate(nullptr);
        if (mTransition->isViewLoaded()) {
            mTransition->view()->removeFromSuperview();
        }
    }
    mTransition = transition;
    if (!transition) {
        return;
    }
    transition->setDelegate(this);
    if (mTransitionContainerView) {
        mTransitionContainerView->addSubview(transition->view());
    }
    if (transition->releasesControls())
        mHost->resetControls();
}

void MapTransitions::presentTransitionNamed(const KFString& name) {
    auto transition = KFRef<TransitionViewController>::adopt(transitionNamed(name));
    setTransition(transition);
    transition->present(false);
}

void MapTransitions::setEffect(EffectViewController* effect) {
    if (effect == mEffect.get())
        return;
    if (mEffect)
        mEffect->removeFromSuperview();
    mEffect = effect;
    if (!effect)
        return;
    if (!mMapView->isViewLoaded())
        return;
    KFSize size = mMapView->view()->size();
    effect->setOrigin(0.0f, 0.0f);
    effect->setSize(size.width, size.height);
    KUView* ground = mMapView->layerTileMapView(0);
    if (!effect->isOverlayEffect() && ground && ground->superview())
        ground->superview()->insertSubviewBelow(effect, ground);
    else if (mEffectContainerView)
        mEffectContainerView->addSubview(effect);
}

void MapTransitions::openMapNamed(const KFString& mapFile, const KFString& entrance,
                                  const KFString& transitionName, bool animated) {
    Map* current = mMapActors->map();
    mPendingMapFile = mapFile;
    mPendingEntrance = entrance;
    if (entrance.length() == 0 && current)
        mPendingEntrance = baseNameOfMap(current);
    if (mPendingMapFile.pathExtension(".").length() < 2)
        mPendingMapFile = mPendingMapFile.stringByAppendingPathExtension(KFString("ktilemap"), ".");
    if (mMapChangePending)
        return;
    mMapChangePending = true;
    mMapView->dismissAllViewControllers(true);
    if (KUViewController* secondScreen = SecondScreen::currentController())
        secondScreen->dismissAllViewControllers(true);
    if (mTransition) {
        mMapChangeDue = true;
        return;
    }
    auto transition = KFRef<TransitionViewController>::adopt(transitionNamed(transitionName));
    setTransition(transition);
    transition->present(animated);
}

void MapTransitions::openDueMap() {
    if (!mMapChangeDue)
        return;
    mMapChangeDue = false;
    if (!mMapChangePending)
        return;
    openPendingMapBehind(mTransition);
}

// The transition that covered the opening is dismissed, unless the new map's scripts asked
// for a further change behind it (then that change opens at the next step, still covered) or
// put another transition in its place: a transition they have just presented for a change of
// their own is never dismissed before it covers the screen, which would drop that change.
void MapTransitions::openPendingMapBehind(TransitionViewController* covering) {
    KFRef<TransitionViewController> held(covering);
    openPendingMap();
    if (covering && covering == mTransition.get() && !mMapChangePending)
        covering->dismiss(true);
}

void MapTransitions::openPendingMap() {
    mMapChangePending = false;
    mMapChangeDue = false;
    // The new map's scripts run on a budget of their own, whatever the step spent before.
    ScriptSandbox::beginOwnBudget();
    {
        auto map = KFRef<Map>::adopt(new Map(mPendingMapFile));
        // A map that did not load would open as an empty black map, and the automatic save
        // would be made on it: the party stays where it is and the player is told which file.
        if (!reportUnloadedMap(map, mPendingMapFile))
            mHost->openMap(map, mPendingEntrance, MapTransitionsHost::noLocation());
    }
    ScriptSandbox::endOwnBudget();
}

void MapTransitions::transitionWillPresent(TransitionViewController* transition, bool animated) {
    SecondScreen* secondScreen = SecondScreen::current();
    KUWindow* window = secondaryWindow();
    if (!secondScreen || !window || !transition->coversSecondaryScreen())
        return;
    KUViewController* controller = secondScreen->secondScreenViewController();
    if (controller->isViewLoaded() && controller->view()->window() == window)
        secondScreen->showBlinder(animated);
}

void MapTransitions::transitionWillDismiss(TransitionViewController*, bool animated) {
    if (SecondScreen* secondScreen = SecondScreen::current())
        secondScreen->hideBlinder(animated);
}

void MapTransitions::transitionDidDismiss(TransitionViewController* transition, bool) {
    if (transition == mTransition)
        setTransition(nullptr);
    if (mSaves && mSaves->isRespawning())
        mSaves->finishRespawn();
}

void MapTransitions::transitionDidPresent(TransitionViewController* transition, bool) {
    if (!mMapChangePending)
        return;
    // Covered at once inside a script (a map change shown without animation): the script ends
    // first, and the map opens at the next step.
    if (ScriptSandbox::callDepth() > 0) {
        mMapChangeDue = true;
        return;
    }
    openPendingMapBehind(transition);
}

void MapTransitions::startMapEffect(Map* map) {
    KFDictionary* properties = map->properties();
    KFObject* name = properties ? properties->objectForKey("effect") : nullptr;
    if (!name || name->objectType() != KFObjectTypeString)
        return;
    auto effect =
        KFRef<EffectViewController>::adopt(EffectViewController::effectNamed(*static_cast<KFString*>(name)));
    if (!effect)
        return;
    KFObject* state = properties->objectForKey("effectProperties");
    if (state && state->objectType() == KFObjectTypeDictionary)
        effect->restoreState(static_cast<KFDictionary*>(state));
    setEffect(effect);
}

void MapTransitions::warmUpEffect() {
    if (!mEffect)
        return;
    for (u32 i = 0; i < kEffectWarmUpSteps; i++)
        mEffect->update(kEffectWarmUpStep);
}

// Effects go above the map, transitions above everything.
void MapTransitions::addContainerViews(KUView* root) {
    KFSize size = root->size();
    KUView** containers[2] = {&mEffectContainerView, &mTransitionContainerView};
    const char* names[2] = {"effectContainerView", "transitionContainerView"};
    for (u32 i = 0; i < 2; i++) {
        auto container = KFRef<KUView>::adopt(new KUView(0.0f, 0.0f, size.width, size.height));
        container->setName(KFString(names[i]));
        container->setUserInputEnabled(false);
        container->setAutoresizingMask(kFlexibleSize);
        container->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
        root->addSubview(container);
        // The root holds the container; the pointer kept is its child's.
        *containers[i] = container;
    }
    if (mTransition)
        mTransitionContainerView->addSubview(mTransition->view());
}

void MapTransitions::forgetContainerViews() {
    mEffectContainerView = nullptr;
    mTransitionContainerView = nullptr;
}

MapTransitions::~MapTransitions() {
    setTransition(nullptr);
    setEffect(nullptr);
}
