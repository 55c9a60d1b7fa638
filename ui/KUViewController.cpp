#include "ui/KUViewController.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFStringCopy.h"
#include "ui/KUAnimator.h"
#include "ui/KUKeyHolding.h"
#include "ui/KUNavigationController.h"
#include "ui/KUObjectSnapshot.h"
#include "ui/KUPopoverController.h"
#include "ui/KUScreen.h"
#include "ui/KUView.h"
#include "ui/KUViewClassRegistry.h"
#include "ui/KUWindow.h"

const char* const KFMessageViewControllerWillAppear = "KFMessageViewControllerWillAppear";
const char* const KFMessageViewControllerDidAppear = "KFMessageViewControllerDidAppear";
const char* const KFMessageViewControllerWillDisappear = "KFMessageViewControllerWillDisappear";
const char* const KFMessageViewControllerDidDisappear = "KFMessageViewControllerDidDisappear";
const char* const KFMessageViewControllerOverlayWillAppear = "KFMessageViewControllerOverlayWillAppear";
const char* const KFMessageViewControllerOverlayDidAppear = "KFMessageViewControllerOverlayDidAppear";
const char* const KFMessageViewControllerOverlayWillDisappear = "KFMessageViewControllerOverlayWillDisappear";
const char* const KFMessageViewControllerOverlayDidDisappear = "KFMessageViewControllerOverlayDidDisappear";

namespace {
// A view of this size stands in when nothing else gives the controller one.
const float kPlainViewSide = 32.0f;
// Flexible width and height: an overlay follows its presentation view's size.
const u32 kOverlayAutoresizing = 0x12;

void post(const char* message, KFObject* sender) {
    KFMessageDispatcher::sharedDispatcher()->postMessage(KFString(message), sender);
}

bool holds(KFSet* set, KFObject* object) {
    return set && set->containsObject(object);
}

KUViewController* at(KFArray* children, u32 index) {
    return static_cast<KUViewController*>(children->objectAtIndex(index));
}

void addTo(KFRef<KFSet>& set, KFObject* object) {
    if (!set) {
        set = KFRef<KFSet>::adopt(new KFSet(1));
    }
    set->addObject(object);
}
// "Textbox" is "Textbox.kinterface" among the resources; a name with an extension is used as
// it is, an absolute path as well. Null for no name or no such resource.
KFString interfacePath(const KFString& interfaceName) {
    if (interfaceName.length() == 0) {
        return KFString();
    }
    KFString name = interfaceName;
    if (name.pathExtension().length() == 0) {
        name = name.stringByAppendingPathExtension("kinterface");
    }
    return name.isAbsolutePath() ? name : KFEnvironment::sharedEnvironment()->pathForResource(name);
}

} // namespace

// MARK: KUViewController::LoadTask

KUViewController::LoadTask::LoadTask(KUViewController* viewController)
    : mViewController(viewController), mUsesInterfaceCache(true), mInterfaceFileFailed(false),
      mInterfaceResourceMissing(false) {}

KFString KUViewController::LoadTask::className() const {
    return "KUViewController::LoadTask";
}

void KUViewController::LoadTask::willRun() {
    mViewController->viewWillLoad();
    mViewController->interfaceWillLoad();
    // The hooks may still change the name.
    mInterfaceName = KFStringCopy::privateCopy(mViewController->mInterfaceName);
    mUsesInterfaceCache = mViewController->mUsesInterfaceCache;
}

void KUViewController::LoadTask::run() {
    readInterfaceFile();
    if (mView) {
        mViewController->interfaceDidLoad(mView);
    }
    finish(true);
}

void KUViewController::LoadTask::readInterfaceFile() {
    if (mInterfaceName.length() == 0) {
        return;
    }
    KFString path = interfacePath(mInterfaceName);
    auto root = KFRef<KFDictionary>::adopt(
        path.isNull() ? nullptr : dictionaryWithPropertyListFile(path, mUsesInterfaceCache));
    if (root) {
        if (KFDictionary* view = dictionaryValueForKey(root, "view")) {
            mView.resetAdopting(createViewFromDictionary(view));
        }
        if (KFDictionary* animator = dictionaryValueForKey(root, "animator")) {
            mAnimator.resetAdopting(new KUAnimator(animator, nullptr));
        }
    }
    // A missing file is the controller's choice (loadView builds the view); one that is there
    // and gives nothing is damaged, and so is one the resource lookup found that gives nothing
    // now (removed since, or a link that leads nowhere).
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    mInterfaceFileFailed = !mView && !path.isNull() &&
                           (environment->fileExists(path, nullptr) || environment->wasFoundAsResource(path));
    // A resource name the lookup did not find: damage too, unless the controller builds its
    // view in code (install decides).
    mInterfaceResourceMissing = !mView && !path.isNull() && !path.isAbsolutePath() && !mInterfaceName.isAbsolutePath();
}

void KUViewController::LoadTask::didSucceed() {
    install();
}

// A load that could not run still leaves the controller with a view and an animator.
void KUViewController::LoadTask::didFail() {
    install();
}

void KUViewController::LoadTask::install() {
    KUViewController* controller = mViewController;
    if (!mView) {
        controller->loadView();
        mView = controller->mView;
        if (!mView) {
            mView.resetAdopting(new KUView(0.0f, 0.0f, kPlainViewSide, kPlainViewSide));
            // Named for a resource the game does not have and built by nobody: only the
            // stand-in would show.
            mInterfaceFileFailed = mInterfaceFileFailed || mInterfaceResourceMissing;
        }
    }
    controller->mInterfaceFileFailed = mInterfaceFileFailed;
    // Told where every failed read is told, on the main thread, once for this load.
    if (mInterfaceFileFailed) {
        KFFileSystem::sharedFileSystem()->reportFailure(interfacePath(mInterfaceName), KFFileSystemErrorCorruptFile,
                                                        false, 0, nullptr, false);
    }
    controller->setView(mView);
    if (!mAnimator) {
        mAnimator.resetAdopting(new KUAnimator());
    }
    controller->setAnimator(mAnimator);
    // An interface file may adjust its layout per platform.
    mAnimator->playState(KFEnvironment::sharedEnvironment()->platformName(), false);
    controller->viewDidLoad();
    controller->mLoadTask = nullptr;
}

KUViewController::LoadTask::~LoadTask() {}

// MARK: Construction and identity

KUViewController::KUViewController() {
    initialize();
}

KUViewController::KUViewController(const KFString& interfaceFile) {
    initialize();
    mInterfaceName = interfaceFile;
}

void KUViewController::initialize() {
    mInterfaceName = "";
    mUsesInterfaceCache = true;
    mInterfaceFileFailed = false;
    mView = nullptr;
    mTitle = "";
    mAnimator = nullptr;
    mParentViewController = nullptr;
    mNavigationController = nullptr;
    mPopoverController = nullptr;
    mPresentationView = nullptr;
    mChildViewControllers = nullptr;
    mLastFocused = nullptr;
    mHeldFocusReturn = nullptr;
    mFocusHeldBy = nullptr;
    mAppearingChildren = nullptr;
    mDisappearingChildren = nullptr;
    mInheritedOptionA = false;
    mInheritedOptionB = false;
    mLoadTask = nullptr;
    mTag = 0;
    mTearingDown = false;
    setAcceptsFirstResponder(true);
    mHiddenUnderCover = false;
}

KFString KUViewController::name() const {
    return KFString::stringWithFormat("KUViewController(%p)->%s", static_cast<const void*>(this),
                                      mView && mView->name().cString() ? mView->name().cString() : "null");
}

void KUViewController::setTag(s32 tag) {
    mTag = u32(tag);
}

s32 KUViewController::tag() const {
    return s32(mTag);
}

KFString KUViewController::className() const {
    return "KUViewController";
}

// MARK: Archive

void KUViewController::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    if (KFObject* viewState = state->objectForKey("view")) {
        auto view = KFRef<KUView>::adopt(viewState->objectType() == KFObjectTypeDictionary
                                             ? createViewFromDictionary(static_cast<KFDictionary*>(viewState))
                                             : nullptr);
        if (!view) {
            view.resetAdopting(new KUView(0.0f, 0.0f, kPlainViewSide, kPlainViewSide));
        }
        setView(view);
    }
    if (KFObject* animatorState = state->objectForKey("animator")) {
        KFDictionary* dictionary = animatorState->objectType() == KFObjectTypeDictionary
                                       ? static_cast<KFDictionary*>(animatorState)
                                       : nullptr;
        setAnimator(KFRef<KUAnimator>::adopt(new KUAnimator(dictionary, this)));
    }
}

KFDictionary KUViewController::stateDictionary() const {
    KFDictionary state = KFObject::stateDictionary();
    if (mView) {
        auto view = KFRef<KFDictionary>::adopt(new KFDictionary(mView->archiveDictionary()));
        state.setObjectForKey(view, KFString("view"));
    }
    if (mAnimator) {
        auto animator = KFRef<KFDictionary>::adopt(new KFDictionary(mAnimator->stateDictionary()));
        state.setObjectForKey(animator, KFString("animator"));
    }
    return state;
}

// MARK: The interface file and the view

void KUViewController::setInterfaceName(const KFString& name) {
    if (name.isEqualToString(mInterfaceName)) {
        return;
    }
    setView(nullptr);
    mInterfaceName = name;
}

KFString KUViewController::interfaceName() const {
    return mInterfaceName;
}

void KUViewController::setUsesInterfaceCache(bool uses) {
    mUsesInterfaceCache = uses;
}

KFString KUViewController::title() const {
    return mTitle;
}

KUView* KUViewController::view() {
    if (!mView) {
        loadViewAsync(false);
    }
    // A load still running (one started in the background) is stepped here until it ends.
    if (!mView && mLoadTask) {
        mLoadTask->waitUntilFinished();
    }
    return mView;
}

bool KUViewController::interfaceFileFailed() const {
    return mInterfaceFileFailed;
}

KFString KUViewController::interfaceFilePath() const {
    return interfacePath(mInterfaceName);
}

KFString KUViewController::pathOfInterface(const KFString& interfaceName) {
    return interfacePath(interfaceName);
}

bool KUViewController::isViewLoaded() const {
    return mView != nullptr;
}

void KUViewController::loadViewAsync(bool inBackground) {
    if (mView || mLoadTask) {
        return;
    }
    // The task system holds the task while it runs.
    auto task = KFRef<LoadTask>::adopt(new LoadTask(this));
    mLoadTask = task;
    task->setRunsInBackground(inBackground);
    task->start();
}

void KUViewController::setView(KUView* view) {
    if (view == mView) {
        return;
    }
    if (view) {
        KUResponder* above = view->parent();
        if (above && above != this) {
            setParent(above);
        }
        view->setParent(this);
    } else {
        viewWillUnload();
    }
    KFRef<KUView> old = std::move(mView);
    mView = view;
    // The animator's target is this view: running states on the old tree stop here.
    if (mAnimator) {
        mAnimator->setView(view);
    }
    if (old) {
        if (old->parent() == this) {
            old->setParent(old->superview());
        }
        old.reset();
    }
    if (!view) {
        viewDidUnload();
    }
}

KUAnimator* KUViewController::animator() {
    if (!mAnimator) {
        view();
    }
    return mAnimator;
}

void KUViewController::setAnimator(KUAnimator* animator) {
    if (animator == mAnimator) {
        return;
    }
    if (animator) {
        animator->setViewController(this);
    }
    KFRef<KUAnimator> old = std::move(mAnimator);
    mAnimator = animator;
    if (old) {
        old->setViewController(nullptr);
    }
}

// MARK: 1. Hooks and options

void KUViewController::loadView() {}

void KUViewController::setInheritedOptionA(bool option) {
    mInheritedOptionA = option;
}

void KUViewController::setInheritedOptionB(bool option) {
    mInheritedOptionB = option;
}

bool KUViewController::inheritedOptionA() const {
    return mInheritedOptionA;
}

bool KUViewController::inheritedOptionB() const {
    return mInheritedOptionB;
}

bool KUViewController::canToggleSecondaryScreen() {
    KUObjectSnapshot children(mChildViewControllers);
    for (u32 i = 0; i < children.count(); i++) {
        if (!static_cast<KUViewController*>(children.at(i))->canToggleSecondaryScreen()) {
            return false;
        }
    }
    return true;
}

KUResponder* KUViewController::initialFirstResponder() {
    return mView ? mView->firstFocusableView() : nullptr;
}

// MARK: Responder behaviour

bool KUViewController::acceptsFirstResponder() const {
    if (!KUResponder::acceptsFirstResponder()) {
        return false;
    }
    KUView* root = const_cast<KUViewController*>(this)->view();
    if (!root->isUserInputEnabled()) {
        return false;
    }
    KUWindow* window = root->window();
    return !window || window->KUResponder::acceptsFirstResponder();
}

// Each candidate in turn until one took the status (while this call runs nobody holds it, so
// a holder afterwards means the hand-over worked).
bool KUViewController::becomeFirstResponder() {
    bool handed = false;
    KUViewController* top = topChildViewController();
    if (top && top->acceptsFirstResponder()) {
        makeFirstResponder(top);
        handed = firstResponder() != nullptr;
    }
    if (!handed) {
        handed = returnFocus(mLastFocused);
    }
    if (!handed) {
        KUResponder* initial = initialFirstResponder();
        if (initial && initial != this) {
            makeFirstResponder(initial);
            handed = firstResponder() != nullptr;
        }
    }
    rememberFocusedView();
    return !handed;
}

// Only a control of this controller's own: an overlay's views may stand inside this view, and
// the control that opened the overlay is the one to come back to when it goes.
void KUViewController::rememberFocusedView() {
    KUView* focused = focusedViewInside();
    for (u32 i = 0; focused && mChildViewControllers && i < mChildViewControllers->count(); i++) {
        KUView* overlay = static_cast<KUViewController*>(mChildViewControllers->objectAtIndex(i))->mView;
        if (overlay && focused->isDescendantOfView(overlay)) {
            return;
        }
    }
    if (focused) {
        rememberFocus(focused);
    }
}

void KUViewController::handleMessage(s32 tag, KFObject* sender, const KFString& name) {
    if (name.isEqualToCString(KFMessageResponderChanged)) {
        rememberFocusedView();
        return;
    }
    KUResponder::handleMessage(tag, sender, name);
}

// MARK: 3. Loading and appearing hooks

void KUViewController::interfaceWillLoad() {}

void KUViewController::interfaceDidLoad(KUView*) {}

void KUViewController::viewWillLoad() {}

void KUViewController::viewDidLoad() {}

void KUViewController::viewWillUnload() {}

void KUViewController::viewDidUnload() {}

void KUViewController::viewWillAppear(bool) {
    post(KFMessageViewControllerWillAppear, this);
}

void KUViewController::viewDidAppear(bool) {
    post(KFMessageViewControllerDidAppear, this);
    KFMessageDispatcher::sharedDispatcher()->addObserver(this, 0, nullptr,
                                                         KFString(KFMessageResponderChanged));
}

void KUViewController::viewWillDisappear(bool) {
    KFMessageDispatcher::sharedDispatcher()->removeObserver(this, 0, nullptr,
                                                            KFString(KFMessageResponderChanged));
    post(KFMessageViewControllerWillDisappear, this);
}

void KUViewController::viewDidDisappear(bool) {
    post(KFMessageViewControllerDidDisappear, this);
}

void KUViewController::willPresentViewController(KUViewController*, bool) {}

void KUViewController::didPresentViewController(KUViewController*, bool) {}

void KUViewController::willDismissViewController(KUViewController*, bool) {}

void KUViewController::didDismissViewController(KUViewController*, bool) {}

// MARK: 2. Presenting overlays

void KUViewController::setPresentationView(KUView* view) {
    mPresentationView = view;
}

// Up the presenters, navigation controllers and popovers to the first that names a
// presentation view; else the topmost one's window, or the top of its view's tree.
KUView* KUViewController::presentationView() const {
    const KUViewController* controller = this;
    while (!controller->mPresentationView) {
        const KUViewController* above = controller->mParentViewController;
        if (!above) {
            above = controller->mNavigationController;
        }
        if (!above) {
            above = controller->mPopoverController;
        }
        if (!above) {
            break;
        }
        controller = above;
    }
    if (controller->mPresentationView) {
        return controller->mPresentationView;
    }
    if (!controller->mView) {
        return nullptr;
    }
    KUWindow* window = controller->mView->window();
    return window ? window : controller->mView->rootView();
}

void KUViewController::presentViewController(KUViewController* child, bool animated) {
    KUView* container = presentationView();
    // A controller shown by another presenter, or this one, cannot be shown here too.
    if (!child || child == this || !container ||
        (child->mParentViewController && child->mParentViewController != this)) {
        return;
    }
    // One still leaving goes at once, and comes back as if it had never been here.
    if (child->mParentViewController == this && holds(mDisappearingChildren, child)) {
        finishDismissal(child, true);
    }
    KUView* childView = child->view();
    // Its interface file gave no view (the load reported it): an empty screen would stay on
    // top with nothing to read or press, so it is not shown and this one goes on.
    if (childView->superview() == container || child->interfaceFileFailed()) {
        return;
    }
    child->mParentViewController = this;
    child->setParent(this);
    rememberFocusedView();
    withholdHeldKeys();
    childView->setAutoresizingMask(kOverlayAutoresizing);
    childView->setOrigin(0.0f, 0.0f);
    KFSize size = container->contentSize();
    childView->setSize(size.width, size.height);
    container->addSubview(childView);
    childViewControllers()->addObject(child);
    if (containsFirstResponder() || !firstResponder()) {
        makeFirstResponder(child);
    }
    container->setUserInputEnabled(false);
    // Without an animator there is nothing to wait for: the overlay appears at once.
    bool animate = animated && child->mAnimator;
    // A transition of an earlier showing that was cut short must not go on over this one.
    stopChildTransition(child);
    if (animate) {
        addTo(mAppearingChildren, child);
        child->mAnimator->addListener(this);
        playOnChild(child, "disappearPop", "disappear", false);
        playOnChild(child, "appearPush", "appear", true);
    } else if (child->mAnimator) {
        // Shown at once in its shown pose, whatever an earlier leaving left it in.
        playOnChild(child, "appearPush", "appear", false);
    }
    child->viewWillAppear(animate);
    willPresentViewController(child, animate);
    post(KFMessageViewControllerOverlayWillAppear, child);
    // The new overlay learns at once whether the second screen is up.
    if (KUWindow* secondary = secondaryWindow()) {
        secondaryWindowWillAppear(secondary, false);
        secondaryWindowDidAppear(secondary, false);
    } else {
        secondaryWindowWillDisappear(nullptr, false);
        secondaryWindowDidDisappear(nullptr, false);
    }
    if (!animate) {
        finishPresentation(child, false);
    }
    if (child->mView) {
        child->mView->setParent(child);
    }
}

void KUViewController::playOnChild(KUViewController* child, const char* state, const char* fallback,
                                   bool animated) {
    KUAnimator* animator = child->mAnimator;
    KFString name = animator->hasState(state) ? KFString(state) : KFString(fallback);
    animator->playStateWithUserInfo(name, animated, child);
}

// Only the plays this controller started on the overlay (they carry it as user info); the
// overlay's own states go on.
void KUViewController::stopChildTransition(KUViewController* child) {
    if (child->mAnimator) {
        child->mAnimator->stopAnimationsWithUserInfo(child);
    }
}

void KUViewController::finishPresentation(KUViewController* child, bool animated) {
    if (mAppearingChildren) {
        mAppearingChildren->removeObject(child);
    }
    if (KUView* container = child->mView ? child->mView->superview() : nullptr) {
        container->setUserInputEnabled(true);
    }
    child->viewDidAppear(animated);
    didPresentViewController(child, animated);
    post(KFMessageViewControllerOverlayDidAppear, child);
}

void KUViewController::dismissViewController(KUViewController* child, bool animated) {
    if (!child || child->mParentViewController != this) {
        return;
    }
    // One already leaving goes on doing so, unless it has to go at once.
    if (holds(mDisappearingChildren, child)) {
        if (!animated) {
            finishDismissal(child, false);
        }
        return;
    }
    // An overlay still appearing has appeared before it starts to leave; an animated leaving
    // starts from where it stands instead of fighting the appear state.
    if (holds(mAppearingChildren, child)) {
        finishPresentation(child, animated);
        if (animated) {
            stopChildTransition(child);
        }
    }
    if (KUView* container = child->mView ? child->mView->superview() : nullptr) {
        container->setUserInputEnabled(false);
    }
    // What it covered shows again before it starts to uncover it.
    for (u32 i = 0; mChildViewControllers && i < mChildViewControllers->count(); i++) {
        showChild(at(mChildViewControllers, i));
    }
    bool animate = animated && child->mAnimator;
    if (animate) {
        addTo(mDisappearingChildren, child);
        child->mAnimator->addListener(this);
        playOnChild(child, "disappearPush", "disappear", true);
    }
    child->viewWillDisappear(animate);
    willDismissViewController(child, animate);
    post(KFMessageViewControllerOverlayWillDisappear, child);
    if (!animate) {
        finishDismissal(child, false);
    }
}

void KUViewController::finishDismissal(KUViewController* child, bool animated) {
    // Removing the overlay from the list may drop its last reference.
    KFRef<KUViewController> hold(child);
    showChild(child);
    childViewControllers()->removeObject(child);
    child->mParentViewController = nullptr;
    child->setParent(nullptr);
    // Whenever the overlay leaves, so that its animator never tells a presenter that is gone.
    if (child->mAnimator) {
        child->mAnimator->removeListener(this);
    }
    if (mAppearingChildren) {
        mAppearingChildren->removeObject(child);
    }
    // A disappear state cut short stops here, or it would go on whenever the overlay is shown
    // again.
    if (holds(mDisappearingChildren, child)) {
        stopChildTransition(child);
        mDisappearingChildren->removeObject(child);
    }
    if (KUView* childView = child->mView) {
        if (KUView* container = childView->superview()) {
            container->setUserInputEnabled(true);
        }
        childView->removeFromSuperview();
    }
    if (!mTearingDown && (child->containsFirstResponder() || !firstResponder())) {
        KUViewController* top = topChildViewController();
        // Choosing afresh remembers the control chosen: the opener is kept to be held.
        KFRef<KUView> opener = mLastFocused;
        if (top || !returnFocus(opener)) {
            makeFirstResponder(top ? top : this);
            holdFocusReturn(top ? nullptr : opener.get());
        }
    }
    child->viewDidDisappear(animated);
    didDismissViewController(child, animated);
    post(KFMessageViewControllerOverlayDidDisappear, child);
}

KUView* KUViewController::focusedViewInside() const {
    KUView* focused = dynamic_cast<KUView*>(firstResponder());
    return focused && mView && focused->isDescendantOfView(mView) ? focused : nullptr;
}

void KUViewController::rememberFocus(KUView* view) {
    mLastFocused = view;
}

// The one way focus comes back to a controller: the control that had it last (the one that
// opened an overlay, or the one left for another screen) takes the keys back, as long as it
// still stands in this controller's view (or one of its name stands in its place, its list
// rebuilt meanwhile) where the focus can stay; the player then sees it, scrolled into view.
// Whatever this controller would choose afresh (its first control, its panel's default) is for
// a screen that opens, not one returned to.
bool KUViewController::returnFocus(KUView* opener) {
    if (opener && mView && !opener->isDescendantOfView(mView) && opener->name().length() > 0) {
        opener = mView->viewWithObjectID(opener->name());
    }
    if (!opener || !mView || !opener->isDescendantOfView(mView) || !opener->canTakeFocus()) {
        return false;
    }
    makeFirstResponder(opener);
    if (firstResponder() != opener) {
        return false;
    }
    opener->scrollIntoView(true);
    return true;
}

// An opener in this controller's view that cannot take the focus yet (its panel comes back
// with the state the presenter plays as the overlay goes) is handed it once it can, unless the
// focus moved meanwhile or another overlay came.
void KUViewController::holdFocusReturn(KUView* opener) {
    if (opener && !(mView && opener->isDescendantOfView(mView))) {
        opener = nullptr;
    }
    mHeldFocusReturn = opener;
    mFocusHeldBy = opener ? static_cast<const void*>(firstResponder()) : nullptr;
}

void KUViewController::returnHeldFocus() {
    if (!mHeldFocusReturn) {
        return;
    }
    if (static_cast<const void*>(firstResponder()) != mFocusHeldBy || topChildViewController()) {
        holdFocusReturn(nullptr);
    } else if (mHeldFocusReturn->canTakeFocus()) {
        KFRef<KUView> opener = mHeldFocusReturn;
        holdFocusReturn(nullptr);
        returnFocus(opener);
    }
}

void KUViewController::dismissAllViewControllers(bool animated) {
    KUObjectSnapshot children(mChildViewControllers);
    for (u32 i = 0; i < children.count(); i++) {
        dismissViewController(static_cast<KUViewController*>(children.at(i)), animated);
    }
}

void KUViewController::dismiss(bool animated) {
    if (mParentViewController) {
        mParentViewController->dismissViewController(this, animated);
    } else if (mPopoverController) {
        mPopoverController->dismiss(animated);
    } else if (mNavigationController && mNavigationController->topViewController() == this) {
        mNavigationController->popViewController(animated, nullptr);
    }
}

// Only a notice about one of this controller's overlays counts; it is recognised by address
// alone, without touching the object. The presenter goes on listening until the overlay
// leaves, so that a dismissal begun while the overlay still appears is heard too; an appear
// state that ends after that dismissal began finishes nothing.
void KUViewController::animatorDidFinishState(KUAnimator*, const KFString& stateName, bool,
                                              KFObject* userInfo) {
    KUViewController* child = nullptr;
    for (u32 i = 0; mChildViewControllers && i < mChildViewControllers->count(); i++) {
        if (mChildViewControllers->objectAtIndex(i) == userInfo) {
            child = static_cast<KUViewController*>(userInfo);
        }
    }
    if (!child || child->mParentViewController != this) {
        return;
    }
    if (stateName.hasPrefix("appear") && holds(mAppearingChildren, child)) {
        finishPresentation(child, true);
    } else if (stateName.hasPrefix("disappear") && holds(mDisappearingChildren, child)) {
        finishDismissal(child, true);
    }
}

// MARK: 4. The second screen

void KUViewController::secondaryWindowWillAppear(KUWindow* window, bool animated) {
    {
        KUObjectSnapshot children(mChildViewControllers);
        for (u32 i = 0; i < children.count(); i++) {
            static_cast<KUViewController*>(children.at(i))->secondaryWindowWillAppear(window, animated);
        }
    }
    if (KUAnimator* own = animator()) {
        own->playState("secondaryWindowAppear", animated);
    }
}

void KUViewController::secondaryWindowDidAppear(KUWindow* window, bool animated) {
    KUObjectSnapshot children(mChildViewControllers);
    for (u32 i = 0; i < children.count(); i++) {
        static_cast<KUViewController*>(children.at(i))->secondaryWindowDidAppear(window, animated);
    }
}

void KUViewController::secondaryWindowWillDisappear(KUWindow* window, bool animated) {
    {
        KUObjectSnapshot children(mChildViewControllers);
        for (u32 i = 0; i < children.count(); i++) {
            static_cast<KUViewController*>(children.at(i))->secondaryWindowWillDisappear(window, animated);
        }
    }
    if (KUAnimator* own = animator()) {
        own->playState("secondaryWindowDisappear", animated);
    }
}

void KUViewController::secondaryWindowDidDisappear(KUWindow* window, bool animated) {
    KUObjectSnapshot children(mChildViewControllers);
    for (u32 i = 0; i < children.count(); i++) {
        static_cast<KUViewController*>(children.at(i))->secondaryWindowDidDisappear(window, animated);
    }
}

// The overlays take the screen change first and play their "dualScreen" pose; this controller
// then hears that the second window appears.
void KUViewController::willEnterDualScreen(KUScreen* screen) {
    {
        KUObjectSnapshot children(mChildViewControllers);
        for (u32 i = 0; i < children.count(); i++) {
            KUViewController* child = static_cast<KUViewController*>(children.at(i));
            child->willEnterDualScreen(screen);
            if (KUAnimator* childAnimator = child->animator()) {
                childAnimator->playState("dualScreen", false);
            }
        }
    }
    secondaryWindowWillAppear(topWindowOfScreen(screen), false);
}

void KUViewController::didEnterDualScreen(KUScreen* screen) {
    {
        KUObjectSnapshot children(mChildViewControllers);
        for (u32 i = 0; i < children.count(); i++) {
            static_cast<KUViewController*>(children.at(i))->didEnterDualScreen(screen);
        }
    }
    secondaryWindowDidAppear(topWindowOfScreen(screen), false);
}

void KUViewController::willEnterSingleScreen(KUScreen* screen) {
    {
        KUObjectSnapshot children(mChildViewControllers);
        for (u32 i = 0; i < children.count(); i++) {
            KUViewController* child = static_cast<KUViewController*>(children.at(i));
            child->willEnterSingleScreen(screen);
            if (KUAnimator* childAnimator = child->animator()) {
                childAnimator->playState("singleScreen", false);
            }
        }
    }
    secondaryWindowWillDisappear(topWindowOfScreen(screen), false);
}

void KUViewController::didEnterSingleScreen(KUScreen* screen) {
    {
        KUObjectSnapshot children(mChildViewControllers);
        for (u32 i = 0; i < children.count(); i++) {
            static_cast<KUViewController*>(children.at(i))->didEnterSingleScreen(screen);
        }
    }
    secondaryWindowDidDisappear(topWindowOfScreen(screen), false);
}

// MARK: 5. The frame's work

void KUViewController::update(float elapsed) {
    if (mAnimator) {
        mAnimator->update(elapsed);
    }
    KUObjectSnapshot children(mChildViewControllers);
    for (u32 i = 0; i < children.count(); i++) {
        static_cast<KUViewController*>(children.at(i))->update(elapsed);
    }
    hideChildrenUnderCover();
    returnHeldFocus();
}

// An overlay that has settled in place, opaque and over its whole container, hides everything
// presented before it.
bool KUViewController::coversItsContainer(KUViewController* child) const {
    KUView* view = child->mView;
    KUView* container = view ? view->superview() : nullptr;
    if (!container || view->isHidden() || view->alpha() < 1.0f || view->backgroundColor().a < 1.0f ||
        holds(mAppearingChildren, child) || holds(mDisappearingChildren, child))
        return false;
    KFPoint origin = view->origin();
    KFSize size = view->size();
    KFSize whole = container->size();
    return origin.x <= 0.0f && origin.y <= 0.0f && origin.x + size.width >= whole.width &&
           origin.y + size.height >= whole.height;
}

// Overlays stacked one over another (a script opening screen after screen) each drew a whole
// frame nobody sees, and with a software rasteriser every frame drawn over another costs more
// than the last: one wholly covered by an overlay above it is hidden while it is covered, so a
// stack draws what its top draws. Only views this hid are shown again, before anything above
// them starts to leave.
void KUViewController::hideChildrenUnderCover() {
    u32 count = mChildViewControllers ? mChildViewControllers->count() : 0;
    if (count < 2 && !(count == 1 && at(mChildViewControllers, 0)->mHiddenUnderCover))
        return;
    bool covered = false;
    for (u32 i = count; i-- > 0;) {
        KUViewController* child = at(mChildViewControllers, i);
        if (!covered) {
            showChild(child);
            covered = coversItsContainer(child);
        } else if (!child->mHiddenUnderCover && child->mView && !child->mView->isHidden()) {
            child->mHiddenUnderCover = true;
            child->mView->setHidden(true);
        }
    }
}

void KUViewController::showChild(KUViewController* child) {
    if (!child->mHiddenUnderCover)
        return;
    child->mHiddenUnderCover = false;
    if (child->mView)
        child->mView->setHidden(false);
}

void KUViewController::draw() {
    if (mView) {
        mView->draw();
    }
}

// MARK: Relatives

KUViewController* KUViewController::parentViewController() const {
    return mParentViewController;
}

KUNavigationController* KUViewController::navigationController() const {
    return mNavigationController;
}

KUPopoverController* KUViewController::popoverController() const {
    return mPopoverController;
}

void KUViewController::setNavigationController(KUNavigationController* navigationController) {
    mNavigationController = navigationController;
}

void KUViewController::setPopoverController(KUPopoverController* popoverController) {
    mPopoverController = popoverController;
}

KFArray* KUViewController::childViewControllers() {
    if (!mChildViewControllers) {
        mChildViewControllers = KFRef<KFArray>::adopt(new KFArray(1));
    }
    return mChildViewControllers;
}

KUViewController* KUViewController::topChildViewController() const {
    return mChildViewControllers ? static_cast<KUViewController*>(mChildViewControllers->lastObject())
                                 : nullptr;
}

// MARK: Destruction

KUViewController::~KUViewController() {
    KFMessageDispatcher::sharedDispatcher()->removeObserver(this);
    mTearingDown = true;
    dismissAllViewControllers(false);
    rememberFocus(nullptr);
    holdFocusReturn(nullptr);
    setView(nullptr);
    if (mAnimator) {
        mAnimator->setViewController(nullptr);
    }
}
