#include "game/flow/SecondaryViewController.h"

#include <algorithm>

#include "app/KolvexApplication.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEasingFunction.h"
#include "foundation/KFRef.h"
#include "game/flow/GameViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/world/ControlView.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KUNavigationController.h"
#include "ui/KUResponder.h"
#include "ui/KUWindow.h"

namespace {
const char* const kInterfaceFile = "SecondaryView.kinterface";
// Flexible width and height: the pad follows its parent view.
const u32 kControlAutoresizing = 18;
const float kBlinderFadeTime = 0.5f;
// The key under which a view keeps its running alpha animation.
const char* const kAlphaAnimationKey = "_KUView_alpha";

SecondaryViewController* gSharedSecondaryController = nullptr;

// Holds the first responder while views move between windows and makes it first responder
// again afterwards.
class FocusKeeper {
public:
    FocusKeeper() : mResponder(firstResponder()) {}
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;
    ~FocusKeeper() {
        if (firstResponder() != mResponder.get()) {
            makeFirstResponder(mResponder);
        }
    }

private:
    KFRef<KUResponder> mResponder;
};

// Marks a move between windows for as long as it runs.
class MoveGuard {
public:
    explicit MoveGuard(bool& flag) : mFlag(flag) { mFlag = true; }
    MoveGuard(const MoveGuard&) = delete;
    MoveGuard& operator=(const MoveGuard&) = delete;
    ~MoveGuard() { mFlag = false; }

private:
    bool& mFlag;
};
} // namespace

SecondaryViewController* SecondaryViewController::sharedController(bool create) {
    if (!gSharedSecondaryController && create) {
        gSharedSecondaryController = new SecondaryViewController();
    }
    return gSharedSecondaryController;
}

void SecondaryViewController::setSharedController(SecondaryViewController* controller) {
    if (controller) {
        controller->retain();
    }
    SecondaryViewController* replaced = gSharedSecondaryController;
    gSharedSecondaryController = controller;
    // Held by hand, not by a holder at namespace scope, whose end at the process's exit would
    // end the controller after the objects its end reaches.
    if (replaced) {
        replaced->release();
    }
}

SecondaryViewController::SecondaryViewController() : KUViewController(KFString(kInterfaceFile)) {
    initializeSecondaryView();
}

SecondaryViewController::SecondaryViewController(const KFString& interfaceFile) : KUViewController(interfaceFile) {
    initializeSecondaryView();
}

void SecondaryViewController::initializeSecondaryView() {
    mOverlayContainerView = nullptr;
    mBlinder = nullptr;
    mMiniMapView = nullptr;
    mMiniMapImageView = nullptr;
    mIndicatorShown = false;
    mMiniMapFitted = false;
    mMovingBetweenWindows = false;
    mControlView = KFRef<ControlView>::adopt(new ControlView());
    mControlView->setAutoresizingMask(kControlAutoresizing);
    SecondScreen::setCurrent(this);
}

KFString SecondaryViewController::className() const {
    return "SecondaryViewController";
}

// The mini map.

void SecondaryViewController::setMiniMapImageName(const KFString& name) {
    if (!isViewLoaded() || !mMiniMapImageView) {
        return;
    }
    KGTexture* image = name.length() > 0 ? KGTexture::textureNamed(name) : nullptr;
    mMiniMapImageView->setImage(image);
    if (mMiniMapView && !mMiniMapView->isHidden() && !image) {
        mMiniMapView->setHidden(true);
    }
}

KFString SecondaryViewController::miniMapImageName() {
    KGTexture* image = mMiniMapImageView ? mMiniMapImageView->image() : nullptr;
    return image ? image->name() : KFString("");
}

ControlView* SecondaryViewController::controlView() {
    return mControlView;
}

// The blinder.

void SecondaryViewController::showBlinder(bool animated) {
    setBlinderAlpha(1.0f, animated);
}

void SecondaryViewController::hideBlinder(bool animated) {
    setBlinderAlpha(0.0f, animated);
}

// A change at once also ends a fade still running, which would otherwise overwrite it.
void SecondaryViewController::setBlinderAlpha(float alpha, bool animated) {
    if (!mBlinder) {
        return;
    }
    if (animated) {
        mBlinder->animateAlpha(alpha, kBlinderFadeTime, 0.0f, easingFunctionNamed("easeInOut"), nullptr);
        return;
    }
    if (KFDictionary* running = mBlinder->animators()) {
        running->removeObjectForKey(KFString(kAlphaAnimationKey));
    }
    mBlinder->setAlpha(alpha);
}

void SecondaryViewController::reset() {
    dismissAllViewControllers(false);
    setMiniMapImageName(KFString(""));
}

KUViewController* SecondaryViewController::secondScreenViewController() {
    return this;
}

// Focus.

// The base would hand the focus on to the view that had it last or to the first focusable view,
// and the pad is always one of them: only an overlay here goes through the base, so that a text
// box over the map can still take the focus.
bool SecondaryViewController::becomeFirstResponder() {
    if (topChildViewController() && !KUViewController::becomeFirstResponder()) {
        return false;
    }
    if (KUResponder* taker = focusTakerOnMainScreen()) {
        makeFirstResponder(taker);
        return false;
    }
    if (mControlView) {
        makeFirstResponder(mControlView);
        return false;
    }
    return true;
}

KUResponder* SecondaryViewController::focusTakerOnMainScreen() {
    KUViewController* top = mainScreenController();
    KUViewController* overlay = top ? top->topChildViewController() : nullptr;
    return overlay && overlayTakesFocus(overlay) ? overlay : nullptr;
}

// A box that declines the focus (a caption, or any box of the title's demonstration) leaves it
// here: handed to it, the focus would go nowhere.
bool SecondaryViewController::overlayTakesFocus(KUViewController* overlay) {
    return dynamic_cast<TextboxOverlayViewController*>(overlay) != nullptr && overlay->acceptsFirstResponder();
}

// Loading.

void SecondaryViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    KUView* root = view();
    mOverlayContainerView = root->viewWithObjectID(KFString("overlayContainerView"));
    mMiniMapView = root->viewWithObjectID(KFString("miniMapView"));
    mMiniMapImageView = dynamic_cast<KUImageView*>(root->viewWithObjectID(KFString("miniMapImageView")));
    mBlinder = root->viewWithObjectID(KFString("blinder"));
    if (KUView* controlParent = root->viewWithObjectID(KFString("controlParentView"))) {
        KFSize size = controlParent->size();
        mControlView->setOrigin(0.0f, 0.0f);
        mControlView->setSize(size.width, size.height);
        controlParent->addSubview(mControlView);
    }
    setPresentationView(mOverlayContainerView);
    hideBlinder(true);
    setMiniMapImageName(KFString(""));
}

// Presentation notices go on to the main screen's controller.

void SecondaryViewController::willPresentViewController(KUViewController* child, bool animated) {
    tellMainScreen(&KUViewController::willPresentViewController, child, animated);
}

void SecondaryViewController::didPresentViewController(KUViewController* child, bool animated) {
    tellMainScreen(&KUViewController::didPresentViewController, child, animated);
}

void SecondaryViewController::willDismissViewController(KUViewController* child, bool animated) {
    tellMainScreen(&KUViewController::willDismissViewController, child, animated);
}

void SecondaryViewController::didDismissViewController(KUViewController* child, bool animated) {
    tellMainScreen(&KUViewController::didDismissViewController, child, animated);
}

void SecondaryViewController::tellMainScreen(PresentationNotice notice, KUViewController* child, bool animated) {
    if (KUViewController* top = mainScreenController()) {
        (top->*notice)(child, animated);
    }
}

KUWindow* SecondaryViewController::mainWindow() {
    return KolvexApplication::sharedApplication()->mainWindow();
}

KUViewController* SecondaryViewController::mainScreenController() {
    KUWindow* window = mainWindow();
    KUViewController* root = window ? window->rootViewController(false) : nullptr;
    KUNavigationController* navigation = dynamic_cast<KUNavigationController*>(root);
    return navigation ? navigation->topViewController() : nullptr;
}

// Moving between windows. Presenting this controller on the second window tells it of that
// window again from inside the move, and presenting an overlay here does too: the notice is
// passed on once, and a view already where it belongs stays.

void SecondaryViewController::secondaryWindowDidAppear(KUWindow* window, bool animated) {
    if (mMovingBetweenWindows) {
        return;
    }
    KUViewController* host = window ? window->rootViewController(true) : nullptr;
    if (host && parentViewController() != host) {
        MoveGuard moving(mMovingBetweenWindows);
        FocusKeeper focus;
        KUView* root = view();
        // The window's logical size, with a change of scale still pending applied first.
        window->updateScaleIfNeeded();
        KFSize size = window->size();
        root->setSize(size.width, size.height);
        root->setBackgroundColor(0.0f, 0.0f, 0.0f, 1.0f);
        host->presentViewController(this, false);
    }
    KUViewController::secondaryWindowDidAppear(window, animated);
}

void SecondaryViewController::secondaryWindowDidDisappear(KUWindow* window, bool animated) {
    if (mMovingBetweenWindows) {
        return;
    }
    KUWindow* main = mainWindow();
    KUView* root = view();
    if (main && root->superview() != main) {
        MoveGuard moving(mMovingBetweenWindows);
        FocusKeeper focus;
        KUViewController* host = window ? window->rootViewController(false) : nullptr;
        if (host) {
            host->dismissViewController(this, false);
        }
        root->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
        KFSize size = main->size();
        root->setSize(size.width, size.height);
        main->addSubview(root);
    }
    KUViewController::secondaryWindowDidDisappear(window, animated);
}

// The frame's work.

void SecondaryViewController::refreshInputEnabled(bool hasOverlay) {
    view()->setUserInputEnabled(hasOverlay || (mControlView && mControlView->delegate()));
}

// A game pushed on the main screen asks for the focus as its slide ends, before this
// controller's next update has seen the game take the pad.
bool SecondaryViewController::acceptsFirstResponder() const {
    SecondaryViewController* self = const_cast<SecondaryViewController*>(this);
    if (self->isViewLoaded()) {
        self->refreshInputEnabled(self->topChildViewController() != nullptr);
    }
    return KUViewController::acceptsFirstResponder();
}

void SecondaryViewController::update(float elapsed) {
    KUViewController::update(elapsed);
    if (!isViewLoaded()) {
        return;
    }
    keepRootSized();
    bool hasOverlay = topChildViewController() != nullptr;
    refreshInputEnabled(hasOverlay);
    if (mOverlayContainerView) {
        mOverlayContainerView->setHidden(!hasOverlay);
    }
    updateIndicator(hasOverlay);
    fitMiniMap();
    KUWindow* secondary = secondaryWindow();
    if (secondary && mMiniMapFitted) {
        secondary->setNeverUsesRenderTarget(true);
    }
}

// Whichever window holds the view, the view covers it: a window not laid out yet when the view
// went in would otherwise leave it without a size for good.
void SecondaryViewController::keepRootSized() {
    KUView* root = view();
    KUView* holder = root->superview();
    if (!holder) {
        return;
    }
    KFSize wanted = holder->contentSize();
    KFSize size = root->size();
    if (wanted.width > 0.0f && wanted.height > 0.0f && (wanted.width != size.width || wanted.height != size.height)) {
        root->setSize(wanted.width, wanted.height);
    }
}

// The indicator is wanted while an overlay shows in a second window and changes only when
// that changes (the main screen would otherwise fade it in and out every other frame).
void SecondaryViewController::updateIndicator(bool hasOverlay) {
    if (!GameViewController::sharedController()) {
        return;
    }
    bool wanted = hasOverlay && secondaryWindow();
    if (wanted != mIndicatorShown) {
        mIndicatorShown = wanted;
        setIndicatorVisible(wanted);
    }
}

void SecondaryViewController::setIndicatorVisible(bool visible) {
    if (GameViewController* game = GameViewController::sharedController()) {
        game->setSecondaryWindowIndicatorVisible(visible, true);
    }
}

// A mini map wider or taller than the view is scaled down around the view's centre.
void SecondaryViewController::fitMiniMap() {
    if (!mMiniMapView) {
        return;
    }
    KFSize bounds = view()->size();
    KFSize map = mMiniMapView->size();
    // A view not laid out yet has no size to fit into, and the fitting is never undone.
    if (!(bounds.width > 0.0f && bounds.height > 0.0f) || (map.width <= bounds.width && map.height <= bounds.height)) {
        return;
    }
    float scale = std::min(bounds.width / map.width, bounds.height / map.height);
    mMiniMapView->setAnchor(0.5f, 0.5f);
    mMiniMapView->setOrigin(bounds.width * 0.5f, bounds.height * 0.5f);
    mMiniMapView->setSize(map.width * scale, map.height * scale);
    mMiniMapFitted = true;
}

SecondaryViewController::~SecondaryViewController() {
    if (mControlView) {
        mControlView->removeFromSuperview();
        mControlView = nullptr;
    }
    if (gSharedSecondaryController == this) {
        gSharedSecondaryController = nullptr;
    }
    if (SecondScreen::current() == this) {
        SecondScreen::setCurrent(nullptr);
    }
}
