#include <gtest/gtest.h>

#include <functional>

#include "game/rules/BattleFightCommand.h"
#include "game/rules/Item.h"
#include "game/rules/RuleTables.h"
#include "game/world/Actor.h"
#include "support/BattleTestSupport.h"
#include "support/ScriptTestSupport.h"

using battletest::BattleTest;
using battletest::Owned;
using battletest::RecordingBattleScreen;
using rulestest::text;
using rulestest::valueForRoll;

namespace {

typedef std::vector<std::string> Lines;

// A combatant's record: a name, agility and hit points, and any further keys.
std::string unit(const char* name, int agility, int hitPoints = 30, const std::string& more = "") {
    return std::string("{\"name\": \"") + name + "\", \"agility\": " + std::to_string(agility) +
           ", \"maximumHitPoints\": " + std::to_string(hitPoints) + (more.empty() ? "" : ", " + more) + "}";
}

const char* const kSixEnemies[] = {"Bat", "Slime", "Wolf", "Crab", "Imp", "Rat"};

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
        mBattle = newBattle();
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
        ASSERT_EQ(mBattle->state(), BattleStatePartyInput);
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
        Owned<BattleFightCommand> fight(new BattleFightCommand(mBattle->commandHandler(), KFString(description)));
        fight->setSourceCombatant(source);
        fight->setTargetCombatant(target);
        source->setBattleCommand(fight);
    }

    Battle* mBattle = nullptr;
    std::vector<Combatant*> mCombatants;
};

std::string foolish(const char* name) {
    return std::string(name) + " sat around looking foolish!";
}

} // namespace

TEST_F(BattleRoundTest, AnOffScreenBattleFoughtToTheEndLeavesTheLiveListIdle) {
    begin({unit("Harlo", 50, 30, "\"strength\": 20")},
          {unit("Bat", 0, 10, "\"defeatText\": \"$sourceName falls.\"")});
    chooseFight(named("Harlo"), named("Bat"), "$sourceName swings at $targetName.");
    push({0, 0, valueForRoll(0.99), 0, 0});
    playRound();
    EXPECT_EQ(shown(), (Lines{"Harlo swings at Bat.", "Bat is hit for 18 damage!", "Bat falls."}));
    EXPECT_EQ(mBattle->state(), BattleStateIdle);
    EXPECT_EQ(Battle::allBattles().count(), 0u);
}

TEST_F(BattleRoundTest, TurnsGoByAgilityWithTiesToTheEarlierAndAtMostThePartyPlusThreeEnemies) {
    struct Row {
        const char* name;
        std::vector<std::string> members;
        std::vector<std::string> enemies;
        std::function<void(BattleRoundTest*)> setUp;
        std::vector<u32> draws;
        Lines lines;
    } rows[] = {
        {"ties: party order, then enemies", {unit("Harlo", 10), unit("Mira", 10)}, {unit("Bat", 10)}, nullptr, {0, 0},
         {foolish("Harlo"), foolish("Mira"), foolish("Bat")}},
        {"agilityup acts earlier", {unit("Harlo", 10), unit("Mira", 10, 30, "\"status\": \"agilityup\"")},
         {unit("Bat", 15)}, nullptr, {0, 0}, {foolish("Mira"), foolish("Bat"), foolish("Harlo")}},
        // The shuffle draws mod 6, 5, 4, 3, 2, 1: Rat, Bat, Imp, Wolf, Slime, Crab; four of them act.
        {"one member against six", {unit("Harlo", 0)},
         {unit("Bat", 0), unit("Slime", 0), unit("Wolf", 0), unit("Crab", 0), unit("Imp", 0), unit("Rat", 0)},
         nullptr, {11, 5, 7, 4, 2, 9, 0, 0, 0, 0},
         {foolish("Harlo"), foolish("Rat"), foolish("Bat"), foolish("Imp"), foolish("Wolf")}},
        {"two members, one fallen: five enemies", {unit("Harlo", 0), unit("Mira", 0)},
         {unit("Bat", 0), unit("Slime", 0), unit("Wolf", 0), unit("Crab", 0), unit("Imp", 0), unit("Rat", 0)},
         [](BattleRoundTest* t) { t->named("Mira")->setHitPoints(0); }, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {foolish("Harlo"), foolish("Bat"), foolish("Slime"), foolish("Wolf"), foolish("Crab"), foolish("Imp")}},
        {"the fallen and the captured are skipped", {unit("Harlo", 0)}, {unit("Bat", 9), unit("Slime", 9), unit("Wolf", 0)},
         [](BattleRoundTest* t) {
             t->named("Bat")->setHitPoints(0);
             t->mBattle->combatants()->captureEnemy(t->named("Slime"), true);
         },
         {1, 0, 0}, {foolish("Harlo"), foolish("Wolf")}},
        {"a sleeper sleeps whatever it chose", {unit("Harlo", 50, 30, "\"status\": \"asleep\", \"strength\": 20")},
         {unit("Bat", 0)}, [](BattleRoundTest* t) { t->chooseFight(t->named("Harlo"), t->named("Bat"), "Swing!"); },
         {0, valueForRoll(0.01), 0}, {"Harlo is still asleep!", foolish("Bat")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        begin(row.members, row.enemies);
        if (row.setUp) {
            row.setUp(this);
        }
        size_t before = mRandom->drawn();
        push(row.draws);
        playRound();
        EXPECT_EQ(shown(), row.lines);
        EXPECT_EQ(mRandom->drawn() - before, row.draws.size());
        EXPECT_EQ(mBattle->state(), BattleStatePartyInput);
        for (Combatant* c : mCombatants) {
            EXPECT_EQ(c->battleCommand(), nullptr);
        }
        TearDownBattle();
    }
}

TEST_F(BattleRoundTest, AnEnemyDrawsFromItsListAndSitsAroundWithoutAUsableCommand) {
    const char* const three = R"("battleCommands": [{"action": "text", "text": "one"}, {"action": "text", "text": "two"},
                                                    {"action": "text", "text": "three"}])";
    struct {
        const char* name;
        std::string more;
        std::vector<u32> draws;
        const char* line;
    } rows[] = {
        {"an entry by rand mod count", three, {0, 5, 0}, "three"},
        {"no list", "", {0, 0}, nullptr},
        {"an empty list counts as none", R"("battleCommands": [])", {0, 0}, nullptr},
        {"an unknown action", R"("battleCommands": [{"action": "dance"}])", {0, 0, 0}, nullptr},
        {"actions are case-sensitive", R"("battleCommands": [{"action": "Fight"}])", {0, 0, 0}, nullptr},
        {"a text without text", R"("battleCommands": [{"action": "text"}])", {0, 0, 0}, nullptr},
        {"an entry that is no dictionary", R"("battleCommands": ["fight"])", {0, 0, 0}, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        begin({unit("Harlo", 0)}, {unit("Bat", 10, 30, row.more)});
        push(row.draws);
        playRound();
        EXPECT_EQ(mLog.lines(), (Lines{row.line ? row.line : foolish("Bat"), foolish("Harlo")}));
        TearDownBattle();
    }
}

TEST_F(BattleRoundTest, ALineWithNothingToDoStaysTwoSeconds) {
    begin({unit("Harlo", 0)}, {unit("Bat", 10)});
    push({0, 0});
    mBattle->partyInputDone();
    step(0);
    ASSERT_EQ(mLog.lines(), Lines{foolish("Bat")});
    step(1.5f);
    step(0.25f);
    EXPECT_EQ(mLog.lines(), Lines{foolish("Bat")});
    step(0.25f);
    EXPECT_EQ(mLog.lines(), (Lines{foolish("Bat"), foolish("Harlo")}));
    step(2.0f);
    step(0);
    EXPECT_EQ(mBattle->state(), BattleStatePartyInput);
}

TEST_F(BattleRoundTest, AnEnemysActorCueChoosesItsCommandWhenItReturnsADictionary) {
    RecordingErrorSink errors;
    ScriptHandler::createLuaState();
    struct {
        const char* name;
        const char* script;
        std::vector<u32> draws;
        const char* line;
    } rows[] = {
        {"the list's second entry", "function choose(owner, list) return list[2] end", {0, 0}, "two"},
        {"a table of its own", "function choose(owner, list) return {action = 'text', text = 'scripted'} end", {0, 0},
         "scripted"},
        {"a number falls back", "function choose(owner, list) return 42 end", {0, 5, 0}, "two"},
        {"nothing falls back", "function choose(owner, list) end", {0, 5, 0}, "two"},
        {"an error falls back", "function choose(owner, list) error('no') end", {0, 2, 0}, "one"},
        {"no function falls back", "choose = nil", {0, 4, 0}, "one"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        mBattle = newBattle();
        Combatant* harlo = add(unit("Harlo", 0));
        Combatant* bat = add(unit("Bat", 10, 30, R"("battleCommands": [{"action": "text", "text": "one"},
                                                                     {"action": "text", "text": "two"}])"));
        Owned<Actor> actor(new Actor(KFString("Missing")));
        actor->scriptHandler()->setFunctionForCue("choose", "onSelectBattleCommand", nullptr);
        ASSERT_TRUE(actor->scriptHandler()->runScript(row.script, nullptr));
        mBattle->combatants()->addPartyMember(harlo, nullptr);
        mBattle->combatants()->addEnemy(bat, actor);
        mBattle->start();
        mBattle->showIntroduction();
        press(mBattle);
        mLog.entries.clear();
        push(row.draws);
        playRound();
        EXPECT_EQ(mLog.lines(), (Lines{row.line, foolish("Harlo")}));
        TearDownBattle();
    }
}

TEST_F(BattleRoundTest, AnEnemyAimsAtALivingMemberDrawnModTheirCount) {
    begin({unit("Harlo", 0), unit("Mira", 0), unit("Tam", 0)},
          {unit("Bat", 99, 30, R"("strength": 20, "battleCommands": [{"action": "fight"}])")});
    named("Mira")->setHitPoints(0);
    // The shuffle, the entry, the aim (3 mod 2: Tam), then the attack's four draws.
    push({0, 0, 3, 0, valueForRoll(0.99), 0, 0});
    playRound();
    EXPECT_EQ(shown(), (Lines{"", "Tam is hit for 18 damage!", foolish("Harlo"), foolish("Tam")}));
    EXPECT_EQ(named("Tam")->hitPoints(), 12);
    EXPECT_EQ(named("Harlo")->hitPoints(), 30);
}

TEST_F(BattleRoundTest, AFightHitsMissesAndFellsWithTheRulesNumbers) {
    const u32 noCritical = valueForRoll(0.99);
    struct {
        const char* name;
        std::string harlo;
        std::string bat;
        std::function<void(BattleRoundTest*)> setUp;
        std::vector<u32> draws;
        Lines lines;
        const char* struck;
        s32 pointsAfter;
        BattleState after;
    } rows[] = {
        // The shuffle's two draws; hit, critical, damage and sound; each enemy's aim.
        {"18 damage", "", "", nullptr, {0, 0, 0, noCritical, 0, 0, 0, 0},
         {"Harlo swings.", "Bat is hit for 18 damage!", foolish("Bat"), foolish("Slime")}, "Bat", 32,
         BattleStatePartyInput},
        {"1 against defense 40", "", R"("vitality": 80)", nullptr, {0, 0, 0, noCritical, 0, 0, 0, 0},
         {"Harlo swings.", "Bat is hit for 1 damage!", foolish("Bat"), foolish("Slime")}, "Bat", 49,
         BattleStatePartyInput},
        {"a critical 6 against defense 30", R"("luck": 99)", R"("vitality": 60)", nullptr, {0, 0, 0, 0, 0, 0, 0, 0},
         {"Harlo swings.", "Bat is hit for 6 damage!", foolish("Bat"), foolish("Slime")}, "Bat", 44,
         BattleStatePartyInput},
        {"a miss", "", "", nullptr, {0, 0, valueForRoll(0.99), 2, 0, 0},
         {"Harlo swings.", "Harlo completely misses!", foolish("Bat"), foolish("Slime")}, "Bat", 50,
         BattleStatePartyInput},
        {"a defeat ends the battle", "", R"("defeatText": "$sourceName falls out of the sky.")",
         [](BattleRoundTest* t) {
             t->named("Bat")->setHitPoints(18);
             t->named("Slime")->setHitPoints(0);
         },
         {0, 0, 0, noCritical, 0, 0}, {"Harlo swings.", "Bat is hit for 18 damage!", "Bat falls out of the sky."}, "Bat",
         0, BattleStateIdle},
        {"a dead target is replaced", "", "", [](BattleRoundTest* t) { t->named("Bat")->setHitPoints(0); },
         {0, 0, 0, 0, noCritical, 0, 0, 0}, {"Harlo swings.", "Slime is hit for 18 damage!", foolish("Slime")}, "Slime",
         32, BattleStatePartyInput},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string harloMore = std::string(R"("strength": 20)") + (row.harlo.empty() ? "" : ", " + row.harlo);
        begin({unit("Harlo", 50, 30, harloMore)}, {unit("Bat", 0, 50, row.bat), unit("Slime", 0, 50)});
        if (row.setUp) {
            row.setUp(this);
        }
        chooseFight(named("Harlo"), named("Bat"), "$sourceName swings.");
        push(row.draws);
        playRound();
        EXPECT_EQ(shown(), row.lines);
        EXPECT_EQ(named(row.struck)->hitPoints(), row.pointsAfter);
        EXPECT_EQ(mBattle->state(), row.after);
        EXPECT_EQ(Battle::allBattles().containsObject(mBattle), row.after != BattleStateIdle);
        TearDownBattle();
    }
}
