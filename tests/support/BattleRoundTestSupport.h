#pragma once
// The fixtures of the battle's rounds: a battle of combatants given by JSON, played round by
// round off screen or on a battle screen that records what the battle asks of it.
#include <string>
#include <vector>

#include "game/rules/BattleFightCommand.h"
#include "support/BattleTestSupport.h"

namespace battletest {

using rulestest::text;

typedef std::vector<std::string> Lines;

// A combatant's record: a name, agility and hit points, and any further keys.
inline std::string unit(const char* name, int agility, int hitPoints = 30, const std::string& more = "") {
    return std::string("{\"name\": \"") + name + "\", \"agility\": " + std::to_string(agility) +
           ", \"maximumHitPoints\": " + std::to_string(hitPoints) + (more.empty() ? "" : ", " + more) + "}";
}

class BattleRoundTest : public BattleTest {
public:
    void TearDown() override {
        TearDownBattle();
        BattleTest::TearDown();
    }

    // Ends and drops the battle and its combatants, for the next row of a table.
    void TearDownBattle() {
        if (mBattle) {
            mBattle->end();
            mBattle->release();
            mBattle = nullptr;
        }
        for (Combatant* c : mCombatants) {
            c->release();
        }
        mCombatants.clear();
        mLog.entries.clear();
    }

    // A new battle of these members and enemies, started and waiting for the party's input.
    void begin(const std::vector<std::string>& members, const std::vector<std::string>& enemies) {
        open(members, enemies, nullptr);
        ASSERT_EQ(mBattle->state(), BattleStatePartyInput);
    }

    // A new battle of these members and enemies, on the screen from the start when one is
    // given, started and past its introduction.
    void open(const std::vector<std::string>& members, const std::vector<std::string>& enemies,
              BattleScreen* screen) {
        mBattle = newBattle();
        if (screen) {
            screen->setBattle(mBattle);
        }
        for (const std::string& json : members) {
            mBattle->combatants()->addPartyMember(add(json), nullptr);
        }
        for (const std::string& json : enemies) {
            mBattle->combatants()->addEnemy(add(json), nullptr);
        }
        mBattle->start();
        mBattle->showIntroduction();
        press(mBattle);
        mLog.entries.clear();
    }

    Combatant* add(const std::string& json) {
        mCombatants.push_back(combatant(json));
        return mCombatants.back();
    }
    Combatant* named(const char* name) const {
        for (Combatant* c : mCombatants) {
            if (text(c->name()) == name) {
                return c;
            }
        }
        ADD_FAILURE() << name;
        return nullptr;
    }

    // Ends the party's input and presses on until the round has been judged.
    void playRound() {
        mBattle->partyInputDone();
        step(0);
        for (int presses = 0; presses < 200 && (mBattle->state() == BattleStateRoundRunning ||
                                                mBattle->state() == BattleStateRoundOver);
             presses++) {
            press(mBattle);
        }
        // A round that goes on comes back to the party's input.
        step(0);
    }

    // What the player would read: every line shown, in order.
    Lines shown() const {
        Lines lines;
        for (const std::string& entry : mLog.entries) {
            if (entry.compare(0, 5, "show:") == 0) {
                lines.push_back(entry.substr(5));
            }
        }
        return lines;
    }

    void push(const std::vector<u32>& values) {
        for (u32 value : values) {
            mRandom->push(value);
        }
    }

    void chooseFight(Combatant* source, Combatant* target, const char* description = "") {
        Owned<BattleFightCommand> fight(
            new BattleFightCommand(mBattle->commandHandler(), KFString(description)));
        fight->setSourceCombatant(source);
        fight->setTargetCombatant(target);
        source->setBattleCommand(fight);
    }

    Battle* mBattle = nullptr;
    std::vector<Combatant*> mCombatants;
};

inline std::string foolish(const char* name) {
    return std::string(name) + " sat around looking foolish!";
}

// As the round fixture, with a screen of the given kind that the battle may be shown on.
template <class Screen> class BattleScreenTestOf : public BattleRoundTest {
protected:
    void SetUp() override {
        // The first screen of its kind makes shared state of its own, and so does its first view.
        Screen* first = new Screen();
        first->view();
        first->release();
        BattleRoundTest::SetUp();
        mScreen = new Screen();
    }
    void TearDown() override {
        mScreen->viewDidDisappear(false);
        mScreen->release();
        BattleRoundTest::TearDown();
    }
    // As begin, with the battle on the screen from the start.
    void beginOnScreen(const std::vector<std::string>& members, const std::vector<std::string>& enemies) {
        open(members, enemies, mScreen);
        mScreen->calls.clear();
    }

    Screen* mScreen = nullptr;
};

} // namespace battletest
