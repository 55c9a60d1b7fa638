#include "ui/KUScreen.h"

#include "foundation/KFDictionary.h"
#include "render/KCDrawingFunctions.h"
#include "ui/KUWindow.h"

namespace {
// The registry, made on first use: the screens in creation order and by name (both retain).
struct ScreenRegistry {
    KFArray screens;
    KFDictionary byName;
};

ScreenRegistry& registry() {
    static ScreenRegistry* screens = new ScreenRegistry();
    return *screens;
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
    KUScreen* screen = new KUScreen(name);
    screen->setSize(float(renderWidth()), float(renderHeight()));
    screens.screens.addObject(screen);
    screens.byName.setObjectForKey(screen, name);
    screen->release();
    return screen;
}

u32 screenCount() {
    return registry().screens.count();
}

KFArray allScreens() {
    KFArray snapshot;
    snapshot.addObjectsFromArray(registry().screens, false);
    return snapshot;
}

void removeScreen(KUScreen* screen) {
    ScreenRegistry& screens = registry();
    if (!screen || screens.screens.indexOfObject(screen) == KFNotFound) {
        return;
    }
    screen->retain();
    screens.screens.removeObject(screen);
    screens.byName.removeObjectForKey(screen->name());
    screen->release();
}

void removeAllScreens() {
    ScreenRegistry& screens = registry();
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
    for (u32 i = subviews.count(); i > 0; i--) {
        if (KUWindow* window = dynamic_cast<KUWindow*>(subviews.objectAtIndex(i - 1))) {
            return window;
        }
    }
    return nullptr;
}
