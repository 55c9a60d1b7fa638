#include "app/ScorePlatformViewController.h"

#include "ui/KUView.h"

ScorePlatformViewController::ScorePlatformViewController() {}

ScorePlatformViewController::ScorePlatformViewController(const KFString& interfaceFile)
    : KUViewController(interfaceFile) {}

// The opaque background keeps the game from showing through while the service's own screen
// is shown over it.
void ScorePlatformViewController::loadView() {
    KUView* view = new KUView();
    view->setBackgroundColor(0, 0, 0, 1);
    setView(view);
    view->release();
}

KFString ScorePlatformViewController::className() const {
    return "ScorePlatformViewController";
}
