#include "ui/KUWindow.h"

#include <algorithm>

#include "foundation/KFDictionary.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFPoint.h"
#include "foundation/KFSettings.h"
#include "ui/KUAlertView.h"
#include "ui/KUButton.h"
#include "ui/KUKeyHolding.h"
#include "ui/KULabel.h"
#include "ui/KUNavigationController.h"
#include "ui/KUScreen.h"
#include "ui/KUTouch.h"
#include "ui/KUViewController.h"


const char* const KFMessageWindowWillOpen = "KFMessageWindowWillOpen";
const char* const KFMessageWindowDidOpen = "KFMessageWindowDidOpen";
const char* const KFMessageWindowWillClose = "KFMessageWindowWillClose";
const char* const KFMessageWindowDidClose = "KFMessageWindowDidClose";
const char* const KFMessageWindowDidBecomeTopWindow = "KFMessageWindowDidBecomeTopWindow";
const char* const KFMessageWindowDidResignTopWindow = "KFMessageWindowDidResignTopWindow";
const char* const KFMessageWindowDidBecomeFocusWindow = "KFMessageWindowDidBecomeFocusWindow";
const char* const KFMessageWindowDidResignFocusWindow = "KFMessageWindowDidResignFocusWindow";

namespace {
const char* const kAutosaveKey = "_KUWindow_autosaveSettings";
const float kCascadeStep = 16.0f;
const float kSlideBackDuration = 0.1f;

enum : u32 {
    kEdgeTop = 1,
    kEdgeBottom = 2,
    kEdgeLeft = 4,
    kEdgeRight = 8,
};

KUWindow* gSecondaryWindow = nullptr;

KFDictionary* dictionaryOrNull(KFObject* object) {
    return object && object->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(object) : nullptr;
}

// The dictionary under the key, made and stored there when missing or of another kind.
KFDictionary* childDictionary(KFDictionary* parent, const KFString& key) {
    if (KFDictionary* found = dictionaryOrNull(parent->objectForKey(key))) {
        return found;
    }
    auto made = KFRef<KFDictionary>::adopt(new KFDictionary());
    parent->setObjectForKey(made, key);
    // The parent holds it now.
    return made;
}

// The platform's system cursors for the grabbed edges.
u32 cursorForEdges(u32 edges) {
    bool horizontal = edges & (kEdgeLeft | kEdgeRight);
    bool vertical = edges & (kEdgeTop | kEdgeBottom);
    if (horizontal && vertical) {
        bool falling = (edges & kEdgeTop) ? (edges & kEdgeLeft) : (edges & kEdgeRight);
        return falling ? 5 : 6;
    }
    return horizontal ? 7 : vertical ? 8 : 0;
}
} // namespace

KUWindow::KUWindow() {
    initializeWindow();
}

KUWindow::KUWindow(float x, float y, float width, float height) : KUWindowBase(x, y, width, height) {
    initializeWindow();
}

// An archived window keeps its archived background.
KUWindow::KUWindow(KFDictionary* dictionary) : KUWindowBase(dictionary) {
    KFColor archived = backgroundColor();
    initializeWindow();
    if (dictionary && dictionary->objectForKey("backgroundColor")) {
        setBackgroundColor(archived.r, archived.g, archived.b, archived.a);
    }
}

void KUWindow::initializeWindow() {
    setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    mResizeEdges = 0;
    mIsTopWindow = false;
    mIsFocusWindow = false;
    mScreen = nullptr;
    mBodyView = viewWithObjectID("bodyView");
    mResizeView = viewWithObjectID("resizeView");
    mTitleLabel = dynamic_cast<KULabel*>(viewWithObjectID("titleLabel"));
    mContentView = viewWithObjectID("contentView");
    mCloseButton = dynamic_cast<KUButton*>(viewWithObjectID("closeButton"));
    mMinimizeButton = dynamic_cast<KUButton*>(viewWithObjectID("minimizeButton"));
    mMaximizeButton = dynamic_cast<KUButton*>(viewWithObjectID("maximizeButton"));
    mShadowImageView = viewWithObjectID("shadowImageView");
    mSelectedShadowImageView = viewWithObjectID("selectedShadowImageView");
    mToolbarView = nullptr;
    mRootViewController = nullptr;
    mIsMovable = false;
    mIsResizable = false;
    mIsClosable = false;
    mIsMaximizable = false;
    mIsMinimizable = false;
    mIsMaximized = true;
    mIsMinimized = false;
    mMinimumSize = KFMakeSize(0.0f, 0.0f);
    mRestoreOrigin = KFMakePoint(0.0f, 0.0f);
    mRestoreSize = KFMakeSize(0.0f, 0.0f);
    (mBodyView ? mBodyView : this)->setClipsToBounds(true);
    for (KUButton* button : {mCloseButton, mMaximizeButton, mMinimizeButton}) {
        if (button) {
            button->setEnabled(false);
        }
    }
    if (mShadowImageView) {
        mShadowImageView->setHidden(false);
    }
    if (mSelectedShadowImageView) {
        mSelectedShadowImageView->setHidden(true);
    }
}

KFString KUWindow::className() const {
    return "KUWindow";
}

// The responder.

void KUWindow::setAcceptsFirstResponder(bool accepts) {
    KUResponder::setAcceptsFirstResponder(accepts);
}

bool KUWindow::becomeFirstResponder() {
    if (mRootViewController && mRootViewController->acceptsFirstResponder()) {
        makeFirstResponder(mRootViewController);
        return false;
    }
    return true;
}

bool KUWindow::acceptsFirstResponder() const {
    return KUResponder::acceptsFirstResponder();
}

void KUWindow::performAction(KFObject* sender, u32 controlEvents) {
    if (controlEvents == KUControlEventPerformAction && sender) {
        if (sender == mCloseButton) {
            close();
            return;
        }
        if (sender == mMaximizeButton) {
            setMaximized(!isMaximized());
            return;
        }
        if (sender == mMinimizeButton) {
            setMinimized(!isMinimized());
            return;
        }
    }
    KUWindowBase::performAction(sender, controlEvents);
}

// The grabbed edges: the touch's place against the body's frame, in the resize margin's
// coordinates.
u32 KUWindow::edgesAtLocation(KUTouch* touch) const {
    KFRect body = mResizeView->convertRectFromView(mBodyView->frame(), mBodyView->superview());
    KFPoint at = touch->locationInView(mResizeView);
    u32 edges = 0;
    if (at.x < body.origin.x) {
        edges |= kEdgeLeft;
    } else if (at.x >= body.origin.x + body.size.width) {
        edges |= kEdgeRight;
    }
    if (at.y < body.origin.y) {
        edges |= kEdgeTop;
    } else if (at.y >= body.origin.y + body.size.height) {
        edges |= kEdgeBottom;
    }
    return edges;
}

u32 KUWindow::cursorForTouch(KUTouch* touch) {
    if (!touch || !mBodyView || !mIsResizable || mIsMaximized || touch->view() != mResizeView) {
        return 0;
    }
    // A press under way keeps the edges it grabbed; a hovering pointer shows what it would grab.
    return cursorForEdges(touch->tapCount() ? mResizeEdges : edgesAtLocation(touch));
}

void KUWindow::touchBegan(KUTouch* touch) {
    mResizeEdges = 0;
    if (!mBodyView || !touch) {
        return;
    }
    bringToFront();
    if (mIsResizable && !mIsMaximized && touch->view() == mResizeView) {
        mResizeEdges = edgesAtLocation(touch);
    }
}

void KUWindow::touchMoved(KUTouch* touch) {
    if (!mBodyView || !touch) {
        return;
    }
    KUView* touched = touch->view();
    bool onBody = touched && (touched == mBodyView || touched->isDescendantOfView(mBodyView));
    if (mIsMovable && !mIsMaximized && onBody) {
        KFPoint now = touch->locationInView(nullptr);
        KFPoint before = touch->previousLocationInView(nullptr);
        KFPoint at = origin();
        setOrigin(at.x + now.x - before.x, at.y + now.y - before.y);
    }
    if (!mIsResizable || mIsMaximized || touched != mResizeView) {
        return;
    }
    KFPoint now = touch->locationInView(mResizeView);
    KFPoint before = touch->previousLocationInView(mResizeView);
    float dx = now.x - before.x;
    float dy = now.y - before.y;
    KFPoint at = origin();
    KFSize size = windowSize();
    if (mResizeEdges & kEdgeRight) {
        size.width += dx;
    } else if (mResizeEdges & kEdgeLeft) {
        at.x += dx;
        size.width -= dx;
    }
    if (mResizeEdges & kEdgeBottom) {
        size.height += dy;
    } else if (mResizeEdges & kEdgeTop) {
        at.y += dy;
        size.height -= dy;
    }
    setOrigin(at.x, at.y);
    setSize(size.width, size.height);
}

void KUWindow::touchEnded(KUTouch*) {
    KUView* holder = superview();
    if (!holder) {
        return;
    }
    KFRect body = mBodyView ? convertRectToView(bodyFrameInWindow(), holder) : frame();
    KFSize area = holder->size();
    float x = std::max(std::min(body.origin.x, area.width - body.size.width), 0.0f);
    float y = std::max(std::min(body.origin.y, area.height - body.size.height), 0.0f);
    if (x == body.origin.x && y == body.origin.y) {
        return;
    }
    KFPoint at = origin();
    animateOrigin(at.x + x - body.origin.x, at.y + y - body.origin.y, kSlideBackDuration, 0.0f, easingEaseInOut,
                  nullptr);
}

void KUWindow::touchCancelled(KUTouch*) {}

// The view.

void KUWindow::setSize(float width, float height) {
    KFSize last = windowSize();
    if (width == last.width && height == last.height) {
        return;
    }
    KUWindowBase::setSize(std::max(width, mMinimumSize.width), std::max(height, mMinimumSize.height));
    saveAutosaveSettings();
}

KUScreen* KUWindow::screen() const {
    // A window placed straight into a screen as a subview, never opened, is still in it.
    return mScreen ? mScreen : KUWindowBase::screen();
}

KUWindow* KUWindow::window() const {
    return const_cast<KUWindow*>(this);
}

void KUWindow::update(float elapsed) {
    updateTopWindow();
    updateFocusWindow();
    if (mRootViewController) {
        mRootViewController->update(elapsed);
    }
    if (mIsMaximized) {
        fitToScreen();
    }
    KUWindowBase::update(elapsed);
}

void KUWindow::updateTopWindow() {
    bool top = superview() && topWindowOfScreen(dynamic_cast<KUScreen*>(superview())) == this;
    if (top == mIsTopWindow) {
        return;
    }
    mIsTopWindow = top;
    if (mShadowImageView) {
        mShadowImageView->setHidden(top);
    }
    if (mSelectedShadowImageView) {
        mSelectedShadowImageView->setHidden(!top);
    }
    post(top ? KFMessageWindowDidBecomeTopWindow : KFMessageWindowDidResignTopWindow);
}

void KUWindow::updateFocusWindow() {
    bool focus = focusWindow() == this;
    if (focus == mIsFocusWindow) {
        return;
    }
    mIsFocusWindow = focus;
    post(focus ? KFMessageWindowDidBecomeFocusWindow : KFMessageWindowDidResignFocusWindow);
}

void KUWindow::post(const char* message) {
    KFMessageDispatcher::sharedDispatcher()->postMessage(message, this);
}

// The body's frame in the window's coordinates; the window's own bounds without a body.
KFRect KUWindow::bodyFrameInWindow() const {
    if (!mBodyView) {
        KFSize size = windowSize();
        return KFMakeRect(0.0f, 0.0f, size.width, size.height);
    }
    return convertRectFromView(mBodyView->frame(), mBodyView->superview());
}

// The body covers the screen exactly; shadows and margins lie outside it.
void KUWindow::fitToScreen() {
    if (!mScreen) {
        return;
    }
    KFRect body = bodyFrameInWindow();
    KFSize size = windowSize();
    KFSize area = mScreen->size();
    setOrigin(-body.origin.x, -body.origin.y);
    setSize(area.width + size.width - body.size.width, area.height + size.height - body.size.height);
}

// Autosave.

void KUWindow::restoreAutosaveSettings() {
    if (mAutosaveName.length() == 0) {
        return;
    }
    KFDictionary* all = dictionaryOrNull(KFSettings::sharedSettings()->objectForKey(kAutosaveKey));
    KFDictionary* entry = all ? dictionaryOrNull(all->objectForKey(mAutosaveName)) : nullptr;
    if (!entry) {
        return;
    }
    // The setters below save nothing while the name is empty; the entry stays ours meanwhile.
    KFRef<KFDictionary> hold(entry);
    KFString name = mAutosaveName;
    mAutosaveName = KFString("");
    setMaximized(entry->boolForKey("isMaximized"));
    setMinimized(entry->boolForKey("isMinimized"));
    if (KFDictionary* at = dictionaryOrNull(entry->objectForKey("origin"))) {
        KFPoint point = pointFromDictionary(at);
        setOrigin(point.x, point.y);
    }
    if (KFDictionary* size = dictionaryOrNull(entry->objectForKey("size"))) {
        KFSize saved = sizeFromDictionary(size);
        setSize(saved.width, saved.height);
    }
    mAutosaveName = name;
}

// A window that is not on a screen has no frame worth keeping: its save writes and removes
// nothing, so a closing window keeps every saved frame.
void KUWindow::saveAutosaveSettings() {
    if (mAutosaveName.length() == 0 || !mScreen || !superview()) {
        return;
    }
    KFSettings* settings = KFSettings::sharedSettings();
    KFRef<KFDictionary> all = dictionaryOrNull(settings->objectForKey(kAutosaveKey));
    if (!all) {
        all = KFRef<KFDictionary>::adopt(new KFDictionary());
        settings->setObjectForKey(all, kAutosaveKey);
    }
    KFDictionary* entry = childDictionary(all, mAutosaveName);
    entry->setBoolForKey(mIsMaximized, "isMaximized");
    entry->setBoolForKey(mIsMinimized, "isMinimized");
    entry->setObjectForKey(KFRef<KFDictionary>::adopt(dictionaryWithPoint(origin())), "origin");
    entry->setObjectForKey(KFRef<KFDictionary>::adopt(dictionaryWithSize(windowSize())), "size");
    // Stored again so that the settings schedule their delayed save.
    settings->setObjectForKey(all, kAutosaveKey);
}

// Operations.

bool KUWindow::isOpen() const {
    return mScreen != nullptr;
}

KUAlertView* KUWindow::alertView() const {
    const KFArray& views = subviews();
    for (u32 i = views.count(); i > 0; i--) {
        if (KUAlertView* alert = dynamic_cast<KUAlertView*>(views.objectAtIndex(i - 1))) {
            return alert;
        }
    }
    return nullptr;
}

void KUWindow::setRootViewController(KUViewController* viewController) {
    if (viewController == mRootViewController) {
        return;
    }
    bool movesFocus = containsFirstResponder() || !firstResponder();
    KUView* container = mContentView ? mContentView : this;
    if (viewController) {
        withholdHeldKeys();
        KUView* view = viewController->view();
        view->setAutoresizingMask(KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight);
        KFSize size = container->size();
        view->setSize(size.width, size.height);
        container->addSubview(view);
        viewController->setParent(this);
    }
    // Still the root, and held by the window, while its view leaves.
    if (KUViewController* previous = mRootViewController) {
        if (previous->isViewLoaded()) {
            previous->view()->removeFromSuperview();
        }
        if (previous->parent() == this) {
            previous->setParent(nullptr);
        }
    }
    mRootViewController = viewController;
    if (movesFocus) {
        makeFirstResponder(viewController);
    }
}

KUViewController* KUWindow::rootViewController(bool create) {
    if (!mRootViewController && create) {
        auto root = KFRef<KUViewController>::adopt(new KUNavigationController());
        root->view()->setName(KFString::stringWithFormat("%s_rootViewController_view", name().cString()));
        setRootViewController(root);
    }
    return mRootViewController;
}

void KUWindow::setToolbarView(KUView* view) {
    if (view == mToolbarView || !mContentView || (view && !mBodyView)) {
        return;
    }
    KFPoint at = mContentView->origin();
    KFSize size = mContentView->size();
    if (KUView* old = mToolbarView) {
        float height = old->size().height;
        at.y -= height;
        size.height += height;
        removeKeyObserver(old);
        mToolbarView = nullptr;
        old->removeFromSuperview();
    }
    if (view) {
        float height = view->size().height;
        addKeyObserver(view);
        mBodyView->addSubview(view);
        view->setOrigin(at.x, at.y);
        view->setSize(mBodyView->size().width, height);
        view->setAutoresizingMask(KUAutoresizingFlexibleWidth);
        at.y += height;
        size.height -= height;
    }
    mToolbarView = view;
    mContentView->setOrigin(at.x, at.y);
    mContentView->setSize(size.width, size.height);
}

KUView* KUWindow::toolbarView() const {
    return mToolbarView;
}

void KUWindow::setAutosaveName(const KFString& name) {
    mAutosaveName = name;
    restoreAutosaveSettings();
}

KFString KUWindow::autosaveName() const {
    return mAutosaveName;
}

void KUWindow::setTitle(const KFString& title) {
    if (mTitleLabel) {
        mTitleLabel->setText(title);
    }
}

KFString KUWindow::title() const {
    return mTitleLabel ? mTitleLabel->text() : KFString("");
}

void KUWindow::setMovable(bool movable) {
    mIsMovable = movable;
}

bool KUWindow::isMovable() const {
    return mIsMovable;
}

void KUWindow::setResizable(bool resizable) {
    mIsResizable = resizable;
}

bool KUWindow::isResizable() const {
    return mIsResizable;
}

void KUWindow::setMaximized(bool maximized) {
    if (maximized == mIsMaximized) {
        return;
    }
    if (maximized) {
        mRestoreOrigin = origin();
        mRestoreSize = windowSize();
        mIsMaximized = true;
        fitToScreen();
    } else {
        mIsMaximized = false;
        setOrigin(mRestoreOrigin.x, mRestoreOrigin.y);
        setSize(mRestoreSize.width, mRestoreSize.height);
    }
    saveAutosaveSettings();
}

bool KUWindow::isMaximized() const {
    return mIsMaximized;
}

void KUWindow::setMinimized(bool minimized) {
    if (minimized == mIsMinimized) {
        return;
    }
    mIsMinimized = minimized;
    setHidden(minimized);
    saveAutosaveSettings();
}

bool KUWindow::isMinimized() const {
    return mIsMinimized;
}

void KUWindow::setClosable(bool closable) {
    mIsClosable = closable;
    if (mCloseButton) {
        mCloseButton->setEnabled(closable);
    }
}

bool KUWindow::isClosable() const {
    return mIsClosable;
}

void KUWindow::setMaximizable(bool maximizable) {
    mIsMaximizable = maximizable;
    if (mMaximizeButton) {
        mMaximizeButton->setEnabled(maximizable);
    }
}

bool KUWindow::isMaximizable() const {
    return mIsMaximizable;
}

void KUWindow::setMinimizable(bool minimizable) {
    mIsMinimizable = minimizable;
    if (mMinimizeButton) {
        mMinimizeButton->setEnabled(minimizable);
    }
}

void KUWindow::setMinimumSize(const KFSize& size) {
    if (size.width == mMinimumSize.width && size.height == mMinimumSize.height) {
        return;
    }
    mMinimumSize = size;
    KFSize last = windowSize();
    setSize(std::max(last.width, size.width), std::max(last.height, size.height));
}

KFSize KUWindow::minimumSize() const {
    return mMinimumSize;
}

bool KUWindow::isMinimizable() const {
    return mIsMinimizable;
}

void KUWindow::close() {
    // Taken off its screen, the window may lose its last holder.
    KFRef<KUWindow> hold(this);
    post(KFMessageWindowWillClose);
    removeFromSuperview();
    saveAutosaveSettings();
    post(KFMessageWindowDidClose);
}

void KUWindow::openInScreen(KUScreen* screen) {
    post(KFMessageWindowWillOpen);
    if (!screen) {
        screen = screenNamed("mainScreen");
    }
    restoreAutosaveSettings();
    KUWindow* front = topWindowOfScreen(screen);
    mScreen = screen;
    if (mIsMaximized) {
        fitToScreen();
    } else {
        // Cascading from the front window; an axis that would reach the screen's edge starts over.
        KFSize area = screen->size();
        KFPoint at = front && front != this ? front->origin() : KFMakePoint(-kCascadeStep, -kCascadeStep);
        float x = at.x + kCascadeStep;
        float y = at.y + kCascadeStep;
        setOrigin(x < area.width ? x : 0.0f, y < area.height ? y : 0.0f);
    }
    screen->addSubview(this);
    post(KFMessageWindowDidOpen);
}

KUWindow::~KUWindow() {
    if (mToolbarView) {
        removeKeyObserver(mToolbarView);
    }
    if (gSecondaryWindow == this) {
        gSecondaryWindow = nullptr;
    }
    if (mRootViewController) {
        mRootViewController->setParent(nullptr);
    }
}

// The window registry over the screens.

KUWindow* windowForScreen(KUScreen* screen) {
    KUScreen* found = screen ? screen : screenNamed("mainScreen");
    if (!found) {
        return nullptr;
    }
    // The fallback first responder and the screens opened for the player must never land on a
    // popup's window, or the keys would be lost there.
    const KFArray& subviews = found->subviews();
    for (u32 i = subviews.count(); i > 0; i--) {
        KUWindow* window = dynamic_cast<KUWindow*>(subviews.objectAtIndex(i - 1));
        if (window && !window->showsOnly()) {
            return window;
        }
    }
    return nullptr;
}

KUWindow* focusWindow() {
    KUResponder* responder = firstResponder();
    KUView* view = dynamic_cast<KUView*>(responder);
    if (KUViewController* controller = dynamic_cast<KUViewController*>(responder)) {
        view = controller->isViewLoaded() ? controller->view() : nullptr;
    }
    KUWindow* window = view ? view->window() : nullptr;
    return window ? window : windowForScreen(nullptr);
}

namespace {
// A view the player can see: in an open window and hidden by nothing above it.
bool isViewShown(const KUView* view) {
    KUWindow* window = view->window();
    if (!window || !window->superview()) {
        return false;
    }
    for (const KUView* above = view; above; above = above->superview()) {
        if (above->isHidden()) {
            return false;
        }
    }
    return true;
}

// A screen presented over a controller of the chain that is not the way the chain came up by:
// the screen that takes the keys lies over what the chain holds. One that takes no focus (a
// notice over the map that the map's keys go on under) covers nothing.
bool isCoveredFrom(const KUResponder* start, const KUViewController* cameBy) {
    for (const KUResponder* r = start; r; r = r->parent()) {
        const KUViewController* holder = dynamic_cast<const KUViewController*>(r);
        if (!holder) {
            continue;
        }
        KUViewController* top = holder->topChildViewController();
        if (top && top != cameBy && top->isViewLoaded() && top->acceptsFirstResponder()) {
            return true;
        }
        cameBy = holder;
    }
    return false;
}

KUView* viewOfResponder(KUResponder* responder) {
    if (KUViewController* controller = dynamic_cast<KUViewController*>(responder)) {
        return controller->isViewLoaded() ? controller->view() : nullptr;
    }
    return dynamic_cast<KUView*>(responder);
}

// The nearest controller up the chain that can take the keys where they are seen.
KUViewController* framedHolder(KUResponder* responder) {
    for (KUResponder* r = responder ? responder->parent() : nullptr; r; r = r->parent()) {
        KUViewController* controller = dynamic_cast<KUViewController*>(r);
        if (controller && isFocusFramed(controller) && controller->acceptsFirstResponder()) {
            return controller;
        }
    }
    return nullptr;
}

// The screen on top of the controller: its newest overlay that takes the keys, and so on.
KUViewController* topScreenOver(KUViewController* controller) {
    for (KUViewController* top = controller->topChildViewController(); top && top->acceptsFirstResponder();
         top = controller->topChildViewController()) {
        controller = top;
    }
    return controller;
}
} // namespace

bool isFocusFramed(KUResponder* responder) {
    if (KUWindow* window = dynamic_cast<KUWindow*>(responder)) {
        return window->superview() != nullptr;
    }
    bool isView = dynamic_cast<KUView*>(responder) || dynamic_cast<KUViewController*>(responder);
    if (!isView) {
        return true;
    }
    KUView* view = viewOfResponder(responder);
    if (!view || !isViewShown(view)) {
        return false;
    }
    // A controller's own overlays are its to hand the keys to; those of the controllers above
    // it cover it.
    KUViewController* controller = dynamic_cast<KUViewController*>(responder);
    return controller ? !isCoveredFrom(controller->parent(), controller) : !isCoveredFrom(view->parent(), nullptr);
}


namespace {
// The screen the rule last handed the keys to that kept them itself, none of its controls able to
// take them yet (its panel still coming): known by address alone, it is only compared.
const void* gKeptByScreen = nullptr;

// Such a screen hands the keys to the control it names as soon as that one can take them.
bool handOnFromScreen(KUResponder* focused) {
    KUViewController* screen = dynamic_cast<KUViewController*>(focused);
    if (!screen || static_cast<const void*>(screen) != gKeptByScreen || !screen->isViewLoaded()) {
        gKeptByScreen = nullptr;
        return false;
    }
    KUView* control = dynamic_cast<KUView*>(screen->initialFirstResponder());
    if (!control || control == screen->view() || !control->canTakeFocus() || !isFocusFramed(control)) {
        return false;
    }
    gKeptByScreen = nullptr;
    makeFirstResponder(control);
    return firstResponder() != focused;
}

// A screen switching panels hides the focused control for a moment and hands the keys on itself
// (a shop's "Buy" goes as its list comes): a control only hidden keeps the keys for this many
// frames before they move.
const u32 kHiddenGraceFrames = 60;
const void* gHiddenResponder = nullptr;
u32 gHiddenFrames = 0;

// Whether the responder is only hidden: in its window, under no other screen, so it may show
// again by itself.
bool isOnlyHidden(KUResponder* responder) {
    KUView* view = viewOfResponder(responder);
    KUWindow* window = view ? view->window() : nullptr;
    if (!window || !window->superview()) {
        return false;
    }
    KUViewController* controller = dynamic_cast<KUViewController*>(responder);
    return controller ? !isCoveredFrom(controller->parent(), controller) : !isCoveredFrom(view->parent(), nullptr);
}

// True while a hidden control's grace lasts.
bool withinHiddenGrace(KUResponder* responder) {
    if (!isOnlyHidden(responder)) {
        gHiddenResponder = nullptr;
        return false;
    }
    if (gHiddenResponder != static_cast<const void*>(responder)) {
        gHiddenResponder = responder;
        gHiddenFrames = 0;
    }
    return ++gHiddenFrames < kHiddenGraceFrames;
}
} // namespace

bool keepFocusFramed() {
    KUResponder* lost = firstResponder();
    if (!lost) {
        return false;
    }
    if (isFocusFramed(lost)) {
        gHiddenResponder = nullptr;
        return handOnFromScreen(lost);
    }
    if (withinHiddenGrace(lost)) {
        return false;
    }
    gHiddenResponder = nullptr;
    KFRef<KUResponder> hold(lost);
    if (KUViewController* holder = framedHolder(lost)) {
        makeFirstResponder(topScreenOver(holder));
    }
    if (!firstResponder() || firstResponder() == lost || !isFocusFramed(firstResponder())) {
        // Nothing up the chain took it (the screen was taken away whole): the main screen's
        // window hands it to its top screen.
        makeFirstResponder(nullptr);
    }
    KUResponder* now = firstResponder();
    gKeptByScreen = dynamic_cast<KUViewController*>(now) ? static_cast<const void*>(now) : nullptr;
    return now != lost;
}

KFArray allWindows() {
    KFArray windows;
    KFArray screens = allScreens();
    for (u32 i = 0; i < screens.count(); i++) {
        windows.addObjectsFromArray(windowsOfScreen(static_cast<KUScreen*>(screens.objectAtIndex(i))), false);
    }
    return windows;
}

void setSecondaryWindow(KUWindow* window) {
    if (window == gSecondaryWindow) {
        return;
    }
    if (KUWindow* previous = gSecondaryWindow) {
        gSecondaryWindow = nullptr;
        previous->close();
        KFArray screens = allScreens();
        for (u32 i = 0; i < screens.count(); i++) {
            KUScreen* screen = static_cast<KUScreen*>(screens.objectAtIndex(i));
            if (screen->name().isEqualToString("secondaryScreen")) {
                removeScreen(screen);
            }
        }
    }
    if (window) {
        window->openInScreen(screenNamed("secondaryScreen"));
    }
    gSecondaryWindow = window;
}

KUWindow* secondaryWindow() {
    return gSecondaryWindow;
}
