/*
 * Checks how a battle command turns a result into lines of text, how it finishes into the queue,
 * how commands are built from dictionaries and how a lost target is replaced. The fixture sets up
 * a battle with one party member and two enemies, and commands are created against that battle's
 * own handler. Most tests are tables: a row prepares the combatants or the result, the command
 * runs once, and the lines or the queue are compared as strings. In the finishing tests a running
 * line has to be current first, otherwise added commands would start at once instead of staying in
 * the queue to be looked at.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "foundation/KFNumber.h"
#include "game/rules/BattleFightCommand.h"
#include "game/rules/BattlePoisonDamageCommand.h"
#include "game/rules/RuleTables.h"
#include "support/BattleTestSupport.h"

using battletest::BattleTest;
using battletest::Owned;
using rulestest::dictionaryFromText;
using rulestest::text;

namespace {

// Turns a list of commands into strings that can be compared. A text line gives its text, with a
// mark if it does not last two seconds, and another command gives its class name in angle
// brackets. An expected line without the mark therefore checks the duration too: "Hello" lasting
// 2.5 seconds would read "Hello (not 2 s)".
std::vector<std::string> linesOf(const KFArray* commands) {
    std::vector<std::string> lines;
    for (u32 i = 0; i < commands->count(); i++) {
        KFObject* command = commands->objectAtIndex(i);
        BattleTextCommand* line = dynamic_cast<BattleTextCommand*>(command);
        lines.push_back(line ? text(line->text()) + (line->duration() == 2.0f ? "" : " (not 2 s)")
                             : "<" + text(command->className()) + ">");
    }
    return lines;
}

// A follow-up line of its own, to show where follow-ups go.
class CommandWithFollowUp : public BattleCommand {
public:
    using BattleCommand::BattleCommand;
    void appendFollowUpCommands(KFArray* commands) override { appendLine(commands, "follow-up"); }
};

// Two enemies on purpose: when one falls, is captured or flees, the other keeps the battle going
// and can take its place as a target.
class BattleCommandTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        mHarlo = combatant(R"({"name": "Harlo", "maximumHitPoints": 40})");
        // In a defeat text $sourceName stands for the fallen, not for the attacker, so this one
        // becomes "Bat drops."
        mBat = combatant(R"({"name": "Bat", "maximumHitPoints": 40, "defeatText": "$sourceName drops."})");
        mSlime = combatant(R"({"name": "Slime", "maximumHitPoints": 40})");
        mBattle = newBattle();
        mBattle->combatants()->addPartyMember(mHarlo, nullptr);
        mBattle->combatants()->addEnemy(mBat, nullptr);
        mBattle->combatants()->addEnemy(mSlime, nullptr);
    }
    void TearDown() override {
        // The battle goes first, while the fixture still holds its own references to the
        // combatants in it.
        mBattle->release();
        mHarlo->release();
        mBat->release();
        mSlime->release();
        BattleTest::TearDown();
    }
    BattleCombatants* roster() const { return mBattle->combatants(); }
    BattleCommandHandler* handler() const { return mBattle->commandHandler(); }

    Combatant* mHarlo = nullptr;
    Combatant* mBat = nullptr;
    Combatant* mSlime = nullptr;
    Battle* mBattle = nullptr;
};

} // namespace

// Each row alters a plain result of Harlo acting on the bat and lists the lines it must give. Left
// unaltered, the result is a physical attack without hits or damage, which reads as a miss.
TEST_F(BattleCommandTest, ResultTextsFollowEveryBranchInOrder) {
    // Five bits in one value. The rows using it expect the lines in the order asleep, blind, mute,
    // poisoned, regeneration.
    const u32 allStatus = StatusAsleep | StatusBlind | StatusMute | StatusPoisoned | StatusRegeneration;
    struct Row {
        const char* name;
        // Gets the default result and changes only what the row is about. The names in the lines
        // come from the result and not from the command: a row that clears the result's source
        // loses the name, though the command still has Harlo.
        std::function<void(BattleResult&)> fill;
        // The hit points the bat has once the result has been applied, since the lines are built
        // afterwards and read them: 18 damage to 40 leaves 22.
        s32 targetHitPoints;
        std::vector<std::string> lines;
    } rows[] = {
        {"own text with both names",
         [](BattleResult& r) {
             // The result's own text comes before the line about damage, with both names filled
             // in.
             r.text = "$sourceName eyes $targetName.";
             r.hitPointDamage = 3;
             r.hitCount = 1;
         },
         40,
         {"Harlo eyes Bat.", "Bat is hit for 3 damage!"}},
        {"one hit",
         [](BattleResult& r) {
             r.hitPointDamage = 18;
             r.hitCount = 1;
         },
         22,
         {"Bat is hit for 18 damage!"}},
        {"several hits",
         [](BattleResult& r) {
             // The damage is the sum of the hits and is not multiplied by their count: three hits
             // for 30 stay "30 total damage".
             r.hitPointDamage = 30;
             r.hitCount = 3;
         },
         10,
         {"Bat is hit 3 times for 30 total damage!"}},
        {"a hit without a target",
         [](BattleResult& r) {
             // A physical hit without a target has nobody to name and gives no line, where a spell
             // without one speaks of "The enemy".
             r.target = nullptr;
             r.hitPointDamage = 5;
             r.hitCount = 1;
         },
         40,
         {}},
        {"a miss names the result's source",
         [](BattleResult& r) { r.source = nullptr; },
         40,
         {" completely misses!"}},
        {"a miss", [](BattleResult&) {}, 40, {"Harlo completely misses!"}},
        {"no damage but asleep: no miss line",
         [](BattleResult& r) { r.statusAdded = StatusAsleep; },
         40,
         {"Bat fell asleep!"}},
        {"spell damage",
         [](BattleResult& r) {
             r.isPhysical = false;
             r.hitPointDamage = 12;
         },
         28,
         {"Bat takes 12 damage!"}},
        {"spell damage on many",
         [](BattleResult& r) {
             r.isPhysical = false;
             // No single target means many: the number is then presented as an average.
             r.target = nullptr;
             r.hitPointDamage = 12;
         },
         40,
         {"The enemy takes 12 average damage!"}},
        {"recovery of 30",
         [](BattleResult& r) {
             r.isPhysical = false;
             // Negative damage is recovery, shown without its sign: -30 reads "recovers 30".
             r.hitPointDamage = -30;
         },
         40,
         {"Bat recovers 30 hit points!"}},
        {"recovery of many",
         [](BattleResult& r) {
             r.isPhysical = false;
             r.target = nullptr;
             r.hitPointDamage = -7;
         },
         40,
         {"The enemy recovers 7 average hit points!"}},
        {"magic points lost",
         [](BattleResult& r) {
             r.isPhysical = false;
             r.magicPointDamage = 4;
         },
         40,
         {"Bat loses 4 magic points!"}},
        {"magic points gained",
         [](BattleResult& r) {
             r.isPhysical = false;
             // The same sign rule holds for magic points: 4 is a loss of 4, -6 a gain of 6.
             r.magicPointDamage = -6;
         },
         40,
         {"Bat gains 6 magic points!"}},
        {"unaffected", [](BattleResult& r) { r.isPhysical = false; }, 40, {"Bat was unaffected!"}},
        {"special shows no numbers",
         [](BattleResult& r) {
             r.isPhysical = false;
             // A special result leaves out the damage line and also the "unaffected" line, so
             // nothing remains here although the bat lost 9 points.
             r.isSpecial = true;
             r.hitPointDamage = 9;
         },
         31,
         {}},
        {"status added in order",
         [=](BattleResult& r) {
             r.isPhysical = false;
             r.statusAdded = allStatus;
         },
         40,
         {"Bat fell asleep!", "Bat was blinded!", "Bat was suddenly unable to make a sound!",
          "Bat was filled with toxic microbes!", "Bat began healing!"}},
        {"status removed in order",
         [=](BattleResult& r) {
             r.isPhysical = false;
             r.statusRemoved = allStatus;
         },
         40,
         {"Bat woke up!", "Bat regained vision!", "Bat regained the ability to speak!",
          "The toxins left Bat's body!", "Bat stopped healing!"}},
        {"added before removed",
         [](BattleResult& r) {
             r.isPhysical = false;
             // What was added is told before what was removed, whatever the order of the bits.
             r.statusAdded = StatusPoisoned;
             r.statusRemoved = StatusAsleep;
         },
         40,
         {"Bat was filled with toxic microbes!", "Bat woke up!"}},
        {"the reaper takes",
         [](BattleResult& r) {
             r.isPhysical = false;
             r.isSpecial = true;
             // Whether the reaper succeeded is read from the target's hit points: 0 means taken,
             // and 1, as in the next row, means it failed. The bat's own defeat text does not
             // follow the reaper's line.
             r.statusAdded = StatusDeath;
         },
         0,
         {"Bat was taken by the reaper!"}},
        {"the reaper fails",
         [](BattleResult& r) {
             r.isPhysical = false;
             r.isSpecial = true;
             r.statusAdded = StatusDeath;
         },
         1,
         {"Bat could not be taken by the reaper!"}},
        {"no status lines without a target",
         [=](BattleResult& r) {
             r.isPhysical = false;
             r.target = nullptr;
             r.hitPointDamage = 1;
             // Status lines need a name, so without a target these five bits add nothing and only
             // the damage is told.
             r.statusAdded = allStatus;
         },
         40,
         {"The enemy takes 1 average damage!"}},
        {"a defeat names the fallen",
         [](BattleResult& r) {
             // The hit is told first and the defeat after it, because the bat is at 0 by the time
             // the lines are built.
             r.hitPointDamage = 40;
             r.hitCount = 1;
         },
         0,
         {"Bat is hit for 40 damage!", "Bat drops."}},
        {"a steal",
         [this](BattleResult& r) {
             r.isSpecial = true;
             r.isPhysical = false;
             r.stealAttempted = true;
             // An attempt has three outcomes: an item stolen, an item found but left because the
             // bag is full, or neither field set, which is a failure.
             r.stolenItem = item("herb");
         },
         40,
         {"Harlo stole a Herb from Bat!"}},
        {"a steal the thief has no room for",
         [this](BattleResult& r) {
             r.isSpecial = true;
             r.isPhysical = false;
             r.stealAttempted = true;
             r.unstolenItem = item("herb");
         },
         40,
         {"Harlo found a Herb, but the bag is full!"}},
        {"a failed steal",
         [](BattleResult& r) {
             r.isSpecial = true;
             r.isPhysical = false;
             r.stealAttempted = true;
         },
         40,
         {"Harlo couldn't steal anything from Bat!"}},
        {"a steal from many",
         [this](BattleResult& r) {
             r.isSpecial = true;
             r.isPhysical = false;
             // Without a target the line simply ends before "from".
             r.target = nullptr;
             r.stealAttempted = true;
             r.stolenItem = item("herb");
         },
         40,
         {"Harlo stole a Herb!"}},
        {"a failed steal from many",
         [](BattleResult& r) {
             r.isSpecial = true;
             r.isPhysical = false;
             r.target = nullptr;
             r.stealAttempted = true;
         },
         40,
         {"Harlo couldn't steal anything!"}},
        {"a failed capture",
         [](BattleResult& r) {
             r.isSpecial = true;
             r.isPhysical = false;
             // The result's captured flag stays unset, which makes the attempt a failure.
             r.captureAttempted = true;
         },
         40,
         {"Harlo couldn't capture Bat!"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        mBat->setHitPoints(row.targetHitPoints);
        // A new command for each row, so that a focus reset asked for by one result cannot show up
        // in the next.
        BattleCommand command(handler());
        command.setSourceCombatant(mHarlo);
        command.setTargetCombatant(mBat);
        BattleResult result(mHarlo, mBat);
        // Consuming focus is the default, so it is turned off here to let the check below prove
        // that nothing else asks for the reset.
        result.consumesFocus = false;
        // Runs after the defaults are set, so a row can override each of them, even the source and
        // the target.
        row.fill(result);
        KFArray* lines = command.textCommandsForResult(result);
        EXPECT_EQ(linesOf(lines), row.lines);
        EXPECT_FALSE(command.resetsFocus());
        // The list is handed over to the caller, who has to release it.
        lines->release();
    }
}

// Building the lines also marks the command: a result that consumes focus, as an unaltered one
// does, is remembered there, and finishing the command then carries out the reset.
TEST_F(BattleCommandTest, AResultThatConsumesFocusMakesTheCommandResetIt) {
    BattleCommand command(handler());
    BattleResult result(mHarlo, mBat);
    KFArray* lines = command.textCommandsForResult(result);
    EXPECT_TRUE(command.resetsFocus());
    lines->release();
}

TEST_F(BattleCommandTest, ACaptureTakesTheEnemyOffTheFieldOnceForEachName) {
    Owned<Combatant> secondBat(combatant(R"({"name": "Bat", "maximumHitPoints": 40})"));
    roster()->addEnemy(secondBat, nullptr);
    roster()->addToTurnList(mBat);
    std::vector<std::string> lines;
    // Both targets are called Bat, so the second attempt meets a name that has already been
    // captured.
    for (Combatant* target : {mBat, secondBat.get()}) {
        BattleCommand command(handler());
        command.setSourceCombatant(mHarlo);
        command.setTargetCombatant(target);
        BattleResult result(mHarlo, target);
        result.isPhysical = false;
        result.isSpecial = true;
        result.captureAttempted = true;
        // Set for both targets. The result only says that the attempt worked; the roster still
        // decides whether the enemy is taken, and its refusal gives the second line.
        result.captured = true;
        KFArray* commands = command.textCommandsForResult(result);
        for (const std::string& line : linesOf(commands)) {
            lines.push_back(line);
        }
        commands->release();
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Harlo successfully captured Bat!",
                                               "...but you've already got one!"}));
    EXPECT_EQ(roster()->capturedEnemies().count(), 1u);
    EXPECT_FALSE(roster()->isEnemy(mBat));
    EXPECT_EQ(roster()->turnList().count(), 0u);
    // The refused bat stays on the field and goes on fighting.
    EXPECT_TRUE(roster()->isEnemy(secondBat));
}

TEST_F(BattleCommandTest, FinishingPutsLinesFollowUpsFocusAndTicksAtTheFrontOnce) {
    // A line runs, with one queued behind it; the finished command is not the current one.
    Owned<BattleTextCommand> running(new BattleTextCommand(handler(), "running", 2.0f));
    Owned<BattleTextCommand> earlier(new BattleTextCommand(handler(), "earlier", 2.0f));
    // The first line added becomes the current command, the second waits in the queue.
    handler()->addCommand(running);
    handler()->addCommand(earlier);
    // Two conditions that each bring a tick at the end of the turn, and focus that the result
    // below uses up.
    mHarlo->setStatus(StatusPoisoned | StatusRegeneration);
    mHarlo->setFocus(2);
    CommandWithFollowUp command(handler());
    command.setSourceCombatant(mHarlo);
    KFArray* given = command.textCommandsForResult(BattleResult(mHarlo, mBat));
    command.finish(given, false, false);
    // The second call must add nothing: each entry appears just once in the queue below.
    command.finish(given, false, false);
    // The queue holds its own references to the lines by now, so the list can go.
    given->release();
    // Everything the command adds goes ahead of the line already waiting: first the lines it was
    // given, then its follow-ups, the focus message and the ticks.
    EXPECT_EQ(linesOf(&handler()->queue()),
              (std::vector<std::string>{
                  "Harlo completely misses!", "follow-up", "Harlo's energy level returned to normal.",
                  "<BattlePoisonDamageCommand>", "<BattlePoisonDamageCommand>", "earlier"}));
    auto* poison = static_cast<BattlePoisonDamageCommand*>(handler()->queue().objectAtIndex(3));
    auto* regeneration = static_cast<BattlePoisonDamageCommand*>(handler()->queue().objectAtIndex(4));
    // The sign tells the two ticks apart: -1 for poison, which hurts, and 1 for regeneration,
    // which heals.
    EXPECT_EQ(poison->factor(), -1.0f);
    EXPECT_EQ(regeneration->factor(), 1.0f);
    EXPECT_EQ(poison->targetCombatant(), mHarlo);
    EXPECT_EQ(mHarlo->focus(), 0);
    // A command that is not the current one leaves the running line alone when it finishes.
    EXPECT_EQ(handler()->currentCommand(), running.get());
    handler()->removeAllCommands();
}

// Harlo is poisoned in every row, so a tick in the queue shows that the battle goes on. When the
// end check finds a side beaten, or is told to force the end, the turn list is emptied instead and
// no tick is added.
TEST_F(BattleCommandTest, TheEndCheckEmptiesTheTurnListInsteadOfTicking) {
    struct {
        const char* name;
        bool checkEnd;
        // Has an effect only together with the check: in the last row it is set alone and the tick
        // still comes.
        bool forceEnd;
        // Given to both enemies, since their side is beaten only when neither is left standing.
        s32 batPoints;
        s32 harloPoints;
        std::vector<std::string> lines;
        bool turnListEmptied;
    } rows[] = {
        {"no check: ticks", false, false, 40, 40, {"<BattlePoisonDamageCommand>"}, false},
        {"nobody beaten: ticks", true, false, 40, 40, {"<BattlePoisonDamageCommand>"}, false},
        {"enemies beaten", true, false, 0, 40, {}, true},
        {"party beaten", true, false, 40, 0, {"The party was defeated."}, true},
        {"forced", true, true, 40, 40, {}, true},
        {"forced without the check: ticks", false, true, 40, 40, {"<BattlePoisonDamageCommand>"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        mBat->setHitPoints(row.batPoints);
        mSlime->setHitPoints(row.batPoints);
        mHarlo->setHitPoints(row.harloPoints);
        // Set again for each row, as is the turn list below, because an earlier row may have
        // changed them.
        mHarlo->setStatus(StatusPoisoned);
        roster()->clearTurnList();
        roster()->addToTurnList(mSlime);
        // A running line keeps the queue from moving on.
        Owned<BattleTextCommand> running(new BattleTextCommand(handler(), "running", 2.0f));
        handler()->addCommand(running);
        BattleCommand command(handler());
        command.setSourceCombatant(mHarlo);
        // Null stands for no lines to add.
        command.finish(nullptr, row.checkEnd, row.forceEnd);
        EXPECT_EQ(linesOf(&handler()->queue()), row.lines);
        EXPECT_EQ(roster()->turnList().count() == 0, row.turnListEmptied);
        // Clears the running line too, so the next row's line becomes current and holds the queue
        // again.
        handler()->removeAllCommands();
    }
}

// Lines of duration 0 have no timer to end them, so the queue moves only through the calls to
// finish().
TEST_F(BattleCommandTest, FinishingTheCurrentCommandMovesTheQueueOnEachTime) {
    Owned<BattleTextCommand> first(new BattleTextCommand(handler(), "first", 0));
    Owned<BattleTextCommand> second(new BattleTextCommand(handler(), "second", 0));
    Owned<BattleTextCommand> third(new BattleTextCommand(handler(), "third", 0));
    for (BattleTextCommand* command : {first.get(), second.get(), third.get()}) {
        handler()->addCommand(command);
    }
    // Finishing the current command starts the next one in the same call.
    first->finish(nullptr, false, false);
    EXPECT_EQ(handler()->currentCommand(), second.get());
    // Already finished and no longer current: nothing starts.
    first->finish(nullptr, false, false);
    EXPECT_EQ(handler()->currentCommand(), second.get());
    // The third line was never shown, which proves that the repeated finish did not push the queue
    // on.
    EXPECT_EQ(mLog.lines(), (std::vector<std::string>{"first", "second"}));
    handler()->removeAllCommands();
}

// Action names have to match exactly, so "Fight" builds nothing. A text command also needs a text
// that is a string: without one, or with a number, there is no command.
TEST_F(BattleCommandTest, TheFactoryBuildsEveryActionAndNothingForAnUnknownOne) {
    struct {
        const char* json;
        // Null marks a row for which no command may be built.
        const char* className;
        // Compared only for text lines. Two seconds is both the default and the minimum: 1, 0, -4
        // and a word all give 2, while 2.5 and 3.5 are kept.
        float duration;
    } rows[] = {
        {R"({"action": "fight", "description": "$sourceName lunges."})", "BattleFightCommand", 0},
        {R"({"action": "text", "text": "Hello", "duration": 1.0})", "BattleTextCommand", 2.0f},
        {R"({"action": "text", "text": "Hello", "duration": 0})", "BattleTextCommand", 2.0f},
        {R"({"action": "text", "text": "Hello"})", "BattleTextCommand", 2.0f},
        {R"({"action": "text", "text": "Hello", "duration": 2.5})", "BattleTextCommand", 2.5f},
        {R"({"action": "text", "text": "Hello", "duration": 3.5})", "BattleTextCommand", 3.5f},
        {R"({"action": "text", "text": "Hello", "duration": -4})", "BattleTextCommand", 2.0f},
        {R"({"action": "text", "text": "Hello", "duration": "long"})", "BattleTextCommand", 2.0f},
        {R"({"action": "text"})", nullptr, 0},
        {R"({"action": "text", "text": 12})", nullptr, 0},
        {R"({"action": "Fight"})", nullptr, 0},
        {R"({"action": "dance"})", nullptr, 0},
        {R"({"description": "no action"})", nullptr, 0},
        {R"({"action": 3})", nullptr, 0},
        {R"({"action": "cast", "spell": "fire1"})", "BattleCastCommand", 0},
        {R"({"action": "use", "item": "potion"})", "BattleUseCommand", 0},
        {R"({"action": "run"})", "BattleRunCommand", 0},
        {R"({"action": "defend"})", "BattleDefendCommand", 0},
        {R"({"action": "callScript", "execute": "x = 1"})", "BattleCallScriptCommand", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        Owned<KFDictionary> dictionary(dictionaryFromText(row.json));
        BattleCommand* command = BattleCommand::commandWithDictionary(handler(), dictionary);
        if (!row.className) {
            EXPECT_EQ(command, nullptr);
            // Nothing was built, so there is nothing to inspect or release.
            continue;
        }
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(text(command->className()), row.className);
        if (auto* line = dynamic_cast<BattleTextCommand*>(command)) {
            EXPECT_EQ(text(line->text()), "Hello");
            EXPECT_EQ(line->duration(), row.duration);
        } else if (auto* fight = dynamic_cast<BattleFightCommand*>(command)) {
            // The placeholder is still in place: the factory stores the description as written,
            // without filling in a name.
            EXPECT_EQ(text(fight->descriptionText()), "$sourceName lunges.");
        }
        // The factory knows only the dictionary, so whoever asked for the command has to set who
        // acts.
        EXPECT_EQ(command->sourceCombatant(), nullptr);
        command->release();
    }
    EXPECT_EQ(BattleCommand::commandWithDictionary(handler(), nullptr), nullptr);
}

// These values need a test of their own because an ordinary minimum does not catch them all: NaN
// compares false with every number, and positive infinity is above any minimum yet still has to
// give two seconds.
TEST_F(BattleCommandTest, ADurationThatIsNotFiniteGivesTwoSeconds) {
    for (double seconds : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(seconds);
        Owned<KFDictionary> dictionary(dictionaryFromText(R"({"action": "text", "text": "Hello"})"));
        // JSON has no notation for such numbers, so the value is put into the parsed dictionary by
        // hand.
        Owned<KFNumber> duration(new KFNumber(seconds));
        dictionary->setObjectForKey(duration, KFString("duration"));
        BattleCommand* command = BattleCommand::commandWithDictionary(handler(), dictionary);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(static_cast<BattleTextCommand*>(command)->duration(), 2.0f);
        command->release();
    }
}

TEST_F(BattleCommandTest, RetargetingReplacesADeadCapturedOrFledTargetFromItsSide) {
    // A second party member, so that a living one is left to draw when Harlo is down.
    Owned<Combatant> mira(combatant(R"({"name": "Mira", "maximumHitPoints": 40})"));
    roster()->addPartyMember(mira, nullptr);
    struct {
        const char* name;
        std::function<void()> setUp;
        Combatant* target;
        // Lets a dead target stand, but not one that was captured or has fled: those are replaced
        // even when this is true.
        bool allowDead;
        // The random numbers fed to the draw, and by their count also how many draws are expected.
        // A number is used even with a single candidate left, and any value then picks it: 3 gives
        // the slime and 7 gives Mira.
        std::vector<u32> draws;
        Combatant* expected;
    } rows[] = {
        {"living target stays", [] {}, mBat, false, {}, mBat},
        {"dead enemy, another drawn", [this] { mBat->setHitPoints(0); }, mBat, false, {3}, mSlime},
        {"dead enemy allowed", [this] { mBat->setHitPoints(0); }, mBat, true, {}, mBat},
        {"dead member, a living member drawn",
         [this] { mHarlo->setHitPoints(0); },
         mHarlo,
         false,
         {7},
         mira.get()},
        {"captured enemy", [this] { roster()->captureEnemy(mBat, true); }, mBat, true, {0}, mSlime},
        {"fled enemy", [this] { roster()->removeCombatant(mBat); }, mBat, true, {0}, mSlime},
        {"nobody living on the side",
         [this] {
             // With both enemies down nobody can replace the bat. It is still on the field, so it
             // stays the target and no number is drawn.
             mBat->setHitPoints(0);
             mSlime->setHitPoints(0);
         },
         mBat,
         false,
         {},
         mBat},
        // A target gone from the field is no target at all when nobody can take its place.
        {"fled enemy, nobody living on the side",
         [this] {
             roster()->removeCombatant(mBat);
             mSlime->setHitPoints(0);
         },
         mBat,
         false,
         {},
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (Combatant* c : {mHarlo, mBat, mSlime, mira.get()}) {
            // Undoes the deaths of the row before, so each row starts with everybody alive.
            c->setHitPoints(40);
        }
        row.setUp();
        size_t before = mRandom->drawn();
        for (u32 value : row.draws) {
            mRandom->push(value);
        }
        BattleCommand command(handler());
        command.setTargetCombatant(row.target);
        command.retargetIfNeeded(row.allowDead);
        EXPECT_EQ(command.targetCombatant(), row.expected);
        // Checks that no number is taken where the target stays or nobody can replace it, since an
        // extra draw would shift every later random result.
        EXPECT_EQ(mRandom->drawn() - before, row.draws.size());
        // Puts a captured or fled enemy back for the next row.
        if (!roster()->isEnemy(mBat)) {
            // Captures are remembered by name, so the list has to be emptied for a later row to
            // capture the bat again.
            roster()->removeAllCapturedEnemies();
            roster()->addEnemy(mBat, nullptr);
        }
    }
}
