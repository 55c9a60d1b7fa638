#pragma once
// Helpers for the script engine's tests: a sink that keeps the error reports instead of
// printing them, and a running game of the scripts' view (ScriptGame) that records what
// scripts asked of it, keeps real delayed calls and a real quest log, and is the current
// game while it lives.
#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "game/flow/DelayedScriptCalls.h"
#include "game/flow/QuestLog.h"
#include "game/flow/ScriptErrorSink.h"
#include "game/flow/ScriptGame.h"
#include "game/world/MovableObject.h"

// An actor that stands where it is put: a live engine object with a script handler.
class StandingActor : public MovableObject {
public:
    float moveInDirection(float, float, float, float) override { return 0; }
    void willReachNode() override {}
    void setPosition(float x, float y, float z) override { mAt = KFMakeVector3(x, y, z); }
    KFVector3 position() override { return mAt; }

private:
    KFVector3 mAt;
};

class RecordingErrorSink : public ScriptErrorSink {
public:
    RecordingErrorSink() : mPrevious(ScriptErrorSink::sharedSink()) { ScriptErrorSink::setSharedSink(this); }
    ~RecordingErrorSink() override { ScriptErrorSink::setSharedSink(mPrevious); }

    void scriptErrorOccurred(const KFString& report) override {
        reports.push_back(report.cString() ? std::string(report.cString(), report.byteLength()) : std::string());
    }
    // All reports joined, for failure messages.
    std::string joined() const {
        std::string all;
        for (const std::string& report : reports)
            all += report + "\n";
        return all;
    }

    std::vector<std::string> reports;

private:
    ScriptErrorSink* mPrevious;
};

class RecordingGame : public ScriptGame {
public:
    RecordingGame() : calls(new DelayedScriptCalls()) { ScriptGame::setCurrentGame(this); }
    RecordingGame(const RecordingGame&) = delete;
    RecordingGame& operator=(const RecordingGame&) = delete;
    ~RecordingGame() override {
        ScriptGame::setCurrentGame(nullptr);
        calls->release();
    }

    Map* map() override { return currentMap; }
    bool hasNoSaveData() override { return noSaveData; }
    void performFunctionAfterDelay(const KFString& functionName, KFArray* arguments, float delay) override {
        calls->performFunctionAfterDelay(functionName, arguments, delay);
    }
    void addQuestStep(const KFString& title, const KFString& step) override { quests.addQuestStep(title, step); }
    void markQuestComplete(const KFString& title) override { quests.markQuestComplete(title); }
    void setBackgroundMusicLocked(bool locked) override { musicLocked = locked; }
    void requestQuit(bool saveFirst) override {
        quitRequests++;
        quitSaving = saveFirst;
    }
    void setOverlayLayerHidden(bool hidden) override { overlayHidden = hidden; }
    void openMapNamed(const KFString& mapFile, const KFString& entrance, const KFString& transitionName,
                      bool animated) override {
        mapChanges.push_back(text(mapFile) + "|" + text(entrance) + "|" + text(transitionName) +
                             (animated ? "|animated" : ""));
    }
    void setShakeMagnitude(float x, float y) override {
        shakeX = x;
        shakeY = y;
    }

    DelayedScriptCalls* calls;
    QuestLog quests;
    Map* currentMap = nullptr;
    bool noSaveData = false;
    bool musicLocked = false;
    bool overlayHidden = false;
    int quitRequests = 0;
    bool quitSaving = false;
    float shakeX = 0;
    float shakeY = 0;
    std::vector<std::string> mapChanges;

private:
    static std::string text(const KFString& s) { return s.cString() ? std::string(s.cString(), s.byteLength()) : ""; }
};
