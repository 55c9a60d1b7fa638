/*
 * Keeps the scripts' quests in a list ordered by latest step, with a hash map from title to list
 * position beside it. A new step is measured first, refused if either running total would pass its
 * cap, and only then counted and stored. Loading a saved list replaces everything and counts both
 * totals afresh. List and map must change together, since the map holds iterators into the list.
 */
#include "game/flow/QuestLog.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFJSONPropertyList.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "game/rules/GameVariables.h"
#include "game/rules/SavedShares.h"

namespace {
// Where a step lies in the save's printed form: the save, "quests", the quest, "steps".
const u32 kStepDepth = 4;
// A quest's own objects beside its title and steps: the quest, its list of steps, its keys
// "title", "steps" and "complete" and the flag, at the save's measure of an object.
const u64 kQuestBytes = 6 * SavedShares::kMeasuredObjectBytes;

// What a text weighs in the save, or what the save prints of it when that is more.
u64 savedBytes(const KFString* text, u32 depth) {
    // The larger of the two measures is taken, so a text full of characters that print longer than
    // they are held still counts at its printed size. The depth adds to the printed side only.
    u64 held = GameVariables::measuredBytes(text);
    u64 printed = jsonPrintedBytesBound(text, depth) + depth + 8;
    return printed > held ? printed : held;
}
} // namespace

// The map's comparison object keeps a pointer to this log's own counter, which stays right because
// the log cannot be copied.
QuestLog::QuestLog()
    : mByTitle(16, std::hash<std::string>(), SameTitle{&mTitleComparisons}), mHeldValues(0), mHeldBytes(0), mTitleComparisons(0) {}

// Built from the byte length, not up to the first zero byte. A title without text gives the empty
// key, so it shares a quest with an empty title.
std::string QuestLog::keyOf(const KFString& title) {
    return title.cString() ? std::string(title.cString(), title.byteLength()) : std::string();
}

QuestLog::Order::iterator QuestLog::questWithTitle(const KFString& title) {
    auto found = mByTitle.find(keyOf(title));
    return found == mByTitle.end() ? mQuests.end() : found->second;
}

// A step for a known quest adds 1 value; the first step of a new quest adds 2, for the title and
// the step, plus the title's bytes and kQuestBytes.
void QuestLog::measureStep(const KFString& title, const KFString& step, bool known, u64* values, u64* bytes) {
    *bytes = savedBytes(&step, kStepDepth) + (known ? 0 : savedBytes(&title, kStepDepth) + kQuestBytes);
    *values = known ? 1 : 2;
}

// Measures exactly as addQuestStep does and tests values before bytes, so when both shares run out
// the values are named. The two methods must keep the same tests.
KFString QuestLog::whyRefused(const KFString& title, const KFString& step) {
    u64 values = 0;
    u64 bytes = 0;
    measureStep(title, step, questWithTitle(title) != mQuests.end(), &values, &bytes);
    if (mHeldValues + values > kHeldValuesCap)
        return KFString::stringWithFormat("quest steps would hold more than %llu values (they hold %llu; each step "
                                          "and each quest's title counts one)",
                                          (unsigned long long)kHeldValuesCap, (unsigned long long)mHeldValues);
    if (mHeldBytes + bytes > kHeldBytesCap)
        return KFString::stringWithFormat("quest steps would hold more than %d MiB of text", int(kHeldBytesCap >> 20));
    return KFString();
}

bool QuestLog::addQuestStep(const KFString& title, const KFString& step) {
    Order::iterator place = questWithTitle(title);
    bool known = place != mQuests.end();
    u64 values = 0;
    u64 bytes = 0;
    measureStep(title, step, known, &values, &bytes);
    // With one value left under the cap, a known quest still takes a step, but a new quest,
    // needing two, is refused. Nothing has been changed yet at this point.
    if (mHeldValues + values > kHeldValuesCap || mHeldBytes + bytes > kHeldBytesCap)
        return false;
    mHeldValues += values;
    mHeldBytes += bytes;
    KFDictionary* quest = nullptr;
    if (known) {
        quest = *place;
        // Splicing moves the node itself, so the iterator kept in mByTitle stays valid.
        mQuests.splice(mQuests.begin(), mQuests, place);
    } else {
        mQuests.push_front(KFRef<KFDictionary>::adopt(new KFDictionary()));
        quest = mQuests.front();
        quest->setStringForKey(title, KFString("title"));
        mByTitle.emplace(keyOf(title), mQuests.begin());
    }
    KFObject* steps = quest->objectForKey("steps");
    // A quest copied from a save may have no list of steps, or something else under that key; a
    // fresh list then takes its place.
    if (!steps || steps->objectType() != KFObjectTypeArray) {
        auto made = KFRef<KFArray>::adopt(new KFArray());
        quest->setObjectForKey(made, KFString("steps"));
        steps = made;
    }
    static_cast<KFArray*>(steps)->addObject(step);
    return true;
}

void QuestLog::markQuestComplete(const KFString& title) {
    Order::iterator place = questWithTitle(title);
    if (place != mQuests.end())
        (*place)->setBoolForKey(true, KFString("complete"));
}

KFRef<KFArray> QuestLog::quests() const {
    auto quests = KFRef<KFArray>::adopt(new KFArray(u32(mQuests.size())));
    for (KFDictionary* quest : mQuests)
        quests->addObject(quest);
    return quests;
}

void QuestLog::setQuests(const KFArray* quests) {
    removeAllQuests();
    for (u32 i = 0; quests && i < quests->count(); i++) {
        KFObject* quest = quests->objectAtIndex(i);
        if (!quest || quest->objectType() != KFObjectTypeDictionary)
            continue;
        mQuests.push_back(KFRef<KFDictionary>::adopt(static_cast<KFDictionary*>(quest)->deepCopy()));
        KFDictionary* copy = mQuests.back();
        KFObject* title = copy->objectForKey("title");
        // A quest without a text title stays in the list but cannot be found by steps. For a
        // repeated title emplace keeps the entry already there, the one nearer the front.
        if (title && title->objectType() == KFObjectTypeString)
            mByTitle.emplace(keyOf(*static_cast<KFString*>(title)), std::prev(mQuests.end()));
    }
    // A saved log is taken whole; it only bounds what scripts add to it.
    KFRef<KFArray> held = this->quests();
    // A quest with three steps counts 4 values. The totals may come out above the caps, and then
    // addQuestStep refuses each further step.
    mHeldValues = 0;
    for (KFDictionary* quest : mQuests) {
        KFObject* steps = quest->objectForKey("steps");
        mHeldValues += 1 + (steps && steps->objectType() == KFObjectTypeArray ? static_cast<KFArray*>(steps)->count() : 0);
    }
    u64 measured = GameVariables::measuredBytes(held);
    u64 printed = jsonPrintedBytesBound(held, 1);
    mHeldBytes = printed > measured ? printed : measured;
}

// Leaves the running totals as they are, so a caller that goes on using the log must count them
// again, as setQuests does.
void QuestLog::removeAllQuests() {
    mByTitle.clear();
    mQuests.clear();
}

QuestLog::~QuestLog() {
    removeAllQuests();
}
