// The game's state keepers, through the listener every test program installs: each test of a
// pair finds the party, the game variables and the item, spell and crafting libraries as the
// suite set them up, then leaves its own behind. The programs run shuffled, so either may run
// second; it would see the other's leftovers had the listener not put the state back.
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFArray.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFString.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/GameVariables.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "game/rules/SpellLibrary.h"

namespace {

// A shared library of one kind: the one in place now (null when none was made), and a way to
// put one in its place. The test's own are empty, read from no file.
struct SharedLibrary {
    const char* what;
    KFObject* (*existing)();
    void (*set)(KFObject* library);
    KFObject* (*makeEmpty)();
};

template <typename Library> KFObject* existingLibrary() {
    return Library::existingSharedLibrary();
}
template <typename Library> void setLibrary(KFObject* library) {
    Library::setSharedLibrary(static_cast<Library*>(library));
}
template <typename Library> KFObject* emptyLibrary() {
    return new Library(KFString(""));
}
template <typename Library> SharedLibrary libraryKind(const char* what) {
    return {what, existingLibrary<Library>, setLibrary<Library>, emptyLibrary<Library>};
}

const SharedLibrary kLibraries[] = {libraryKind<ItemLibrary>("items"), libraryKind<SpellLibrary>("spells"),
                                    libraryKind<CraftingLibrary>("crafting")};
const size_t kLibraryCount = sizeof(kLibraries) / sizeof(kLibraries[0]);

// Puts an empty library of each kind in place (the caller owns the list, which holds them).
KFArray* placeEmptyLibraries() {
    KFArray* placed = new KFArray();
    for (const SharedLibrary& library : kLibraries) {
        KFObject* own = library.makeEmpty();
        library.set(own);
        placed->addObject(own);
        own->release();
    }
    return placed;
}

class GameStateKeepersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sBeforeSuite = Party::sharedParty();
        if (sBeforeSuite)
            sBeforeSuite->retain();
        sSuiteParty = new Party();
        sSuiteParty->setGold(250);
        Party::setSharedParty(sSuiteParty);
        sSuiteStory = new std::string(GameVariables::sharedGameVariables()->story().cString());
        for (size_t i = 0; i < kLibraryCount; i++) {
            sLibrariesBeforeSuite[i] = kLibraries[i].existing();
            if (sLibrariesBeforeSuite[i])
                sLibrariesBeforeSuite[i]->retain();
        }
        sSuiteLibraries = placeEmptyLibraries();
    }
    static void TearDownTestSuite() {
        for (size_t i = 0; i < kLibraryCount; i++) {
            kLibraries[i].set(sLibrariesBeforeSuite[i]);
            if (sLibrariesBeforeSuite[i])
                sLibrariesBeforeSuite[i]->release();
            sLibrariesBeforeSuite[i] = nullptr;
        }
        sSuiteLibraries->release();
        sSuiteLibraries = nullptr;
        Party::setSharedParty(sBeforeSuite);
        if (sBeforeSuite)
            sBeforeSuite->release();
        sSuiteParty->release();
        sBeforeSuite = sSuiteParty = nullptr;
        delete sSuiteStory;
        sSuiteStory = nullptr;
    }

    static void findsTheSuitesStateAndLeaves(const char* key, s64 gold) {
        for (size_t i = 0; i < kLibraryCount; i++)
            EXPECT_EQ(kLibraries[i].existing(), sSuiteLibraries->objectAtIndex(u32(i))) << kLibraries[i].what;
        EXPECT_EQ(Party::sharedParty(), sSuiteParty);
        EXPECT_EQ(Party::sharedParty()->gold(), 250u);
        GameVariables* variables = GameVariables::sharedGameVariables();
        EXPECT_EQ(variables->variableForKey(KFString("leftByOne")), nullptr);
        EXPECT_EQ(variables->variableForKey(KFString("leftByTheOther")), nullptr);
        EXPECT_EQ(std::string(variables->story().cString()), *sSuiteStory);
        Party* own = new Party();
        own->setGold(gold);
        Party::setSharedParty(own);
        own->release();
        KFNumber* left = new KFNumber(true);
        variables->setVariableForKey(left, KFString(key));
        left->release();
        variables->setStory(KFString(key));
        KFArray* ownLibraries = placeEmptyLibraries();
        ownLibraries->release();
    }

    static Party* sBeforeSuite;
    static Party* sSuiteParty;
    static std::string* sSuiteStory;
    // Both in the order of kLibraries; null where no library was made.
    static KFObject* sLibrariesBeforeSuite[kLibraryCount];
    static KFArray* sSuiteLibraries;
};

Party* GameStateKeepersTest::sBeforeSuite = nullptr;
Party* GameStateKeepersTest::sSuiteParty = nullptr;
std::string* GameStateKeepersTest::sSuiteStory = nullptr;
KFObject* GameStateKeepersTest::sLibrariesBeforeSuite[kLibraryCount] = {};
KFArray* GameStateKeepersTest::sSuiteLibraries = nullptr;

TEST_F(GameStateKeepersTest, OneTestOfThePairLeavesItsPartyAndAVariable) {
    findsTheSuitesStateAndLeaves("leftByOne", 7);
}

TEST_F(GameStateKeepersTest, TheOtherLeavesItsOwnAndNeitherSeesTheOthers) {
    findsTheSuitesStateAndLeaves("leftByTheOther", 9);
}

// Variables first made during a test read the default saves that test's resources held. The
// suite starts with none made; one test of the pair makes them without the resources, the other
// with them, and each must read its own.
class GameVariablesMadeInATestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sBeforeSuite = GameVariables::existingGameVariables();
        if (sBeforeSuite)
            sBeforeSuite->retain();
        GameVariables::setSharedGameVariables(nullptr);
    }
    static void TearDownTestSuite() {
        GameVariables::setSharedGameVariables(sBeforeSuite);
        if (sBeforeSuite)
            sBeforeSuite->release();
        sBeforeSuite = nullptr;
    }

    // For this test alone: the search-path keeper puts the earlier paths back.
    static void searchResources(bool shipped) {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        if (shipped)
            environment->addSearchPath(KFString((std::string(KVX_SOURCE_DIR) + "/resources").c_str()));
    }

    static GameVariables* sBeforeSuite;
};

GameVariables* GameVariablesMadeInATestTest::sBeforeSuite = nullptr;

TEST_F(GameVariablesMadeInATestTest, MadeWithoutTheResourcesTheyOfferNoStory) {
    EXPECT_EQ(GameVariables::existingGameVariables(), nullptr);
    searchResources(false);
    EXPECT_EQ(GameVariables::sharedGameVariables()->availableStories()->count(), 0u);
}

TEST_F(GameVariablesMadeInATestTest, MadeWithThemTheyHoldTheFirstStorysSave) {
    EXPECT_EQ(GameVariables::existingGameVariables(), nullptr);
    searchResources(true);
    EXPECT_NE(GameVariables::sharedGameVariables()->defaultSaveForStory(), nullptr);
}

} // namespace
