// The game's state keepers, through the listener every test program installs: each test of a
// pair finds the party and the game variables as the suite set them up, then leaves its own
// party and a variable behind. The programs run shuffled, so either may run second; it would
// see the other's leftovers had the listener not put the state back.
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFNumber.h"
#include "foundation/KFString.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"

namespace {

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
    }
    static void TearDownTestSuite() {
        Party::setSharedParty(sBeforeSuite);
        if (sBeforeSuite)
            sBeforeSuite->release();
        sSuiteParty->release();
        sBeforeSuite = sSuiteParty = nullptr;
        delete sSuiteStory;
        sSuiteStory = nullptr;
    }

    static void findsTheSuitesStateAndLeaves(const char* key, s64 gold) {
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
    }

    static Party* sBeforeSuite;
    static Party* sSuiteParty;
    static std::string* sSuiteStory;
};

Party* GameStateKeepersTest::sBeforeSuite = nullptr;
Party* GameStateKeepersTest::sSuiteParty = nullptr;
std::string* GameStateKeepersTest::sSuiteStory = nullptr;

TEST_F(GameStateKeepersTest, OneTestOfThePairLeavesItsPartyAndAVariable) {
    findsTheSuitesStateAndLeaves("leftByOne", 7);
}

TEST_F(GameStateKeepersTest, TheOtherLeavesItsOwnAndNeitherSeesTheOthers) {
    findsTheSuitesStateAndLeaves("leftByTheOther", 9);
}

} // namespace
