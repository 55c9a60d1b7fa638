#pragma once
// Helpers for the view-controller tests: a controller that logs its hooks into a shared list,
// and a fixture that loads one controller before the live-object baseline (the task system's
// shared sets are made on first use) and reads the test interface files into the cache.
#include <string>
#include <vector>

#include "foundation/KFPropertyList.h"
#include "support/RuntimeTestSupport.h"
#include "support/UITestSupport.h"
#include "ui/KUAnimator.h"
#include "ui/KUNavigationController.h"
#include "ui/KUViewController.h"
#include "ui/KUWindow.h"

// Logs every hook as "name.hook" (with "(animated)" where it matters) into `log`.
class LoggingController : public KUViewController {
public:
    LoggingController(const char* name, std::vector<std::string>* log, float width = 100, float height = 50)
        : mName(name), mLog(log), mWidth(width), mHeight(height) {}

    void loadView() override {
        KUView* view = new KUView(0, 0, mWidth, mHeight);
        view->setContentSize(mWidth, mHeight);
        view->setName(mName.c_str());
        setView(view);
        view->release();
    }
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool animated) override {
        note("viewWillAppear", animated);
        KUViewController::viewWillAppear(animated);
    }
    void viewDidAppear(bool animated) override {
        note("viewDidAppear", animated);
        KUViewController::viewDidAppear(animated);
    }
    void viewWillDisappear(bool animated) override {
        note("viewWillDisappear", animated);
        KUViewController::viewWillDisappear(animated);
    }
    void viewDidDisappear(bool animated) override {
        note("viewDidDisappear", animated);
        KUViewController::viewDidDisappear(animated);
    }
    void willPresentViewController(KUViewController* child, bool animated) override {
        note("willPresent", animated);
        KUViewController::willPresentViewController(child, animated);
    }
    void didPresentViewController(KUViewController* child, bool animated) override {
        note("didPresent", animated);
        KUViewController::didPresentViewController(child, animated);
    }
    void willDismissViewController(KUViewController* child, bool animated) override {
        note("willDismiss", animated);
        KUViewController::willDismissViewController(child, animated);
    }
    void didDismissViewController(KUViewController* child, bool animated) override {
        note("didDismiss", animated);
        KUViewController::didDismissViewController(child, animated);
    }
    void secondaryWindowWillDisappear(KUWindow* window, bool animated) override {
        note(window ? "secondaryWindowWillDisappear(window)" : "secondaryWindowWillDisappear");
        KUViewController::secondaryWindowWillDisappear(window, animated);
    }
    void secondaryWindowDidDisappear(KUWindow* window, bool animated) override {
        note(window ? "secondaryWindowDidDisappear(window)" : "secondaryWindowDidDisappear");
        KUViewController::secondaryWindowDidDisappear(window, animated);
    }

    void note(const char* hook, bool animated = false) {
        if (mLog) {
            mLog->push_back(mName + "." + hook + (animated ? "(animated)" : ""));
        }
    }

private:
    std::string mName;
    std::vector<std::string>* mLog;
    float mWidth;
    float mHeight;
};

// Logs the posts of one message name into the same list, as "message" with the sender's
// view name.
class MessageLogger : public KFObject {
public:
    MessageLogger(const char* name, std::vector<std::string>* log) : mName(name), mLog(log) {
        KFMessageDispatcher::sharedDispatcher()->addObserver(this, 0, nullptr, mName);
    }
    void handleMessage(s32, KFObject*, const KFString& name) override {
        std::string text = textOf(name);
        mLog->push_back(text.substr(std::string("KFMessageViewController").size()));
    }
    void stop() { KFMessageDispatcher::sharedDispatcher()->removeObserver(this); }

private:
    KFString mName;
    std::vector<std::string>* mLog;
};

// A navigation controller filling a 400 × 300 window that takes first responder, its view added
// as a window installs its root controller; the caller releases both.
inline KUNavigationController* makeNavigationWindow(KUWindow** window) {
    *window = new KUWindow(0, 0, 400, 300);
    (*window)->setAcceptsFirstResponder(true);
    KUNavigationController* navigation = new KUNavigationController();
    navigation->view()->setSize(400, 300);
    navigation->view()->setAutoresizingMask(0x12);
    (*window)->addSubview(navigation->view());
    return navigation;
}

class ViewControllerTest : public UITest {
protected:
    void warm() override {
        useSearchPaths({fixturePath("interfaces")});
        KUViewController controller;
        controller.view();
        // A background load once, so that the thread registry's storage is grown too.
        KUViewController* background = new KUViewController();
        background->loadViewAsync(true);
        background->view();
        runtime_test_detail::settleWorkers();
        background->release();
        for (const char* file : {"Textbox.kinterface", "Menu.kinterface"}) {
            KFString path = KFEnvironment::sharedEnvironment()->pathForResource(file);
            if (KFDictionary* cached = dictionaryWithPropertyListFile(path, true)) {
                cached->release();
            }
        }
    }
};
