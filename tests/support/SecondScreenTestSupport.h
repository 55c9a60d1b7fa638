#pragma once
// Helpers for the second-screen tests: an application that hands its second-window hooks to a
// second-screen controller as the game's application does (the window laid out at 240 × 160
// first), a second-screen controller that lies over that application's main window and notes
// its steps and what it tells the main screen, an overlay that writes down the second-window
// notices, and a screen handler that may see a second display.
#include <string>
#include <vector>

#include "game/flow/ScreenHandler.h"
#include "game/flow/SecondaryViewController.h"
#include "support/AppTestSupport.h"
#include "ui/KUWindow.h"

class TestSecondaryViewController : public SecondaryViewController {
public:
    explicit TestSecondaryViewController(KolvexApplication* application) : mApplication(application) {}

    std::vector<bool> indicatorCalls;
    int updates = 0;

    void update(float elapsed) override {
        updates++;
        SecondaryViewController::update(elapsed);
    }

protected:
    KUWindow* mainWindow() override { return mApplication->mainWindow(); }
    void setIndicatorVisible(bool visible) override {
        indicatorCalls.push_back(visible);
        SecondaryViewController::setIndicatorVisible(visible);
    }

private:
    KolvexApplication* mApplication;
};

class SecondScreenApplication : public RecordingApplication {
public:
    SecondaryViewController* secondary = nullptr;

    // The game's application lays the window out at the logical size before its controller
    // hears of it.
    void secondaryWindowWillOpen(KUWindow* window) override {
        RecordingApplication::secondaryWindowWillOpen(window);
        window->setLogicalSize(KFMakeSize(240, 160));
        window->setMinimumScale(1.0f);
        window->setMaximumScale(2147483648.0f);
        window->layoutIfNeeded();
        if (secondary) {
            secondary->secondaryWindowWillAppear(window, false);
        }
    }
    void secondaryWindowDidOpen(KUWindow* window) override {
        RecordingApplication::secondaryWindowDidOpen(window);
        if (secondary) {
            secondary->secondaryWindowDidAppear(window, false);
        }
    }
    void secondaryWindowWillClose(KUWindow* window) override {
        RecordingApplication::secondaryWindowWillClose(window);
        if (secondary) {
            secondary->secondaryWindowWillDisappear(window, false);
        }
    }
    void secondaryWindowDidClose(KUWindow* window) override {
        RecordingApplication::secondaryWindowDidClose(window);
        if (secondary) {
            secondary->secondaryWindowDidDisappear(window, false);
        }
    }
};

// An overlay with a view of its own that notes the second-window notices it is passed.
class NoticeRecordingOverlay : public KUViewController {
public:
    NoticeRecordingOverlay() {
        KUView* root = new KUView(0, 0, 240, 160);
        root->setName(KFString("overlayRoot"));
        setView(root);
        root->release();
    }
    std::vector<std::string> notices;

    void secondaryWindowDidAppear(KUWindow* window, bool animated) override {
        notices.push_back(window ? "appear" : "appear(null)");
        KUViewController::secondaryWindowDidAppear(window, animated);
    }
    void secondaryWindowDidDisappear(KUWindow* window, bool animated) override {
        notices.push_back(window ? "disappear" : "disappear(null)");
        KUViewController::secondaryWindowDidDisappear(window, animated);
    }
};

// A handler on a test application, seeing a second display at (1920, 0) of 320 × 240 when told
// to; otherwise it asks the platform, which has one display offscreen.
class TestScreenHandler : public ScreenHandler {
public:
    TestScreenHandler(KolvexApplication* application, bool secondDisplay)
        : mApplication(application), mSecondDisplay(secondDisplay) {}
    std::vector<int> askedDisplays;

protected:
    bool displayBounds(int display, SDL_Rect* bounds) override {
        askedDisplays.push_back(display);
        if (!mSecondDisplay) {
            return ScreenHandler::displayBounds(display, bounds);
        }
        *bounds = {1920, 0, 320, 240};
        return display == 1;
    }
    KolvexApplication* application() override { return mApplication; }

private:
    KolvexApplication* mApplication;
    bool mSecondDisplay;
};
