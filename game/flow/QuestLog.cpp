#include "game/flow/QuestLog.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"
#include "game/rules/GameVariables.h"

QuestLog::QuestLog() : mHeldBytes(0) {}

u32 QuestLog::indexOfQuest(const KFString& title) const {
    for (u32 i = 0; i < mQuests.count(); i++) {
        KFObject* quest = mQuests.objectAtIndex(i);
        if (quest->objectType() != KFObjectTypeDictionary)
            continue;
        KFObject* questTitle = static_cast<KFDictionary*>(quest)->objectForKey("title");
        if (questTitle && questTitle->isEqual(&title))
            return i;
    }
    return mQuests.count();
}

bool QuestLog::addQuestStep(const KFString& title, const KFString& step) {
    u32 index = indexOfQuest(title);
    u64 bytes = GameVariables::measuredBytes(&step) + (index < mQuests.count() ? 0 : GameVariables::measuredBytes(&title));
    if (mHeldBytes + bytes > kHeldBytesCap)
        return false;
    mHeldBytes += bytes;
    KFDictionary* quest = nullptr;
    if (index < mQuests.count()) {
        quest = static_cast<KFDictionary*>(mQuests.objectAtIndex(index));
        quest->retain();
        mQuests.removeObjectAtIndex(index);
    } else {
        quest = new KFDictionary();
        quest->setStringForKey(title, KFString("title"));
    }
    KFObject* steps = quest->objectForKey("steps");
    if (!steps || steps->objectType() != KFObjectTypeArray) {
        steps = new KFArray();
        quest->setObjectForKey(steps, KFString("steps"));
        steps->release();
    }
    static_cast<KFArray*>(steps)->addObject(step);
    mQuests.insertObjectAtIndex(quest, 0);
    quest->release();
    return true;
}

void QuestLog::markQuestComplete(const KFString& title) {
    u32 index = indexOfQuest(title);
    if (index < mQuests.count())
        static_cast<KFDictionary*>(mQuests.objectAtIndex(index))->setBoolForKey(true, KFString("complete"));
}

KFArray QuestLog::quests() const {
    // A copy of an array value would share its storage, and with it every later change.
    KFArray quests(mQuests.count());
    quests.addObjectsFromArray(mQuests, false);
    return quests;
}

void QuestLog::setQuests(const KFArray* quests) {
    mQuests.removeAllObjects();
    for (u32 i = 0; quests && i < quests->count(); i++) {
        KFObject* quest = quests->objectAtIndex(i);
        if (quest && quest->objectType() == KFObjectTypeDictionary) {
            KFDictionary* copy = static_cast<KFDictionary*>(quest)->deepCopy();
            mQuests.addObject(copy);
            copy->release();
        }
    }
    // A saved log is taken whole; it only bounds what scripts add to it.
    mHeldBytes = GameVariables::measuredBytes(&mQuests);
}

QuestLog::~QuestLog() {}
