#pragma once
// The score platform's tests run against the local game service for real: each test gets a
// service over a file in a temporary folder, fresh registries and sign-in, settings without
// a "ScorePlatform" entry, a captured system log and a clock it sets. Steps go through the
// shared step clock, so the main queue and the task update run as in the game.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Achievement.h"
#include "app/Leaderboard.h"
#include "app/ScorePlatform.h"
#include "app/ScorePlatform_GameCenter.h"
#include "app/platform/LocalGameService.h"
#include "app/platform/MainQueue.h"
#include "app/platform/SystemLog.h"
#include "foundation/KFSettings.h"
#include "foundation/KFStepClock.h"
#include "support/FileTestSupport.h"
#include "support/RuntimeTestSupport.h"

class ScorePlatformTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        mServicePath = mFolder.file("LocalGameService.plist");
        SystemLog::setSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mLogMutex);
            mLog.push_back(line);
        });
        Leaderboard::setClock([this] { return mNow; });
        MainQueue::sharedQueue();
        resetPlatform();
    }

    void TearDown() override {
        settle();
        resetPlatform();
        settle();
        LocalGameService::setSharedService(nullptr);
        Leaderboard::setClock(nullptr);
        SystemLog::setSink(nullptr);
        ScorePlatform::setKeyInputSwitch(nullptr);
    }

    // A service over the test's file (read now), in place of the shared one.
    LocalGameService* useService() {
        LocalGameService* service = new LocalGameService(KFString(mServicePath.c_str()));
        service->setClock([this] { return mNow; });
        LocalGameService::setSharedService(service);
        service->release();
        return service;
    }

    LocalGameService* service() { return LocalGameService::sharedService(); }

    // A fresh service platform (its sign-in started), shared from now on.
    ScorePlatform* makePlatform() {
        ScorePlatform* platform = new ScorePlatform_GameCenter();
        ScorePlatform::setSharedPlatform(platform);
        platform->release();
        return platform;
    }

    // Steps the game until the condition holds; false when the service's workers never got
    // there (a bound on a hung worker, not a timer).
    template <typename Condition> bool stepUntil(Condition condition) {
        return waitUntil([&] {
            KFStepClock::sharedClock()->step(1.0f / 60.0f);
            return condition();
        });
    }

    // Lets every held and running answer end and every completion run.
    void settle() {
        LocalGameService* current = LocalGameService::sharedService();
        current->setHoldsAnswers(false);
        current->releaseAnswers();
        stepUntil([&] { return current->answersInFlight() == 0 && MainQueue::sharedQueue()->pendingCount() == 0; });
        for (int i = 0; i < 3; ++i) {
            KFStepClock::sharedClock()->step(1.0f / 60.0f);
        }
    }

    std::vector<std::string> log() {
        std::lock_guard<std::mutex> lock(mLogMutex);
        return mLog;
    }

    TemporaryFolder mFolder;
    std::string mServicePath;
    double mNow = 1000000.0;

private:
    void resetPlatform() {
        useService();
        ScorePlatform_GameCenter::resetSignIn();
        ScorePlatform::setSharedPlatform(nullptr);
        ScorePlatform::setUsesServiceVariant(true);
        Achievement::removeAllAchievements();
        Leaderboard::removeAllLeaderboards();
        KFSettings::sharedSettings()->removeObjectForKey("ScorePlatform");
        std::lock_guard<std::mutex> lock(mLogMutex);
        mLog.clear();
    }

    std::mutex mLogMutex;
    std::vector<std::string> mLog;
};
