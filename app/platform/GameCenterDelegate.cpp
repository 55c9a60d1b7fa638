#include "app/platform/GameCenterDelegate.h"

#include "app/ScorePlatformViewController_Standard.h"
#include "app/ScorePlatformViewController_iOSGameCenter.h"
#include "app/platform/SystemLog.h"
#include "ui/KUResponder.h"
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
    : mServiceScreen(nullptr), mPresenter(nullptr), mOwnScreen(nullptr) {}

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
    screen->release();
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
    replace(mOwnScreen, nullptr);
}
