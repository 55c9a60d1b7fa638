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
    static GameCenterDelegate::ServiceScreenMaker* maker = new GameCenterDelegate::ServiceScreenMaker();
    return *maker;
}

void replace(KUViewController*& slot, KUViewController* controller) {
    if (controller) {
        controller->retain();
    }
    if (slot) {
        slot->release();
    }
    slot = controller;
}

} // namespace

GameCenterDelegate::GameCenterDelegate()
    : mServiceScreen(nullptr), mPresenter(nullptr), mOwnScreen(nullptr), mFocusBefore(nullptr) {}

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
        mOwnScreen = new ScorePlatformViewController_Standard();
    }
    return mOwnScreen;
}

bool GameCenterDelegate::presentServiceScreen() {
    KUViewController* root = rootViewController();
    KUViewController* screen = root ? makeServiceScreen() : nullptr;
    if (!screen) {
        return false;
    }
    replace(mServiceScreen, screen);
    replace(mPresenter, root);
    KUResponder* focused = firstResponder();
    if (focused) {
        focused->retain();
    }
    if (mFocusBefore) {
        mFocusBefore->release();
    }
    mFocusBefore = focused;
    root->presentViewController(screen, true);
    makeFirstResponder(screen);
    return true;
}

void GameCenterDelegate::dismissServiceScreen() {
    KUViewController* screen = mServiceScreen;
    if (!screen) {
        return;
    }
    screen->retain();
    KUViewController* presenter = mPresenter;
    presenter->retain();
    forgetServiceScreen();
    if (screen->parentViewController() == presenter) {
        presenter->dismissViewController(screen, true);
    }
    giveFocusBack();
    presenter->release();
    screen->release();
}

KUViewController* GameCenterDelegate::serviceScreen() const {
    return mServiceScreen;
}

void GameCenterDelegate::serviceScreenDidLeave(KUViewController* screen) {
    if (!screen || screen != mServiceScreen) {
        return;
    }
    screen->retain();
    forgetServiceScreen();
    gameCenterViewControllerDidFinish(screen);
    giveFocusBack();
    screen->release();
}

// The screen that opened the service may have been presented anywhere, and whatever the
// dismissals handed the keys to need not lead back to it: the control that held them before
// takes them again while it still stands in a window.
void GameCenterDelegate::giveFocusBack() {
    KUResponder* focus = mFocusBefore;
    mFocusBefore = nullptr;
    if (!focus) {
        return;
    }
    KUView* view = dynamic_cast<KUView*>(focus);
    if (KUViewController* controller = dynamic_cast<KUViewController*>(focus)) {
        view = controller->isViewLoaded() ? controller->view() : nullptr;
    }
    if (view && view->window()) {
        makeFirstResponder(focus);
    }
    focus->release();
}

void GameCenterDelegate::gameCenterViewControllerDidFinish(KUViewController*) {
    ScorePlatformViewController_iOSGameCenter::sharedController()->dismiss(true);
}

void GameCenterDelegate::forgetServiceScreen() {
    replace(mServiceScreen, nullptr);
    replace(mPresenter, nullptr);
}

KFString GameCenterDelegate::className() const {
    return "GameCenterDelegate";
}

GameCenterDelegate::~GameCenterDelegate() {
    forgetServiceScreen();
    if (mFocusBefore) {
        mFocusBefore->release();
    }
    replace(mOwnScreen, nullptr);
}
