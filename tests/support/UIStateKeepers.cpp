// The keepers of the interface layer's process-wide state, in the programs of ui and above: the
// registered screens and the windows and views standing on them, and the second window.
#include "support/TestStateKeeper.h"
#include "ui/KUScreen.h"
#include "ui/KUWindow.h"

namespace ui_state_keepers {

// A window a test put on a screen and left there would stand in front of the next test's: it
// answers "is this on screen?", takes touches and draws. Screens a test made are removed, and
// what a test added to an earlier screen is taken off it; what the test took away stays away.
class ScreenKeeper : public TestStateKeeper {
public:
    void take() override {
        mScreens = allScreens();
        mSubviews = KFArray();
        for (u32 i = 0; i < mScreens.count(); i++) {
            KFArray* views = new KFArray(static_cast<KUScreen*>(mScreens.objectAtIndex(i))->subviews());
            mSubviews.addObject(views);
            views->release();
        }
    }
    void restore() override {
        KFArray screens = allScreens();
        for (u32 i = 0; i < screens.count(); i++) {
            KUScreen* screen = static_cast<KUScreen*>(screens.objectAtIndex(i));
            // Views and screens are equal only to themselves.
            u32 taken = mScreens.indexOfObject(screen);
            if (taken == KFNotFound)
                removeScreen(screen);
            else
                removeAddedSubviews(screen, *static_cast<KFArray*>(mSubviews.objectAtIndex(taken)));
        }
        mScreens = KFArray();
        mSubviews = KFArray();
    }

private:
    static void removeAddedSubviews(KUScreen* screen, const KFArray& taken) {
        KFArray now = screen->subviews();
        for (u32 i = 0; i < now.count(); i++) {
            KUView* view = static_cast<KUView*>(now.objectAtIndex(i));
            if (!taken.containsObject(view))
                view->removeFromSuperview();
        }
    }

    KFArray mScreens;
    // For each taken screen, in the same order, its subviews at the test's start.
    KFArray mSubviews;
};

// A second window a test opened and left open (one that stopped at a failed assertion before
// closing it) would make every later overlay think a second display is attached: the game
// would move its mini map onto that test's views. It is closed; one that was open before stays.
class SecondaryWindowKeeper : public TestStateKeeper {
public:
    void take() override { mTaken = secondaryWindow(); }
    void restore() override {
        KUWindow* left = secondaryWindow();
        if (left && left != mTaken)
            setSecondaryWindow(nullptr);
        mTaken = nullptr;
    }

private:
    // Compared only, never used: the window may be gone by the test's end.
    KUWindow* mTaken = nullptr;
};

KeepState keepScreens(new ScreenKeeper());
// Registered after the screens, so closed while its screen is still there.
KeepState keepSecondaryWindow(new SecondaryWindowKeeper());

} // namespace ui_state_keepers
