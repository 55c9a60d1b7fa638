#include "ui/KUWindow.h"

#include "foundation/KFDictionary.h"
#include "ui/KUScreen.h"

KUWindow::KUWindow() {}

KUWindow::KUWindow(float x, float y, float width, float height) : KUWindowBase(x, y, width, height) {}

KUWindow::KUWindow(KFDictionary* dictionary) : KUWindowBase(dictionary) {}

KFString KUWindow::className() const {
    return "KUWindow";
}

bool KUWindow::acceptsFirstResponder() const {
    return KUResponder::acceptsFirstResponder();
}

KUWindow* KUWindow::window() const {
    return const_cast<KUWindow*>(this);
}

KUWindow::~KUWindow() {}

KUWindow* windowForScreen(KUScreen* screen) {
    return topWindowOfScreen(screen ? screen : screenNamed("mainScreen"));
}

KUWindow* secondaryWindow() {
    return nullptr;
}
