#include <gtest/gtest.h>

#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/GameSaveData.h"
#include "game/rules/BattleDismissCommand.h"
#include "game/menus/BattleFieldController.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/rules/RuleTables.h"
#include "game/rules/SavedFields.h"
#include "game/world/Map.h"
#include "support/BattleScriptTestSupport.h"
#include "ui/KUView.h"

// Named for this file: a unity batch joins it with other tests that use the same short names.
namespace battle_dismiss_command_test {

using battletest::Owned;
using battletest::RecordingBattleScreen;
using rulestest::text;

namespace {

typedef std::vector<std::string> Lines;

// As the application steps a view tree, a sixteenth of a second at a time.
void stepView(KUView* view, float seconds) {
    for (float done = 0; done < seconds; done += 1.0f / 16) {
        view->update(1.0f / 16);
    }
}

// Every cue a dismissal calls writes into one log of the script state.
const char* const kCueScripts = R"(
cueLog = ""
function noteDismiss(owner) cueLog = cueLog .. "dismiss " end
function noteRun(owner) cueLog = cueLog .. "run " end
function noteSuccess(owner) cueLog = cueLog .. "success " end
function noteBattleDismiss(owner, outcome) cueLog = cueLog .. "actor" .. outcome .. " " end
function noteCapture(name) cueLog = cueLog .. "captured:" .. name .. " " end
function readCueLog() return cueLog end
)";

// An actor name that would break out of a line of code built around it.
const char* const kOddActor = "x\"); cueLog = 'hacked'; --";

// The party in the game's save, written as the game writes one (its update and its JSON form)
// and read as Continue reads it: the first part the reader refuses, or "".
std::string damagedPartAfterARestart(Party* party) {
    KFDictionary* save = new KFDictionary(8);
    GameSavePlace place;
    place.exists = true;
    place.mapPath = KFString("WorldMap.ktilemap");
    GameSaveData(save).update(GameSaveData::kModeUpdate, place, nullptr, KFString(""), KFArray(),
                              party->stateDictionary(), KFDictionary());
    KFData* bytes = GameSaveData::serialised(save);
    save->release();
    KFDictionary* read = bytes ? dictionaryWithPropertyListData(bytes) : nullptr;
    std::string part = read ? text(GameSaveData(read).damagedPart()) : "<unreadable>";
    if (read) {
        read->release();
    }
    if (bytes) {
        bytes->release();
    }
    return part;
}

typedef battletest::WithScripts<battletest::CommandRunTest> CommandRunTest;

class BattleDismissTest : public CommandRunTest {
protected:
    void SetUp() override {
        // A map's first opening reads tables of its own.
        (new Map(KFString("NoSuchMap")))->release();
        // So does each sprite name an actor asks for.
        for (const char* sprite : {"Bat", "Slime", kOddActor}) {
            (new Actor(KFString(sprite)))->release();
        }
        CommandRunTest::SetUp();
        // Opening a map starts a fresh script state: the map comes before the scripts.
        mMap = new Map(KFString("NoSuchMap"));
        mScreen = new RecordingBattleScreen();
        mScreen->setBattle(mBattle);
        ASSERT_TRUE(mScreen->scriptHandler()->runScript(kCueScripts, nullptr));
        for (const char* cue : {"Dismiss", "Run", "Success"}) {
            mScreen->scriptHandler()->setFunctionForCue(KFString((std::string("note") + cue).c_str()), KFString((std::string("on") + cue).c_str()), nullptr);
        }
    }
    void TearDown() override {
        mScreen->viewDidDisappear(false);
        mScreen->release();
        for (Actor* actor : mActors) {
            actor->release();
        }
        mMap->release();
        CommandRunTest::TearDown();
    }
    // An enemy with an actor whose dismissal cue notes the outcome.
    Combatant* enemyWithActor(const std::string& json) {
        Combatant* c = own(json);
        Actor* actor = new Actor(KFString("Missing"));
        actor->scriptHandler()->setFunctionForCue("noteBattleDismiss", "onBattleDismiss", nullptr);
        mActors.push_back(actor);
        mBattle->combatants()->addEnemy(c, actor);
        return c;
    }
    std::string cueLog() {
        KFObject* result = nullptr;
        mScreen->scriptHandler()->callFunction("readCueLog", nullptr, &result, false);
        std::string log = result ? text(*static_cast<KFString*>(result)) : "<none>";
        if (result) {
            result->release();
        }
        return log;
    }
    BattleDismissCommand* dismissal(s32 outcome) {
        return aimed(new BattleDismissCommand(handler(), outcome), nullptr, nullptr);
    }

    RecordingBattleScreen* mScreen = nullptr;
    Map* mMap = nullptr;
    std::vector<Actor*> mActors;
};

} // namespace

TEST_F(BattleDismissTest, EachOutcomeCallsItsCuesAndDismissesTheScreen) {
    struct {
        const char* name;
        s32 outcome;
        std::string log;
        Lines calls;
    } rows[] = {
        {"won", BattleOutcomeWon, "dismiss success actor0 ", {"dismiss:animated"}},
        {"ran away", BattleOutcomeRanAway, "dismiss run actor2 ", {"dismiss:animated"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        mScreen->setBattle(mBattle);
        mScreen->scriptHandler()->runScript("cueLog = ''", nullptr);
        mScreen->scriptHandler()->setFunctionForCue("noteDismiss", "onDismiss", nullptr);
        member(R"({"name": "Harlo", "maximumHitPoints": 30})");
        enemyWithActor(R"({"name": "Bat", "maximumHitPoints": 30})");
        holdQueue();
        mScreen->calls.clear();
        BattleDismissCommand* command = dismissal(row.outcome);
        command->execute();
        EXPECT_TRUE(command->isFinished());
        EXPECT_EQ(cueLog(), row.log);
        EXPECT_EQ(mScreen->calls, row.calls);
        // The dismissal's cue is called once per battle.
        EXPECT_EQ(mScreen->scriptHandler()->recordForCue("onDismiss"), nullptr);
    }
}

// An escape ends the battle before its round does: the pose a member took that round goes.
TEST_F(BattleDismissTest, NoMemberLeavesTheBattleStillDefending) {
    for (s32 outcome : {BattleOutcomeRanAway, BattleOutcomeWon}) {
        SCOPED_TRACE(outcome);
        reset();
        mScreen->setBattle(mBattle);
        Combatant* harlo = member(R"({"name": "Harlo", "maximumHitPoints": 30})");
        Combatant* mira = member(R"({"name": "Mira", "maximumHitPoints": 24, "status": "poison"})");
        enemyWithActor(R"({"name": "Bat", "maximumHitPoints": 30})");
        harlo->addStatus(StatusDefend);
        holdQueue();
        dismissal(outcome)->execute();
        EXPECT_EQ(harlo->status() & StatusDefend, 0u);
        // Other states stay.
        EXPECT_EQ(mira->status() & (StatusPoisoned | StatusDefend), u32(StatusPoisoned));
    }
}

TEST_F(BattleDismissTest, ADefeatFadesToBlackForTwoSecondsThenClosesAndThePlayerDies) {
    member(R"({"name": "Harlo", "maximumHitPoints": 30})");
    enemyWithActor(R"({"name": "Bat", "maximumHitPoints": 30})");
    KUView* view = mScreen->view();
    view->setSize(480, 320);
    holdQueue();
    mScreen->calls.clear();
    BattleDismissCommand* command = dismissal(BattleOutcomePartyDefeated);
    command->execute();
    // The screen's own view, and the top controller's that holds the enemy row.
    u32 fades = mScreen->enemyController() != mScreen ? 2u : 1u;
    ASSERT_EQ(command->fadeViews().count(), fades);
    KUView* fade = static_cast<KUView*>(command->fadeViews().objectAtIndex(0));
    EXPECT_EQ(fade->superview(), view);
    EXPECT_EQ(view->subviews().lastObject(), fade);
    EXPECT_EQ(fade->frame().size.width, 480);
    EXPECT_EQ(fade->alpha(), 0.0f);
    EXPECT_EQ(cueLog(), "dismiss ");
    stepView(view, 1.0f);
    EXPECT_GT(fade->alpha(), 0.0f);
    EXPECT_LT(fade->alpha(), 1.0f);
    EXPECT_FALSE(command->isFinished());
    stepView(view, 1.0f);
    EXPECT_EQ(fade->alpha(), 1.0f);
    stepView(view, 0.1f);
    EXPECT_TRUE(command->isFinished());
    EXPECT_EQ(mScreen->calls, (Lines{"dismiss", "killPlayer"}));
    EXPECT_EQ(cueLog(), "dismiss actor1 ");
}

TEST_F(BattleDismissTest, CapturedMonstersJoinByKindAndTheMapHearsOfEveryCapture) {
    Party* party = new Party();
    Party::setSharedParty(party);
    party->release();
    Combatant* harlo = own(R"({"name": "Harlo", "maximumHitPoints": 30})");
    Combatant* waitingSlime = own(R"({"name": "Slime", "maximumHitPoints": 30, "actor": "Slime"})");
    Combatant* activeWolf = own(R"({"name": "Wolf", "maximumHitPoints": 30})");
    party->addCombatant(harlo, true);
    party->addCombatant(activeWolf, true);
    party->addCombatant(waitingSlime, false);
    mBattle->combatants()->addPartyMember(harlo, nullptr);
    Combatant* bat = enemy(R"({"name": "Bat", "maximumHitPoints": 900, "actor": "Bat"})");
    Combatant* slime = enemy(R"({"name": "Slime", "maximumHitPoints": 30, "actor": "Slime"})");
    Combatant* wolf = enemy(R"({"name": "Wolf", "maximumHitPoints": 30, "actor": "Wolf"})");
    for (Combatant* caught : {bat, slime, wolf}) {
        mBattle->combatants()->captureEnemy(caught, true);
    }
    Owned<Actor> player(new Actor(KFString("Missing")));
    player->setLocation(3, 4, 0);
    mScreen->player = player;
    mScreen->map = mMap;
    ASSERT_TRUE(mMap->scriptHandler()->runScript("function capturedMonster(name) noteCapture(name) end", nullptr));
    holdQueue();
    dismissal(BattleOutcomeWon)->execute();
    // A new kind joins prepared and counted, a kind in reserve comes back, an active kind stays out.
    EXPECT_EQ(party->activeCombatants().count(), 4u);
    EXPECT_TRUE(party->activeCombatants().containsObject(bat));
    EXPECT_TRUE(party->activeCombatants().containsObject(waitingSlime));
    EXPECT_FALSE(party->activeCombatants().containsObject(slime));
    EXPECT_EQ(bat->maximumHitPoints(), 400);
    EXPECT_EQ(bat->party(), party);
    KFObject* count = GameVariables::sharedGameVariables()->variableForKey("capturedEnemyCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->intValue(), 1);
    ASSERT_EQ(mScreen->companions.size(), 2u);
    EXPECT_EQ(mScreen->companions[0]->location().x, 3.0f);
    EXPECT_EQ(mScreen->companions[0]->location().y, 4.0f);
    EXPECT_EQ(cueLog(), "dismiss captured:Bat captured:Slime captured:Wolf success ");
    EXPECT_EQ(mBattle->combatants()->capturedEnemies().count(), 0u);
}

TEST_F(BattleDismissTest, ACapturedNameIsHandedOverAsDataAndAMissingFunctionIsIgnored) {
    Party* party = new Party();
    Party::setSharedParty(party);
    party->release();
    Combatant* odd = enemy(R"({"name": "Odd", "maximumHitPoints": 30, "actor": "x\"); cueLog = 'hacked'; --"})");
    mBattle->combatants()->captureEnemy(odd, true);
    mScreen->map = mMap;
    holdQueue();
    // No capturedMonster function on the map: nothing happens.
    {
        RecordingErrorSink quiet;
        dismissal(BattleOutcomeWon)->execute();
    }
    EXPECT_EQ(cueLog(), "dismiss success ");
    reset();
    mScreen->setBattle(mBattle);
    mScreen->scriptHandler()->setFunctionForCue("noteDismiss", "onDismiss", nullptr);
    mScreen->scriptHandler()->runScript("cueLog = ''", nullptr);
    Combatant* again = enemy(R"({"name": "Odd", "maximumHitPoints": 30, "actor": "x\"); cueLog = 'hacked'; --"})");
    mBattle->combatants()->captureEnemy(again, true);
    ASSERT_TRUE(mMap->scriptHandler()->runScript("function capturedMonster(name) noteCapture(name) end", nullptr));
    holdQueue();
    dismissal(BattleOutcomeWon)->execute();
    EXPECT_EQ(cueLog(), "dismiss captured:x\"); cueLog = 'hacked'; -- success ");
}


// A captured monster keeps what it fought with, but joins as a member the save holds: every
// number of the member table (read from the table the reader checks, so a new one is covered
// unlisted), at either end of what the enemy's file may give, is held within its saved range,
// and the game's next save reads back whole after a restart.
TEST_F(BattleDismissTest, AMonsterCapturedAtAnyStrengthJoinsAsItsSaveHoldsAndTheNextSaveReadsBack) {
    SavedFieldTable table = savedFieldsOf(SavedFormMember);
    u32 tried = 0;
    for (u32 i = 0; i < table.count; i++) {
        const SavedField& field = table.fields[i];
        if (field.kind != SavedInteger) {
            continue;
        }
        for (double extreme : {2147483647.0, -2147483648.0}) {
            SCOPED_TRACE(std::string(field.key) + " = " + std::to_string(extreme));
            tried++;
            reset();
            mScreen->setBattle(mBattle);
            Party* party = new Party();
            Party::setSharedParty(party);
            party->release();
            Combatant* harlo = own(R"({"name": "Harlo", "maximumHitPoints": 30})");
            harlo->setParty(party);
            party->addCombatant(harlo, true);
            mBattle->combatants()->addPartyMember(harlo, nullptr);
            Combatant* dragon = enemy(R"({"name": "Dragon", "actor": "Bat", "level": 150, "maximumHitPoints": 300,
                "maximumMagicPoints": 5000, "strength": 180, "agility": 120, "intelligence": 140,
                "vitality": 160, "luck": 101, "experienceReward": 90000, "goldReward": 70000})");
            KFDictionary* extremeState = new KFDictionary(1);
            KFNumber* number = new KFNumber(extreme);
            extremeState->setObjectForKey(number, KFString(field.key));
            number->release();
            dragon->restoreState(extremeState);
            extremeState->release();
            mBattle->combatants()->captureEnemy(dragon, true);
            holdQueue();
            dismissal(BattleOutcomeWon)->execute();
            ASSERT_EQ(party->combatantWithIdentifier(KFString("Dragon")), dragon) << "the monster joined";
            EXPECT_LE(dragon->level(), Combatant::kMaximumLevel);
            EXPECT_LE(dragon->baseStrength(), Combatant::kMaximumStatistic);
            EXPECT_LE(dragon->maximumMagicPoints(), Combatant::kMaximumPoints);
            EXPECT_LE(dragon->magicPoints(), dragon->maximumMagicPoints());
            EXPECT_EQ(damagedPartAfterARestart(party), "");
        }
    }
    EXPECT_GE(tried, 26u);
}

} // namespace battle_dismiss_command_test
