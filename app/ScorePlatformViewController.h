#pragma once
// ScorePlatformViewController: the common base of the score-platform screens. Without an
// interface file its view is plain opaque black.
#include "ui/KUViewController.h"

class ScorePlatformViewController : public KUViewController {
public:
    ScorePlatformViewController();
    explicit ScorePlatformViewController(const KFString& interfaceFile);

    void loadView() override;
    KFString className() const override;
};
