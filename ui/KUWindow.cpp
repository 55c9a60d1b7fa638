#include "ui/KUWindow.h"

#include "foundation/KFDictionary.h"
#include "ui/KUAlertView.h"
#include "ui/KUScreen.h"
#include "ui/KUViewController.h"

KUWindow::KUWindow() : mRootViewController(nullptr) {}

KUWindow::KUWindow(float x, float y, float width, float height)
    : KUWindowBase(x, y, width, height), mRootViewController(nullptr) {}

KUWindow::KUWindow(KFDictionary* dictionary) : KUWindowBase(dictionary), mRootViewController(nullptr) {}

KFString KUWindow::className() const {
    return "KUWindow";
}

bool KUWindow::acceptsFirstResponder() const {
    return KUResponder::acceptsFirstResponder();
}

KUWindow* KUWindow::window() const {
    return const_cast<KUWindow*>(this);
}

// ---- Alerts and the root view controller ----

KUAlertView* KUWindow::alertView() {
    const KFArray& views = subviews();
    for (u32 i = views.count(); i > 0; i--) {
        if (KUAlertView* alert = dynamic_cast<KUAlertView*>(views.objectAtIndex(i - 1))) {
            return alert;
        }
    }
    return nullptr;
}

KUViewController* KUWindow::rootViewController(bool create) {
    if (mRootViewController || !create) {
        return mRootViewController;
    }
    KUViewController* controller = new KUViewController();
    KUView* view = controller->view();
    if (!view) {
        view = new KUView();
        controller->setView(view);
        view->release();
    }
    KFString windowName = name();
    view->setName(KFString::stringWithFormat("%s_rootViewController_view",
                                             windowName.cString() ? windowName.cString() : ""));
    view->setAutoresizingMask(KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight);
    view->setSize(size().width, size().height);
    addSubview(view);
    controller->setParent(this);
    mRootViewController = controller;
    return controller;
}

// ---- end ----

KUWindow::~KUWindow() {
    if (mRootViewController) {
        mRootViewController->release();
    }
}

KUWindow* windowForScreen(KUScreen* screen) {
    return topWindowOfScreen(screen ? screen : screenNamed("mainScreen"));
}

// ---- Focus window ----

KUWindow* focusWindow() {
    KUResponder* responder = firstResponder();
    KUWindow* window = nullptr;
    if (KUViewController* controller = dynamic_cast<KUViewController*>(responder)) {
        window = controller->isViewLoaded() ? controller->view()->window() : nullptr;
    } else if (KUView* view = dynamic_cast<KUView*>(responder)) {
        window = view->window();
    }
    return window ? window : windowForScreen(nullptr);
}

// ---- end ----

KUWindow* secondaryWindow() {
    return nullptr;
}
