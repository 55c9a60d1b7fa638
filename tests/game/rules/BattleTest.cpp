/*
 * Plays whole battles and checks their lines, random draws and state, then the bookkeeping around
 * them: numbering, the list of live battles, rewards and the field. Scripted tests build a battle
 * from JSON records, choose commands, push the numbers the round will draw in exact order and play
 * the round; one number too many or too few shifts the meaning of those behind it. Other fixtures
 * add a recording screen or work from a seed. The last part fights hundreds of random battles and
 * checks that they end, keep points in range and repeat exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "game/rules/BattleFightCommand.h"
#include "game/rules/Item.h"
#include "game/rules/RuleTables.h"
#include "game/world/Actor.h"
#include "support/AllocationCounter.h"
#include "support/BattleRoundTestSupport.h"

using battletest::BattleRoundTest;
using battletest::BattleTest;
using battletest::foolish;
using battletest::Lines;
using battletest::Owned;
using battletest::RecordingBattleField;
using battletest::unit;
using rulestest::text;
using rulestest::valueForRoll;

namespace {

const char* const kSixEnemies[] = {"Bat", "Slime", "Wolf", "Crab", "Imp", "Rat"};

// The battle on a screen of the tests' own, which asks nothing of a game.
class BattleScreenTest : public battletest::BattleScreenTestOf<battletest::RecordingBattleScreen> {};

} // namespace

TEST_F(BattleRoundTest, AnOffScreenBattleFoughtToTheEndLeavesTheLiveListIdle) {
    begin({unit("Harlo", 50, 30, "\"strength\": 20")},
          {unit("Bat", 0, 10, "\"defeatText\": \"$sourceName falls.\"")});
    chooseFight(named("Harlo"), named("Bat"), "$sourceName swings at $targetName.");
    // The shuffle of the one enemy, then hit, critical, damage and sound of the blow: 18 damage
    // against 10 points. The Bat falls before its turn and draws nothing.
    push({0, 0, valueForRoll(0.99), 0, 0});
    playRound();
    EXPECT_EQ(shown(), (Lines{"Harlo swings at Bat.", "Bat is hit for 18 damage!", "Bat falls."}));
    EXPECT_EQ(mBattle->state(), BattleStateIdle);
    // A battle that has ended is off the live list.
    EXPECT_EQ(Battle::allBattles()->count(), 0u);
}

TEST_F(BattleRoundTest, TurnsGoByAgilityWithTiesToTheEarlierAndAtMostThePartyPlusThreeEnemies) {
    // Draws come in order: one per shuffled enemy, then one for the aim of each enemy that acts,
    // even when it has nothing to do. In the row of one against six, 11 mod 6 takes index 5, Rat;
    // 5 mod 5 takes Bat; 7 mod 4 takes index 3 of the four left, Imp; 4 mod 3 takes Wolf. One
    // member plus three lets those four act. A fallen member still counts for that limit.
    struct Row {
        const char* name;
        std::vector<std::string> members;
        std::vector<std::string> enemies;
        std::function<void(BattleRoundTest*)> setUp;
        std::vector<u32> draws;
        Lines lines;
    } rows[] = {
        {"ties: party order, then enemies",
         {unit("Harlo", 10), unit("Mira", 10)},
         {unit("Bat", 10)},
         nullptr,
         {0, 0},
         {foolish("Harlo"), foolish("Mira"), foolish("Bat")}},
        {"agilityup acts earlier",
         {unit("Harlo", 10), unit("Mira", 10, 30, "\"status\": \"agilityup\"")},
         {unit("Bat", 15)},
         nullptr,
         {0, 0},
         {foolish("Mira"), foolish("Bat"), foolish("Harlo")}},
        // The shuffle draws mod 6, 5, 4, 3, 2, 1: Rat, Bat, Imp, Wolf, Slime, Crab; four of them act.
        {"one member against six",
         {unit("Harlo", 0)},
         {unit("Bat", 0), unit("Slime", 0), unit("Wolf", 0), unit("Crab", 0), unit("Imp", 0), unit("Rat", 0)},
         nullptr,
         {11, 5, 7, 4, 2, 9, 0, 0, 0, 0},
         {foolish("Harlo"), foolish("Rat"), foolish("Bat"), foolish("Imp"), foolish("Wolf")}},
        {"two members, one fallen: five enemies",
         {unit("Harlo", 0), unit("Mira", 0)},
         {unit("Bat", 0), unit("Slime", 0), unit("Wolf", 0), unit("Crab", 0), unit("Imp", 0), unit("Rat", 0)},
         [](BattleRoundTest* t) { t->named("Mira")->setHitPoints(0); },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {foolish("Harlo"), foolish("Bat"), foolish("Slime"), foolish("Wolf"), foolish("Crab"),
          foolish("Imp")}},
        {"the fallen and the captured are skipped",
         {unit("Harlo", 0)},
         {unit("Bat", 9), unit("Slime", 9), unit("Wolf", 0)},
         [](BattleRoundTest* t) {
             t->named("Bat")->setHitPoints(0);
             t->mBattle->combatants()->captureEnemy(t->named("Slime"), true);
         },
         {1, 0, 0},
         {foolish("Harlo"), foolish("Wolf")}},
        {"a sleeper sleeps whatever it chose",
         {unit("Harlo", 50, 30, "\"status\": \"asleep\", \"strength\": 20")},
         {unit("Bat", 0)},
         [](BattleRoundTest* t) { t->chooseFight(t->named("Harlo"), t->named("Bat"), "Swing!"); },
         {0, valueForRoll(0.01), 0},
         {"Harlo is still asleep!", foolish("Bat")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        begin(row.members, row.enemies);
        // Rows without preparation leave it empty, and calling an empty std::function would throw.
        if (row.setUp) {
            row.setUp(this);
        }
        // Counted from here, so that draws made while the battle was set up stay out of the
        // comparison; the round must use exactly as many numbers as were scripted.
        size_t before = mRandom->drawn();
        push(row.draws);
        playRound();
        EXPECT_EQ(shown(), row.lines);
        EXPECT_EQ(mRandom->drawn() - before, row.draws.size());
        EXPECT_EQ(mBattle->state(), BattleStatePartyInput);
        // A command lasts for one round; none may be left over for the next.
        for (Combatant* c : mCombatants) {
            EXPECT_EQ(c->battleCommand(), nullptr);
        }
        TearDownBattle();
    }
}

TEST_F(BattleRoundTest, AnEnemyDrawsFromItsListAndSitsAroundWithoutAUsableCommand) {
    const char* const three =
        R"("battleCommands": [{"action": "text", "text": "one"}, {"action": "text", "text": "two"},
                                                    {"action": "text", "text": "three"}])";
    // The draws are the shuffle, the entry and the aim. 5 mod 3 picks index 2, the third text.
    // Without a list, or with an empty one, no entry is drawn, which leaves two numbers; an
    // unusable entry is still drawn first, so those rows need three. A null line expects the Bat
    // to sit around.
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
        // The Bat's agility of 10 puts its line ahead of Harlo's.
        EXPECT_EQ(mLog.lines(), (Lines{row.line ? row.line : foolish("Bat"), foolish("Harlo")}));
        TearDownBattle();
    }
}

TEST_F(BattleRoundTest, ALineWithNothingToDoStaysTwoSeconds) {
    begin({unit("Harlo", 0)}, {unit("Bat", 10)});
    push({0, 0});
    mBattle->partyInputDone();
    // A step of no time lets the first command start.
    step(0);
    ASSERT_EQ(mLog.lines(), Lines{foolish("Bat")});
    step(1.5f);
    step(0.25f);
    // 1.75 seconds have gone and the line still stands.
    EXPECT_EQ(mLog.lines(), Lines{foolish("Bat")});
    // This makes two seconds exactly, and the next turn takes over.
    step(0.25f);
    EXPECT_EQ(mLog.lines(), (Lines{foolish("Bat"), foolish("Harlo")}));
    step(2.0f);
    step(0);
    EXPECT_EQ(mBattle->state(), BattleStatePartyInput);
}

TEST_F(BattleRoundTest, AnEnemyAimsAtALivingMemberDrawnModTheirCount) {
    begin({unit("Harlo", 0), unit("Mira", 0), unit("Tam", 0)},
          {unit("Bat", 99, 30, R"("strength": 20, "battleCommands": [{"action": "fight"}])")});
    // Falling takes Mira out of the count, so the aim is drawn mod 2 and index 1 is Tam, not her.
    named("Mira")->setHitPoints(0);
    // The shuffle, the entry, the aim (3 mod 2: Tam), then the attack's four draws.
    push({0, 0, 3, 0, valueForRoll(0.99), 0, 0});
    playRound();
    // The fight entry has no text, hence the empty first line.
    EXPECT_EQ(shown(), (Lines{"", "Tam is hit for 18 damage!", foolish("Harlo"), foolish("Tam")}));
    EXPECT_EQ(named("Tam")->hitPoints(), 12);
    EXPECT_EQ(named("Harlo")->hitPoints(), 30);
}

TEST_F(BattleRoundTest, AFightHitsMissesAndFellsWithTheRulesNumbers) {
    // A roll this high misses the critical chance; the row with luck 99 draws 0 there instead.
    const u32 noCritical = valueForRoll(0.99);
    // A vitality of 80 makes defense 40, and the blow still does 1 damage. A miss draws one number
    // after the failed hit instead of three. The defeat row stops at six draws, as no enemy lives
    // to aim. The dead target row has one more before the hit, which picks the replacement.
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
        {"18 damage",
         "",
         "",
         nullptr,
         {0, 0, 0, noCritical, 0, 0, 0, 0},
         {"Harlo swings.", "Bat is hit for 18 damage!", foolish("Bat"), foolish("Slime")},
         "Bat",
         32,
         BattleStatePartyInput},
        {"1 against defense 40",
         "",
         R"("vitality": 80)",
         nullptr,
         {0, 0, 0, noCritical, 0, 0, 0, 0},
         {"Harlo swings.", "Bat is hit for 1 damage!", foolish("Bat"), foolish("Slime")},
         "Bat",
         49,
         BattleStatePartyInput},
        {"a critical 6 against defense 30",
         R"("luck": 99)",
         R"("vitality": 60)",
         nullptr,
         {0, 0, 0, 0, 0, 0, 0, 0},
         {"Harlo swings.", "Bat is hit for 6 damage!", foolish("Bat"), foolish("Slime")},
         "Bat",
         44,
         BattleStatePartyInput},
        {"a miss",
         "",
         "",
         nullptr,
         {0, 0, valueForRoll(0.99), 2, 0, 0},
         {"Harlo swings.", "Harlo completely misses!", foolish("Bat"), foolish("Slime")},
         "Bat",
         50,
         BattleStatePartyInput},
        {"a defeat ends the battle",
         "",
         R"("defeatText": "$sourceName falls out of the sky.")",
         [](BattleRoundTest* t) {
             // Exactly the damage dealt, so the Bat drops to 0; with the Slime down already, no
             // enemy is left and the battle ends.
             t->named("Bat")->setHitPoints(18);
             t->named("Slime")->setHitPoints(0);
         },
         {0, 0, 0, noCritical, 0, 0},
         {"Harlo swings.", "Bat is hit for 18 damage!", "Bat falls out of the sky."},
         "Bat",
         0,
         BattleStateIdle},
        {"a dead target is replaced",
         "",
         "",
         [](BattleRoundTest* t) { t->named("Bat")->setHitPoints(0); },
         {0, 0, 0, 0, noCritical, 0, 0, 0},
         {"Harlo swings.", "Slime is hit for 18 damage!", foolish("Slime")},
         "Slime",
         32,
         BattleStatePartyInput},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The extra fields go in behind a comma that is added just when there are some, as JSON
        // allows no trailing one.
        std::string harloMore =
            std::string(R"("strength": 20)") + (row.harlo.empty() ? "" : ", " + row.harlo);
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
        // A battle stays on the live list for as long as it goes on.
        EXPECT_EQ(Battle::allBattles()->containsObject(mBattle), row.after != BattleStateIdle);
        TearDownBattle();
    }
}


TEST_F(BattleScreenTest, TheIntroductionShowsTheFirstEnemysTextForFourSecondsBeforeThePartysInput) {
    mBattle = newBattle();
    mScreen->setBattle(mBattle);
    mBattle->combatants()->addPartyMember(add(unit("Harlo", 0)), nullptr);
    mBattle->combatants()->addEnemy(
        add(unit("Bat", 0, 30, R"("introductionText": "$sourceName swoops in!")")), nullptr);
    mBattle->combatants()->addEnemy(add(unit("Slime", 0, 30, R"("introductionText": "Ooze.")")), nullptr);
    mBattle->start();
    mBattle->showIntroduction();
    // With two kinds of enemy the line names both, and neither one's own text is used.
    EXPECT_EQ(mLog.lines(), Lines{"A Bat and a Slime draw near!"});
    step(2.0f);
    step(1.5f);
    // 3.5 seconds have gone: the round still waits and no member has been asked.
    EXPECT_EQ(mBattle->state(), BattleStateRoundPending);
    EXPECT_EQ(std::count(mScreen->calls.begin(), mScreen->calls.end(), "beginNextMemberInput"), 0);
    step(0.5f);
    EXPECT_EQ(mBattle->state(), BattleStatePartyInput);
    EXPECT_EQ(std::count(mScreen->calls.begin(), mScreen->calls.end(), "beginNextMemberInput"), 1);
}

// The opening line counts the enemies of the first one's kind: two slimes are not "A slime";
// enemies of more than one kind are each named, kind by kind.
TEST_F(BattleRoundTest, SeveralEnemiesOfTheFirstKindAreIntroducedTogether) {
    const std::string slime = unit("Slime", 0, 30, R"("displayName": "Green Slime",
        "introductionText": "A $sourceName oozes closer!", "groupIntroductionText": "$count Green Slimes ooze closer!")");
    const std::string bat = unit("Bat", 0, 30, R"("introductionText": "A $sourceName swoops down!")");
    const std::string wolf = unit("Wolf", 0, 30, R"("combatantID": "Wolf")");
    // One enemy alone uses its own text, several of one kind the group text with their count.
    // Mixed kinds are listed by kind, so slime, bat, slime reads slime, slime, bat. Without a
    // group text the first is named and the rest counted: three bats give Bat and 2 more. Two
    // enemies named Wolf with different identifiers do not count as such a group.
    struct {
        const char* name;
        std::vector<std::string> enemies;
        const char* line;
    } rows[] = {
        {"one slime", {slime}, "A Green Slime oozes closer!"},
        {"two slimes", {slime, slime}, "2 Green Slimes ooze closer!"},
        {"two slimes and a bat", {slime, bat, slime}, "A Green Slime, a Green Slime and a Bat draw near!"},
        {"a slime before a bat", {slime, bat}, "A Green Slime and a Bat draw near!"},
        {"a bat before a slime", {bat, slime}, "A Bat and a Green Slime draw near!"},
        {"a name after a vowel", {bat, unit("Imp", 0, 30, R"("displayName": "Ember Imp")")},
         "A Bat and an Ember Imp draw near!"},
        {"three bats without a group line", {bat, bat, bat}, "Bat and 2 more draw near!"},
        {"the kind is the identifier", {wolf, unit("Wolf", 0, 30, R"("combatantID": "Wolf2")")},
         "A generic combatant draws near!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        mBattle = newBattle();
        for (const std::string& json : row.enemies) {
            mBattle->combatants()->addEnemy(add(json), nullptr);
        }
        mBattle->start();
        mBattle->showIntroduction();
        EXPECT_EQ(mLog.lines(), Lines{row.line});
        TearDownBattle();
    }
}

TEST_F(BattleScreenTest, ARoundThatGoesOnClearsEveryDefendingBitAndAsksForInputAgain) {
    beginOnScreen({unit("Harlo", 0)}, {unit("Bat", 10)});
    // Set on both sides, as the bit must go from members and enemies alike when the round ends.
    named("Harlo")->addStatus(StatusDefend);
    named("Bat")->addStatus(StatusDefend);
    push({0, 0});
    playRound();
    EXPECT_EQ(mScreen->calls, (Lines{"endPartyInput", "highlight:none", "beginNextMemberInput"}));
    EXPECT_EQ(named("Harlo")->status() & StatusDefend, 0u);
    EXPECT_EQ(named("Bat")->status() & StatusDefend, 0u);
    EXPECT_GT(mScreen->skipModes, 0);
}

TEST_F(BattleScreenTest, AScreenWithoutMemberInputStartsTheRoundAtOnce) {
    mScreen->memberInputAnswer = false;
    // Pushed before the battle begins: with no member input to wait for, the round draws its
    // numbers inside beginOnScreen().
    push({0, 0});
    beginOnScreen({unit("Harlo", 0)}, {unit("Bat", 10)});
    EXPECT_EQ(mBattle->state(), BattleStatePartyInput);
    auto* line = dynamic_cast<BattleTextCommand*>(mBattle->commandHandler()->currentCommand());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(text(line->text()), foolish("Bat"));
}

TEST_F(BattleScreenTest, ABattleDestroyedOnTheScreenLeavesTheScreenWithout) {
    Battle* battle = newBattle();
    mScreen->setBattle(battle);
    // This is the last hold on the battle: the screen points at it without keeping it alive, so
    // the pointer has to be cleared as the battle goes.
    battle->release();
    EXPECT_EQ(mScreen->battle(), nullptr);
}

// The battle keeps the field a screen gives it: it steps it with every update, empties it when
// the battle ends, and lets it go when another replaces it or when the battle goes.
TEST_F(BattleTest, ABattleStepsTheFieldItKeepsEmptiesItAtTheEndAndLetsItGo) {
    Battle* battle = newBattle();
    EXPECT_EQ(battle->fieldController(), nullptr);
    // Without a field there is nothing to step or empty.
    battle->update(0.25f);
    battle->end();
    Owned<RecordingBattleField> field(new RecordingBattleField());
    battle->setFieldController(field);
    // Setting the same field again must leave one hold, not two: the count stays at the test's own
    // plus the battle's.
    battle->setFieldController(field);
    EXPECT_EQ(battle->fieldController(), field.get());
    EXPECT_EQ(field->retainCount(), 2);
    battle->update(0.25f);
    battle->update(0.5f);
    EXPECT_EQ(field->steps, 2);
    EXPECT_FLOAT_EQ(field->stepped, 0.75f);
    EXPECT_EQ(field->calls, Lines{});
    // The field is emptied even though this battle was not started and has been ended once before.
    battle->end();
    EXPECT_EQ(field->calls, Lines{"clear"});

    Owned<RecordingBattleField> second(new RecordingBattleField());
    battle->setFieldController(second);
    EXPECT_EQ(field->retainCount(), 1);
    EXPECT_EQ(second->retainCount(), 2);
    // Released without another end(), the battle still gives back its hold on the field.
    battle->release();
    EXPECT_EQ(second->retainCount(), 1);
    EXPECT_EQ(second->steps, 0);
}

TEST_F(BattleTest, EachStartTakesTheNextBattleIDAndASecondStartKeepsTheFirst) {
    Owned<Battle> first(newBattle());
    Owned<Battle> second(newBattle());
    // The numbers are taken at start(), in the order of starting; the repeated start() below takes
    // none, so the second battle gets the very next one.
    u32 next = Battle::nextBattleID();
    EXPECT_FALSE(first->hasStarted());
    first->start();
    first->start();
    second->start();
    EXPECT_EQ(first->battleID(), next);
    EXPECT_EQ(second->battleID(), next + 1);
    EXPECT_EQ(Battle::nextBattleID(), next + 2);
    EXPECT_TRUE(first->hasStarted());
    EXPECT_EQ(Battle::allBattles()->count(), 2u);
    // Ending twice is allowed.
    first->end();
    first->end();
    second->end();
}

TEST_F(BattleTest, TheFirstBattleOfAProcessIsNumberOne) {
    // The threadsafe style runs the test binary anew for the child, so no battle of another test
    // has moved the counter there; a plain fork would inherit the parent's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The result reaches the parent as the exit code: 0 when the first number was 1.
    EXPECT_EXIT(
        {
            Battle* battle = new Battle();
            battle->start();
            u32 id = battle->battleID();
            battle->end();
            battle->release();
            std::exit(id == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(BattleTest, AWalkOfTheLiveListOutlivesABattleThatEndsDuringIt) {
    Battle* battle = newBattle();
    battle->start();
    // The live list keeps a started battle alive, so the test can give up its own hold.
    battle->release();
    // From here the walk's list holds the battle as well, so it outlasts end(), which takes it off
    // the live list.
    KFRef<KFArray> walk = Battle::allBattles();
    battle->end();
    EXPECT_EQ(Battle::allBattles()->count(), 0u);
    ASSERT_EQ(walk->count(), 1u);
    // Still alive: the walk holds it.
    EXPECT_EQ(static_cast<Battle*>(walk->objectAtIndex(0))->state(), BattleStateRoundPending);
    // An update after the end must do no harm, since a walk may reach such a battle after it has
    // ended.
    static_cast<Battle*>(walk->objectAtIndex(0))->update(0);
}

TEST_F(BattleTest, AWalkerThatChangesItsCopyLeavesTheLiveListAsItWas) {
    Owned<Battle> first(newBattle());
    Owned<Battle> second(newBattle());
    first->start();
    second->start();
    {
        // The list handed out may be the very one the next caller would get, so a change to it
        // must not show up in the next answer.
        KFRef<KFArray> walk = Battle::allBattles();
        walk->removeObject(first.get());
    }
    KFRef<KFArray> live = Battle::allBattles();
    ASSERT_EQ(live->count(), 2u);
    EXPECT_EQ(live->objectAtIndex(0), first.get());
    first->end();
    second->end();
    // A list already handed out keeps its two battles; the next ask sees none.
    EXPECT_EQ(live->count(), 2u);
    EXPECT_EQ(Battle::allBattles()->count(), 0u);
}

// The main loop asks for the live battles every frame: while the list stands still each ask hands
// out the same list, with no battle as with two, and costs no allocation.
TEST_F(BattleTest, AskingForTheLiveBattlesEachFrameCostsNothingWhileTheyStay) {
    // The same empty list both times, compared by address.
    EXPECT_EQ(Battle::allBattles().get(), Battle::allBattles().get());
    Owned<Battle> first(newBattle());
    Owned<Battle> second(newBattle());
    first->start();
    second->start();
    KFRef<KFArray> published = Battle::allBattles();
    EXPECT_EQ(Battle::allBattles().get(), published.get());
    // Let go, so that the loop below asks without this test holding the list as well.
    published.reset();
    // Where allocations cannot be counted, this part is skipped.
    if (AllocationCounter::isAvailable()) {
        AllocationCounter counter;
        for (int frame = 0; frame < 10; frame++) {
            EXPECT_EQ(Battle::allBattles()->count(), 2u);
        }
        EXPECT_EQ(counter.count(), 0u);
    }
    first->end();
    second->end();
    if (AllocationCounter::isAvailable()) {
        // The counter starts after both battles have ended, so whatever their ending allocates is
        // not counted.
        AllocationCounter counter;
        EXPECT_EQ(Battle::allBattles()->count(), 0u);
        EXPECT_EQ(counter.count(), 0u) << "no battle: the one empty list";
    }
}

TEST_F(BattleTest, ABattleIsInescapableByItsFlagOrByAnyEnemy) {
    Owned<Battle> battle(newBattle());
    EXPECT_FALSE(battle->isInescapable());
    battle->setInescapable(true);
    EXPECT_TRUE(battle->isInescapable());
    // The flag is down again, so that the answers below depend on the enemies alone.
    battle->setInescapable(false);
    Owned<Combatant> bat(combatant(R"({"name": "Bat", "maximumHitPoints": 5})"));
    Owned<Combatant> boss(combatant(R"({"name": "Imp", "maximumHitPoints": 5, "inescapable": true})"));
    battle->combatants()->addEnemy(bat, nullptr);
    EXPECT_FALSE(battle->isInescapable());
    battle->combatants()->addEnemy(boss, nullptr);
    EXPECT_TRUE(battle->isInescapable());
}

TEST_F(BattleTest, RewardsSumUpAndTheItemListIsHandedOutAsACopy) {
    Owned<Battle> battle(newBattle());
    battle->addExperience(30);
    battle->addExperience(12);
    battle->addGold(5);
    battle->addGold(7);
    EXPECT_EQ(battle->experience(), 42);
    EXPECT_EQ(battle->gold(), 12);
    battle->setExperience(3);
    battle->setGold(4);
    EXPECT_EQ(battle->experience(), 3);
    EXPECT_EQ(battle->gold(), 4);
    // Summed wide: two of the most an enemy brings do not wrap.
    for (int i = 0; i < 2; i++) {
        battle->addExperience(0x7fffffff);
        battle->addGold(0x7fffffff);
    }
    // These are 3 + 4294967294 and, for the gold, 4 + 4294967294; the s64 keeps the expected value
    // itself from overflowing an int.
    EXPECT_EQ(battle->experience(), 3 + 2 * s64(0x7fffffff));
    EXPECT_EQ(battle->gold(), 4 + 2 * s64(0x7fffffff));
    battle->addItem(item("herb"));
    // Null adds no entry, which is why the potion stands at index 1 below.
    battle->addItem(nullptr);
    battle->addItem(item("potion"));
    KFRef<KFArray> items = battle->items();
    ASSERT_EQ(items->count(), 2u);
    // Emptying the list that was handed out must not empty the battle's own.
    items->removeAllObjects();
    EXPECT_EQ(battle->items()->count(), 2u);
    EXPECT_EQ(battle->items()->objectAtIndex(1), item("potion"));
    battle->removeAllItems();
    EXPECT_EQ(battle->items()->count(), 0u);
}

namespace {

// Notes any change that leaves a combatant's points outside 0 and its maximum.
class PointsWatcher : public CombatantListener {
public:
    void combatantStatusDidChange(Combatant*, u32) override {}
    void combatantHitPointsDidChange(Combatant* c, s32) override {
        // The call comes after the change, so the combatant's current points are the ones to
        // judge.
        if (c->hitPoints() < 0 || c->hitPoints() > c->maximumHitPoints()) {
            outOfRange++;
        }
    }
    void combatantMagicPointsDidChange(Combatant*, s32) override {}
    int outOfRange = 0;
};

const char* const kMemberNames[] = {"Harlo", "Mira", "Oskar", "Tam"};
const char* const kEnemyNames[] = {"Bat", "Slime", "Wolf", "Crab", "Imp", "Ghoul", "Rat", "Newt"};

class RandomBattleTest : public BattleTest {
protected:
    // The log holds the final points and the whole course of the lines, so comparing two logs
    // compares two battles.
    struct Outcome {
        std::string log;
        int rounds = 0;
        bool ended = false;
        int outOfRange = 0;
    };

    // One battle of the seed, fought off screen with every line skipped.
    Outcome fight(u32 seed) {
        // Two generators share the seed: this one builds the battle and picks commands, the other
        // gives the rules their rolls. Both start afresh with each call, so the same seed repeats
        // the same battle.
        std::mt19937 pick(seed);
        auto below = [&pick](u32 n) { return (u32)(pick() % n); };
        battletest::SeededRandomSource* rolls = new battletest::SeededRandomSource(seed);
        RandomSource::setSharedSource(rolls);
        // The shared slot keeps the source from here on.
        rolls->release();
        mLog.entries.clear();

        std::vector<Combatant*> members;
        std::vector<Combatant*> enemies;
        auto make = [&](const char* name, bool enemy) {
            // One in five sleeps and one in five of the rest is poisoned: about 20, 16 and 64
            // percent.
            std::string status = below(5) == 0 ? "asleep" : below(5) == 0 ? "poison" : "normal";
            // Points start at 1 or more, so nobody enters the battle fallen. The dance entry is
            // unusable and lets some enemy turns idle.
            std::string json = unit(name, (int)below(100), 1 + (int)below(100),
                                    "\"strength\": " + std::to_string(below(40)) + ", \"vitality\": " +
                                        std::to_string(below(40)) + ", \"status\": \"" + status + "\"" +
                                        (enemy ? R"(, "battleCommands": [{"action": "fight"},
                                                   {"action": "text", "text": "$sourceName hisses."},
                                                   {"action": "dance"}])"
                                               : ""));
            return combatant(json);
        };
        // At most 4 members and 8 enemies, the lengths of the two name lists.
        u32 memberCount = 1 + below(4);
        u32 enemyCount = 1 + below(8);
        for (u32 i = 0; i < memberCount; i++) {
            members.push_back(make(kMemberNames[i], false));
        }
        for (u32 i = 0; i < enemyCount; i++) {
            enemies.push_back(make(kEnemyNames[i], true));
        }
        PointsWatcher watcher;
        Battle* battle = newBattle();
        for (Combatant* c : members) {
            battle->combatants()->addPartyMember(c, nullptr);
            c->addListener(&watcher);
        }
        for (Combatant* c : enemies) {
            battle->combatants()->addEnemy(c, nullptr);
            c->addListener(&watcher);
        }
        battle->start();
        battle->showIntroduction();

        Outcome outcome;
        // Both bounds are there for a battle that does not end: the loop then gives up with ended
        // still false, which the test reports.
        for (int presses = 0; presses < 200000 && outcome.rounds <= 2000; presses++) {
            // Leaving the live list is the sign of the end; the test's own hold keeps the pointer
            // valid for the question.
            if (!Battle::allBattles()->containsObject(battle)) {
                outcome.ended = true;
                break;
            }
            if (battle->state() == BattleStatePartyInput) {
                chooseCommands(battle, members, below);
                battle->partyInputDone();
                outcome.rounds++;
            }
            press(battle);
        }
        // This closes a battle the loop gave up on; for a finished one it repeats an end already
        // made.
        battle->end();
        battle->release();
        for (Combatant* c : members) {
            outcome.log += text(c->name()) + "=" + std::to_string(c->hitPoints()) + " ";
        }
        for (Combatant* c : enemies) {
            outcome.log += text(c->name()) + "=" + std::to_string(c->hitPoints()) + " ";
        }
        for (const std::string& entry : mLog.entries) {
            outcome.log += entry + "\n";
        }
        // The roster is gone: a change now reaches only the watcher.
        for (Combatant* c : members) {
            // Done after the points were logged, so it does not change the transcript; at full
            // points the extra one must be held back at the maximum.
            c->setHitPoints(c->hitPoints() + 1);
            // The watcher is a local of this call, so it has to be taken off before it goes.
            c->removeListener(&watcher);
            c->release();
        }
        for (Combatant* c : enemies) {
            c->setHitPoints(c->hitPoints() + 1);
            c->removeListener(&watcher);
            c->release();
        }
        // Read last, so that the changes just made count as well.
        outcome.outOfRange = watcher.outOfRange;
        return outcome;
    }

    // A fallen member, a field without living enemies or one chance in three leaves the member
    // without a command. The conditions run left to right, so below(3) is drawn just for a living
    // member with somebody to hit; another order would shift the numbers that follow.
    template <class Below>
    void chooseCommands(Battle* battle, const std::vector<Combatant*>& members, Below& below) {
        for (Combatant* member : members) {
            KFRef<KFArray> living = battle->combatants()->livingEnemies();
            if (!member->isAlive() || living->count() == 0 || below(3) == 0) {
                continue;
            }
            Owned<BattleFightCommand> fight(new BattleFightCommand(battle->commandHandler(), KFString("")));
            fight->setSourceCombatant(member);
            fight->setTargetCombatant(static_cast<Combatant*>(living->objectAtIndex(below(living->count()))));
            // The member holds the command now; the Owned gives up its part at the end of the
            // pass.
            member->setBattleCommand(fight);
        }
    }
};

} // namespace

TEST_F(RandomBattleTest, EveryRandomBattleEndsKeepsPointsInRangeAndReplaysTheSame) {
    // The rolls come from seeded sources, so there are no scripted draws to check.
    mChecksDraws = false;
    // fight() puts its own source into the shared slot, which lets go of this one; the extra hold
    // keeps it alive until it is put back below.
    mRandom->retain();
    int longest = 0;
    int withHits = 0;
    for (u32 seed = 1; seed <= 300; seed++) {
        SCOPED_TRACE(seed);
        Outcome first = fight(seed);
        EXPECT_TRUE(first.ended);
        EXPECT_LE(first.rounds, 2000);
        EXPECT_EQ(first.outOfRange, 0);
        EXPECT_EQ(Battle::allBattles()->count(), 0u);
        longest = std::max(longest, first.rounds);
        withHits += first.log.find(" is hit ") != std::string::npos ? 1 : 0;
        // Every tenth seed is fought a second time, 30 in all, and must give the same log.
        if (seed % 10 == 0) {
            EXPECT_EQ(fight(seed).log, first.log);
        }
    }
    // The battles are real fights, not lines only.
    EXPECT_GT(withHits, 250);
    RandomSource::setSharedSource(mRandom);
    mRandom->release();
}
