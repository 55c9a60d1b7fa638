/*
 * Keeps a table of named states, edits them by state name and view, and plays them on one view.
 * playStateWithUserInfo adds an animation to the running set, update steps the set and gathers
 * those that are done, and notifyFinished tells the listeners and then takes them out. Listeners
 * and code reached by a step may call back into the animator, so these loops run over snapshots
 * and check the live sets before acting. Changing the view or restoring the states drops running
 * animations without telling listeners.
 */
#include "ui/KUAnimator.h"

#include "foundation/KFPointer.h"
#include "ui/KUAnimation.h"
#include "ui/KUAnimationState.h"
#include "ui/KUAnimatorListener.h"
#include "ui/KUObjectSnapshot.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"

namespace {
// A long frame (a stall, a resume from the background) must not jump animations far past
// their timing.
const float kMaxStep = 0.25f;

const float kSpeedFactor = 1.0f;

// The address must have been stored as a KUAnimatorListener*, as addListener does. A cast back
// from void* does not adjust the pointer, so a subclass pointer stored directly could come back
// wrong under multiple inheritance.
KUAnimatorListener* listenerOf(KFObject* pointer) {
    return static_cast<KUAnimatorListener*>(static_cast<KFPointer*>(pointer)->pointerValue());
}
} // namespace

KUAnimator::KUAnimator() {
    initialize();
}

KUAnimator::KUAnimator(KUView* view) {
    initialize();
    mView = view;
}

KUAnimator::KUAnimator(KUViewController* viewController) {
    // initialize has to run first, because setView compares with mView and empties
    // mRunningAnimations when the view differs.
    initialize();
    setViewController(viewController);
}

KUAnimator::KUAnimator(KFDictionary* dictionary, KUViewController* viewController) {
    initialize();
    setViewController(viewController);
    if (dictionary) {
        restoreState(dictionary);
    }
}

void KUAnimator::initialize() {
    mStates = KFRef<KFDictionary>::adopt(new KFDictionary(1));
    mCurrentStateName = "";
    mRunningAnimations = KFRef<KFSet>::adopt(new KFSet(1));
    mFinishedAnimations = KFRef<KFArray>::adopt(new KFArray(1));
    mView = nullptr;
    mViewController = nullptr;
    mListeners = nullptr;
    mFollowsNextStates = true;
}

// MARK: Archive

void KUAnimator::restoreState(KFDictionary* state) {
    KFObject* states = state ? state->objectForKey("states") : nullptr;
    // Without a usable "states" table nothing changes, and running animations go on.
    if (!states || states->objectType() != KFObjectTypeDictionary) {
        return;
    }
    mStates->removeAllObjects();
    KFDictionary* table = static_cast<KFDictionary*>(states);
    KFArray names = table->allKeys();
    for (u32 i = 0; i < names.count(); i++) {
        KFObject* name = names.objectAtIndex(i);
        KFObject* value = table->objectForKey(name);
        // One bad entry does not spoil the rest: of "open" and "" with dictionaries and "shut"
        // with a number, just "open" is kept. Empty names are refused as in addState, since an
        // empty next state means that none follows.
        if (name->objectType() != KFObjectTypeString || static_cast<KFString*>(name)->length() == 0 ||
            !value || value->objectType() != KFObjectTypeDictionary) {
            continue;
        }
        KFString stateName = *static_cast<KFString*>(name);
        mStates->setObjectForKey(KFRef<KUAnimationState>::adopt(
                                     new KUAnimationState(stateName, static_cast<KFDictionary*>(value))),
                                 stateName);
    }
    // These were started from the states just replaced, so they are dropped, and listeners hear
    // nothing of it.
    mRunningAnimations->removeAllObjects();
}

KFDictionary KUAnimator::stateDictionary() const {
    KFDictionary archive = KFObject::stateDictionary();
    auto states = KFRef<KFDictionary>::adopt(new KFDictionary(mStates->count()));
    KFArray names = mStates->allKeys();
    for (u32 i = 0; i < names.count(); i++) {
        KFObject* name = names.objectAtIndex(i);
        states->setObjectForKey(
            KFRef<KFDictionary>::adopt(new KFDictionary(mStates->objectForKey(name)->stateDictionary())),
            name);
    }
    archive.setObjectForKey(states, KFString("states"));
    return archive;
}

KFString KUAnimator::className() const {
    return "KUAnimator";
}

// MARK: Target and listeners

void KUAnimator::setViewController(KUViewController* viewController) {
    mViewController = viewController;
    setView(viewController ? viewController->view() : nullptr);
}

KUViewController* KUAnimator::viewController() const {
    return mViewController;
}

void KUAnimator::setView(KUView* view) {
    // Setting the same view again keeps its animations running; a different one drops them, as
    // they were made for the old view.
    if (view != mView) {
        mRunningAnimations->removeAllObjects();
    }
    mView = view;
}

KUView* KUAnimator::view() const {
    return mView;
}

void KUAnimator::addListener(KUAnimatorListener* listener) {
    if (!listener) {
        return;
    }
    if (!mListeners) {
        mListeners = KFRef<KFSet>::adopt(new KFSet(4));
    }
    mListeners->addObject(KFRef<KFPointer>::adopt(new KFPointer(static_cast<void*>(listener), false)));
}

void KUAnimator::removeListener(KUAnimatorListener* listener) {
    if (!listener || !mListeners) {
        return;
    }
    KFPointer pointer(static_cast<void*>(listener), false);
    mListeners->removeObject(&pointer);
}

// A walk over the few listeners rather than a lookup, which would need a pointer value made
// for it, and so an allocation for every listener told.
bool KUAnimator::hasListener(KUAnimatorListener* listener) const {
    if (!mListeners) {
        return false;
    }
    for (KFObject* entry = mListeners->enumerationFirstObject(); entry; entry = mListeners->enumerationNextObject()) {
        if (listenerOf(entry) == listener) {
            return true;
        }
    }
    return false;
}

bool KUAnimator::isAnimating() const {
    return mRunningAnimations->count() > 0;
}

// MARK: States

bool KUAnimator::hasState(const KFString& name) const {
    return !name.isNull() && mStates->objectForKey(name) != nullptr;
}

KUAnimationState* KUAnimator::stateNamed(const KFString& name, bool create) {
    KUAnimationState* state =
        name.isNull() ? nullptr : static_cast<KUAnimationState*>(mStates->objectForKey(name));
    // Reads as (state || !create) ? state : addState(name), so a state is made only when it is
    // missing and wanted. An empty name still gives null.
    return state || !create ? state : addState(name);
}

KUAnimationState* KUAnimator::addState(const KFString& name) {
    if (name.length() == 0) {
        return nullptr;
    }
    // Uses the same 0.5 s and zero delay as a state read from an archive without timing.
    // stateNamed gets here only after finding no state of that name; a direct call with a name in
    // use puts a fresh state in its place.
    auto state = KFRef<KUAnimationState>::adopt(new KUAnimationState(name, 0.5f, 0.0f, ""));
    mStates->setObjectForKey(state, name);
    // The states hold it now.
    return state;
}

void KUAnimator::setDuration(const KFString& stateName, float seconds) {
    if (KUAnimationState* state = stateNamed(stateName, true)) {
        state->setDuration(seconds);
    }
}

void KUAnimator::setDelay(const KFString& stateName, float seconds) {
    if (KUAnimationState* state = stateNamed(stateName, true)) {
        state->setDelay(seconds);
    }
}

void KUAnimator::setNextState(const KFString& stateName, const KFString& nextState) {
    if (KUAnimationState* state = stateNamed(stateName, true)) {
        state->setNextState(nextState);
    }
}

// With create, the state and its entry for the view are made on demand; without it, a missing one
// gives null and nothing changes. The entry is filed under the view's name, the key by which
// viewsForState looks the view up again.
KUAnimationProperties* KUAnimator::propertiesForView(const KFString& stateName, const KUView* view,
                                                     bool create) {
    if (!view) {
        return nullptr;
    }
    KUAnimationState* state = stateNamed(stateName, create);
    return state ? state->propertiesForObjectID(view->name(), create) : nullptr;
}

// This and the setters below record an end value in the state, making state and entry where
// missing. The view is used only for its name and is not changed here. A null view or an empty
// state name does nothing.
void KUAnimator::setAlpha(const KFString& stateName, const KUView* view, float alpha) {
    if (KUAnimationProperties* properties = propertiesForView(stateName, view, true)) {
        properties->setAlpha(alpha);
    }
}

void KUAnimator::setAnchor(const KFString& stateName, const KUView* view, float x, float y) {
    if (KUAnimationProperties* properties = propertiesForView(stateName, view, true)) {
        properties->setAnchor(KFMakePoint(x, y));
    }
}

void KUAnimator::setBackgroundColor(const KFString& stateName, const KUView* view, float r, float g, float b,
                                    float a) {
    if (KUAnimationProperties* properties = propertiesForView(stateName, view, true)) {
        properties->setBackgroundColor(KFMakeColor(r, g, b, a));
    }
}

void KUAnimator::setContentOffset(const KFString& stateName, const KUView* view, float x, float y) {
    if (KUAnimationProperties* properties = propertiesForView(stateName, view, true)) {
        properties->setContentOffset(KFMakePoint(x, y));
    }
}

void KUAnimator::setForegroundColor(const KFString& stateName, const KUView* view, float r, float g, float b,
                                    float a) {
    if (KUAnimationProperties* properties = propertiesForView(stateName, view, true)) {
        properties->setForegroundColor(KFMakeColor(r, g, b, a));
    }
}

void KUAnimator::setOrigin(const KFString& stateName, const KUView* view, float x, float y) {
    if (KUAnimationProperties* properties = propertiesForView(stateName, view, true)) {
        properties->setOrigin(KFMakePoint(x, y));
    }
}

void KUAnimator::setSize(const KFString& stateName, const KUView* view, float width, float height) {
    if (KUAnimationProperties* properties = propertiesForView(stateName, view, true)) {
        properties->setSize(KFMakeSize(width, height));
    }
}

void KUAnimator::setTransform(const KFString& stateName, const KUView* view, const KFMatrix& transform) {
    if (KUAnimationProperties* properties = propertiesForView(stateName, view, true)) {
        properties->setTransform(transform);
    }
}

KUAnimationProperties::Curve* KUAnimator::curveForView(const KFString& stateName, const KUView* view,
                                                       bool create) {
    KUAnimationProperties* properties = propertiesForView(stateName, view, create);
    return properties ? properties->curve(create) : nullptr;
}

void KUAnimator::setCurve(KFEasingFunction curve, const KFString& stateName, const KUView* view) {
    // Interpolating with no function would call through a null pointer.
    KFEasingFunction function = curve ? curve : easingEaseInOut;
    if (view) {
        if (KUAnimationProperties::Curve* record = curveForView(stateName, view, true)) {
            record->function = function;
        }
        return;
    }
    // With no view, the curve goes to each view of the state that can be found now; the recursion
    // is one call deep, since those views are not null. Entries whose view is not found keep their
    // curve, and a missing state is not created.
    KFArray views = viewsForState(stateName);
    for (u32 i = 0; i < views.count(); i++) {
        setCurve(function, stateName, static_cast<KUView*>(views.objectAtIndex(i)));
    }
}

KFArray KUAnimator::viewsForState(const KFString& stateName) const {
    KFArray views;
    KUAnimationState* state =
        stateName.isNull() ? nullptr : static_cast<KUAnimationState*>(mStates->objectForKey(stateName));
    if (!state || !mView) {
        return views;
    }
    KFArray objectIDs = state->objectIDs();
    for (u32 i = 0; i < objectIDs.count(); i++) {
        if (KUView* view = mView->viewWithObjectID(*static_cast<KFString*>(objectIDs.objectAtIndex(i)))) {
            views.addObject(view);
        }
    }
    return views;
}

void KUAnimator::copyState(const KFString& name, const KFString& sourceName, KUAnimator* source) {
    // The source is looked up without create, and the target is made only once the source state is
    // found, so a wrong source name leaves no empty state behind.
    KUAnimationState* from = source ? source->stateNamed(sourceName, false) : nullptr;
    KUAnimationState* to = from ? stateNamed(name, true) : nullptr;
    if (!to) {
        return;
    }
    to->copyFrom(from);
    // Within one animator the copied next state name already refers to this animator's own states.
    if (source == this) {
        return;
    }
    // Along the chain of next states, each under its own name, until a name comes round again.
    auto copied = KFRef<KFSet>::adopt(new KFSet(4));
    copied->addObject(name);
    KFString next = to->nextState();
    // If the source goes from A to B to C and back to A, copying A as X gives X, B, C and A, and
    // stops when A leads to B again. Without the set such a ring would not end.
    while (next.length() > 0 && !copied->containsObject(next)) {
        copied->addObject(next);
        KUAnimationState* sourceState = source->stateNamed(next, false);
        if (!sourceState) {
            return;
        }
        // The name is not empty here, so a state is found or made; one already there is
        // overwritten.
        KUAnimationState* own = stateNamed(next, true);
        own->copyFrom(sourceState);
        next = own->nextState();
    }
}

// MARK: Playing

void KUAnimator::playStateWithUserInfo(const KFString& name, bool animated, KFObject* userInfo) {
    auto animation =
        KFRef<KUAnimation>::adopt(new KUAnimation(mStates, name, mView, mFollowsNextStates, userInfo));
    // Set before finish, so code reached from there already sees the new name. Animations already
    // running stay in the set, so several can run side by side.
    mCurrentStateName = name;
    if (animated) {
        mRunningAnimations->addObject(animation);
    } else {
        // It does not enter the running set, so notifyFinished has nothing to tell listeners about
        // it.
        animation->finish(true);
    }
}

void KUAnimator::playState(const KFString& name, bool animated) {
    playStateWithUserInfo(name, animated, nullptr);
}

void KUAnimator::animateToState(const KFString& name) {
    playState(name, true);
}

void KUAnimator::stopAnimationsWithUserInfo(KFObject* userInfo) {
    KUObjectSnapshot running(mRunningAnimations);
    for (u32 i = 0; i < running.count(); i++) {
        KUAnimation* animation = static_cast<KUAnimation*>(running.at(i));
        // Matched by identity, not by content, so null stops the animations played without user
        // info. Listeners are not told, and one still waiting in notifyFinished is skipped there.
        if (animation->userInfo() == userInfo) {
            mRunningAnimations->removeObject(animation);
        }
    }
}

KFString KUAnimator::currentStateName() const {
    return mCurrentStateName;
}

bool KUAnimator::update(float elapsed) {
    // An elapsed of 1.0 steps by 0.25 and one of 0.1 by 0.1; a negative or NaN value fails both
    // comparisons and steps by 0.
    float step = elapsed > kMaxStep ? kMaxStep : (elapsed > 0.0f ? elapsed : 0.0f);
    // A listener may release this animator's last owner.
    KFRef<KUAnimator> hold(this);
    bool goesOn = false;
    {
        // What a step sets may reach code that plays or drops animations here.
        KUObjectSnapshot running(mRunningAnimations);
        for (u32 i = 0; i < running.count(); i++) {
            KUAnimation* animation = static_cast<KUAnimation*>(running.at(i));
            // Passes over one that an earlier step in this round dropped. One added during the
            // round is not in the snapshot and waits for the next update.
            if (!mRunningAnimations->containsObject(animation)) {
                continue;
            }
            if (animation->step(step)) {
                goesOn = true;
            } else {
                mFinishedAnimations->addObject(animation);
            }
        }
    }
    if (mFinishedAnimations->count() > 0) {
        notifyFinished();
    }
    return goesOn;
}

void KUAnimator::notifyFinished() {
    KUObjectSnapshot finished(mFinishedAnimations);
    // Emptied first, so that an update called by a listener starts from nothing; from the
    // end, which keeps the array's storage.
    for (u32 n = mFinishedAnimations->count(); n > 0; n--) {
        mFinishedAnimations->removeObjectAtIndex(n - 1);
    }
    for (u32 i = 0; i < finished.count(); i++) {
        KUAnimation* animation = static_cast<KUAnimation*>(finished.at(i));
        // Dropped by a listener told before (a restore): it ends silently.
        if (mRunningAnimations->containsObject(animation)) {
            // Told first and removed after, so isAnimating is still true inside the callback. An
            // animation that a listener starts here is another object, which the removal does not
            // touch.
            tellListeners(animation);
            mRunningAnimations->removeObject(animation);
        }
    }
}

// Over a copy of the set, so that listeners may come and go while they are told; one removed
// meanwhile (perhaps because it was destroyed) is not told.
void KUAnimator::tellListeners(KUAnimation* animation) {
    KUObjectSnapshot listeners(mListeners);
    KFString name = animation->stateName();
    for (u32 i = 0; i < listeners.count(); i++) {
        KUAnimatorListener* listener = listenerOf(listeners.at(i));
        // The live set is asked by address alone, so a listener removed by one told earlier is
        // neither called nor read.
        if (hasListener(listener)) {
            listener->animatorDidFinishState(this, name, true, animation->userInfo());
        }
    }
}

float KUAnimator::speedFactor() {
    return kSpeedFactor;
}

KUAnimator::~KUAnimator() {}
