/*
 * Keeps a stack of view controllers, shows the top one in a content view and moves between them
 * with animated or immediate pushes and pops. A transition starts in beginTransition, hides the
 * outgoing controller, shows the incoming one and ends in finishTransition; animated phases are
 * chained by animatorDidFinishState, which update drives by advancing the animators. With a slide
 * both controllers move together, otherwise the outgoing one leaves first. mTransitioning and the
 * incoming and outgoing references hold the state of the running transition, and settleTransition
 * must bring it to an end before another begins. An optional bar with a back button and title sits
 * above the content.
 */
#include "ui/KUNavigationController.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFMessageDispatcher.h"
#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "ui/KUAnimator.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUKeyHolding.h"
#include "ui/KULabel.h"
#include "ui/KUWindow.h"

// The sender differs by message: both push messages carry the pushed controller, WillPop carries
// the one leaving, and DidPop carries the one revealed. Popping the only controller therefore
// posts WillPop but no DidPop.
const char* const KFMessageNavigationControllerWillPush = "KFMessageNavigationControllerWillPush";
const char* const KFMessageNavigationControllerDidPush = "KFMessageNavigationControllerDidPush";
const char* const KFMessageNavigationControllerWillPop = "KFMessageNavigationControllerWillPop";
const char* const KFMessageNavigationControllerDidPop = "KFMessageNavigationControllerDidPop";

namespace {
const float kBarHeight = 40.0f;
const float kBarSlideDuration = 0.25f;
const float kBackButtonWidth = 64.0f;
const u32 kFillsSuperview = KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight;
const char* const kBarImage = "KUNavigationBar.png";
const char* const kBackNormalImage = "KUNavigationBarBackButtonNormal.png";
const char* const kBackHighlightedImage = "KUNavigationBarBackButtonHighlighted.png";
const char* const kBarFont = "Helvetica-Bold";
const char* const kContentViewID = "contentView";

void post(const char* message, KFObject* sender) {
    KFMessageDispatcher::sharedDispatcher()->postMessage(KFString(message), sender);
}

// The state itself, else its fallback: a controller need not tell pushes from pops.
KFString stateOrFallback(KUAnimator* animator, const char* state, const char* fallback) {
    return animator->hasState(state) ? KFString(state) : KFString(fallback);
}

} // namespace

// The view pointers stay null until viewDidLoad and buildNavigationBar fill them. The view tree
// holds those views, not this object.
KUNavigationController::KUNavigationController()
    : mContentView(nullptr), mNavigationBar(nullptr), mBackButton(nullptr), mTitleLabel(nullptr),
      mTransitionAnimated(false), mTransitionIsPush(false), mTransitioning(false),
      mPushTransitions(KFRef<KFDictionary>::adopt(new KFDictionary(4))) {}

KFString KUNavigationController::className() const {
    return "KUNavigationController";
}

void KUNavigationController::viewDidLoad() {
    KUViewController::viewDidLoad();
    KUView* root = view();
    root->setName(KFString::stringWithFormat("KUNavigationView(%p)", static_cast<void*>(root)));
    root->setBackgroundColor(0, 0, 0, 0);
    KFSize size = root->size();
    // A view made with a frame has no content size yet, and without one its subviews would not
    // follow it when it is resized.
    if (root->contentSize().width * root->contentSize().height == 0) {
        root->setContentSize(size.width, size.height);
    }
    // A view tree that already contains a view with this ID supplies the content view. The root
    // itself does not qualify, since the bar must be able to sit beside the content.
    mContentView = root->viewWithObjectID(kContentViewID);
    if (mContentView && mContentView != root) {
        return;
    }
    // Held by the root view as its subview.
    auto content = KFRef<KUView>::adopt(new KUView(0, 0, size.width, size.height));
    mContentView = content;
    mContentView->setContentSize(size.width, size.height);
    mContentView->setName("KUNavigationViewContentView");
    mContentView->setBackgroundColor(0, 0, 0, 0);
    mContentView->setAutoresizingMask(kFillsSuperview);
    root->addSubview(mContentView);
}

// MARK: The stack

KUViewController* KUNavigationController::topViewController() const {
    // Null on an empty stack, which the callers test for. While an animated push is still hiding
    // the old controller, this is that old controller: the new one joins the stack in
    // showIncoming.
    return static_cast<KUViewController*>(mViewControllers.lastObject());
}

const KFArray& KUNavigationController::viewControllers() const {
    return mViewControllers;
}

void KUNavigationController::pushViewController(KUViewController* controller, bool animated,
                                                KUSlideTransition transition) {
    // A controller on the stack already would be shown twice and released twice.
    if (!controller || controller == this) {
        return;
    }
    // Must come before the duplicate check: a push still hiding its outgoing controller has not
    // yet put the new one on the stack, so pushing the same controller twice would slip past the
    // check.
    settleTransition();
    if (mViewControllers.indexOfObject(controller) != KFNotFound) {
        return;
    }
    // Asked for its effect: loading the view runs viewDidLoad, which sets the mContentView that
    // showIncoming needs.
    view();
    withholdHeldKeys();
    // Posted before the stack or the controller changes, so a listener still sees the old top.
    beginTransition(KFMessageNavigationControllerWillPush, controller);
    mIncomingViewController = controller;
    mTransitionAnimated = animated;
    mTransitionIsPush = true;
    controller->setNavigationController(this);
    mOutgoingViewController = topViewController();
    // With an animator the outgoing controller leaves first and the rest follows from hideOutgoing
    // or its end. Without one it stays in the content view until finishTransition removes it,
    // while the incoming one may still animate.
    if (mOutgoingViewController && mOutgoingViewController->animator() && animated) {
        hideOutgoing("disappearPush", transition);
        return;
    }
    if (mOutgoingViewController) {
        mOutgoingViewController->viewWillDisappear(false);
    }
    showIncoming(animated);
}

void KUNavigationController::popViewController(bool animated, KUSlideTransition transition) {
    settleTransition();
    // On an empty stack the subtraction wraps, but pop returns before it uses the value. With one
    // controller it is 0, so even the root can be popped.
    pop(animated, transition, mViewControllers.count() - 1);
}

void KUNavigationController::popToRootViewController(bool animated, KUSlideTransition transition) {
    settleTransition();
    // With the root alone on the stack there is nothing above it to pop.
    if (mViewControllers.count() > 1) {
        pop(animated, transition, 1);
    }
}

// The last parameter is the number of controllers that stay on the stack. With A, B, C, D and 1 to
// keep, D leaves visibly, C and B are dropped silently and A comes in.
void KUNavigationController::pop(bool animated, KUSlideTransition transition, u32 keep) {
    KUViewController* top = topViewController();
    if (!top) {
        return;
    }
    beginTransition(KFMessageNavigationControllerWillPop, top);
    // This reference keeps the controller alive once the loop below has taken it off the stack.
    mOutgoingViewController = top;
    // A slide recorded by the push is played in reverse unless the caller chose one. The entry
    // goes either way, and only after its name has been read, since the dictionary holds the
    // string.
    if (KFString* name = static_cast<KFString*>(mPushTransitions->objectForKey(top))) {
        if (!transition) {
            transition = reverseSlideTransition(slideTransitionNamed(*name));
        }
        mPushTransitions->removeObjectForKey(top);
    }
    // The controllers passed over leave the stack without being shown.
    while (mViewControllers.count() > keep) {
        KUViewController* dropped = topViewController();
        // The top one keeps its link to this controller for now, because it is still on screen;
        // dropOutgoing or finishTransition clears it.
        if (dropped != top) {
            dropped->setNavigationController(nullptr);
            mPushTransitions->removeObjectForKey(dropped);
        }
        mViewControllers.removeLastObject();
    }
    mIncomingViewController = topViewController();
    mTransitionAnimated = animated;
    mTransitionIsPush = false;
    if (top->animator() && animated) {
        hideOutgoing("disappearPop", transition);
        return;
    }
    top->viewWillDisappear(false);
    showIncoming(animated);
}

// A push or pop started while another one still moves first ends that one at once, so that
// every push and pop takes effect in the order asked and no screen is left half shown, off its
// place or out of the stack. A hook told at that end may start yet another one.
void KUNavigationController::settleTransition() {
    while (mTransitioning) {
        endTransitionNow();
    }
}

// The slides stop where the views belong; the incoming controller lands on its appear state.
void KUNavigationController::endTransitionNow() {
    KUViewController* incoming = mIncomingViewController;
    // Decides how much is left to do: once the incoming view is in the content, just the ending
    // remains; otherwise the outgoing controller must first be dropped and the incoming one shown.
    bool incomingShown = incoming && isShownInContent(incoming);
    if (incomingShown) {
        stopSlideTransition(incoming->view());
    }
    if (mIncomingAnimator) {
        mIncomingAnimator->playState("appear", false);
    }
    // Letting both animators go means that a late end of their states no longer matches a slot in
    // animatorDidFinishState.
    mIncomingAnimator.reset();
    mOutgoingAnimator.reset();
    if (mOutgoingViewController && !incomingShown) {
        dropOutgoing(mTransitionAnimated);
        // Without animation showIncoming goes straight on to finishTransition, so the transition
        // is over when this returns.
        showIncoming(false);
    } else {
        finishTransition(mTransitionAnimated);
    }
}

// Steps 1 to 3 of every push and pop.
void KUNavigationController::beginTransition(const char* message, KUViewController* sender) {
    resetKeyRepeatDelay();
    // Set before the focus moves: becomeFirstResponder then accepts the status for this controller
    // instead of handing it back to the one about to leave.
    mTransitioning = true;
    if (containsFirstResponder()) {
        makeFirstResponder(this);
    }
    setInputEnabled(false);
    post(message, sender);
    setBarInputEnabled(false);
}

// The outgoing controller's state runs on an animator of the transition's own, so that its
// own animator stays free; with a slide the incoming controller comes in at the same time.
void KUNavigationController::hideOutgoing(const char* state, KUSlideTransition transition) {
    KUViewController* outgoing = mOutgoingViewController;
    replaceTransitionAnimator(mOutgoingAnimator, outgoing);
    KUAnimator* own = outgoing->animator();
    // The copy is named plain "disappear" whichever state it came from, so the same name can be
    // played here and recognised in animatorDidFinishState.
    mOutgoingAnimator->copyState("disappear", stateOrFallback(own, state, "disappear"), own);
    outgoing->viewWillDisappear(true);
    mOutgoingAnimator->playState("disappear", true);
    // Nothing comes in after the last controller: the outgoing one leaves by its state alone.
    if (!transition || !mIncomingViewController) {
        return;
    }
    if (mTransitionIsPush) {
        // Remembered under the incoming controller so that its later pop can reverse the slide. A
        // push that ran no slide leaves no entry.
        mPushTransitions->setObjectForKey(
            KFRef<KFString>::adopt(new KFString(slideTransitionName(transition))), mIncomingViewController);
    }
    // Taken before showIncoming, which may finish the transition and empty the member.
    KUViewController* incoming = mIncomingViewController;
    // The slide needs the incoming view in the content already, so it starts last.
    showIncoming(true);
    transition(this, outgoing, incoming);
}

void KUNavigationController::showIncoming(bool animated) {
    KUViewController* incoming = mIncomingViewController;
    if (!incoming) {
        // Nothing comes in (the only controller was popped): the transition ends here.
        finishTransition(animated);
        return;
    }
    // Going on for a view that is already shown would, during a push, add its controller to the
    // stack a second time.
    if (isShownInContent(incoming)) {
        return;
    }
    KUView* incomingView = incoming->view();
    KFSize size = mContentView->size();
    // A slide left over from an earlier transition would go on moving the view after it has been
    // placed.
    stopSlideTransition(incomingView);
    incomingView->setSize(size.width, size.height);
    incomingView->setAutoresizingMask(kFillsSuperview);
    mContentView->addSubview(incomingView);
    incomingView->setParent(incoming);
    if (mTransitionIsPush) {
        // A push enters the stack only now, before willShowIncoming and showTopTitle, which both
        // rely on topViewController being the new one. On a pop the incoming controller is on the
        // stack already.
        mViewControllers.addObject(incoming);
    }
    KUAnimator* own = incoming->animator();
    if (own && animated) {
        replaceTransitionAnimator(mIncomingAnimator, incoming);
        // The starting pose is the one this move undoes: a pushed controller comes from where a
        // pop would send it, and a revealed one from where the push over it had sent it.
        const char* pose = mTransitionIsPush ? "disappearPop" : "disappearPush";
        const char* appear = mTransitionIsPush ? "appearPush" : "appearPop";
        mIncomingAnimator->copyState("disappear", stateOrFallback(own, pose, "disappear"), own);
        mIncomingAnimator->copyState("appear", stateOrFallback(own, appear, "appear"), own);
        willShowIncoming(true);
        // Jumps to the starting pose so that the animated state has somewhere to come from; the
        // end of "appear" then leads to finishTransition.
        mIncomingAnimator->playState("disappear", false);
        mIncomingAnimator->playState("appear", true);
        // beginTransition locked the bar that stood at that time; a hook run by willShowIncoming
        // can have built another since.
        setBarInputEnabled(false);
    } else {
        landOnState(incoming, mTransitionIsPush ? "appearPush" : "appearPop");
        willShowIncoming(false);
        finishTransition(false);
    }
    // Reads the stack afresh, because a hook told by finishTransition may already have pushed or
    // popped again.
    showTopTitle();
}

// Shown without animation, a controller still stands in its shown pose, whatever a transition
// cut short or its last leaving left it in. A copy of the state, so its own animator stays free.
void KUNavigationController::landOnState(KUViewController* controller, const char* state) {
    KUAnimator* own = controller->animator();
    if (!own) {
        return;
    }
    auto pose = KFRef<KUAnimator>::adopt(new KUAnimator(controller));
    pose->copyState("appear", stateOrFallback(own, state, "appear"), own);
    pose->playState("appear", false);
}

void KUNavigationController::willShowIncoming(bool animated) {
    mIncomingViewController->viewWillAppear(animated);
    // These go through this controller's own overrides, which pass them on to the top controller.
    // That is the incoming one by now, so it learns which screens it has and takes the matching
    // state.
    if (KUWindow* secondary = secondaryWindow()) {
        secondaryWindowWillAppear(secondary, false);
        secondaryWindowDidAppear(secondary, false);
    } else {
        secondaryWindowWillDisappear(nullptr, false);
        secondaryWindowDidDisappear(nullptr, false);
    }
}

// The controllers are taken out of the transition before anyone is told, so that a hook that
// pushes or pops at once starts from a clean state.
void KUNavigationController::finishTransition(bool animated) {
    setInputEnabled(true);
    KFRef<KUViewController> incoming = std::move(mIncomingViewController);
    KFRef<KUViewController> outgoing = std::move(mOutgoingViewController);
    if (incoming) {
        // beginTransition parked the focus on this controller if it was held inside; it now passes
        // to the incoming one, also when nobody holds it. A responder elsewhere keeps it.
        if (containsFirstResponder() || !firstResponder()) {
            makeFirstResponder(incoming);
        }
        incoming->setParent(this);
        KUView* incomingView = incoming->view();
        // Runs backwards because removing a view shortens the list: with three subviews the
        // indexes are 2, 1, 0, and none is skipped. This also clears an outgoing view that had no
        // animator to take it out.
        for (u32 i = mContentView->subviews().count(); i > 0; i--) {
            KUView* other = static_cast<KUView*>(mContentView->subviews().objectAtIndex(i - 1));
            if (other != incomingView) {
                takeOutOfContent(other);
            }
        }
        if (incomingView->superview() != mContentView) {
            mContentView->addSubview(incomingView);
        }
        incomingView->setParent(incoming);
    }
    // Its state may still run beside the incoming one's slide; it has left all the same.
    mOutgoingAnimator.reset();
    if (outgoing) {
        // The loop above runs only with an incoming controller, so popping the last one needs
        // this. A view shared by both controllers stays.
        if (outgoing->isViewLoaded() && outgoing->view() != (incoming ? incoming->view() : nullptr)) {
            takeOutOfContent(outgoing->view());
        }
        if (outgoing->parent() == this) {
            outgoing->setParent(nullptr);
        }
    }
    setBarInputEnabled(true);
    // Cleared before the hooks and the message below; otherwise a push made from one of them would
    // try to settle a transition that is already finished.
    mTransitioning = false;
    // Copied because a hook that starts another transition overwrites the member.
    bool push = mTransitionIsPush;
    if (incoming) {
        incoming->viewDidAppear(animated);
        post(push ? KFMessageNavigationControllerDidPush : KFMessageNavigationControllerDidPop, incoming);
    }
    if (outgoing) {
        // After a pop the controller has left for good and loses its link; after a push it remains
        // on the stack below the new one and keeps it.
        if (!push) {
            outgoing->setNavigationController(nullptr);
        }
        outgoing->viewDidDisappear(animated);
    }
}

// The outgoing controller's state has ended before the incoming one is shown.
void KUNavigationController::dropOutgoing(bool animated) {
    // Moving the reference out keeps the controller alive for its last hook and leaves the member
    // empty, so finishTransition does not tell it a second time.
    KFRef<KUViewController> outgoing = std::move(mOutgoingViewController);
    if (!mTransitionIsPush) {
        outgoing->setNavigationController(nullptr);
    }
    if (outgoing->isViewLoaded()) {
        takeOutOfContent(outgoing->view());
    }
    if (outgoing->parent() == this) {
        outgoing->setParent(nullptr);
    }
    outgoing->viewDidDisappear(animated);
}

void KUNavigationController::takeOutOfContent(KUView* view) {
    stopSlideTransition(view);
    view->removeFromSuperview();
}

void KUNavigationController::animatorDidFinishState(KUAnimator* animator, const KFString& stateName,
                                                    bool finished, KFObject* userInfo) {
    KUViewController::animatorDidFinishState(animator, stateName, finished, userInfo);
    // Worked out before the slots are reset, as nothing would match afterwards. The null test
    // matters because a null animator would equal an empty slot.
    bool drivesOutgoing = animator && animator == mOutgoingAnimator;
    bool drivesIncoming = animator && animator == mIncomingAnimator;
    if (drivesOutgoing) {
        mOutgoingAnimator.reset();
    }
    if (drivesIncoming) {
        mIncomingAnimator.reset();
    }
    if (drivesOutgoing && stateName.hasPrefix("disappear") && mOutgoingViewController) {
        if (mIncomingViewController && isShownInContent(mIncomingViewController)) {
            return; // a slide showed the incoming controller already
        }
        // Without a slide the phases run one after the other: the outgoing controller is gone and
        // told so before the incoming one appears.
        dropOutgoing(mTransitionAnimated);
        showIncoming(mTransitionAnimated);
    } else if (drivesIncoming && stateName.hasPrefix("appear")) {
        // The "disappear" pose played first on this animator does not begin with "appear", so it
        // cannot end the transition.
        finishTransition(mTransitionAnimated);
    }
}

bool KUNavigationController::isShownInContent(KUViewController* controller) const {
    // The loaded test comes first so that a mere question does not make the controller load its
    // view.
    return controller->isViewLoaded() && mContentView && controller->view()->superview() == mContentView;
}

void KUNavigationController::replaceTransitionAnimator(KFRef<KUAnimator>& slot, KUViewController* target) {
    slot.reset();
    slot = KFRef<KUAnimator>::adopt(new KUAnimator(target));
    // Listening is what chains the phases: the end of a state on this animator arrives in
    // animatorDidFinishState.
    slot->addListener(this);
}

void KUNavigationController::setInputEnabled(bool enabled) {
    // Input is switched for the whole window, so each beginTransition needs a matching
    // finishTransition. Without a loaded view or a window there is nothing to switch.
    if (KUWindow* window = isViewLoaded() ? view()->window() : nullptr) {
        window->setUserInputEnabled(enabled);
    }
}

void KUNavigationController::setBarInputEnabled(bool enabled) {
    if (mNavigationBar) {
        mNavigationBar->setUserInputEnabled(enabled);
    }
}

// MARK: The bar

void KUNavigationController::setNavigationBarVisible(bool visible, bool animated) {
    if (visible) {
        if (!mNavigationBar) {
            buildNavigationBar();
        }
        mBarAnimator->playState("show", animated);
    } else if (mNavigationBar) {
        // Hiding is immediate, whatever the animated flag says. The bar holds the button and the
        // title, so all three pointers are cleared together.
        mNavigationBar->removeFromSuperview();
        mNavigationBar = nullptr;
        mBackButton = nullptr;
        mTitleLabel = nullptr;
        // The states name this bar; a new one gets new states.
        mBarAnimator.reset();
        // Gives the content view back the strip the bar had taken.
        KFSize size = view()->size();
        mContentView->setOrigin(0, 0);
        mContentView->setSize(size.width, size.height);
    }
    showTopTitle();
}

void KUNavigationController::buildNavigationBar() {
    KUView* root = view();
    KFSize size = root->size();
    // The bar, its button and its title are held by the views they are added to.
    auto bar = KFRef<KUImageView>::adopt(new KUImageView(0, -kBarHeight, size.width, kBarHeight));
    mNavigationBar = bar;
    mNavigationBar->setImage(KGTexture::textureNamed(kBarImage));
    mNavigationBar->setName(KFString::stringWithFormat("KUNavigationBarView-%p", static_cast<void*>(mNavigationBar)));
    mNavigationBar->setBackgroundColor(0, 0, 0, 1);
    mNavigationBar->setAutoresizingMask(KUAutoresizingFlexibleWidth);
    root->addSubview(mNavigationBar);

    KGFont* font = KGFont::fontNamed(kBarFont, 12);
    auto backButton = KFRef<KUButton>::adopt(new KUButton(0, 0, kBackButtonWidth, kBarHeight));
    mBackButton = backButton;
    mBackButton->setBackgroundColor(0, 0, 0, 0);
    mBackButton->setForegroundColor(1, 1, 1, 1);
    mBackButton->setTitleFont(font, KUControlStateNormal);
    mBackButton->setShadowColor(KFMakeColor(0, 0, 0, 0.5f), KUControlStateNormal);
    mBackButton->setShadowOffset(KFMakeSize(0, -1), KUControlStateNormal);
    mBackButton->setAutoresizingMask(KUAutoresizingFlexibleRightMargin | KUAutoresizingFlexibleTopMargin |
                                     KUAutoresizingFlexibleBottomMargin);
    mNavigationBar->addSubview(mBackButton);
    setBackButtonImages(nullptr, nullptr);

    auto titleLabel = KFRef<KULabel>::adopt(
        new KULabel(kBackButtonWidth, 0, size.width - 2 * kBackButtonWidth, kBarHeight));
    mTitleLabel = titleLabel;
    mTitleLabel->setBackgroundColor(0, 0, 0, 0);
    mTitleLabel->setTextColor(1, 1, 1, 1);
    mTitleLabel->setText("Test");
    mTitleLabel->setTextAlignment(0x11);
    mTitleLabel->setFont(KGFont::fontNamed(kBarFont, 20));
    mTitleLabel->setShadowColor(0, 0, 0, 0.5f);
    mTitleLabel->setShadowOffset(0, -2);
    mTitleLabel->setAutoresizingMask(KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleTopMargin |
                                     KUAutoresizingFlexibleBottomMargin);
    mNavigationBar->addSubview(mTitleLabel);
    buildBarAnimator(size.width, size.height);
}

// Each state moves the bar and the content together. For a root of 320 by 480, "show" puts the bar
// at y 0 and the content at y 40 with a height of 440. The sizes are those the root had when the
// bar was built.
void KUNavigationController::buildBarAnimator(float width, float height) {
    mBarAnimator.reset();
    mBarAnimator = KFRef<KUAnimator>::adopt(new KUAnimator(view()));
    const struct {
        const char* name;
        float barY;
        float contentY;
    } states[] = {{"show", 0, kBarHeight}, {"hide", -kBarHeight, 0}};
    for (const auto& state : states) {
        mBarAnimator->setDuration(state.name, kBarSlideDuration);
        mBarAnimator->setOrigin(state.name, mNavigationBar, 0, state.barY);
        mBarAnimator->setOrigin(state.name, mContentView, 0, state.contentY);
        mBarAnimator->setSize(state.name, mContentView, width, height - state.contentY);
    }
}

void KUNavigationController::setBackButtonImages(KGTexture* normal, KGTexture* highlighted) {
    // Images can be set only while a bar exists; a bar built later starts with the stock ones.
    if (!mBackButton) {
        return;
    }
    // The two images fall back separately. A given normal image sets the button's size, while the
    // stock one comes with the title "Back" and a size of 64 by 40.
    if (normal) {
        mBackButton->setTitle(KFString(""), KUControlStateNormal);
        KFSize size = normal->size();
        mBackButton->setSize(size.width, size.height);
    } else {
        normal = KGTexture::textureNamed(kBackNormalImage);
        mBackButton->setTitle(KFString("Back"), KUControlStateNormal);
        mBackButton->setSize(kBackButtonWidth, kBarHeight);
    }
    if (!highlighted) {
        highlighted = KGTexture::textureNamed(kBackHighlightedImage);
    }
    mBackButton->setBackgroundImage(normal, KUControlStateNormal);
    mBackButton->setBackgroundImage(highlighted, KUControlStateHighlighted);
}

bool KUNavigationController::isNavigationBarVisible() const {
    // A bar partly slid in counts as visible: at y -10 its lower edge is at 30. At its start of y
    // -40 the edge is at 0, which does not count.
    return mNavigationBar && mNavigationBar->origin().y + mNavigationBar->size().height > 0;
}

void KUNavigationController::showTopTitle() {
    // On an empty stack the label keeps the text it had.
    if (mTitleLabel && topViewController()) {
        mTitleLabel->setText(topViewController()->title());
    }
}

// MARK: Responder behaviour

void KUNavigationController::performAction(KFObject* sender, u32 controlEvents) {
    if (sender && sender == mBackButton && controlEvents == KUControlEventTouchUpInside) {
        // A press counts only with the bar fully down and no transition running, yet it is
        // consumed either way and does not reach the base class. Passing no slide lets pop reverse
        // the one recorded by the push.
        if (!mTransitioning && mNavigationBar->origin().y == 0) {
            popViewController(true, nullptr);
        }
        return;
    }
    KUViewController::performAction(sender, controlEvents);
}

bool KUNavigationController::becomeFirstResponder() {
    // During a transition this controller keeps the focus itself, until finishTransition hands it
    // to the incoming one.
    if (mTransitioning) {
        return true;
    }
    KUViewController* overlay = topChildViewController();
    KUViewController* top = topViewController();
    // A child controller laid over the stack comes before the top of the stack.
    KUResponder* next = overlay && overlay->acceptsFirstResponder() ? overlay
                        : top && top->acceptsFirstResponder()     ? top
                                                                  : nullptr;
    if (!next) {
        return true;
    }
    makeFirstResponder(next);
    // The status has gone to another responder, so this one reports that it did not take it.
    return false;
}

bool KUNavigationController::canToggleSecondaryScreen() {
    // The switch needs the consent of the base class and the top controller, and has to wait for a
    // running transition.
    if (!KUViewController::canToggleSecondaryScreen() || mTransitioning) {
        return false;
    }
    KUViewController* top = topViewController();
    return !top || top->canToggleSecondaryScreen();
}

// MARK: The second screen

void KUNavigationController::secondaryWindowWillAppear(KUWindow* window, bool animated) {
    KUViewController::secondaryWindowWillAppear(window, animated);
    // Of the stack, just the top controller hears about the second screen; one further down is
    // told by willShowIncoming when it is shown again.
    if (KUViewController* top = topViewController()) {
        top->secondaryWindowWillAppear(window, animated);
        top->animator()->playState("dualScreen", false);
    }
}

void KUNavigationController::secondaryWindowDidAppear(KUWindow* window, bool animated) {
    KUViewController::secondaryWindowDidAppear(window, animated);
    if (KUViewController* top = topViewController()) {
        top->secondaryWindowDidAppear(window, animated);
    }
}

void KUNavigationController::secondaryWindowWillDisappear(KUWindow* window, bool animated) {
    KUViewController::secondaryWindowWillDisappear(window, animated);
    if (KUViewController* top = topViewController()) {
        top->secondaryWindowWillDisappear(window, animated);
        top->animator()->playState("singleScreen", false);
    }
}

void KUNavigationController::secondaryWindowDidDisappear(KUWindow* window, bool animated) {
    KUViewController::secondaryWindowDidDisappear(window, animated);
    if (KUViewController* top = topViewController()) {
        top->secondaryWindowDidDisappear(window, animated);
    }
}

// MARK: The frame's work

void KUNavigationController::updateController(KUViewController* controller, float elapsed) {
    // Its frame may pop it off the stack.
    KFRef<KUViewController> hold(controller);
    controller->update(elapsed);
}

void KUNavigationController::update(float elapsed) {
    // A hook run during the frame may release the last outside reference to this controller, and
    // the animators below are still to be updated.
    KFRef<KUNavigationController> hold(this);
    KUViewController::update(elapsed);
    bool outgoingUpdated = false;
    if (mOutgoingViewController && isShownInContent(mOutgoingViewController)) {
        updateController(mOutgoingViewController, elapsed);
        // While an animated push hides the outgoing controller, that one is still the top of the
        // stack; without this flag the last branch would update it twice in one frame.
        outgoingUpdated = true;
    }
    if (mIncomingViewController && isShownInContent(mIncomingViewController)) {
        updateController(mIncomingViewController, elapsed);
    } else if (!outgoingUpdated && topViewController()) {
        updateController(topViewController(), elapsed);
    }
    // Each slot is read when its turn comes, so changes made by the one before are seen. When the
    // outgoing state ends, showIncoming may fill the incoming slot, which then gets its first step
    // in the same frame.
    for (KFRef<KUAnimator>* slot : {&mBarAnimator, &mOutgoingAnimator, &mIncomingAnimator}) {
        if (KUAnimator* animator = *slot) {
            animator->update(elapsed);
        }
    }
}

// MARK: Destruction

KUNavigationController::~KUNavigationController() {
    // The top controller is the one on screen, so it alone goes through the disappearing hooks,
    // before its links are cut.
    if (KUViewController* top = topViewController()) {
        top->viewWillDisappear(false);
        if (top->isViewLoaded()) {
            takeOutOfContent(top->view());
        }
        top->setNavigationController(nullptr);
        top->viewDidDisappear(false);
    }
    // Others may still hold these controllers, and their links would otherwise point to a
    // destroyed object.
    for (u32 i = 0; i < mViewControllers.count(); i++) {
        static_cast<KUViewController*>(mViewControllers.objectAtIndex(i))->setNavigationController(nullptr);
    }
    // Released before the stack, in the order they were taken.
    mIncomingViewController.reset();
    mOutgoingViewController.reset();
    mBarAnimator.reset();
    mIncomingAnimator.reset();
    mOutgoingAnimator.reset();
    mPushTransitions.reset();
    mViewControllers.removeAllObjects();
}
