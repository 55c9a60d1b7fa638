#include "game/menus/OverscanAdjustmentViewController.h"

#include "app/KolvexApplication.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFRef.h"
#include "foundation/KFSettings.h"
#include "game/menus/OverscanAdjustmentViewControllerDelegate.h"
#include "ui/KUInputActions.h"
#include "ui/KUWindow.h"

namespace {
const float kMaximumWidth = 160.0f;
const float kMaximumHeight = 80.0f;
const float kOverscanStep = 8.0f;
// Flexible width and height: the guides follow whatever window the screen is shown in.
const u32 kRootAutoresizing = 18;

// One side's margin after a step: the shrinking key wins when both are held.
float stepped(float inset, bool shrink, bool grow, float maximum) {
    if (shrink && inset > 0.0f) {
        return inset - kOverscanStep;
    }
    if (grow && inset < maximum) {
        return inset + kOverscanStep;
    }
    return inset;
}
} // namespace

OverscanAdjustmentViewController::OverscanAdjustmentViewController()
    : KUViewController(KFEnvironment::sharedEnvironment()->pathForResource("OverscanAdjustment.kinterface")),
      mOverscan(KFMakeSize(kMaximumWidth, kMaximumHeight)), mHeldDirections{false, false, false, false},
      mDelegate(nullptr) {
    if (view()) {
        view()->setAutoresizingMask(kRootAutoresizing);
    }
}

void OverscanAdjustmentViewController::setDelegate(OverscanAdjustmentViewControllerDelegate* delegate) {
    mDelegate = delegate;
}

OverscanAdjustmentViewControllerDelegate* OverscanAdjustmentViewController::delegate() const {
    return mDelegate;
}

KFString OverscanAdjustmentViewController::className() const {
    return "OverscanAdjustmentViewController";
}

void OverscanAdjustmentViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    applyOverscan();
}

OverscanAdjustmentViewController::Direction OverscanAdjustmentViewController::directionOfKey(u32 keyCode) {
    static const char* const actions[] = {"left", "right", "up", "down"};
    static const Direction directions[] = {kLeft, kRight, kUp, kDown};
    for (u32 i = 0; i < 4; ++i) {
        if (isKeyForAction(keyCode, KFString(actions[i]))) {
            return directions[i];
        }
    }
    return kNoDirection;
}

void OverscanAdjustmentViewController::keyDown(u32 keyCode, u32) {
    Direction direction = directionOfKey(keyCode);
    if (direction != kNoDirection) {
        mHeldDirections[direction] = true;
    }
    if (isKeyForAction(keyCode, KFString("positive"))) {
        confirm();
    }
}

void OverscanAdjustmentViewController::keyUp(u32 keyCode, u32) {
    Direction direction = directionOfKey(keyCode);
    if (direction != kNoDirection) {
        mHeldDirections[direction] = false;
    }
}

void OverscanAdjustmentViewController::update(float elapsed) {
    KUViewController::update(elapsed);
    KFSize before = mOverscan;
    mOverscan.height =
        stepped(mOverscan.height, mHeldDirections[kDown], mHeldDirections[kUp], kMaximumHeight);
    mOverscan.width =
        stepped(mOverscan.width, mHeldDirections[kRight], mHeldDirections[kLeft], kMaximumWidth);
    if (before.width != mOverscan.width || before.height != mOverscan.height) {
        applyOverscan();
    }
}

void OverscanAdjustmentViewController::applyOverscan() {
    KUWindow* window = KolvexApplication::sharedApplication()->mainWindow();
    if (window) {
        window->setBorder(mOverscan);
    }
}

void OverscanAdjustmentViewController::confirm() {
    applyOverscan();
    auto stored = KFRef<KFDictionary>::adopt(dictionaryWithSize(mOverscan));
    KFSettings* settings = KFSettings::sharedSettings();
    settings->setObjectForKey(stored, KFString("overscanAdjustment"));
    KUViewController* presenter = parentViewController();
    // Over the title menu (above the menus, so known by its class's name) the adjustment is
    // written at once: no screen that saves settings follows it there.
    if (presenter && presenter->className().isEqualToString(KFString("MainMenuViewController"))) {
        settings->save(true);
    }
    // Dismissal may drop the presenter's last reference to this screen.
    KFRef<OverscanAdjustmentViewController> self(this);
    if (presenter) {
        presenter->dismissViewController(this, false);
    }
    if (mDelegate) {
        mDelegate->overscanAdjustmentDidFinish(this);
    }
}

OverscanAdjustmentViewController::~OverscanAdjustmentViewController() {}
