#pragma once
// A running game on the movement fixtures' field, with a party of one and its player; and, for
// scripts that ask the engine for a great deal, the same with a tenth of the game's instruction
// budget (the same rules, and a loop that escapes them fails within seconds instead of
// minutes), the screens a script opened cleared on demand, and map code run with its reports
// counted.
#include <gtest/gtest.h>

#include <string>

#include "game/flow/GameViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptSandbox.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/world/Map.h"
#include "support/MapTestSupport.h"
#include "support/ScriptTestSupport.h"

namespace gametest {

class MovementFieldGameTest : public GameTest {
protected:
    void SetUp() override {
        mSearchPath = new maptest::ScopedSearchPath(std::string(KVX_FIXTURE_DIR) + "/game/movement");
        GameTest::SetUp();
        mHero = new Combatant();
        Party::sharedParty()->addCombatant(mHero, true);
        Map* map = new Map(KFString((std::string(KVX_FIXTURE_DIR) + "/game/movement/MovementField.ktilemap").c_str()));
        mGame->openMap(map);
        map->release();
        show();
        if (!mGame->playerActor())
            addPlayerAt(1, 1);
    }
    void TearDown() override {
        mGame->viewDidDisappear(false);
        mHero->release();
        GameTest::TearDown();
        delete mSearchPath;
    }

    maptest::ScopedSearchPath* mSearchPath = nullptr;
    Combatant* mHero = nullptr;
};

class ScriptFieldGameTest : public MovementFieldGameTest {
protected:
    static constexpr u32 kBudget = ScriptSandbox::kInstructionBudget / 10;

    void SetUp() override {
        MovementFieldGameTest::SetUp();
        ScriptSandbox::setInstructionBudget(kBudget);
    }
    void TearDown() override {
        ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
        clearScreens();
        MovementFieldGameTest::TearDown();
    }
    void clearScreens() {
        mGame->dismissAllViewControllers(false);
        mSecondScreen->controller->dismissAllViewControllers(false);
        BattleViewController* screen = BattleViewController::sharedController();
        if (Battle* battle = screen->battle()) {
            screen->setBattle(nullptr);
            battle->end();
        }
    }
    // Runs the code as map code; the number of reports it made.
    size_t run(const std::string& code) {
        size_t before = mSink.reports.size();
        mGame->map()->scriptHandler()->runScript(KFString(code.c_str()), nullptr);
        EXPECT_EQ(ScriptSandbox::callDepth(), 0u);
        return mSink.reports.size() - before;
    }

    RecordingErrorSink mSink;
};

} // namespace gametest
