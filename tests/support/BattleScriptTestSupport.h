#pragma once
// The battle tests' fixtures in the programs that have the game's scripts: the script state is
// open and an actor's cue has been called once before the fixture counts its objects, so the
// scripts' own first-use tables count as the program's.
#include "game/flow/ScriptHandler.h"
#include "support/BattleTestSupport.h"
#include "support/ScriptTestSupport.h"

namespace battletest {

template <class Fixture> class WithScripts : public Fixture {
protected:
    void warmUpScripts() override {
        ScriptHandler::createLuaState();
        warmUpScriptCalls();
    }

    // An actor's cue called once with a list, as an enemy's choice is.
    static void warmUpScriptCalls() {
        Actor* actor = new Actor(KFString("Missing"));
        actor->scriptHandler()->runScript("function kvxWarmUp(owner, list) return list[1] end", nullptr);
        actor->scriptHandler()->setFunctionForCue("kvxWarmUp", "onWarmUp", nullptr);
        KFDictionary* entry = rulestest::dictionaryFromText(R"({"action": "text"})");
        KFArray* list = new KFArray();
        list->addObject(entry);
        KFObject* result = nullptr;
        actor->scriptHandler()->callFunctionForCueWithArgument("onWarmUp", list, false, &result, false);
        if (result) {
            result->release();
        }
        list->release();
        entry->release();
        {
            RecordingErrorSink quiet;
            actor->scriptHandler()->runScript("error('warm up')", nullptr);
        }
        actor->release();
    }
};

} // namespace battletest
