// The score platform's configuration rules: platform-keyed values, privileges, the key input
// around a player's card, listeners, and settings of the wrong kind.
#include <gtest/gtest.h>

#include "app/Privilege.h"
#include "app/PrivilegeListener.h"
#include "app/ScorePlatformListener.h"
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFUpdateLoop.h"
#include "support/FontTestSupport.h"
#include "support/ScorePlatformTestSupport.h"

namespace {

// Nothing is added to the base. Having its own class gives these tests their own suite name while
// they share the base's set-up, service() and makePlatform().
class ScorePlatformTest : public ScorePlatformTestBase {};

// Counts the update loop's steps.
class SteppedPlatform : public ScorePlatform {
public:
    // The time step is ignored, so the count tells how often the loop called and nothing else.
    void update(float) override { steps++; }
    int steps = 0;
};

// Keeps the answers in the order they were told, so that a test can check how many came as well as
// what the latest one said.
class PrivilegeRecorder : public PrivilegeListener {
public:
    // Copies the identifier instead of keeping the pointer, so a recorded answer does not depend
    // on what later happens to the privilege.
    void privilegeChecked(Privilege* privilege, bool granted) override {
        answers.push_back({privilege->identifier(), granted});
    }
    std::vector<std::pair<u32, bool>> answers;
};

// Each entry reads as key then value, but setStringForKey() takes the value first, hence the swap.
// The dictionary comes back with the reference made by new, which the caller must release.
KFDictionary* keyed(std::initializer_list<std::pair<const char*, const char*>> entries) {
    KFDictionary* dictionary = new KFDictionary();
    for (const auto& entry : entries) {
        dictionary->setStringForKey(entry.second, entry.first);
    }
    return dictionary;
}

TEST_F(ScorePlatformTest, PlatformValueChoosesTheVariantsKeyThenCommon) {
    struct Case {
        // An initializer_list refers to its entries without owning them. They live here because
        // the braces of the local array initialize the member directly; a Case copied out of this
        // scope would point at entries that are gone.
        std::initializer_list<std::pair<const char*, const char*>> entries;
        bool service;
        const char* expected; // null: absent
    };
    // With both keys present the flag decides: the service variant gets B and the plain one falls
    // back to A. The third row shows the service variant falling back too when its own key is
    // absent. The last two rows have keys that neither variant reads and no "common", so the
    // answer is null and not some other platform's value.
    const Case cases[] = {
        {{{"common", "A"}, {"gamecenter", "B"}}, true, "B"},
        {{{"common", "A"}, {"gamecenter", "B"}}, false, "A"},
        {{{"common", "A"}}, true, "A"},
        {{{"steam", "C"}}, true, nullptr},
        {{{"nintendo", "N"}, {"xboxone", "X"}}, false, nullptr},
    };
    for (const Case& c : cases) {
        // The variant is a static setting, so each row sets it anew; otherwise the choice of the
        // row before would still hold.
        ScorePlatform::setUsesServiceVariant(c.service);
        KFDictionary* value = keyed(c.entries);
        KFObject* chosen = ScorePlatform::platformValue(value);
        if (c.expected == nullptr) {
            EXPECT_EQ(nullptr, chosen);
        } else {
            ASSERT_NE(nullptr, chosen);
            EXPECT_STREQ(c.expected, chosen->description().cString());
        }
        // The dictionary is released only after chosen has been read, because the test takes no
        // reference of its own to chosen.
        value->release();
    }
    // A value that is not a dictionary comes back as the very same object, so a setting without
    // platform keys can go through the same call.
    KFString direct("plain");
    EXPECT_EQ(&direct, ScorePlatform::platformValue(&direct));
}

// The pointer fetched after the first load is used again after the second, so this test also needs
// loadPrivileges() to update the existing privilege in place. A load that replaced the object
// would leave multiplayer showing the old state.
TEST_F(ScorePlatformTest, PrivilegeZeroIsGrantedAtOnceUnlessEnabled) {
    PrivilegeRecorder recorder;
    Privilege::addPrivilegeListener(&recorder);
    KFDictionary* empty = new KFDictionary();
    // Even an empty configuration leaves privilege 0 to be found, in its disabled state.
    Privilege::loadPrivileges(empty);
    Privilege* multiplayer = Privilege::privilegeWithIdentifier(0);
    ASSERT_NE(nullptr, multiplayer);
    EXPECT_FALSE(multiplayer->isEnabled());
    // No update loop step comes between check() and the count below, so a disabled privilege has
    // to answer before check() returns.
    multiplayer->check();
    ASSERT_EQ(1u, recorder.answers.size());
    EXPECT_EQ(std::make_pair(0u, true), recorder.answers[0]);

    // "multiplayer": {"enabled": {"common": false, "gamecenter": true}}
    KFDictionary* enabled = new KFDictionary();
    KFDictionary* entry = new KFDictionary();
    KFDictionary* perPlatform = new KFDictionary();
    perPlatform->setBoolForKey(false, "common");
    perPlatform->setBoolForKey(true, "gamecenter");
    entry->setObjectForKey(perPlatform, "enabled");
    enabled->setObjectForKey(entry, "multiplayer");
    Privilege::loadPrivileges(enabled);
    EXPECT_TRUE(multiplayer->isEnabled());
    // The recorder still holds the first answer, so one more brings the count from 1 to 2 and
    // back() is the answer to this check.
    multiplayer->check();
    EXPECT_EQ(2u, recorder.answers.size()) << "the check task tells its answer when it completes";
    EXPECT_EQ(std::make_pair(0u, true), recorder.answers.back());

    // Privileges are reached through static calls and outlast this test, so the state is put back.
    // The explicit setEnabled(false) does not depend on what an empty configuration does to a
    // privilege that was already enabled.
    Privilege::loadPrivileges(empty);
    multiplayer->setEnabled(false);
    // The recorder lives on the stack and has to be off the list before the function returns, or a
    // later check would call into a dead object.
    Privilege::removePrivilegeListener(&recorder);
    // Putting an object into a dictionary does not hand over the reference from new, so each of
    // the four dictionaries gets its own release.
    perPlatform->release();
    entry->release();
    enabled->release();
    empty->release();
}

TEST_F(ScorePlatformTest, ShowGamercardTurnsKeyInputOffAndOnAgain) {
    std::vector<bool> turns;
    // The switch records every change, which shows the order as well as the end state: off first,
    // on again by the time showGamercard() returns. Looking at the end state alone would not show
    // that input was ever off.
    ScorePlatform::setKeyInputSwitch([&](bool enabled) { turns.push_back(enabled); });
    ScorePlatform plain;
    plain.showGamercard("someone");
    EXPECT_EQ((std::vector<bool>{false, true}), turns);
    EXPECT_TRUE(ScorePlatform::isKeyInputEnabled());
}

TEST_F(ScorePlatformTest, ListenersAreASetAndNullIsIgnored) {
    // An empty subclass can be instantiated, so the listener interface has a default for each of
    // its callbacks.
    class Silent : public ScorePlatformListener {};
    Silent first;
    Silent second;
    ScorePlatform plain;
    // Adding first twice counts once and null counts nothing, so second brings the count to 2.
    // Removing first once then leaves 1, which shows that no second entry for it was kept.
    plain.addListener(&first);
    plain.addListener(&first);
    plain.addListener(nullptr);
    plain.addListener(&second);
    EXPECT_EQ(2u, plain.listenerCount());
    plain.removeListener(&first);
    plain.removeListener(nullptr);
    EXPECT_EQ(1u, plain.listenerCount());
    plain.removeAllListeners();
    EXPECT_EQ(0u, plain.listenerCount());
}

TEST_F(ScorePlatformTest, PlainAndServiceVariantsAnswer) {
    ScorePlatform plain;
    EXPECT_EQ(10u, plain.count());
    EXPECT_TRUE(plain.isAvailableWithoutSignIn());
    EXPECT_FALSE(plain.isSignedIn());
    plain.setSignedIn(true);
    EXPECT_FALSE(plain.isSignedIn()) << "the local user of the plain variant never signs in";
    // The answers are held before the platform is made, so the sign-in that begins with it cannot
    // complete before the "not yet" check below.
    service()->setHoldsAnswers(true);
    ScorePlatform* gameCenter = makePlatform();
    EXPECT_STREQ("Game Center", gameCenter->serviceName().cString());
    EXPECT_FALSE(gameCenter->isAvailableWithoutSignIn());
    EXPECT_FALSE(gameCenter->isUserSignedIn(nullptr)) << "not before the service has answered";
    service()->releaseAnswers();
    // Releasing the answers does not deliver them on the spot; the outcome arrives while time is
    // stepped, so the test waits for it before asking again.
    ASSERT_TRUE(stepUntil([] { return ScorePlatform_GameCenter::isOutcomeKnown(); }));
    EXPECT_TRUE(gameCenter->isUserSignedIn(nullptr));
}

TEST_F(ScorePlatformTest, SettingsOfTheWrongKindCountAsMissingAndAreReplaced) {
    KFSettings* settings = KFSettings::sharedSettings();
    KFString* notADictionary = new KFString("broken");
    settings->setObjectForKey(notADictionary, "ScorePlatform");
    // The settings hold their own reference, so the test gives up its own right after storing.
    notADictionary->release();
    // With false the wrong kind is reported as missing; with true, on the next line, a section is
    // made in its place.
    EXPECT_EQ(nullptr, ScorePlatform::settingsSection("achievements", false));
    KFDictionary* section = ScorePlatform::settingsSection("achievements", true);
    ASSERT_NE(nullptr, section);
    KFNumber* wrong = new KFNumber(3);
    section->setObjectForKey(wrong, "unlockedAchievements");
    wrong->release();
    // The same rule one level down: the number stored under the key is not an array, so it reads
    // as null until creation is asked for.
    EXPECT_EQ(nullptr, ScorePlatform::childOfKind(section, "unlockedAchievements", KFObjectTypeArray, false));
    KFObject* array = ScorePlatform::childOfKind(section, "unlockedAchievements", KFObjectTypeArray, true);
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(u32(KFObjectTypeArray), array->objectType());
    // The new array must be stored in the section in place of the number. If it were only
    // returned, whatever was added to it would be lost to the settings.
    EXPECT_EQ(array, section->objectForKey("unlockedAchievements"));
}

TEST_F(ScorePlatformTest, SharedPlatformReadsTheDemoConfiguration) {
    EXPECT_EQ(nullptr, Achievement::achievementNamed("game.complete")) << "nothing before the platform exists";
    // The resources have to be on the search path before sharedPlatform() is first called, since
    // that call makes the platform whose configuration is checked below.
    addSearchPathIfMissing(std::string(KVX_SOURCE_DIR) + "/resources");
    ScorePlatform* platform = ScorePlatform::sharedPlatform();
    ASSERT_NE(nullptr, platform);
    EXPECT_STREQ("Game Center", platform->serviceName().cString());
    // Nine names are looked up one by one and the total is checked to be 9 afterwards, which
    // together rule out both a missing achievement and an extra one.
    const char* const identifiers[] = {"chapter1.stick", "chapter1.complete", "chapter2.complete",
                                       "chapter3.complete", "game.complete", "1craft",
                                       "20crafts", "50crafts", "100crafts"};
    for (const char* identifier : identifiers) {
        Achievement* achievement = Achievement::achievementNamed(identifier);
        ASSERT_NE(nullptr, achievement) << identifier;
        EXPECT_GT(achievement->remoteIdentifier().length(), 0u) << identifier;
        EXPECT_GT(achievement->title().length(), 0u) << identifier;
    }
    EXPECT_EQ(9u, Achievement::allAchievementIdentifiers().count());
    EXPECT_TRUE(Achievement::achievementNamed("game.complete")->isHidden());
    EXPECT_STREQ("Saw the story to its end.", Achievement::achievementNamed("game.complete")->text().cString());
    EXPECT_STREQ("Chapter 1", Achievement::achievementNamed("chapter1.complete")->title().cString());
    ASSERT_EQ(1u, Leaderboard::allLeaderboardIdentifiers().count());
    Leaderboard* board = Leaderboard::leaderboardNamed("playtime");
    ASSERT_NE(nullptr, board);
    EXPECT_DOUBLE_EQ(10.0, board->valueMultiplier());
    ASSERT_NE(nullptr, Privilege::privilegeWithIdentifier(0));
    EXPECT_FALSE(Privilege::privilegeWithIdentifier(0)->isEnabled());
}

// Whether made on first use or set, set again or set back, the shared platform is the one the
// update loop steps, once a step.
TEST_F(ScorePlatformTest, OnlyTheSharedPlatformIsSteppedHoweverItWasSet) {
    SteppedPlatform* first = new SteppedPlatform();
    SteppedPlatform* second = new SteppedPlatform();
    KFUpdateLoop* loop = KFUpdateLoop::sharedUpdateLoop();
    ScorePlatform::setSharedPlatform(first);
    // Setting the same platform again must not register it a second time with the loop. If it did,
    // the next update would count 2 steps for first where 1 is expected.
    ScorePlatform::setSharedPlatform(first);
    loop->update(0.1f);
    ScorePlatform::setSharedPlatform(second);
    loop->update(0.1f);
    // By now each platform has had one step. Setting first back gives it the third update, hence 2
    // and 1 in the checks below.
    ScorePlatform::setSharedPlatform(first);
    loop->update(0.1f);
    EXPECT_EQ(first->steps, 2);
    EXPECT_EQ(second->steps, 1);
    // With no shared platform the fourth update reaches neither object, so first stays at 2.
    ScorePlatform::setSharedPlatform(nullptr);
    loop->update(0.1f);
    EXPECT_EQ(first->steps, 2);
    // These are the test's own references. They kept each platform alive while the other was
    // shared, and let the counters be read after the shared platform was cleared.
    first->release();
    second->release();
}

} // namespace
