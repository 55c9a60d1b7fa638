#pragma once
// ShutterTransitionViewController: two panels of the transition's colour close from the top
// and the bottom until they meet in the middle, and open again. The default transition.
#include "foundation/KFRef.h"
#include "game/world/TransitionViewController.h"

class ShutterTransitionViewController : public TransitionViewController {
public:
    ShutterTransitionViewController();

    KUView* topShutterView() const { return mTopShutterView; }
    KUView* bottomShutterView() const { return mBottomShutterView; }

    void present(bool animated) override;
    // A second dismissal while the panels open is ignored.
    void dismiss(bool animated) override;
    void loadView() override;
    void viewWillUnload() override;
    // The bottom panel's move ends a phase: covered while its top edge is above the bottom.
    void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                KFObject* userInfo) override;
    KFString className() const override;

    ~ShutterTransitionViewController() override;

protected:
    void colorDidChange() override;

private:
    // Moves both panels; false when the move happened at once.
    bool movePanels(float topY, float bottomY, float duration);

    KFRef<KUView> mTopShutterView;
    KFRef<KUView> mBottomShutterView;
    bool mDismissing;
};
