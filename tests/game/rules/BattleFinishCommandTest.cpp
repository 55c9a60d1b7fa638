/*
 * Runs the command that closes a battle and checks what it queues and what it hands out. The plain
 * fixture gives the shared party an empty purse, holds the command queue, executes one finish and
 * reads the queued lines back, so nothing is shown while a test looks. On a victory the rewards go
 * from the enemies to the members, the purse and the inventory; on a defeat just the dismissal is
 * queued. A second fixture puts the battle on a recording screen over a map with music playing, to
 * see which jingle follows and whether the music goes on.
 */
#include <gtest/gtest.h>

#include "app/audio/AudioEngine.h"
#include "game/rules/BattleDismissCommand.h"
#include "game/rules/BattleFinishCommand.h"
#include "game/rules/Inventory.h"
#include "game/rules/Party.h"
#include "game/world/Map.h"
#include "support/BattleTestSupport.h"

using battletest::CommandRunTest;
using battletest::Owned;
using battletest::RecordingBattleScreen;
using battletest::SoundCheck;

namespace {

typedef std::vector<std::string> Lines;

// Experience follows the level: level 3 starts at 25, the points at which that level is reached,
// and a lower level at 0. Passing 0 hit points makes a fallen member.
std::string hero(const char* name, int level, int hitPoints = 30) {
    return std::string("{\"name\": \"") + name + "\", \"class\": \"Harlo\", \"level\": " + std::to_string(level) +
           ", \"experience\": " + std::to_string(level == 3 ? 25 : 0) +
           ", \"maximumHitPoints\": 30, \"hitPoints\": " + std::to_string(hitPoints) + "}";
}

// Both rewards are signed, so a row can also try a negative one.
std::string worth(const char* name, int experience, int gold) {
    return std::string("{\"name\": \"") + name + "\", \"maximumHitPoints\": 30, \"experienceReward\": " +
           std::to_string(experience) + ", \"goldReward\": " + std::to_string(gold) + "}";
}

class BattleFinishTest : public CommandRunTest {
protected:
    void SetUp() override {
        CommandRunTest::SetUp();
        // Level-ups draw random numbers that most tests here do not script, so the check on draws
        // is off.
        mChecksDraws = false;
        Party* party = new Party();
        Party::setSharedParty(party);
        party->setGold(0);
        // The shared slot holds the party from here on; the creator's own hold goes.
        party->release();
    }
    // Holding the queue first keeps what the command adds in place for queued() to read; without
    // it the first line would be shown and leave the queue. 0 stands for a victory, 1 for a
    // defeat.
    void finishWith(s32 partyDefeated) {
        holdQueue();
        BattleFinishCommand* finish = aimed(new BattleFinishCommand(handler(), partyDefeated), nullptr, nullptr);
        finish->execute();
        EXPECT_TRUE(finish->isFinished());
    }
    // Every queued line waits for the player.
    void expectLinesWait() {
        const KFArray& queue = handler()->queue();
        for (u32 i = 0; i < queue.count(); i++) {
            // Commands that are no lines, such as the closing dismissal, are passed over.
            if (auto* line = dynamic_cast<BattleTextCommand*>(queue.objectAtIndex(i))) {
                EXPECT_EQ(line->duration(), 0.0f) << rulestest::text(line->text());
            }
        }
    }
};

} // namespace

// 60 and 40 make 100, split between the two level 1 members as 50 each; Oskar, already at level 3,
// takes no part and stays at 25. The Slime still stands, yet its 40 experience and 2 gold count
// too.
TEST_F(BattleFinishTest, TheEligibleShareTheExperienceAndTheLineTellsTheWhole) {
    Combatant* harlo = member(hero("Harlo", 1));
    Combatant* mira = member(hero("Mira", 1));
    Combatant* oskar = member(hero("Oskar", 3));
    Combatant* bat = enemy(worth("Bat", 60, 5));
    enemy(worth("Slime", 40, 2));
    bat->setHitPoints(0);
    finishWith(0);
    Lines lines = queued();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "The party earned 100 experience and 7 gold pieces!");
    EXPECT_EQ(lines.back(), "BattleDismissCommand:");
    // 50 each takes the two from level 1 past 10 and 25: one line each, at the final level.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Harlo has reached level 3!"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Mira has reached level 3!"), 1);
    // One line from each of the two who rose.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Learned Revive"), 2);
    EXPECT_EQ(harlo->experience(), 50);
    EXPECT_EQ(mira->experience(), 50);
    EXPECT_EQ(oskar->experience(), 25);
    EXPECT_EQ(Party::sharedParty()->gold(), 7u);
    // The tally on the battle is back at zero once it has been handed out.
    EXPECT_EQ(mBattle->experience(), 0);
    EXPECT_EQ(mBattle->gold(), 0);
    EXPECT_EQ(bat->defeatCount(), 1);
    expectLinesWait();
}

// 25 experience carry Harlo from level 1 to 3 at once, so the gains of two levels are told in one
// list. The queue then reads: the award, the new level, the gains, the spells, the dismissal.
TEST_F(BattleFinishTest, ALevelUpListsTheSummedGainsInOrderThenTheSpells) {
    Combatant* harlo = member(hero("Harlo", 1));
    enemy(worth("Bat", 25, 0));
    for (int i = 0; i < 13; i++) {
        mRandom->push(1);
    }
    finishWith(0);
    Lines lines = queued();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Harlo has reached level 3!");
    // The gains come in the fixed order, each only when above 0; the spells come last.
    std::vector<std::string> order = {"Strength up", "Agility up", "Intelligence up", "Vitality up",
                                      "Luck up",     "Hit Points up", "Magic Points up", "Learned"};
    // The position marks the last heading matched and does not move back. A repeated heading is
    // allowed, since two spells give two Learned lines, but a Strength line after a Vitality line
    // would search from index 3 to the end, find nothing and stop the test at the assertion.
    size_t at = 0;
    // Entries 0 and 1 are the award and the level, and the last is the dismissal, so the walk
    // leaves them out.
    for (size_t i = 2; i + 1 < lines.size(); i++) {
        size_t found = at;
        while (found < order.size() && lines[i].compare(0, order[found].size(), order[found]) != 0) {
            found++;
        }
        ASSERT_LT(found, order.size()) << lines[i];
        at = found;
    }
    // The line tells the new total, not the amount gained.
    EXPECT_EQ(lines[2], "Strength up " + std::to_string(harlo->baseStrength()));
    EXPECT_EQ(lines.back(), "BattleDismissCommand:");
}

// Heal is taught at levels 2 and 3: only a spell the member did not know is announced, once.
TEST_F(BattleFinishTest, ALevelUpAnnouncesOnlySpellsNewToTheMember) {
    // 50 experience take a level 1 member to level 3 and past both lessons of Heal; 15 on top of
    // 10 make the 25 at which level 3 begins. An empty list expects no spell line at all.
    struct {
        const char* name;
        const char* member;
        int experience;
        Lines learned;
    } rows[] = {
        {"two levels, nothing known", R"({"name": "Harlo", "class": "Harlo", "maximumHitPoints": 30, "level": 1, "experience": 0})", 50,
         {"Learned Heal", "Learned Revive"}},
        {"two levels, Heal known", R"({"name": "Harlo", "class": "Harlo", "maximumHitPoints": 30, "level": 1, "experience": 0,
                                      "spells": ["heal1"]})",
         50, {"Learned Revive"}},
        {"one level, Heal learned before", R"({"name": "Harlo", "class": "Harlo", "maximumHitPoints": 30, "level": 2, "experience": 10,
                                              "spells": ["heal1"]})",
         15, {"Learned Revive"}},
        {"one level, all known", R"({"name": "Harlo", "class": "Harlo", "maximumHitPoints": 30, "level": 2, "experience": 10,
                                   "spells": ["revive", "heal1"]})",
         15, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh start keeps the last row's member, enemy and queued lines out of this one.
        reset();
        Combatant* harlo = member(row.member);
        enemy(worth("Bat", row.experience, 0));
        finishWith(0);
        Lines learned;
        for (const std::string& line : queued()) {
            // 8 is the length of the prefix with its space; the award and the gains do not match
            // it.
            if (line.compare(0, 8, "Learned ") == 0) {
                learned.push_back(line);
            }
        }
        // Checked in each row, so that a short list cannot come from a level that was not reached.
        EXPECT_EQ(harlo->level(), 3);
        EXPECT_EQ(learned, row.learned);
    }
}

// The line and the share are decided apart: with everyone fallen or a negative sum the award is
// still told but no experience moves, while 0 and 0 leave nothing but the dismissal.
TEST_F(BattleFinishTest, NothingToShareGivesNoShareAndNothingToAwardNoLine) {
    struct {
        const char* name;
        int experience;
        int gold;
        bool fallen;
        Lines lines;
        int harloExperience;
    } rows[] = {
        {"everybody fallen", 40, 3, true, {"The party earned 40 experience and 3 gold pieces!", "BattleDismissCommand:"}, 0},
        {"a negative reward", -40, 3, false, {"The party earned -40 experience and 3 gold pieces!", "BattleDismissCommand:"}, 0},
        {"nothing at all", 0, 0, false, {"BattleDismissCommand:"}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        Combatant* harlo = member(hero("Harlo", 1, row.fallen ? 0 : 30));
        enemy(worth("Bat", row.experience, row.gold));
        finishWith(0);
        // The whole queue is compared, so a stray level-up line would fail too.
        EXPECT_EQ(queued(), row.lines);
        EXPECT_EQ(harlo->experience(), row.harloExperience);
    }
}

TEST_F(BattleFinishTest, GoldSaturatesFoundItemsGoToTheInventoryAndADefeatGoesStraightToTheDismissal) {
    member(hero("Harlo", 3));
    // Gold alone is enough for the award line, which then names 0 experience.
    enemy(worth("Bat", 0, 0x7fffffff));
    const u32 most = Party::kMaximumGold;
    // Room for one more piece: of the Bat's 2147483647 one is taken and 2147483646 stay behind.
    Party::sharedParty()->setGold(most - 1);
    mBattle->addItem(item("potion"));
    finishWith(0);
    EXPECT_EQ(queued(), (Lines{"The party earned 0 experience and 2147483647 gold pieces!",
                               "The purse is full: 2147483646 gold pieces were left behind!",
                               "The party found a Potion!", "BattleDismissCommand:"}));
    EXPECT_EQ(Party::sharedParty()->gold(), most);
    EXPECT_EQ(Party::sharedParty()->inventory()->countOfItem(item("potion")), 1u);

    // The same command after a defeat: the Bat's 50 and 50 are neither told nor left on the tally.
    reset();
    member(hero("Harlo", 1, 0));
    enemy(worth("Bat", 50, 50));
    finishWith(1);
    EXPECT_EQ(queued(), Lines{"BattleDismissCommand:"});
    // The cast relies on the dismissal being the sole command in the queue; it carries the defeat
    // on as its outcome.
    EXPECT_EQ(static_cast<BattleDismissCommand*>(handler()->queue().objectAtIndex(0))->outcome(), 1);
    EXPECT_EQ(mBattle->experience(), 0);
}

// Rewards are summed wide: enemies that each bring the most an s32 holds never wrap the tally
// to nothing. The purse takes what it has room for and the rest is said to be left behind;
// the experience is shared whole and each member's stops at the most it counts.
TEST_F(BattleFinishTest, RewardsOfManyRichEnemiesAreSummedWideAndWhatThePurseCannotTakeIsLeft) {
    const s64 most = 0x7fffffff;
    // With two enemies the sum is 4294967294; an empty purse takes 2147483647 and as much again is
    // left. With three it is 6442450941, and a purse at 100 has room for 2147483547, which leaves
    // 4294967394. One enemy fills an empty purse exactly, so no line about a rest follows.
    struct {
        int enemies;
        u32 purse;
        const char* earned;
        const char* left; // null when the purse took it all
        u32 purseAfter;
    } rows[] = {
        {2, 0, "The party earned 4294967294 experience and 4294967294 gold pieces!",
         "The purse is full: 2147483647 gold pieces were left behind!", Party::kMaximumGold},
        {3, 100, "The party earned 6442450941 experience and 6442450941 gold pieces!",
         "The purse is full: 4294967394 gold pieces were left behind!", Party::kMaximumGold},
        {1, 0, "The party earned 2147483647 experience and 2147483647 gold pieces!", nullptr, Party::kMaximumGold},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.earned);
        reset();
        Combatant* harlo = member(hero("Harlo", 1));
        for (int i = 0; i < row.enemies; i++) {
            enemy(worth("Dragon", (int)most, (int)most));
        }
        // Adding enemies does not touch the tally; their rewards are counted by the finish itself.
        EXPECT_EQ(mBattle->experience(), 0);
        Party::sharedParty()->setGold(row.purse);
        finishWith(0);
        Lines lines = queued();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], row.earned);
        // The line about the rest comes straight after the award, ahead of the level-up; without
        // it the level-up moves up to its place.
        EXPECT_EQ(lines[1], row.left ? row.left : "Harlo has reached level 3!");
        EXPECT_EQ(Party::sharedParty()->gold(), row.purseAfter);
        EXPECT_EQ(harlo->experience(), most) << "the share stops at the most experience counts";
        EXPECT_EQ(mBattle->gold(), 0);
        EXPECT_EQ(mBattle->experience(), 0);
    }
}

namespace {

// The battle on a screen over a map whose music plays, as in a running game.
class BattleJingleTest : public BattleFinishTest {
protected:
    // The throwaway map comes before the base fixture's SetUp, so that the tables it loads are
    // already there when that fixture begins. The map and the screen kept in the members are
    // released in TearDown.
    void SetUp() override {
        // A map's first opening reads tables of its own.
        (new Map(KFString("NoSuchMap")))->release();
        BattleFinishTest::SetUp();
        mMap = new Map(KFString("NoSuchMap"));
        mScreen = new RecordingBattleScreen();
    }
    void TearDown() override {
        // The piece the battle music left is kept read by the engine, beyond the count.
        AudioEngine::sharedEngine()->stopMusic();
        AudioEngine::sharedEngine()->forgetPreviousMusic();
        // The screen lets go of the battle before it is released; the battle itself belongs to the
        // base fixture, which is torn down last.
        mScreen->setBattle(nullptr);
        mScreen->release();
        mMap->release();
        BattleFinishTest::TearDown();
    }
    // A file the sound helper lists, so that playMusic() has something it can really play.
    static KFString mapMusicFile() { return KFString(SoundCheck::files()[1].c_str()); }

    Map* mMap = nullptr;
    RecordingBattleScreen* mScreen = nullptr;
};

} // namespace

TEST_F(BattleJingleTest, TheJingleFollowsTheStoppedMusicUnlessTheMapPlaysTheBattleMusic) {
    // The piece that plays is the same in all rows; it is the name set as the map's background
    // music that decides. With Battle.mp3 there the music goes on without a jingle, even though 25
    // experience bring a level-up. 5 experience stay below the 10 of level 2 and give the plain
    // jingle.
    struct {
        const char* name;
        const char* mapMusic;
        int experience;
        std::vector<std::string> sounds;
        bool musicGoesOn;
    } rows[] = {
        {"a level-up", "Village", 25, {"BattleWonLevelUp"}, false},
        {"a plain victory", "Village", 5, {"BattleWon"}, false},
        {"no map at all", nullptr, 5, {"BattleWon"}, false},
        {"the battle music of the map", "Battle.mp3", 25, {}, true},
        {"nothing to award", "Village", 0, {}, true},
    };
    SoundCheck sounds({"BattleWon", "BattleWonLevelUp"});
    AudioEngine* audio = AudioEngine::sharedEngine();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        mScreen->setBattle(mBattle);
        mScreen->map = row.mapMusic ? mMap : nullptr;
        mMap->setBackgroundMusic(KFString(row.mapMusic ? row.mapMusic : ""));
        Owned<Actor> player(new Actor(KFString("Missing")));
        mScreen->player = player;
        member(hero("Harlo", 1));
        enemy(worth("Bat", row.experience, 0));
        mScreen->calls.clear();
        mRandom->pushRoll(0.99);
        ASSERT_TRUE(audio->playMusic(mapMusicFile(), AudioEngine::LOOP_FOREVER));
        // Cleared after the map music starts, so that what is heard from here on comes from the
        // finish.
        sounds.clear();
        finishWith(0);
        EXPECT_EQ(sounds.played(), row.sounds);
        EXPECT_EQ(audio->currentMusic().isEqualToString(mapMusicFile()), row.musicGoesOn);
        // The map comes back into view under the player, whatever was won.
        EXPECT_EQ(mScreen->calls, std::vector<std::string>{"camera:1:1.000000"});
        // The actor goes with this row's Owned, so the screen must not keep pointing at it.
        mScreen->player = nullptr;
        audio->stopMusic();
    }
}
