#include <gtest/gtest.h>

#include <string>

#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"
#include "game/flow/QuestLog.h"

namespace {

// "title:step,step[!]" per quest, front first; "!" marks a complete quest.
std::string describe(const QuestLog& log) {
    std::string text;
    KFRef<KFArray> quests = log.quests();
    for (u32 i = 0; i < quests->count(); i++) {
        KFDictionary* quest = static_cast<KFDictionary*>(quests->objectAtIndex(i));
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
    KFRef<KFArray> first = log.quests();
    first->removeAllObjects();
    EXPECT_EQ(log.quests()->count(), 1u);
    EXPECT_EQ(log.quests()->objectAtIndex(0), log.quests()->objectAtIndex(0));
}

// The log counts a value for each step and each quest's title, the unit a designer writes, and
// refuses a step only past its share, in words naming what ran out and its limit: a step a new
// quest, steps of one quest, long steps that run out of text first, and an older log past the
// share, which is kept whole and still completes its quests.
TEST(QuestLogTest, TheLogCountsItsStepsAndTitlesAsValues) {
    const u64 cap = QuestLog::kHeldValuesCap;
    const std::string longStep(64 * 1024, 's');
    const struct {
        const char* name;
        bool newQuestEachStep;
        const char* step;
        u64 olderSteps;
        u64 added;
        const char* words;
    } cases[] = {
        {"a step a quest", true, "", 0, cap / 2, " values"},
        {"steps of one quest", false, "", 0, cap - 1, " values"},
        {"long steps", false, longStep.c_str(), 0, 0, "MiB of text"},
        {"an older log past the share", false, "", cap + 500, 0, " values"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuestLog log;
        if (c.olderSteps) {
            KFDictionary* quest = new KFDictionary();
            quest->setStringForKey(KFString("Older"), KFString("title"));
            KFArray* steps = new KFArray();
            for (u64 i = 0; i < c.olderSteps; i++)
                steps->addObject(KFString("done"));
            quest->setObjectForKey(steps, KFString("steps"));
            steps->release();
            KFArray older;
            older.addObject(quest);
            quest->release();
            log.setQuests(&older);
            EXPECT_EQ(log.heldValues(), c.olderSteps + 1);
        }
        u64 added = 0;
        while (log.addQuestStep(c.newQuestEachStep ? KFString::stringWithFormat("q%llu", (unsigned long long)added)
                                                   : KFString("One quest"),
                                KFString(c.step)))
            added++;
        // A log past the share takes no step; long steps run out of text long before values.
        if (c.olderSteps)
            EXPECT_EQ(added, 0u);
        else if (c.added)
            EXPECT_EQ(added, c.added);
        else
            EXPECT_LT(added, cap / 10);
        std::string words = log.whyRefused(KFString("One quest"), KFString(c.step)).cString();
        EXPECT_NE(words.find("quest steps would hold more than"), std::string::npos) << words;
        EXPECT_NE(words.find(c.words), std::string::npos) << words;
        if (std::string(c.words) == " values")
            EXPECT_NE(words.find(std::to_string(cap) + " values"), std::string::npos) << words;
        log.markQuestComplete(KFString(c.olderSteps ? "Older" : "One quest"));
        if (!c.newQuestEachStep)
            EXPECT_EQ(describe(log).back(), '!');
    }
}
