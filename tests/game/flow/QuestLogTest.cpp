#include <gtest/gtest.h>

#include <string>

#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"
#include "game/flow/QuestLog.h"

namespace {

// "title:step,step[!]" per quest, front first; "!" marks a complete quest.
std::string describe(const QuestLog& log) {
    std::string text;
    KFArray quests = log.quests();
    for (u32 i = 0; i < quests.count(); i++) {
        KFDictionary* quest = static_cast<KFDictionary*>(quests.objectAtIndex(i));
        text += (i ? " " : "") + std::string(quest->objectForKey("title")->description().cString()) + ":";
        KFArray* steps = static_cast<KFArray*>(quest->objectForKey("steps"));
        for (u32 j = 0; j < steps->count(); j++)
            text += (j ? "," : "") + std::string(steps->objectAtIndex(j)->description().cString());
        if (quest->objectForKey("complete"))
            text += quest->boolForKey("complete") ? "!" : "?";
    }
    return text;
}

} // namespace

TEST(QuestLogTest, StepsMoveTheirQuestToTheFrontAndCompletionKeepsThePlace) {
    QuestLog log;
    const struct {
        const char* title;
        const char* step;
        const char* after;
    } steps[] = {
        {"Lantern", "a", "Lantern:a"},
        {"Stick", "b", "Stick:b Lantern:a"},
        {"Lantern", "c", "Lantern:a,c Stick:b"},
        {"Lantern", "c", "Lantern:a,c,c Stick:b"},
        {nullptr, "Stick", "Lantern:a,c,c Stick:b!"},
        {nullptr, "Nobody", "Lantern:a,c,c Stick:b!"},
        {"Stick", "d", "Stick:b,d! Lantern:a,c,c"},
    };
    for (const auto& s : steps) {
        if (s.title)
            log.addQuestStep(s.title, s.step);
        else
            log.markQuestComplete(s.step);
        EXPECT_EQ(describe(log), s.after);
    }
}

TEST(QuestLogTest, TheListIsANewArrayOfTheSameQuests) {
    QuestLog log;
    log.addQuestStep("Lantern", "a");
    KFArray first = log.quests();
    first.removeAllObjects();
    EXPECT_EQ(log.quests().count(), 1u);
    EXPECT_EQ(log.quests().objectAtIndex(0), log.quests().objectAtIndex(0));
}
