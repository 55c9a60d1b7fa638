// Words of the demo that a player reads: what a battle says when a party member falls, and what
// the options' graphics row says its switch does.
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFDictionary.h"
#include "game/rules/Combatant.h"
#include "support/GLTestContext.h"
#include "ui/KULabel.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"

namespace {

std::string resource(const char* name) {
    return std::string(KVX_SOURCE_DIR) + "/resources/game/" + name;
}

std::string text(const KFString& string) {
    return string.isNull() ? std::string() : std::string(string.cString());
}

// Every member of every story's starting party, as the battle reads it back, falls with its own
// name: "$sourceName" is there to be replaced, and nothing speaks of a nameless combatant.
void expectMembersFallByName(KFDictionary* saves, const char* story) {
    SCOPED_TRACE(story);
    auto* save = dynamic_cast<KFDictionary*>(saves->objectForKey(story));
    ASSERT_NE(save, nullptr);
    auto* party = dynamic_cast<KFDictionary*>(save->objectForKey("party"));
    ASSERT_NE(party, nullptr);
    auto* members = dynamic_cast<KFDictionary*>(party->objectForKey("allCombatants"));
    ASSERT_NE(members, nullptr);
    KFArray keys = members->allKeys();
    ASSERT_GT(keys.count(), 0u);
    for (u32 i = 0; i < keys.count(); i++) {
        Combatant* member = new Combatant();
        member->restoreState(dynamic_cast<KFDictionary*>(members->objectForKey(keys.objectAtIndex(i))));
        std::string words = text(member->defeatText());
        EXPECT_NE(words.find("$sourceName"), std::string::npos) << text(member->name()) << ": " << words;
        EXPECT_EQ(words.find("generic"), std::string::npos) << text(member->name()) << ": " << words;
        member->release();
    }
}

} // namespace

class DemoWordsTest : public GLTest {};

TEST_F(DemoWordsTest, EveryStartingPartyMemberFallsByName) {
    KFDictionary* saves = KFDictionary::dictionaryWithContentsOfFile(KFString(resource("DefaultSaves.plist").c_str()));
    ASSERT_NE(saves, nullptr);
    for (const char* story : {"Harlo1", "Pelkins1"})
        expectMembersFallByName(saves, story);
    saves->release();
}

// The graphics switch is on while the game shows its 16-bit pictures: its row says so.
TEST_F(DemoWordsTest, TheGraphicsRowNamesWhatItsSwitchTurnsOn) {
    KUViewController* options = new KUViewController(KFString(resource("Options.kinterface").c_str()));
    ASSERT_NE(options->view(), nullptr);
    KUView* row = options->view()->viewWithObjectID("retroGraphicsView");
    ASSERT_NE(row, nullptr);
    std::string words;
    const KFArray& children = row->subviews();
    for (u32 i = 0; i < children.count(); i++) {
        if (auto* label = dynamic_cast<KULabel*>(children.objectAtIndex(i)))
            words += text(label->text());
    }
    EXPECT_EQ(words, "16-bit graphics");
    options->release();
}
