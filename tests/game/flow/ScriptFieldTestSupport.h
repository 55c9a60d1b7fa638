#pragma once
// Scripts on the movement fixtures' field (or a field of the test's own), with a party of one
// and a tenth of the game's instruction budget: the same rules, and a loop that escapes them
// fails the test within seconds instead of minutes. Code runs as map code; the screens,
// battle and companions a test leaves are cleared after it.
#include <gtest/gtest.h>

#include <string>

#include "game/flow/GameViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MapActors.h"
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

class ScriptFieldTest : public GameTest {
protected:
    void SetUp() override {
        mSearchPath = new maptest::ScopedSearchPath(std::string(KVX_FIXTURE_DIR) + "/game/movement");
        GameTest::SetUp();
        mHero = new Combatant();
        Party::sharedParty()->addCombatant(mHero, true);
        ASSERT_TRUE(openField(fieldFile()));
        ScriptSandbox::setInstructionBudget(kBudget);
    }
    void TearDown() override {
        ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
        clearScreens();
        mGame->viewDidDisappear(false);
        mHero->release();
        GameTest::TearDown();
        delete mSearchPath;
    }
    // The map file the test plays on.
    virtual std::string fieldFile() { return std::string(KVX_FIXTURE_DIR) + "/game/movement/MovementField.ktilemap"; }
    // The map opened and shown, with a player; the map, or null.
    Map* openField(const std::string& file) {
        Map* map = new Map(KFString(file.c_str()));
        mGame->opening()->openMap(map);
        map->release();
        show();
        if (!mGame->mapActors()->playerActor())
            addPlayerAt(1, 1);
        return mGame->mapActors()->map();
    }
    virtual void clearScreens() {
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
        mGame->mapActors()->map()->scriptHandler()->runScript(KFString(code.c_str()), nullptr);
        EXPECT_EQ(ScriptSandbox::callDepth(), 0u);
        return mSink.reports.size() - before;
    }

    static constexpr u32 kBudget = ScriptSandbox::kInstructionBudget / 10;
    maptest::ScopedSearchPath* mSearchPath = nullptr;
    Combatant* mHero = nullptr;
    RecordingErrorSink mSink;
};

} // namespace gametest
