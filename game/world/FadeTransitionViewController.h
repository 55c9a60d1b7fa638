#pragma once
// FadeTransitionViewController: a panel of the transition's colour fades in over the map and
// out again, the fading out taking "dismissTime".
#include "foundation/KFRef.h"
#include "game/world/TransitionViewController.h"

class FadeTransitionViewController : public TransitionViewController {
public:
    FadeTransitionViewController();

    KUView* blinderView() const { return mBlinderView; }

    void present(bool animated) override;
    // A second dismissal while the panel fades out is ignored.
    void dismiss(bool animated) override;
    void loadView() override;
    void viewWillUnload() override;
    // The panel's fade ends a phase: fully shown, covered; fully gone, uncovered.
    void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                KFObject* userInfo) override;
    KFString className() const override;

    ~FadeTransitionViewController() override;

protected:
    void colorDidChange() override;

private:
    // Fades the panel; false when the change happened at once.
    bool fadeTo(float alpha, float duration);

    KFRef<KUView> mBlinderView;
    bool mDismissing;
};
