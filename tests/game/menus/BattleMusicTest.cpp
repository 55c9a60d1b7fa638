// The battle screen's music away from the game (no map, no menu host): the jingle with the
// music stopped, the first enemy's battle music, and nothing to resume.
#include "game/menus/BattleMusic.h"

#include <gtest/gtest.h>

#include "app/audio/AudioEngine.h"
#include "support/BattleScreenTestSupport.h"
#include "support/BattleTestSupport.h"

// Named for this file: a unity batch joins it with other tests that use the same short names.
namespace battle_music_test {

using battletest::SoundCheck;
using rulestest::text;

namespace {

class BattleMusicTest : public battlescreentest::BattleScreenTest {
protected:
    void TearDown() override {
        AudioEngine::sharedEngine()->stopMusic();
        BattleScreenTest::TearDown();
    }
    static KFString piece(u32 index) { return KFString(SoundCheck::files()[index].c_str()); }
    static KFString playing() { return AudioEngine::sharedEngine()->currentMusic(); }
    BattleMusic* music() const { return mScreen->music(); }
};

} // namespace

TEST_F(BattleMusicTest, TheBattleOpensWithTheJingleInSilenceThenTheFirstEnemysMusic) {
    SoundCheck sounds({"BattleBegin"});
    AudioEngine::sharedEngine()->playMusic(piece(1));
    ASSERT_EQ(text(playing()), text(piece(1)));
    EXPECT_TRUE(music()->needsBattleMusic()) << "no map plays battle music";
    music()->playOpening();
    EXPECT_EQ(playing().length(), 0u) << "the map's music stopped";
    EXPECT_EQ(sounds.played(), std::vector<std::string>{"BattleBegin"});
    Combatant* bat = enemy("Bat");
    Combatant* slime = enemy("Slime");
    KFDictionary* tune = rulestest::dictionaryFromText("{\"battleMusic\": \"" + text(piece(2)) + "\"}");
    bat->restoreState(tune);
    tune->release();
    EXPECT_NE(text(slime->battleMusic()), text(piece(2)));
    EXPECT_TRUE(music()->playEnemyMusic(roster()));
    EXPECT_EQ(text(playing()), text(piece(2))) << "the first enemy's";
}

TEST_F(BattleMusicTest, WithoutEnemiesOrAGameNothingChanges) {
    AudioEngine::sharedEngine()->playMusic(piece(1));
    EXPECT_FALSE(music()->playEnemyMusic(roster()));
    EXPECT_FALSE(music()->playEnemyMusic(nullptr));
    music()->resumeMapMusic();
    EXPECT_EQ(text(playing()), text(piece(1))) << "outside the game there is no map to go back to";
}

} // namespace battle_music_test
