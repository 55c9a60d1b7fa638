#include "app/ScorePlatformViewController.h"

#include "foundation/KFRef.h"
#include "ui/KUView.h"

ScorePlatformViewController::ScorePlatformViewController() {}

ScorePlatformViewController::ScorePlatformViewController(const KFString& interfaceFile)
    : KUViewController(interfaceFile) {}

// The opaque background keeps the game from showing through while the service's own screen
// is shown over it.
void ScorePlatformViewController::loadView() {
    auto view = KFRef<KUView>::adopt(new KUView());
    view->setBackgroundColor(0, 0, 0, 1);
    setView(view);
}

KFString ScorePlatformViewController::className() const {
    return "ScorePlatformViewController";
}
