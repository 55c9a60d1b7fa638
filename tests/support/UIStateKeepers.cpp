// The keepers of the interface layer's process-wide state, in the programs of ui and above: the
// registered screens and the windows and views standing on them.
#include "support/TestStateKeeper.h"
#include "ui/KUScreen.h"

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

KeepState keepScreens(new ScreenKeeper());

} // namespace ui_state_keepers
