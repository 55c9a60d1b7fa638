/*
 * Checks the bookkeeping of a battle's roster: who may join either side, what a capture, a flight
 * or the end of the battle does to the lists, and what listeners are told. The fixture makes a
 * battle and two combatants but adds neither, so each test that needs them on the field puts them
 * there itself. Changes are then made on the combatants or the roster, and the recording listener
 * turns each notification into a short string. Tests mostly register it after their own
 * preparations, so that the record holds just the calls under test, in order.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "game/rules/RuleTables.h"
#include "game/rules/RulesGame.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "support/AllocationCounter.h"
#include "support/BattleTestSupport.h"
#include "ui/KUView.h"

using battletest::BattleTest;
using battletest::Owned;
using rulestest::text;

namespace {

// One string for each notification in the order of arrival, so a single comparison checks number,
// order and content.
typedef std::vector<std::string> Calls;

// Writes entries as kind, name and number. The number of a hit point or magic point entry is the
// signed change, not the new value: a member going from 20 to 5 gives "hp:Harlo:-15".
class RecordingRosterListener : public BattleCombatantsListener {
public:
    void battleCombatantsDidChange(BattleCombatants*) override { calls.push_back("lists"); }
    void battleCombatantStatusDidChange(BattleCombatants*, Combatant* c, u32 previous) override {
        // The number is the status before the change, so the first poisoning of a healthy member
        // reads "status:Harlo:0".
        calls.push_back("status:" + text(c->name()) + ":" + std::to_string(previous));
    }
    void battleCombatantHitPointsDidChange(BattleCombatants*, Combatant* c, s32 change) override {
        calls.push_back("hp:" + text(c->name()) + ":" + std::to_string(change));
    }
    void battleCombatantMagicPointsDidChange(BattleCombatants*, Combatant* c, s32 change) override {
        calls.push_back("mp:" + text(c->name()) + ":" + std::to_string(change));
    }
    Calls calls;
};

// A real sound file, so that playing it starts a voice the mixer can count. The path is joined to
// the macro at compile time, which requires the macro to be a string literal.
const KFString kSoundFixture = KFString(KVX_FIXTURE_DIR "/world/MenuSelect.wav");

// Owns one reference to the battle and one to each combatant. A test may therefore remove them
// from the roster and go on using them.
class BattleCombatantsTest : public BattleTest {
protected:
    void SetUp() override {
        // The fixture sound is decoded and cached on its first play.
        AudioEngine::sharedEngine()->loadSound(kSoundFixture);
        // So are a map's settings tables.
        (new Map(KFString("/nowhere/Caves/DeepCave.tmx")))->release();
        // Runs after the two loads above, so that what they leave in the caches exists before the
        // base fixture and the test begin.
        BattleTest::SetUp();
        mBattle = newBattle();
        // Both start with 20 hit points and 10 magic points, and the changes expected in the tests
        // count from there: magic points set to 4 are told as -6.
        mHarlo = combatant(R"({"name": "Harlo", "maximumHitPoints": 20, "maximumMagicPoints": 10})");
        mBat = combatant(R"({"name": "Bat", "maximumHitPoints": 20, "maximumMagicPoints": 10})");
    }
    void TearDown() override {
        // The battle goes first, while the fixture still holds both combatants, so its roster
        // never outlives them.
        mBattle->release();
        mHarlo->release();
        mBat->release();
        BattleTest::TearDown();
    }
    // Borrowed from the battle, so the pointer is good only as long as the battle is.
    BattleCombatants* roster() const { return mBattle->combatants(); }

    Battle* mBattle = nullptr;
    Combatant* mHarlo = nullptr;
    Combatant* mBat = nullptr;
    // A plain member: it is destroyed with the fixture object, after TearDown() has released the
    // battle, and so outlives the roster that points to it.
    RecordingRosterListener mListener;
};

// The running game as the rules see it: only its map, for as long as it lives.
class MapOnlyGame : public RulesGame {
public:
    // Registers itself as the current game on construction and leaves none on destruction. The
    // scope of the object is thus the time in which the rules can find a map.
    explicit MapOnlyGame(Map* map) : mMap(map) { RulesGame::setCurrentGame(this); }
    ~MapOnlyGame() override { RulesGame::setCurrentGame(nullptr); }
    Map* map() override { return mMap; }

private:
    // Not retained: the map has to outlive this object.
    Map* mMap;
};

} // namespace

TEST_F(BattleCombatantsTest, AddingTwiceNullOrWhileLockedIsRefused) {
    roster()->addListener(&mListener);
    // Starts at 2 so that the 0 read below can only come from joining the party.
    mHarlo->setFocus(2);
    EXPECT_TRUE(roster()->addPartyMember(mHarlo, nullptr));
    EXPECT_EQ(mHarlo->focus(), 0);
    EXPECT_FALSE(roster()->addPartyMember(mHarlo, nullptr));
    EXPECT_FALSE(roster()->addPartyMember(nullptr, nullptr));
    EXPECT_FALSE(roster()->addEnemy(nullptr, nullptr));
    roster()->setLocked(true);
    EXPECT_FALSE(roster()->addEnemy(mBat, nullptr));
    roster()->setLocked(false);
    EXPECT_TRUE(roster()->addEnemy(mBat, nullptr));
    EXPECT_FALSE(roster()->addEnemy(mBat, nullptr));
    // Seven attempts, two successes: only an add that went through tells the listeners.
    EXPECT_EQ(mListener.calls, (Calls{"lists", "lists"}));
    EXPECT_EQ(roster()->allCombatants().count(), 2u);
    EXPECT_TRUE(roster()->isPartyMember(mHarlo));
    EXPECT_FALSE(roster()->isEnemy(mHarlo));
    EXPECT_TRUE(roster()->isEnemy(mBat));
    roster()->removeListener(&mListener);
}

TEST_F(BattleCombatantsTest, EachEnemyAddedCountsOneEncounterOfItsKind) {
    // Another object with the same name, which is what makes it the same kind for the count.
    Owned<Combatant> secondBat(combatant(R"({"name": "Bat", "maximumHitPoints": 20})"));
    roster()->addPartyMember(mHarlo, nullptr);
    roster()->addEnemy(mBat, nullptr);
    roster()->addEnemy(mBat, nullptr);
    roster()->addEnemy(secondBat, nullptr);
    // Three calls but two encounters: the repeated add of the first bat is refused and not
    // counted, while the second bat counts for the shared kind, so the first one reads 2 as well.
    EXPECT_EQ(mBat->encounterCount(), 2);
    EXPECT_EQ(mHarlo->encounterCount(), 0);
}

// Each row aliases one death sound name to the real file and the other to a path without a file,
// then lowers one combatant's hit points. A new voice shows that exactly the aliased name was
// asked for, and the record shows whether the change was passed on.
TEST_F(BattleCombatantsTest, DeathSoundsPlayByNameAndOnlyMembersChangesArePassedOn) {
    struct {
        const char* name;
        bool member;
        // The fall starts at 20, so 5 is told as -15 and 0 as -20.
        s32 pointsAfter;
        const char* aliased;
        u32 voices;
        Calls calls;
    } rows[] = {
        {"an enemy falls", false, 0, "sfxEnemyDeath", 1, {}},
        {"an enemy falls: not the member's sound", false, 0, "sfxPlayerDeath", 0, {}},
        {"an enemy is hurt", false, 5, "sfxEnemyDeath", 0, {}},
        {"a member falls", true, 0, "sfxPlayerDeath", 1, {"hp:Harlo:-20"}},
        {"a member falls: not the enemy's sound", true, 0, "sfxEnemyDeath", 0, {"hp:Harlo:-20"}},
        {"a member is hurt", true, 5, "sfxPlayerDeath", 0, {"hp:Harlo:-15"}},
    };
    roster()->addPartyMember(mHarlo, nullptr);
    roster()->addEnemy(mBat, nullptr);
    roster()->addListener(&mListener);
    AudioEngine* audio = AudioEngine::sharedEngine();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Combatant* who = row.member ? mHarlo : mBat;
        // The row before may have left this combatant at 0. Raising a member is itself told to the
        // listener, so the record is cleared only afterwards.
        who->setHitPoints(20);
        mListener.calls.clear();
        audio->stopAllSounds();
        // The other name stands for no file: the game's own sounds are found once an earlier
        // test has put the resources on the search path.
        KFString other(strcmp(row.aliased, "sfxEnemyDeath") == 0 ? "sfxPlayerDeath" : "sfxEnemyDeath");
        audio->aliases()->setStringForKey(kSoundFixture, KFString(row.aliased));
        audio->aliases()->setStringForKey(KFString("/nowhere/NoSound.wav"), other);
        // Read after the aliases are set and right before the change, so the difference counts
        // just the voices this change starts.
        u32 before = audio->mixer()->activeVoiceCount();
        who->setHitPoints(row.pointsAfter);
        EXPECT_EQ(audio->mixer()->activeVoiceCount() - before, row.voices);
        EXPECT_EQ(mListener.calls, row.calls);
        // The audio engine is shared by the whole process, so aliases left behind would reach
        // later rows and tests.
        audio->aliases()->removeObjectForKey(KFString(row.aliased));
        audio->aliases()->removeObjectForKey(other);
    }
    roster()->removeListener(&mListener);
}

TEST_F(BattleCombatantsTest, StatusAndMagicChangesOfMembersArePassedOn) {
    roster()->addPartyMember(mHarlo, nullptr);
    roster()->addEnemy(mBat, nullptr);
    roster()->addListener(&mListener);
    mHarlo->addStatus(StatusPoisoned);
    mHarlo->setMagicPoints(4);
    mBat->addStatus(StatusPoisoned);
    mBat->setMagicPoints(4);
    // The bat went through the same two changes and left no entry: only the party's are passed on.
    EXPECT_EQ(mListener.calls, (Calls{"status:Harlo:0", "mp:Harlo:-6"}));
    roster()->removeListener(&mListener);
}

TEST_F(BattleCombatantsTest, ASecondCaptureOfTheSameNameIsRefusedAndCapturedEnemiesCountAsDefeated) {
    Owned<Combatant> secondBat(combatant(R"({"name": "Bat", "maximumHitPoints": 20})"));
    roster()->addEnemy(mBat, nullptr);
    roster()->addEnemy(secondBat, nullptr);
    roster()->addToTurnList(mBat);
    roster()->addListener(&mListener);
    // The refused attempt changes nothing: the record below has one "lists" entry, which belongs
    // to the successful capture.
    EXPECT_FALSE(roster()->captureEnemy(mBat, false));
    EXPECT_TRUE(roster()->captureEnemy(mBat, true));
    EXPECT_FALSE(roster()->captureEnemy(secondBat, true));
    // Answered by name: this bat was never captured itself, but one of its name was.
    EXPECT_TRUE(roster()->hasCaptured(secondBat));
    EXPECT_FALSE(roster()->hasCaptured(mHarlo));
    EXPECT_FALSE(roster()->isEnemy(mBat));
    // Capturing takes the bat off the enemies' side and the turn list, but not off the list of all
    // combatants.
    EXPECT_TRUE(roster()->allCombatants().containsObject(mBat));
    EXPECT_EQ(roster()->turnList().count(), 0u);
    EXPECT_EQ(mListener.calls, Calls{"lists"});
    EXPECT_FALSE(roster()->areEnemiesDefeated());
    // The captured bat still has its hit points, so the second bat was the last one standing in
    // the way of a defeat.
    secondBat->setHitPoints(0);
    EXPECT_TRUE(roster()->areEnemiesDefeated());
    roster()->removeListener(&mListener);
}

TEST_F(BattleCombatantsTest, TheEndOfTheBattleRaisesTheFallenAndClearsTheBattlesStatusBits) {
    Owned<Actor> actor(new Actor(KFString("Missing")));
    Owned<KUView> view(new KUView());
    roster()->addPartyMember(mHarlo, actor);
    roster()->addEnemy(mBat, nullptr);
    roster()->setViewForCombatant(view, mBat);
    roster()->captureEnemy(mBat, true);
    roster()->addToTurnList(mHarlo);
    mHarlo->setStatus(0x3FFFFF);
    // Read back instead of assumed, so the expected values rest on the bits the setter really
    // kept.
    u32 before = mHarlo->status();
    mHarlo->setHitPoints(0);
    mHarlo->setFocus(3);
    roster()->addListener(&mListener);
    mListener.calls.clear();
    roster()->removeAllCombatants();
    EXPECT_EQ(mHarlo->hitPoints(), 1);
    // Only the bits of the mask go, the others survive the battle. If all 22 bits had been kept,
    // 0x3FFFFF would become 0x2CF0E9.
    EXPECT_EQ(mHarlo->status(), before & ~0x130F16u);
    EXPECT_TRUE(mHarlo->status() & StatusPoisoned);
    EXPECT_EQ(mHarlo->focus(), 0);
    EXPECT_EQ(roster()->actorForCombatant(mHarlo), nullptr);
    EXPECT_EQ(roster()->viewForCombatant(mBat), nullptr);
    EXPECT_EQ(roster()->allCombatants().count(), 0u);
    EXPECT_EQ(roster()->partyMembers().count(), 0u);
    EXPECT_EQ(roster()->turnList().count(), 0u);
    // Captures outlast the emptying of the roster, unlike the sides, the turn list, the actors and
    // the views.
    EXPECT_EQ(roster()->capturedEnemies().count(), 1u);
    // The order matters: the member is raised from 0 to 1, then loses its status bits, and only
    // then are the lists reported. The reset of the focus leaves no entry.
    Calls told = {"hp:Harlo:1", "status:Harlo:" + std::to_string(before), "lists"};
    EXPECT_EQ(mListener.calls, told);
    // Nobody listens any more: the member's fall is not passed on.
    mHarlo->setHitPoints(0);
    EXPECT_EQ(mListener.calls, told);
    roster()->removeListener(&mListener);
}

TEST_F(BattleCombatantsTest, AnEnemyThatRanAwayLeavesTheListsButStaysAliveUntilTheRosterEmpties) {
    Combatant* rat = combatant(R"({"name": "Rat", "maximumHitPoints": 20})");
    roster()->addPartyMember(mHarlo, nullptr);
    roster()->addEnemy(rat, nullptr);
    roster()->addToTurnList(rat);
    roster()->setSleepTurns(2, rat);
    // The test gives up its own reference, so from here on the rat lives only through the roster,
    // and every later use of the pointer depends on that.
    rat->release();
    roster()->removeCombatant(rat);
    roster()->removeCombatant(nullptr);
    EXPECT_FALSE(roster()->isEnemy(rat));
    EXPECT_FALSE(roster()->allCombatants().containsObject(rat));
    EXPECT_EQ(roster()->turnList().count(), 0u);
    EXPECT_EQ(roster()->sleepTurns(rat), 0);
    EXPECT_TRUE(roster()->hasFled(rat));
    EXPECT_EQ(text(rat->name()), "Rat");
    // The rat still has all its hit points: an enemy side with nobody left on it counts as
    // defeated.
    EXPECT_TRUE(roster()->areEnemiesDefeated());
    // A member removed leaves the party's side as it was.
    roster()->removeCombatant(mHarlo);
    EXPECT_TRUE(roster()->isPartyMember(mHarlo));
    EXPECT_FALSE(roster()->allCombatants().containsObject(mHarlo));
}

TEST_F(BattleCombatantsTest, SleepTurnsViewsAndLivingSides) {
    roster()->addPartyMember(mHarlo, nullptr);
    roster()->addEnemy(mBat, nullptr);
    EXPECT_EQ(roster()->sleepTurns(mBat), 0);
    roster()->setSleepTurns(2, mBat);
    EXPECT_EQ(roster()->sleepTurns(mBat), 2);
    // A negative number of turns is stored as none.
    roster()->setSleepTurns(-1, mBat);
    EXPECT_EQ(roster()->sleepTurns(mBat), 0);
    Owned<KUView> first(new KUView());
    Owned<KUView> second(new KUView());
    roster()->setViewForCombatant(first, mBat);
    // A null view does not clear the entry and a null combatant is ignored, so the first view is
    // still found below.
    roster()->setViewForCombatant(nullptr, mBat);
    roster()->setViewForCombatant(second, nullptr);
    EXPECT_EQ(roster()->viewForCombatant(mBat), first.get());
    roster()->setViewForCombatant(second, mBat);
    EXPECT_EQ(roster()->viewForCombatant(mBat), second.get());
    EXPECT_EQ(roster()->livingOpponentsOf(mHarlo)->objectAtIndex(0), mBat);
    EXPECT_EQ(roster()->livingOpponentsOf(mBat)->objectAtIndex(0), mHarlo);
    mHarlo->setHitPoints(0);
    EXPECT_EQ(roster()->livingPartyMembers()->count(), 0u);
    EXPECT_TRUE(roster()->isPartyDefeated());
    EXPECT_EQ(roster()->livingEnemies()->count(), 1u);
}

// The living lists are asked every turn and kept for the next ask: a list a caller still holds
// is never refilled under it, a list let go costs nothing to hand out again, and the end of the
// battle lets go of the combatants they named.
TEST_F(BattleCombatantsTest, ALivingListIsTheCallersOwnAndCostsNothingTheNextTurn) {
    // Taken before the bat joins, as the mark its count has to return to once the roster is
    // emptied.
    s32 batAlone = mBat->retainCount();
    roster()->addPartyMember(mHarlo, nullptr);
    roster()->addEnemy(mBat, nullptr);
    // Holding this reference is what forces the next ask to hand out a different list.
    KFRef<KFArray> before = roster()->livingEnemies();
    mBat->setHitPoints(0);
    KFRef<KFArray> after = roster()->livingEnemies();
    ASSERT_EQ(before->count(), 1u) << "the list asked first keeps what it was given";
    EXPECT_EQ(before->objectAtIndex(0), mBat);
    EXPECT_EQ(after->count(), 0u);
    EXPECT_EQ(roster()->livingOpponentsOf(mHarlo)->count(), 0u);
    mBat->setHitPoints(5);
    before.reset();
    after.reset();
    // The first turn fills the lists kept since the bat fell.
    roster()->livingEnemies();
    roster()->livingPartyMembers();
    if (AllocationCounter::isAvailable()) {
        AllocationCounter counter;
        for (int turn = 0; turn < 10; turn++) {
            // The returned reference is a temporary, gone before the next ask, so the same list
            // can be refilled each turn.
            EXPECT_EQ(roster()->livingEnemies()->count(), 1u);
            EXPECT_EQ(roster()->livingPartyMembers()->count(), 1u);
        }
        EXPECT_EQ(counter.count(), 0u) << "a list let go is handed out again";
    }
    roster()->removeAllCombatants();
    EXPECT_EQ(mBat->retainCount(), batAlone) << "nothing kept for reuse holds a combatant";
}

TEST_F(BattleCombatantsTest, ARosterThatGoesTellsNobodyAndLetsGoOfItsCombatants) {
    Battle* battle = newBattle();
    battle->combatants()->addPartyMember(mHarlo, nullptr);
    battle->combatants()->addEnemy(mBat, nullptr);
    battle->combatants()->addListener(&mListener);
    mListener.calls.clear();
    // The last reference to this battle, so its roster goes too, with the listener still
    // registered.
    battle->release();
    EXPECT_TRUE(mListener.calls.empty());
    // Harlo outlives that roster. The change must not reach it any more, which would be a call
    // into a destroyed object.
    mHarlo->setHitPoints(0);
    EXPECT_EQ(mHarlo->hitPoints(), 0);
}

TEST_F(BattleCombatantsTest, AnEnemyMetOnAMapRecordsTheMapsNameAsAnEncounterLocation) {
    Owned<Map> map(new Map(KFString("/nowhere/Caves/DeepCave.tmx")));
    {
        // The map can be found only inside these braces, so the enemy has to join here for its
        // location to be recorded.
        MapOnlyGame game(map);
        roster()->addEnemy(mBat, nullptr);
    }
    KFArray* locations = dynamic_cast<KFArray*>(mBat->bestiaryEntry()->objectForKey("encounterLocations"));
    ASSERT_NE(locations, nullptr);
    ASSERT_EQ(locations->count(), 1u);
    // The name is the file name without folders and extension: "/nowhere/Caves/DeepCave.tmx" gives
    // "DeepCave".
    EXPECT_EQ(text(locations->objectAtIndex(0)->description()), "DeepCave");
}

// The roster itself holds a battle to its cap of enemies, whoever adds them (the script function
// that opens a battle counts first, but the map's encounters and any later caller come here): one
// more is refused and leaves no trace, neither on the lists nor as an encounter nor as a change
// told to the listeners.
TEST_F(BattleCombatantsTest, OneEnemyPastTheCapIsRefusedAndLeavesNoTrace) {
    KFArray enemies;
    // Runs up to and including the cap, which makes one bat more than the roster takes.
    for (u32 i = 0; i <= BattleCombatants::kEnemyCap; i++) {
        Combatant* bat = combatant(R"({"name": "Bat", "maximumHitPoints": 20})");
        enemies.addObject(bat);
        // The array holds its own reference, so it alone keeps the bats that never join alive.
        bat->release();
    }
    for (u32 i = 0; i < BattleCombatants::kEnemyCap; i++)
        ASSERT_TRUE(roster()->addEnemy(static_cast<Combatant*>(enemies.objectAtIndex(i)), nullptr)) << i + 1;
    // Registered once the roster is full, so the joins before it are not in the record and an
    // empty record proves the refusal silent.
    roster()->addListener(&mListener);
    Combatant* oneTooMany = static_cast<Combatant*>(enemies.lastObject());
    // Encounters are counted by kind: the sixteen bats met count for the seventeenth too.
    auto encounters = oneTooMany->encounterCount();
    EXPECT_FALSE(roster()->addEnemy(oneTooMany, nullptr));
    EXPECT_EQ(roster()->enemies().count(), BattleCombatants::kEnemyCap);
    EXPECT_FALSE(roster()->allCombatants().containsObject(oneTooMany));
    EXPECT_EQ(oneTooMany->encounterCount(), encounters);
    EXPECT_TRUE(mListener.calls.empty());
    // The party's side is not the enemies' cap.
    EXPECT_TRUE(roster()->addPartyMember(mHarlo, nullptr));
    roster()->removeListener(&mListener);
}
