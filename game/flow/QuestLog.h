#pragma once
// QuestLog: the quests that scripts fill step by step, kept by the game view controller and
// shown by the quest log screen. Each quest is a dictionary {"title", "steps", "complete"};
// the list is ordered by last change, the quest that got a step most recently first. A step
// finds its quest by title and moves it to the front in constant time, however long the log.
#include <list>
#include <string>
#include <unordered_map>

#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "game/rules/SavedShares.h"

class KFDictionary;

class QuestLog : public KFObject {
public:
    QuestLog();
    QuestLog(const QuestLog&) = delete;
    QuestLog& operator=(const QuestLog&) = delete;

    // Scripts fill the log, and saves carry it: the log's values (each step and each quest's
    // title one) and what its texts and quests weigh in the save, or what the save prints of them
    // when that is more, are bounded by the log's share of a save.
    static constexpr u64 kHeldValuesCap = SavedShares::kQuestLogValues;
    static constexpr u64 kHeldBytesCap = SavedShares::kQuestStepsBytes;
    // Appends the step (a step added twice stands twice) and moves the quest to the front,
    // making the quest when no quest has the title. False (nothing added) when the log would
    // hold more than kHeldValuesCap values or kHeldBytesCap bytes.
    virtual bool addQuestStep(const KFString& title, const KFString& step);
    // Why addQuestStep would refuse the step, naming the share that ran out and its limit;
    // empty when it would not.
    virtual KFString whyRefused(const KFString& title, const KFString& step);
    // What the log holds in values, and in bytes, or what it prints in a save when that is more.
    u64 heldValues() const { return mHeldValues; }
    u64 heldBytes() const { return mHeldBytes; }
    // The titles compared so far in finding quests by title: the work of finding them, as a
    // count, about one a step however long the log.
    u64 titleComparisons() const { return mTitleComparisons; }
    // The first quest with the title gets "complete" = true and keeps its place.
    virtual void markQuestComplete(const KFString& title);
    // A new array holding the quest dictionaries themselves.
    virtual KFRef<KFArray> quests() const;
    // The log becomes copies of the dictionaries of the list (a save's "quests"); anything
    // else in the list is passed over, and null empties the log.
    virtual void setQuests(const KFArray* quests);

    ~QuestLog() override;

private:
    typedef std::list<KFRef<KFDictionary>> Order;
    // Whether two titles are the same, counting each comparison made.
    struct SameTitle {
        u64* comparisons;
        bool operator()(const std::string& a, const std::string& b) const {
            ++*comparisons;
            return a == b;
        }
    };

    static std::string keyOf(const KFString& title);
    // What the step adds to the log, to a quest known by its title or a new one: values and bytes.
    static void measureStep(const KFString& title, const KFString& step, bool known, u64* values, u64* bytes);
    // The first quest with the title, or the list's end.
    Order::iterator questWithTitle(const KFString& title);
    void removeAllQuests();

    // The quests, the most recently changed first.
    Order mQuests;
    // Each title's first quest in the list; a later one of the same title (only a save can
    // hold two) is never found by its title, as a search from the front would not find it.
    std::unordered_map<std::string, Order::iterator, std::hash<std::string>, SameTitle> mByTitle;
    u64 mHeldValues;
    u64 mHeldBytes;
    u64 mTitleComparisons;
};
