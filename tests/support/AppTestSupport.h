#pragma once
// Helpers for the application tests: an application that records its hooks and the steps its
// tick runs (and may start from a folder of its own instead of the resources), and a fixture
// on the user-interface fixture that starts each test without screens or first responder.
#include <string>
#include <vector>

#include "app/KolvexApplication.h"
#include "app/platform/LocalGameService.h"
#include "app/platform/MainQueue.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFTask.h"
#include "foundation/platform/KFPlatform.h"
#include "support/FileTestSupport.h"
#include "support/UITestSupport.h"
#include "ui/KULabel.h"
#include "ui/KUWindow.h"

// Until every task has finished, its worker has gone and the game service has no answer on
// the way. The service answers through the main queue, which the game runs at each update
// step: a task waiting for the service (the score platform's sign-in, started by the first
// suspend or by the first screen that asks for the platform) finishes only while the queue
// runs as well, and an answer still on the way would otherwise run in a later test's step.
inline bool settleTasks() {
    bool settled = pumpTasksUntil([]() {
        MainQueue::sharedQueue()->runPending();
        return KFTask::liveTaskCount() == 0 && KFTask::workerCount() == 0 &&
               LocalGameService::sharedService()->answersInFlight() == 0 &&
               MainQueue::sharedQueue()->pendingCount() == 0;
    });
    while (MainQueue::sharedQueue()->runPending() > 0) {
    }
    return settled;
}

// Thrown by a recording application's step past its limit.
struct RunawaySteps {};

class RecordingApplication : public KolvexApplication {
public:
    std::vector<std::string> log;
    std::vector<float> steps;
    // With stepsOnly the tick's updates are only counted.
    bool stepsOnly = false;
    // The watchdog of a tick that might never end: with a limit, the step past it throws
    // RunawaySteps out of the tick instead of running.
    size_t stepLimit = 0;
    std::string folder;

    void setStepLimits(float minimum, float maximum) {
        mMinimumStep = minimum;
        mMaximumStep = maximum;
    }
    void setCachesMainBundle(bool caches) { mCacheMainBundle = caches; }
    // The dispatcher holds its observers, so a test application leaves it before it goes.
    void dispose() {
        KFMessageDispatcher::sharedDispatcher()->removeObserver(this);
        release();
    }

    void windowCreated() override { log.push_back("windowCreated"); }
    void secondaryWindowWillOpen(KUWindow* window) override { note("secondaryWindowWillOpen", window); }
    void secondaryWindowDidOpen(KUWindow* window) override { note("secondaryWindowDidOpen", window); }
    void secondaryWindowWillClose(KUWindow* window) override { note("secondaryWindowWillClose", window); }
    void secondaryWindowDidClose(KUWindow* window) override { note("secondaryWindowDidClose", window); }
    void applicationWillTerminate() override { log.push_back("applicationWillTerminate"); }
    void update(float dt) override {
        if (stepLimit > 0 && steps.size() >= stepLimit)
            throw RunawaySteps();
        steps.push_back(dt);
        if (!stepsOnly) {
            KolvexApplication::update(dt);
        }
    }

protected:
    void updateAlertQueue(float) override { log.push_back("alertQueue"); }
    void updateScrollDecay(float) override { log.push_back("scrollDecay"); }
    KFString resourceFolder() const override {
        return folder.empty() ? KolvexApplication::resourceFolder() : KFString(folder.c_str());
    }

private:
    void note(const char* hook, KUWindow* window) {
        log.push_back(std::string(hook) + " " + (window ? textOf(window->name()) : "null") +
                      (secondaryWindow() == window ? " (secondary)" : ""));
    }
};

class AppTest : public UITest {
protected:
    // What an application's first window, label, fade, setting, steps and bundle search keep
    // in shared caches.
    void warm() override {
        // Work that earlier tests left running in the background ends before the count, not
        // in the middle of a test's own steps.
        KFFileSystem::waitForPendingWrites();
        settleTasks();
        RecordingApplication* application = startedApplication();
        application->mainWindow();
        application->rootViewController();
        KULabel* label = new KULabel();
        label->setText("Hello");
        application->mainWindow()->addSubview(label);
        label->release();
        KFMessageDispatcher::sharedDispatcher()->postMessage("KFLocaleChanged", nullptr);
        KUView* indicator = new KUView(0, 0, 1, 1);
        application->setSaveIndicator(indicator);
        application->showSaveIndicator(false);
        application->setDebugInformationEnabled(true);
        application->isDebugInformationEnabled();
        application->setDebugInformationEnabled(false);
        application->tick(1000.5, false);
        for (int i = 0; i < 8; i++) {
            application->update(0.25f);
        }
        application->setSaveIndicator(nullptr);
        indicator->release();
        application->folder = std::string(KVX_FIXTURE_DIR) + "/app/bundles/Nowhere";
        application->mountBundles();
        application->dispose();
        removeAllScreens();
        makeFirstResponder(nullptr);
    }

    void TearDown() override {
        KFPlatform::setTimeOverride(-1);
        UITest::TearDown();
    }

    // A new application with its tick started, paused, at `start` seconds.
    static RecordingApplication* startedApplication(double start = 1000.0) {
        RecordingApplication* application = new RecordingApplication();
        application->setPaused(true);
        application->tick(start, false);
        application->setPaused(false);
        return application;
    }
};
