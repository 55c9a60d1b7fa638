#pragma once
// KUNavigationController: shows the top of a stack of view controllers. Every window's root
// controller is one, and every screen change of the game is a push or a pop on it. A push or
// pop runs the controllers' own "disappear" and "appear" states (optionally beside a slide),
// keeps input off while it runs, hands first-responder status to the new top, calls the
// appear and disappear hooks in a fixed order and posts four messages. An optional bar with a
// back button and the top controller's title can slide in above the content.
#include "ui/KUSlideTransition.h"
#include "ui/KUViewController.h"

class KFDictionary;
class KGTexture;
class KUButton;
class KUImageView;
class KULabel;

class KUNavigationController : public KUViewController {
public:
    KUNavigationController();

    KFString className() const override;

    // KUResponder.
    // Kept during a transition; otherwise handed to the newest overlay or the top controller.
    bool becomeFirstResponder() override;
    // The back button pops the top controller while nothing moves; the rest goes up the chain.
    void performAction(KFObject* sender, u32 controlEvents) override;

    // KUViewController.
    bool canToggleSecondaryScreen() override;
    void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                KFObject* userInfo) override;
    // Names the view and finds or makes the content view.
    void viewDidLoad() override;
    void secondaryWindowWillAppear(KUWindow* window, bool animated) override;
    void secondaryWindowDidAppear(KUWindow* window, bool animated) override;
    void secondaryWindowWillDisappear(KUWindow* window, bool animated) override;
    void secondaryWindowDidDisappear(KUWindow* window, bool animated) override;
    // Its own animator and overlays, the controllers in the transition or the top, then the
    // bar's and the transition's animators.
    void update(float elapsed) override;

    // The bar. Showing builds it when missing and slides it in; hiding removes it at once and
    // gives the content the whole view again.
    virtual void setNavigationBarVisible(bool visible, bool animated);
    // Null restores the shipped images (and the "Back" title with the normal one).
    virtual void setBackButtonImages(KGTexture* normal, KGTexture* highlighted);
    virtual bool isNavigationBarVisible() const;

    // The stack, bottom first.
    virtual KUViewController* topViewController() const;
    virtual const KFArray& viewControllers() const;
    // A null transition slides nothing; a pop with none leaves the way the controller came in.
    virtual void pushViewController(KUViewController* controller, bool animated, KUSlideTransition transition);
    virtual void popViewController(bool animated, KUSlideTransition transition);
    // Straight from the top to the bottom controller.
    virtual void popToRootViewController(bool animated, KUSlideTransition transition);

    bool isTransitioning() const { return mTransitioning; }
    KUView* contentView() const { return mContentView; }
    KUImageView* navigationBar() const { return mNavigationBar; }
    KUButton* backButton() const { return mBackButton; }
    KULabel* titleLabel() const { return mTitleLabel; }

    // The top controller disappears; the stack lets go of every controller.
    ~KUNavigationController() override;

private:
    void buildNavigationBar();
    void buildBarAnimator(float width, float height);
    void settleTransition();
    void endTransitionNow();
    void beginTransition(const char* message, KUViewController* sender);
    void pop(bool animated, KUSlideTransition transition, u32 keep);
    void hideOutgoing(const char* state, KUSlideTransition transition);
    void showIncoming(bool animated);
    void willShowIncoming(bool animated);
    void finishTransition(bool animated);
    void dropOutgoing(bool animated);
    void takeOutOfContent(KUView* view);
    static void landOnState(KUViewController* controller, const char* state);
    void setInputEnabled(bool enabled);
    void showTopTitle();
    void setBarInputEnabled(bool enabled);
    void replaceTransitionAnimator(KFRef<KUAnimator>& slot, KUViewController* target);
    static void updateController(KUViewController* controller, float elapsed);
    bool isShownInContent(KUViewController* controller) const;

    KUView* mContentView;
    KUImageView* mNavigationBar;
    KUButton* mBackButton;
    KULabel* mTitleLabel;
    KFRef<KUAnimator> mBarAnimator;
    KFRef<KUViewController> mIncomingViewController;
    KFRef<KUViewController> mOutgoingViewController;
    bool mTransitionAnimated;
    bool mTransitionIsPush;
    KFRef<KUAnimator> mIncomingAnimator;
    KFRef<KUAnimator> mOutgoingAnimator;
    bool mTransitioning;
    KFArray mViewControllers;
    // A pushed controller to the name of the slide it came in with.
    KFRef<KFDictionary> mPushTransitions;
};

// Posted with the pushed controller, the popped one, and the new top after a pop.
extern const char* const KFMessageNavigationControllerWillPush;
extern const char* const KFMessageNavigationControllerDidPush;
extern const char* const KFMessageNavigationControllerWillPop;
extern const char* const KFMessageNavigationControllerDidPop;
