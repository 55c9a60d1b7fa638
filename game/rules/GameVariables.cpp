#include "game/rules/GameVariables.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"

namespace {

const u32 kVariableCapacity = 256;

// Whether every number in the value, however deeply nested, is finite. Walks with a list of
// its own instead of recursing, and visits each container once, so neither a deep nor a
// self-containing value can exhaust the stack or loop.
bool holdsOnlyFiniteNumbers(const KFObject* value) {
    std::vector<const KFObject*> pending{value};
    std::unordered_set<const KFObject*> visited;
    while (!pending.empty()) {
        const KFObject* object = pending.back();
        pending.pop_back();
        if (!object || !visited.insert(object).second) {
            continue;
        }
        switch (object->objectType()) {
        case KFObjectTypeNumber:
            if (!std::isfinite(object->doubleValue())) {
                return false;
            }
            break;
        case KFObjectTypeArray: {
            const KFArray* list = static_cast<const KFArray*>(object);
            for (u32 i = 0; i < list->count(); i++) {
                pending.push_back(list->objectAtIndex(i));
            }
            break;
        }
        case KFObjectTypeDictionary: {
            const KFDictionary* dictionary = static_cast<const KFDictionary*>(object);
            KFArray keys = dictionary->allKeys();
            for (u32 i = 0; i < keys.count(); i++) {
                pending.push_back(keys.objectAtIndex(i));
                pending.push_back(dictionary->objectForKey(keys.objectAtIndex(i)));
            }
            break;
        }
        default:
            break;
        }
    }
    return true;
}

} // namespace

GameVariables::GameVariables()
    : GameVariables(KFEnvironment::sharedEnvironment()->pathForResource("DefaultSaves.plist")) {}

GameVariables::GameVariables(const KFString& defaultSavesPath)
    : mDefaultSaves(defaultSavesPath.length() > 0 ? dictionaryWithPropertyListFile(defaultSavesPath, true) : nullptr),
      mStory("Harlo1"), mVariables(kVariableCapacity) {}

GameVariables* GameVariables::sharedGameVariables() {
    static GameVariables* variables = new GameVariables();
    return variables;
}

void GameVariables::setStory(const KFString& story) {
    mStory = story;
}

KFString GameVariables::story() const {
    return mStory;
}

KFArray GameVariables::availableStories() const {
    const char* key = KFSettings::sharedSettings()->boolForKey("cheatMenuEnabled") ? "availableStories_debug"
                                                                                    : "availableStories";
    KFArray* stories = mDefaultSaves ? dynamic_cast<KFArray*>(mDefaultSaves->objectForKey(key)) : nullptr;
    KFArray copied;
    for (u32 i = 0; stories && i < stories->count(); i++) {
        copied.addObject(stories->objectAtIndex(i));
    }
    return copied;
}

KFDictionary* GameVariables::defaultSaveForStory() const {
    return mDefaultSaves ? dynamic_cast<KFDictionary*>(mDefaultSaves->objectForKey(mStory)) : nullptr;
}

bool GameVariables::setVariableForKey(KFObject* value, const KFString& key) {
    if (!value) {
        removeVariableForKey(key);
        return true;
    }
    if (!holdsOnlyFiniteNumbers(value)) {
        return false;
    }
    mVariables.setObjectForKey(value, key);
    return true;
}

void GameVariables::removeVariableForKey(const KFString& key) {
    mVariables.removeObjectForKey(key);
}

void GameVariables::removeAllVariables() {
    mVariables.removeAllObjects();
}

KFObject* GameVariables::variableForKey(const KFString& key) const {
    return mVariables.objectForKey(key);
}

KFObject* GameVariables::valueForKey(const KFObject* key) const {
    return key ? mVariables.objectForKey(key) : nullptr;
}

void GameVariables::restoreState(KFDictionary* state) {
    removeAllVariables();
    if (!state) {
        return;
    }
    // Lists and dictionaries are copied: the bestiary changes its entries in place, and the
    // state may be a cached starting save that the next new game must find unchanged.
    KFArray keys = state->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* value = state->objectForKey(keys.objectAtIndex(i));
        if (KFObject* copied = deepCopyOfContainer(value)) {
            mVariables.setObjectForKey(copied, keys.objectAtIndex(i));
            copied->release();
        } else {
            mVariables.setObjectForKey(value, keys.objectAtIndex(i));
        }
    }
    // A damaged save may hold anything under "story"; only a text names a chapter.
    if (const KFString* story = dynamic_cast<const KFString*>(state->objectForKey("story"))) {
        mStory = *story;
    }
}

KFDictionary GameVariables::stateDictionary() const {
    KFDictionary state(mVariables.count() + 1);
    KFArray keys = mVariables.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        state.setObjectForKey(mVariables.objectForKey(keys.objectAtIndex(i)), keys.objectAtIndex(i));
    }
    state.setStringForKey(mStory, "story");
    return state;
}

KFString GameVariables::className() const {
    return "GameVariables";
}

GameVariables::~GameVariables() {
    if (mDefaultSaves) {
        mDefaultSaves->release();
    }
}

KFString expandNameVariable(const KFString& text) {
    const KFString kVariable("$name");
    if (!text.containsString(kVariable)) {
        return text;
    }
    Party* party = Party::sharedParty();
    const Combatant* leader = party && party->activeCombatants().count() > 0
                                  ? static_cast<const Combatant*>(party->activeCombatants().objectAtIndex(0))
                                  : nullptr;
    return text.stringByReplacingOccurrencesOfString(kVariable, leader ? leader->displayName() : KFString(""));
}
