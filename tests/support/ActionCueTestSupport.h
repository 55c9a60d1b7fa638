#pragma once
// Cue tables whose cues are actions of the test's own: a test that registers ActionScripts
// gives every screen, map and actor made afterwards such a table, and a cue can then do what a
// script would (close a screen, end a battle) at the very point the caller runs it.
#include <functional>
#include <map>
#include <string>

#include "game/world/ScriptCaller.h"
#include "game/world/WorldScripts.h"

namespace cuetest {

// Each cue with an action runs it and answers true, as a cue that ran; any other answers false.
class ActionCueTable : public ScriptCaller {
public:
    explicit ActionCueTable(KFObject* owner) : mOwner(owner) {}

    KFObject* owner() const override { return mOwner; }
    bool runScript(const KFString&, KFDictionary*) override { return false; }
    bool callFunction(const KFString&, KFArray*, KFObject**, bool) override { return false; }
    void setFunctionForCue(const KFString&, const KFString&, KFArray*) override {}
    void removeFunctionForCue(const KFString& cue) override { actions.erase(name(cue)); }
    void removeAllFunctions() override { actions.clear(); }
    bool callFunctionForCueWithArguments(const KFString& cue, KFArray*, bool removeCue, KFObject**, bool) override {
        auto found = actions.find(name(cue));
        if (found == actions.end()) {
            return false;
        }
        // The action may end the table's owner, and the table with it.
        std::function<void()> action = found->second;
        if (removeCue) {
            actions.erase(found);
        }
        action();
        return true;
    }
    bool callFunctionForCue(const KFString& cue, bool removeCue, KFObject** result, bool asArray) override {
        return callFunctionForCueWithArguments(cue, nullptr, removeCue, result, asArray);
    }
    bool callFunctionForCueWithArgument(const KFString& cue, KFObject*, bool removeCue, KFObject** result,
                                        bool asArray) override {
        return callFunctionForCueWithArguments(cue, nullptr, removeCue, result, asArray);
    }
    KFDictionary* recordForCue(const KFString&) const override { return nullptr; }

    std::map<std::string, std::function<void()>> actions;

private:
    static std::string name(const KFString& cue) { return cue.cString() ? cue.cString() : ""; }
    KFObject* mOwner;
};

class ActionScripts : public WorldScripts {
public:
    ScriptCaller* newScriptCaller(KFObject* owner) override { return new ActionCueTable(owner); }
    void loadMapScript(const KFString&) override {}
    KFString story() const override { return KFString(""); }
};

// The action table of an object made while ActionScripts was registered.
inline ActionCueTable* actionsOf(ScriptCaller* table) {
    return static_cast<ActionCueTable*>(table);
}

// ActionScripts registered for as long as it lives; the scripts registered before come back.
class ScopedActionScripts {
public:
    ScopedActionScripts() : mPrevious(WorldScripts::shared()) {
        if (mPrevious) {
            mPrevious->retain();
        }
        WorldScripts* scripts = new ActionScripts();
        WorldScripts::setShared(scripts);
        scripts->release();
    }
    ScopedActionScripts(const ScopedActionScripts&) = delete;
    ScopedActionScripts& operator=(const ScopedActionScripts&) = delete;
    ~ScopedActionScripts() {
        WorldScripts::setShared(mPrevious);
        if (mPrevious) {
            mPrevious->release();
        }
    }

private:
    WorldScripts* mPrevious;
};

} // namespace cuetest
