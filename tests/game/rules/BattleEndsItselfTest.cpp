#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/rules/BattleDismissCommand.h"
#include "support/ActionCueTestSupport.h"
#include "support/BattleRoundTestSupport.h"

// A battle is kept alive by nothing but the list of live battles while it plays: the test lets
// go of its own reference, the step below walks the list without a copy of its own, and a cue
// or a screen that closes ends the battle in the middle of the battle's own call. Whatever the
// call still reads of the battle, its queue or its command after that must have been held by
// the call itself; under the address sanitizer a read of the freed battle fails the test.
namespace {

using battletest::Lines;
using battletest::Owned;
using battletest::RecordingBattleScreen;
using battletest::unit;
using cuetest::ActionCueTable;
using cuetest::actionsOf;

const char* const kEnemyWithList = R"("battleCommands": [{"action": "text", "text": "The enemy hisses."}])";

// A battle screen that goes as the game's screen goes: it lets go of the battle it shows and
// ends it. It goes when the battle asks it to finish or to dismiss, as the row says, or when a
// cue closes it.
class ClosingScreen : public RecordingBattleScreen {
public:
    explicit ClosingScreen(Lines* log) : mLog(log) {}
    void finishBattle() override {
        RecordingBattleScreen::finishBattle();
        if (closesOn == "finishBattle") {
            close("finishBattle");
        }
    }
    void dismiss(bool animated) override {
        RecordingBattleScreen::dismiss(animated);
        if (closesOn == "dismiss") {
            close("dismiss");
        }
    }
    bool isConsoleFinished() const override { return consoleFinished; }
    void close(const std::string& by) {
        if (KFRef<Battle> shown = battle()) {
            setBattle(nullptr);
            shown->end();
            mLog->push_back("ended by " + by);
        }
    }

    std::string closesOn;
    bool consoleFinished = true;

private:
    Lines* mLog;
};

// Public: the rows of the table reach the fixture through a pointer of their own.
class BattleEndsItselfTest : public battletest::BattleRoundTest, public ::testing::WithParamInterface<size_t> {
public:
    void SetUp() override {
        // Every screen and actor made from here on has a cue table of the test's own.
        mScripts.reset(new cuetest::ScopedActionScripts());
        battletest::BattleRoundTest::SetUp();
        mChecksDraws = false;
    }
    void TearDown() override {
        battletest::BattleRoundTest::TearDown();
        mScripts.reset();
    }

    // One step of the game's loop, the timers then every live battle, with nothing but the
    // live list holding the battles it steps.
    static void stepHeldByTheLiveListOnly(float dt) {
        KFTimer::updateTimers(dt);
        for (u32 i = 0; i < Battle::allBattles()->count(); i++) {
            Battle* battle = static_cast<Battle*>(Battle::allBattles()->objectAtIndex(i));
            battle->update(dt);
        }
    }
    // The player presses on: the live battle's current command is skipped.
    static void pressHeldByTheLiveListOnly() {
        ASSERT_EQ(Battle::allBattles()->count(), 1u);
        Battle* battle = static_cast<Battle*>(Battle::allBattles()->objectAtIndex(0));
        ASSERT_NE(battle->commandHandler()->currentCommand(), nullptr);
        battle->commandHandler()->currentCommand()->skip();
    }

    // A combatant of the battle (member or enemy) with an actor whose cue table the test fills.
    ActionCueTable* join(const std::string& json, bool enemy) {
        Owned<Actor> actor(new Actor(KFString("Missing")));
        Combatant* combatant = add(json);
        if (enemy) {
            mBattle->combatants()->addEnemy(combatant, actor);
        } else {
            mBattle->combatants()->addPartyMember(combatant, actor);
        }
        return actionsOf(actor->scriptHandler());
    }
    void queueLine(const char* line, float seconds) {
        Owned<BattleCommand> command(new BattleTextCommand(mBattle->commandHandler(), line, seconds));
        mBattle->commandHandler()->addCommand(command);
    }
    void queueDismissal(BattleOutcome outcome) {
        Owned<BattleCommand> command(new BattleDismissCommand(mBattle->commandHandler(), outcome));
        mBattle->commandHandler()->addCommand(command);
    }
    // The test's reference goes: the live list alone keeps the battle.
    void letGo() {
        mBattle->release();
        mBattle = nullptr;
    }
    // Everybody down and the round over: the next step judges a defeat.
    void beginDefeat() {
        join(unit("Harlo", 0), false);
        join(unit("Bat", 0), true);
        named("Harlo")->setHitPoints(0);
        named("Bat")->setHitPoints(0);
        mBattle->partyInputDone();
        stepHeldByTheLiveListOnly(0);
        ASSERT_EQ(mBattle->state(), BattleStateRoundOver);
    }
    // A member and an enemy whose cue for choosing its command closes the screen; the enemy
    // acts first, or after the member's line, which the first step starts.
    void beginWithAChoosingEnemy(ClosingScreen* screen, bool enemyFirst) {
        join(unit("Harlo", enemyFirst ? 0 : 10), false);
        join(unit("Bat", enemyFirst ? 10 : 0, 30, kEnemyWithList), true)->actions["onSelectBattleCommand"] =
            [screen] { screen->close("onSelectBattleCommand"); };
        mBattle->partyInputDone();
        if (!enemyFirst) {
            stepHeldByTheLiveListOnly(0);
        }
    }
    // What a failed row left alive goes before the next row.
    void endWhatIsLeft() {
        KFRef<KFArray> live = Battle::allBattles();
        for (u32 i = 0; i < live->count(); i++) {
            static_cast<Battle*>(live->objectAtIndex(i))->end();
        }
    }

    std::unique_ptr<cuetest::ScopedActionScripts> mScripts;
    Lines mEnded;
};

// A way the battle ends itself: what is set up while the test still holds the battle, the call
// made once only the live list holds it, and what ended it.
struct EndingRow {
    const char* name;
    bool onScreen;
    std::function<void(BattleEndsItselfTest*, ClosingScreen*)> prepare;
    std::function<void()> trigger;
    Lines ended;
};

// Each way a battle leaves the live list (its judgement's own end, the dismissal off screen, the
// screen that goes) reached from inside a call of the battle's: its step, its judgement of the
// round, its next turn, and the line, queue and command calls that lead there.
const std::vector<EndingRow>& endingRows() {
    static const std::vector<EndingRow> rows = {
        {"a line's timer runs out and the dismissal behind it ends the battle off screen",
         false,
         [](BattleEndsItselfTest* t, ClosingScreen*) {
             Lines* log = &t->mEnded;
             t->join(unit("Harlo", 0), false)->actions["onBattleDismiss"] = [log] {
                 log->push_back("onBattleDismiss");
             };
             t->join(unit("Bat", 0), true);
             t->queueLine("A line.", 1.0f);
             t->queueDismissal(BattleOutcomeRanAway);
         },
         [] { BattleEndsItselfTest::stepHeldByTheLiveListOnly(1.0f); },
         {"onBattleDismiss"}},
        {"the queue, stepped by the battle, starts the dismissal and the screen goes",
         true,
         [](BattleEndsItselfTest* t, ClosingScreen* screen) {
             t->join(unit("Harlo", 0), false);
             t->join(unit("Bat", 0), true);
             screen->closesOn = "dismiss";
             // The dismissal waits for the console, then for the pause after it.
             screen->consoleFinished = false;
             t->queueDismissal(BattleOutcomeRanAway);
             screen->consoleFinished = true;
             BattleEndsItselfTest::stepHeldByTheLiveListOnly(0);
         },
         [] { BattleEndsItselfTest::stepHeldByTheLiveListOnly(2.0f); },
         {"ended by dismiss"}},
        {"the defeat's cue closes the screen",
         true,
         [](BattleEndsItselfTest* t, ClosingScreen* screen) {
             t->beginDefeat();
             actionsOf(screen->scriptHandler())->actions["onDefeat"] = [screen] { screen->close("onDefeat"); };
         },
         [] { BattleEndsItselfTest::stepHeldByTheLiveListOnly(0); },
         {"ended by onDefeat"}},
        {"the defeat's cue answers and the screen's dismissal ends the battle",
         true,
         [](BattleEndsItselfTest* t, ClosingScreen* screen) {
             t->beginDefeat();
             Lines* log = &t->mEnded;
             actionsOf(screen->scriptHandler())->actions["onDefeat"] = [log] { log->push_back("onDefeat"); };
             screen->closesOn = "dismiss";
         },
         [] { BattleEndsItselfTest::stepHeldByTheLiveListOnly(0); },
         {"onDefeat", "ended by dismiss"}},
        {"a defeat without a cue: the screen's finish ends the battle",
         true,
         [](BattleEndsItselfTest* t, ClosingScreen* screen) {
             t->beginDefeat();
             screen->closesOn = "finishBattle";
         },
         [] { BattleEndsItselfTest::stepHeldByTheLiveListOnly(0); },
         {"ended by finishBattle"}},
        {"a victory: the screen's finish ends the battle",
         true,
         [](BattleEndsItselfTest* t, ClosingScreen* screen) {
             t->join(unit("Harlo", 0), false);
             t->join(unit("Bat", 0), true);
             t->named("Bat")->setHitPoints(0);
             screen->closesOn = "finishBattle";
             // The member's line runs; when it is done the round is over and judged.
             t->mBattle->partyInputDone();
             BattleEndsItselfTest::stepHeldByTheLiveListOnly(0);
         },
         [] { BattleEndsItselfTest::stepHeldByTheLiveListOnly(2.0f); },
         {"ended by finishBattle"}},
        {"an enemy's choosing cue closes the screen as the battle starts the round",
         true,
         [](BattleEndsItselfTest* t, ClosingScreen* screen) { t->beginWithAChoosingEnemy(screen, true); },
         [] { BattleEndsItselfTest::stepHeldByTheLiveListOnly(0); },
         {"ended by onSelectBattleCommand"}},
        {"an enemy's choosing cue closes the screen when the line before its turn runs out",
         true,
         [](BattleEndsItselfTest* t, ClosingScreen* screen) { t->beginWithAChoosingEnemy(screen, false); },
         [] { BattleEndsItselfTest::stepHeldByTheLiveListOnly(2.0f); },
         {"ended by onSelectBattleCommand"}},
        {"an enemy's choosing cue closes the screen when the player presses on",
         true,
         [](BattleEndsItselfTest* t, ClosingScreen* screen) { t->beginWithAChoosingEnemy(screen, false); },
         [] { BattleEndsItselfTest::pressHeldByTheLiveListOnly(); },
         {"ended by onSelectBattleCommand"}},
    };
    return rows;
}

} // namespace

TEST_P(BattleEndsItselfTest, ABattleThatEndsInsideItsOwnCallIsNotReadAfterItIsFreed) {
    const EndingRow& row = endingRows()[GetParam()];
    SCOPED_TRACE(row.name);
    Owned<ClosingScreen> screen(new ClosingScreen(&mEnded));
    // Nobody is asked for input: the round starts at the first step.
    screen->memberInputAnswer = false;
    mBattle = newBattle();
    if (row.onScreen) {
        screen->setBattle(mBattle);
    }
    mBattle->start();
    row.prepare(this, screen.get());
    ASSERT_EQ(Battle::allBattles()->count(), 1u) << "the row ended the battle before its call";
    ASSERT_TRUE(mEnded.empty());
    letGo();
    row.trigger();
    EXPECT_EQ(mEnded, row.ended);
    EXPECT_EQ(Battle::allBattles()->count(), 0u);
    endWhatIsLeft();
}

// Each row by its number, so that the row a sanitizer stops at is named.
INSTANTIATE_TEST_SUITE_P(EveryWay, BattleEndsItselfTest, ::testing::Range<size_t>(0, endingRows().size()));
