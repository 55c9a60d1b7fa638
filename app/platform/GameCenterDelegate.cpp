/*
 * Opens a service screen over the root view controller and closes it again along one of two paths.
 * presentServiceScreen records the screen, its presenter and the current first responder, then
 * moves the focus to the screen. dismissServiceScreen takes the screen down itself, while
 * serviceScreenDidLeave reacts to a screen that is already leaving and passes the news on through
 * gameCenterViewControllerDidFinish. Both paths clear the record of the screen first and hand the
 * focus back last.
 */
#include "app/platform/GameCenterDelegate.h"

#include "app/ScorePlatformViewController_Standard.h"
#include "app/ScorePlatformViewController_iOSGameCenter.h"
#include "app/platform/SystemLog.h"
#include "ui/KUResponder.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"
#include "ui/KUWindow.h"

namespace {

GameCenterDelegate::ServiceScreenMaker& serviceScreenMaker() {
    // Never deleted, so the maker stays usable while other static objects are destroyed at exit.
    static GameCenterDelegate::ServiceScreenMaker* maker = new GameCenterDelegate::ServiceScreenMaker();
    return *maker;
}

} // namespace

GameCenterDelegate::GameCenterDelegate() {}

GameCenterDelegate* GameCenterDelegate::sharedGameCenterDelegate() {
    static GameCenterDelegate* shared = new GameCenterDelegate();
    return shared;
}

void GameCenterDelegate::setServiceScreenMaker(ServiceScreenMaker maker) {
    serviceScreenMaker() = std::move(maker);
}

KUViewController* GameCenterDelegate::rootViewController() const {
    KUWindow* window = windowForScreen(nullptr);
    KUViewController* root = window ? window->rootViewController(true) : nullptr;
    if (!root) {
        SystemLog::write("GetSDLViewController error");
    }
    return root;
}

KUViewController* GameCenterDelegate::makeServiceScreen() {
    if (serviceScreenMaker()) {
        return serviceScreenMaker()();
    }
    if (!mOwnScreen) {
        mOwnScreen.resetAdopting(new ScorePlatformViewController_Standard());
    }
    return mOwnScreen;
}

bool GameCenterDelegate::presentServiceScreen() {
    KUViewController* root = rootViewController();
    KUViewController* screen = root ? makeServiceScreen() : nullptr;
    if (!screen) {
        return false;
    }
    mServiceScreen = screen;
    mPresenter = root;
    // Taken before the screen is presented and given the focus; afterwards the earlier holder
    // could no longer be found.
    mFocusBefore = firstResponder();
    root->presentViewController(screen, true);
    makeFirstResponder(screen);
    return true;
}

void GameCenterDelegate::dismissServiceScreen() {
    KFRef<KUViewController> screen = mServiceScreen;
    if (!screen) {
        return;
    }
    KFRef<KUViewController> presenter = mPresenter;
    // The local references keep both controllers alive once the members are cleared. Clearing
    // comes before the dismissal, so if that leads to serviceScreenDidLeave, the call finds no
    // matching screen and returns.
    forgetServiceScreen();
    if (screen->parentViewController() == presenter.get()) {
        presenter->dismissViewController(screen, true);
    }
    giveFocusBack();
}

KUViewController* GameCenterDelegate::serviceScreen() const {
    return mServiceScreen;
}

void GameCenterDelegate::serviceScreenDidLeave(KUViewController* screen) {
    if (!screen || screen != mServiceScreen.get()) {
        return;
    }
    // mServiceScreen may hold the last reference, and the screen is still passed on after it is
    // cleared.
    KFRef<KUViewController> keptAlive(screen);
    forgetServiceScreen();
    gameCenterViewControllerDidFinish(screen);
    giveFocusBack();
}

// The screen that opened the service may have been presented anywhere, and whatever the
// dismissals handed the keys to need not lead back to it: the control that held them before
// takes them again while it still stands in a window.
void GameCenterDelegate::giveFocusBack() {
    // Moving the reference out empties the member, so a second call finds nothing to restore.
    KFRef<KUResponder> focus = std::move(mFocusBefore);
    if (!focus) {
        return;
    }
    KUView* view = dynamic_cast<KUView*>(focus.get());
    if (KUViewController* controller = dynamic_cast<KUViewController*>(focus.get())) {
        // A controller whose view is not loaded counts as out of the window; asking it for the
        // view only after this check avoids loading one just for the test.
        view = controller->isViewLoaded() ? controller->view() : nullptr;
    }
    if (view && view->window()) {
        makeFirstResponder(focus);
    }
}

void GameCenterDelegate::gameCenterViewControllerDidFinish(KUViewController*) {
    ScorePlatformViewController_iOSGameCenter::sharedController()->dismiss(true);
}

void GameCenterDelegate::forgetServiceScreen() {
    mServiceScreen.reset();
    mPresenter.reset();
}

KFString GameCenterDelegate::className() const {
    return "GameCenterDelegate";
}

GameCenterDelegate::~GameCenterDelegate() {
    forgetServiceScreen();
    mFocusBefore.reset();
    mOwnScreen.reset();
}
