/*
 * Keeps one process-wide list of screens and tells the root view controllers on their windows when
 * a screen comes or goes. Asking for a name that is not registered builds the screen. Adding and
 * removing one screen follow the same sequence: collect the listeners, call the "will" hook,
 * change the registry, call the "did" hook. The array and the dictionary hold the same screens, so
 * a change has to touch both.
 */
#include "ui/KUScreen.h"

#include "foundation/KFDictionary.h"
#include "render/KCDrawingFunctions.h"
#include "ui/KUViewController.h"
#include "ui/KUWindow.h"

namespace {
// The registry, made on first use: the screens in creation order and by name (both retain).
struct ScreenRegistry {
    KFArray screens;
    KFDictionary byName;
};

ScreenRegistry& registry() {
    // Never deleted, so screens still registered at exit are not torn down along with other
    // statics.
    static ScreenRegistry* screens = new ScreenRegistry();
    return *screens;
}

// The root view controllers that already exist on every window of every screen, retained so
// that a hook closing a window cannot take one away in the middle of the notices.
KFRef<KFArray> screenListeners() {
    auto listeners = KFRef<KFArray>::adopt(new KFArray());
    KFArray screens = allScreens();
    for (u32 i = 0; i < screens.count(); i++) {
        KFArray windows = windowsOfScreen(static_cast<KUScreen*>(screens.objectAtIndex(i)));
        for (u32 j = 0; j < windows.count(); j++) {
            if (KUViewController* root = static_cast<KUWindow*>(windows.objectAtIndex(j))->rootViewController(false)) {
                listeners->addObject(root);
            }
        }
    }
    return listeners;
}

void tellListeners(const KFArray& listeners, void (KUViewController::*hook)(KUScreen*), KUScreen* screen) {
    for (u32 i = 0; i < listeners.count(); i++) {
        (static_cast<KUViewController*>(listeners.objectAtIndex(i))->*hook)(screen);
    }
}
} // namespace

KUScreen::KUScreen(const KFString& name) {
    setName(name);
    setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
}

KUScreen::~KUScreen() {}

KUScreen* screenNamed(const KFString& name) {
    ScreenRegistry& screens = registry();
    if (KFObject* found = screens.byName.objectForKey(name)) {
        return static_cast<KUScreen*>(found);
    }
    // Gathered once, so both hooks go to the same controllers; one created between the two calls
    // hears neither.
    KFRef<KFArray> listeners = screenListeners();
    auto screen = KFRef<KUScreen>::adopt(new KUScreen(name));
    screen->setSize(float(renderWidth()), float(renderHeight()));
    // The screen already has its size here, but screenCount and allScreens leave it out until the
    // next line has run.
    tellListeners(*listeners, &KUViewController::willEnterDualScreen, screen);
    screens.screens.addObject(screen);
    screens.byName.setObjectForKey(screen, name);
    tellListeners(*listeners, &KUViewController::didEnterDualScreen, screen);
    // The registry holds it now.
    return screen;
}

u32 screenCount() {
    return registry().screens.count();
}

KFArray allScreens() {
    KFArray snapshot;
    // A list of its own, so a walk over it is not disturbed when a hook adds or removes a screen.
    snapshot.addObjectsFromArray(registry().screens, false);
    return snapshot;
}

KUScreen* screenAtIndex(u32 index) {
    KFArray& screens = registry().screens;
    return index < screens.count() ? static_cast<KUScreen*>(screens.objectAtIndex(index)) : nullptr;
}

void removeScreen(KUScreen* screen) {
    ScreenRegistry& screens = registry();
    if (!screen || screens.screens.indexOfObject(screen) == KFNotFound) {
        return;
    }
    // Told of the change after the registry let it go.
    KFRef<KUScreen> hold(screen);
    // Collected while the screen is still registered, so the controllers on its own windows hear
    // both hooks too.
    KFRef<KFArray> listeners = screenListeners();
    tellListeners(*listeners, &KUViewController::willEnterSingleScreen, screen);
    screens.screens.removeObject(screen);
    screens.byName.removeObjectForKey(screen->name());
    tellListeners(*listeners, &KUViewController::didEnterSingleScreen, screen);
}

void removeAllScreens() {
    ScreenRegistry& screens = registry();
    // No hooks run here, unlike in removeScreen.
    screens.byName.removeAllObjects();
    screens.screens.removeAllObjects();
}

KFArray windowsOfScreen(const KUScreen* screen) {
    KFArray windows;
    if (!screen) {
        return windows;
    }
    const KFArray& subviews = screen->subviews();
    for (u32 i = 0; i < subviews.count(); i++) {
        if (KUWindow* window = dynamic_cast<KUWindow*>(subviews.objectAtIndex(i))) {
            windows.addObject(window);
        }
    }
    return windows;
}

KUWindow* topWindowOfScreen(const KUScreen* screen) {
    if (!screen) {
        return nullptr;
    }
    const KFArray& subviews = screen->subviews();
    // Counts one above the index because an unsigned i can never fall below 0. With four subviews
    // and windows at 0 and 2, it tries 3 and then returns 2.
    for (u32 i = subviews.count(); i > 0; i--) {
        if (KUWindow* window = dynamic_cast<KUWindow*>(subviews.objectAtIndex(i - 1))) {
            return window;
        }
    }
    return nullptr;
}
