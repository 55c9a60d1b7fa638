#pragma once
// A battle screen over the game's "Battle.kinterface", presented without animation in a
// 240 × 160 host, with a battle attached after it appeared (so no introduction runs and the
// queue holds only what a test puts there). Members and enemies are made from text. The
// battle screen's collaborator tests stand on it.
#include <string>
#include <vector>

#include "foundation/KFTimer.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/Combatant.h"
#include "support/RulesTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"

namespace battlescreentest {

class BattleScreenTest : public UIDrawingTest {
protected:
    void SetUp() override {
        UIDrawingTest::SetUp();
        mHost = new KUViewController();
        KUView* window = new KUView(0, 0, 240, 160);
        mHost->setView(window);
        window->release();
        mScreen = new BattleViewController("Battle");
        mHost->presentViewController(mScreen, false);
        mBattle = new Battle();
        mScreen->setBattle(mBattle);
    }
    void TearDown() override {
        mBattle->commandHandler()->removeAllCommands();
        mScreen->dismissAllViewControllers(false);
        mHost->dismissViewController(mScreen, false);
        mScreen->setBattle(nullptr);
        mScreen->release();
        mBattle->end();
        mBattle->release();
        mHost->release();
        // What the screen left waiting on a timer ends here, not in the next test.
        KFTimer::updateTimers(5.0f);
        for (Combatant* c : mCombatants) {
            c->release();
        }
        UIDrawingTest::TearDown();
    }

    Combatant* combatant(const std::string& name, int hitPoints) {
        Combatant* c = rulestest::combatantFromText("{\"name\": \"" + name +
                                                    "\", \"maximumHitPoints\": 50, \"hitPoints\": " +
                                                    std::to_string(hitPoints) +
                                                    ", \"maximumMagicPoints\": 30, \"magicPoints\": 20}");
        mCombatants.push_back(c);
        return c;
    }
    // A member with 0 hit points cannot act.
    Combatant* member(const std::string& name, int hitPoints = 50) {
        Combatant* c = combatant(name, hitPoints);
        roster()->addPartyMember(c, nullptr);
        return c;
    }
    Combatant* enemy(const std::string& name, int hitPoints = 20) {
        Combatant* c = combatant(name, hitPoints);
        roster()->addEnemy(c, nullptr);
        return c;
    }
    BattleCombatants* roster() const { return mBattle->combatants(); }
    KUView* lookUp(const char* objectID) const { return mScreen->view()->viewWithObjectID(objectID); }
    // Shown and taking input, as the screen shows a panel.
    bool shown(const char* objectID) const {
        KUView* view = lookUp(objectID);
        return view && view->isUserInputEnabled() && view->alpha() == 1.0f;
    }

    KUViewController* mHost = nullptr;
    BattleViewController* mScreen = nullptr;
    Battle* mBattle = nullptr;
    std::vector<Combatant*> mCombatants;
};

} // namespace battlescreentest
