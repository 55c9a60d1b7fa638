// Achievements: reading the configuration, unlocking through the settings and the listeners,
// the report to the local service, and restoring unlocks the service knows.
#include <gtest/gtest.h>

#include "app/AchievementListener.h"
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "support/ScorePlatformTestSupport.h"

namespace {

// Copies each identifier into a string rather than keeping the achievement's pointer, so a record
// stays readable after the achievement is gone, as when a listener empties the registry.
class AchievementRecorder : public AchievementListener {
public:
    void achievementUnlocked(Achievement* achievement) override {
        unlocked.push_back(achievement->identifier().cString());
    }
    void achievementLocked(Achievement* achievement) override { locked.push_back(achievement->identifier().cString()); }
    std::vector<std::string> unlocked;
    std::vector<std::string> locked;
};

class AchievementTest : public ScorePlatformTestBase {
protected:
    void SetUp() override {
        ScorePlatformTestBase::SetUp();
        Achievement::addAchievementListener(&mRecorder);
    }
    void TearDown() override {
        ScorePlatformTestBase::TearDown();
        // The listener was registered by address and mRecorder dies with the fixture, so it must
        // be unregistered here or a later test's unlock would call a dead object. It still hears
        // whatever the base class's teardown causes.
        Achievement::removeAchievementListener(&mRecorder);
    }

    // Registers "first" (remote "remote.first") and "second" (remote "remote.second").
    void loadTwo() {
        KFDictionary* achievements = new KFDictionary();
        const char* const names[][2] = {{"first", "remote.first"}, {"second", "remote.second"}};
        for (const auto& name : names) {
            KFDictionary* entry = new KFDictionary();
            entry->setStringForKey(name[1], "remoteIdentifier");
            entry->setStringForKey(KFString::stringWithFormat("The %s", name[0]), "name");
            achievements->setObjectForKey(entry, name[0]);
            // The dictionary holds its own reference by now, so this gives up only the one from
            // new.
            entry->release();
        }
        Achievement::loadAchievements(achievements);
        achievements->release();
    }

    // Looks the list up afresh on each call, so a test sees it as the latest change left it. The
    // result can be null, so tests assert on it before they first count.
    KFArray* unlockedInSettings() {
        KFDictionary* section = ScorePlatform::settingsSection("achievements", false);
        return static_cast<KFArray*>(
            ScorePlatform::childOfKind(section, "unlockedAchievements", KFObjectTypeArray, false));
    }

    AchievementRecorder mRecorder;
};

TEST_F(AchievementTest, ConfigurationEntryIsReadThroughPlatformValues) {
    KFDictionary* entry = new KFDictionary();
    entry->setStringForKey("Stick", "name");
    entry->setStringForKey("", "title");
    // Both variants are present to show which one wins: the "gamecenter" text is expected over the
    // "common" one.
    KFDictionary* text = new KFDictionary();
    text->setStringForKey("Common text", "common");
    text->setStringForKey("Service text", "gamecenter");
    entry->setObjectForKey(text, "text");
    entry->setBoolForKey(true, "isHidden");
    Achievement achievement("stick");
    achievement.restoreState(entry);
    EXPECT_STREQ("Stick", achievement.title().cString()) << "an empty title falls back to the name";
    EXPECT_STREQ("Service text", achievement.text().cString());
    EXPECT_TRUE(achievement.isHidden());
    KFDictionary state = achievement.stateDictionary();
    // Tells a missing key from a stored empty title, and stops the test before the next line would
    // use a null object.
    ASSERT_NE(nullptr, state.objectForKey("title"));
    EXPECT_STREQ("", state.objectForKey("title")->description().cString()) << "the stored title, not its fall-back";
    EXPECT_TRUE(state.boolForKey("isHidden"));
    text->release();
    entry->release();
}

TEST_F(AchievementTest, UnlockingTwiceStoresAndTellsOnce) {
    loadTwo();
    Achievement* first = Achievement::achievementNamed("first");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, Achievement::achievementNamed("missing"));
    first->setUnlocked(true);
    // The repeat changes nothing: the list must still count 1 and the recorder hold a single
    // "first". A second store or notice would make either of them 2.
    first->setUnlocked(true);
    ASSERT_NE(nullptr, unlockedInSettings());
    EXPECT_EQ(1u, unlockedInSettings()->count());
    EXPECT_EQ(std::vector<std::string>{"first"}, mRecorder.unlocked);
    first->setUnlocked(false);
    first->setUnlocked(false);
    // Locking takes the entry out but is expected to leave the list itself in the settings, with a
    // count of 0.
    EXPECT_EQ(0u, unlockedInSettings()->count());
    EXPECT_EQ(std::vector<std::string>{"first"}, mRecorder.locked);
}

TEST_F(AchievementTest, UnlockReachesTheServiceFile) {
    makePlatform();
    loadTwo();
    Achievement::achievementNamed("second")->setUnlocked(true);
    // The report arrives over later steps, not inside setUnlocked, so the test steps until the
    // service holds one. Settling afterwards gives a duplicate report time to show up in the exact
    // comparison below.
    ASSERT_TRUE(stepUntil([&] { return !service()->reportedAchievements().empty(); }));
    settle();
    EXPECT_EQ(std::vector<std::string>{"remote.second"}, service()->reportedAchievements());
    // Looks in the file as well, since the list above could be right in memory without having been
    // written.
    EXPECT_NE(std::string::npos, readWholeFile(mServicePath).find("remote.second"));
    EXPECT_EQ(std::vector<std::string>{"second"}, mRecorder.unlocked);
}

// A listener may empty the registry, the achievement's only holder, when it hears of the unlock
// (a game that loads another configuration): the unlock is still reported whole.
TEST_F(AchievementTest, AListenerThatEmptiesTheRegistryLetsTheUnlockBeReported) {
    class RegistryEmptier : public AchievementListener {
    public:
        // Runs while setUnlocked is still at work on the very achievement that this call drops
        // from the registry.
        void achievementUnlocked(Achievement*) override { Achievement::removeAllAchievements(); }
        void achievementLocked(Achievement*) override {}
    } emptier;
    makePlatform();
    loadTwo();
    Achievement::addAchievementListener(&emptier);
    // No reference is retained here on purpose: holding one would keep the achievement alive and
    // hide the case under test.
    Achievement::achievementNamed("second")->setUnlocked(true);
    Achievement::removeAchievementListener(&emptier);
    // Proves that the emptying listener really ran, without which the checks below would show
    // nothing new.
    EXPECT_EQ(nullptr, Achievement::achievementNamed("second"));
    ASSERT_TRUE(stepUntil([&] { return !service()->reportedAchievements().empty(); }));
    settle();
    EXPECT_EQ(std::vector<std::string>{"remote.second"}, service()->reportedAchievements());
    EXPECT_EQ(std::vector<std::string>{"second"}, mRecorder.unlocked);
}

TEST_F(AchievementTest, AchievementWithoutRemoteIdentifierStaysUnlockedLocally) {
    makePlatform();
    KFDictionary* achievements = new KFDictionary();
    // The entry gets no "remoteIdentifier", so there is no name under which the service could be
    // told of the unlock.
    KFDictionary* entry = new KFDictionary();
    entry->setStringForKey("Nameless", "name");
    achievements->setObjectForKey(entry, "local.only");
    Achievement::loadAchievements(achievements);
    Achievement::achievementNamed("local.only")->setUnlocked(true);
    // There is no event to wait for, as the expected result is that no report comes. Settling
    // gives a wrong one the time to arrive.
    settle();
    EXPECT_TRUE(Achievement::achievementNamed("local.only")->isUnlocked());
    EXPECT_TRUE(service()->reportedAchievements().empty());
    entry->release();
    achievements->release();
}

TEST_F(AchievementTest, CreatingThePlatformRestoresTheServicesUnlocks) {
    // Written before the service and the platform are set up, so that the service knows the unlock
    // from the start. The file uses the remote identifier, which the restore has to match to the
    // local "first".
    writeWholeFile(mServicePath, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>achievements</key><dict><key>remote.first</key><real>5</real></dict>"
                                 "</dict></plist>\n");
    useService();
    makePlatform();
    // Registered after the platform is made but before the first step below, so the restored
    // unlock finds "first" in the registry.
    loadTwo();
    ASSERT_TRUE(stepUntil([&] { return Achievement::achievementNamed("first")->isUnlocked(); }));
    settle();
    EXPECT_FALSE(Achievement::achievementNamed("second")->isUnlocked());
    EXPECT_EQ(std::vector<std::string>{"first"}, mRecorder.unlocked) << "listeners told once";
}

TEST_F(AchievementTest, UnlockedListOfTheWrongKindIsReplaced) {
    loadTwo();
    KFDictionary* section = ScorePlatform::settingsSection("achievements", true);
    // The string's text equals the identifier looked for, so code that compared the value without
    // checking its kind could take "first" for unlocked.
    KFString* wrong = new KFString("first");
    section->setObjectForKey(wrong, "unlockedAchievements");
    wrong->release();
    Achievement* first = Achievement::achievementNamed("first");
    EXPECT_FALSE(first->isUnlocked());
    first->setUnlocked(true);
    // The lookup asks for an array, so a result here shows that the string has been replaced by a
    // list.
    ASSERT_NE(nullptr, unlockedInSettings());
    // The key is a new string object, so the match must be by text and not by address.
    EXPECT_TRUE(unlockedInSettings()->containsObject(KFString("first")));
}

} // namespace
