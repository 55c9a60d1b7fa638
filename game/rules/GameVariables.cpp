#include "game/rules/GameVariables.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFJSONPropertyList.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/rules/SavedShares.h"
#include "game/world/SharedInstance.h"

namespace {

const u32 kVariableCapacity = 256;
// What a stored object weighs besides a string's bytes.
const u64 kObjectBytes = SavedShares::kMeasuredObjectBytes;

// The objects a measure has met, by address: open addressing in one table, so that meeting an
// object costs no allocation of its own (a save holds many thousands).
struct MetObjects {
    std::vector<const KFObject*> slots;
    size_t count = 0;
};

// False when the object is in the table already.
bool placeObject(const KFObject* object, std::vector<const KFObject*>* slots) {
    // The table's size is a power of two; the product's high bits, which every address bit
    // moves, pick the slot.
    size_t mask = slots->size() - 1;
    int shift = 64 - __builtin_ctzll(u64(slots->size()));
    size_t slot = size_t((u64(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull) >> shift);
    while ((*slots)[slot]) {
        if ((*slots)[slot] == object) {
            return false;
        }
        slot = (slot + 1) & mask;
    }
    (*slots)[slot] = object;
    return true;
}

// False when the object was met before. The table stays at most half full.
bool meetObject(MetObjects* met, const KFObject* object) {
    if ((met->count + 1) * 2 > met->slots.size()) {
        std::vector<const KFObject*> larger(met->slots.empty() ? 64 : met->slots.size() * 2, nullptr);
        for (const KFObject* held : met->slots) {
            if (held) {
                placeObject(held, &larger);
            }
        }
        met->slots.swap(larger);
    }
    if (!placeObject(object, &met->slots)) {
        return false;
    }
    met->count++;
    return true;
}

void pendEntry(KFObject* key, KFObject* value, void* pending) {
    static_cast<std::vector<const KFObject*>*>(pending)->push_back(key);
    static_cast<std::vector<const KFObject*>*>(pending)->push_back(value);
}

// Whether every number in the value, however deeply nested, is finite; `bytes` receives
// what the value holds, `values` what it counts in values (one, and one for each item of a list
// and entry of a dictionary inside it). Walks with a list of its own instead of recursing, and
// visits each object once, so neither a deep nor a self-containing value can exhaust the stack
// or loop.
bool measureValue(const KFObject* value, u64* bytes, u64* objects = nullptr, u64* values = nullptr) {
    if (values) {
        *values = 1;
    }
    // A text or a number alone, as most variables and every key are, needs no walk.
    if (value && value->objectType() == KFObjectTypeString) {
        *bytes = kObjectBytes + static_cast<const KFString*>(value)->byteLength();
        if (objects) {
            *objects = 1;
        }
        return true;
    }
    if (value && value->objectType() == KFObjectTypeNumber) {
        *bytes = kObjectBytes;
        if (objects) {
            *objects = 1;
        }
        return std::isfinite(value->doubleValue());
    }
    std::vector<const KFObject*> pending{value};
    MetObjects visited;
    *bytes = 0;
    while (!pending.empty()) {
        const KFObject* object = pending.back();
        pending.pop_back();
        if (!object || !meetObject(&visited, object)) {
            continue;
        }
        if (objects) {
            *objects = visited.count;
        }
        *bytes += kObjectBytes;
        switch (object->objectType()) {
        case KFObjectTypeString:
            *bytes += static_cast<const KFString*>(object)->byteLength();
            break;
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
            if (values) {
                *values += list->count();
            }
            break;
        }
        case KFObjectTypeDictionary:
            static_cast<const KFDictionary*>(object)->visitEntriesInMemoryOrder(pendEntry, &pending);
            if (values) {
                *values += static_cast<const KFDictionary*>(object)->count();
            }
            break;
        default:
            break;
        }
    }
    return true;
}

// Where a variable's value lies in the save's printed form: the save, then "gameVariables".
const u32 kSavedDepth = 2;

// A variable's value and key together: what they hold in values, and in bytes what they weigh
// or what the save prints of them when that is more (a text of control bytes prints six bytes
// for each), so that the share also bounds the variables' part of the save.
bool measureEntry(const KFObject* value, const KFObject* key, u64* bytes, u64* values) {
    u64 keyBytes = 0;
    measureValue(key, &keyBytes);
    bool finite = measureValue(value, bytes, nullptr, values);
    *bytes += keyBytes;
    if (finite) {
        u64 printed = jsonPrintedBytesBound(value, kSavedDepth) + jsonPrintedBytesBound(key, kSavedDepth);
        *bytes = printed > *bytes ? printed : *bytes;
    }
    return finite;
}

// The game's own records: what the game writes of them is bounded by its content, and a save
// holds them beside the scripts' share ("story" is the story key a save carries).
const char* const kOwnRecordKeys[] = {"story",     "bestiary",          "playTime",
                                      "craftedItemCount", "capturedEnemyCount", "isMonsterCapturingEnabled"};

// A key's counts in its recorded number: values above bit 32, bytes below (a value's bytes are
// below 4 GiB, its values below 2^20, so the number is exact).
const double kValuesUnit = 4294967296.0;
} // namespace

GameVariables::GameVariables()
    : GameVariables(KFEnvironment::sharedEnvironment()->pathForResource("DefaultSaves.plist")) {}

GameVariables::GameVariables(const KFString& defaultSavesPath)
    : mDefaultSaves(KFRef<KFDictionary>::adopt(
          defaultSavesPath.length() > 0 ? dictionaryWithPropertyListFile(defaultSavesPath, true) : nullptr)),
      mStory("Harlo1"), mVariables(kVariableCapacity), mHeldSizes(kVariableCapacity), mHeldValues(0),
      mHeldBytes(0) {}

namespace {
KFRef<GameVariables>& sharedGameVariablesSlot() {
    return sharedInstanceSlot<GameVariables>();
}
} // namespace

GameVariables* GameVariables::sharedGameVariables() {
    if (!sharedGameVariablesSlot())
        sharedGameVariablesSlot() = KFRef<GameVariables>::adopt(new GameVariables());
    return sharedGameVariablesSlot();
}

GameVariables* GameVariables::existingGameVariables() {
    return sharedGameVariablesSlot();
}

void GameVariables::setSharedGameVariables(GameVariables* variables) {
    sharedGameVariablesSlot() = variables;
}

void GameVariables::setStory(const KFString& story) {
    mStory = story;
}

KFString GameVariables::story() const {
    return mStory;
}

KFRef<KFArray> GameVariables::availableStories() const {
    const char* key = KFSettings::sharedSettings()->boolForKey("cheatMenuEnabled") ? "availableStories_debug"
                                                                                    : "availableStories";
    KFArray* stories = mDefaultSaves ? dynamic_cast<KFArray*>(mDefaultSaves->objectForKey(key)) : nullptr;
    auto copied = KFRef<KFArray>::adopt(new KFArray());
    for (u32 i = 0; stories && i < stories->count(); i++) {
        copied->addObject(stories->objectAtIndex(i));
    }
    return copied;
}

KFDictionary* GameVariables::defaultSaveForStory() const {
    return mDefaultSaves ? dynamic_cast<KFDictionary*>(mDefaultSaves->objectForKey(mStory)) : nullptr;
}

bool GameVariables::setVariableForKey(KFObject* value, const KFString& key) {
    return storeVariable(value, key, true);
}

bool GameVariables::setOwnVariableForKey(KFObject* value, const KFString& key) {
    return storeVariable(value, key, false);
}

bool GameVariables::isOwnRecordKey(const KFObject* key) {
    const KFString* text = dynamic_cast<const KFString*>(key);
    for (const char* own : kOwnRecordKeys) {
        if (text && text->isEqualToString(own)) {
            return true;
        }
    }
    return false;
}

bool GameVariables::storeVariable(KFObject* value, const KFString& key, bool withinShare) {
    if (!value) {
        removeVariableForKey(key);
        return true;
    }
    if (!withinShare && !isOwnRecordKey(&key)) {
        return false;
    }
    Held counted{0, 0};
    if (!measureEntry(value, &key, &counted.bytes, &counted.values)) {
        return false;
    }
    if (withinShare && refusalFor(counted, &key).length() > 0) {
        return false;
    }
    holdVariable(value, KFRef<KFString>::adopt(new KFString(key)), withinShare ? counted : Held{0, 0});
    return true;
}

bool GameVariables::canHold(KFObject* value, const KFString& key) const {
    return whyRefused(value, key).length() == 0;
}

// A store is refused only where it grows what the key held past the share: a rewrite of a held
// value the same or smaller, or the removal, always lands, even past the share (an older save).
KFString GameVariables::whyRefused(KFObject* value, const KFString& key) const {
    Held counted{0, 0};
    measureEntry(value, &key, &counted.bytes, &counted.values);
    return refusalFor(counted, &key);
}

KFString GameVariables::refusalFor(const Held& counted, const KFObject* key) const {
    Held old = heldForKey(key);
    if (counted.values > old.values && mHeldValues - old.values + counted.values > kHeldValuesCap) {
        return KFString::stringWithFormat("game variables would hold more than %llu values (they hold %llu; a variable "
                                          "counts one, and one more for each item or entry of a list or dictionary)",
                                          (unsigned long long)kHeldValuesCap, (unsigned long long)mHeldValues);
    }
    if (counted.bytes > old.bytes && mHeldBytes - old.bytes + counted.bytes > kHeldBytesCap) {
        return KFString::stringWithFormat("game variables would hold more than %d MiB of keys and text",
                                          int(kHeldBytesCap >> 20));
    }
    return KFString();
}

u64 GameVariables::measuredBytes(const KFObject* value) {
    u64 bytes = 0;
    measureValue(value, &bytes);
    return bytes;
}

u64 GameVariables::countedValues(const KFObject* value) {
    u64 bytes = 0;
    u64 values = 0;
    measureValue(value, &bytes, nullptr, &values);
    return values;
}

u64 GameVariables::measuredBytes(const KFObject* value, u64* objects) {
    u64 bytes = 0;
    *objects = 0;
    measureValue(value, &bytes, objects);
    return bytes;
}

u64 GameVariables::heldValues() const {
    return mHeldValues;
}

u64 GameVariables::heldBytes() const {
    return mHeldBytes;
}

GameVariables::Held GameVariables::heldForKey(const KFObject* key) const {
    KFObject* recorded = mHeldSizes.objectForKey(key);
    if (!recorded) {
        return Held{0, 0};
    }
    double number = recorded->doubleValue();
    u64 values = u64(number / kValuesUnit);
    return Held{values, u64(number - double(values) * kValuesUnit)};
}

void GameVariables::holdVariable(KFObject* value, KFObject* key, const Held& counted) {
    Held old = heldForKey(key);
    mHeldValues = mHeldValues - old.values + counted.values;
    mHeldBytes = mHeldBytes - old.bytes + counted.bytes;
    mVariables.setObjectForKey(value, key);
    if (counted.values == 0 && counted.bytes == 0) {
        mHeldSizes.removeObjectForKey(key);
        return;
    }
    mHeldSizes.setObjectForKey(
        KFRef<KFNumber>::adopt(new KFNumber(double(counted.values) * kValuesUnit + double(counted.bytes))),
        key);
}

void GameVariables::removeVariableForKey(const KFString& key) {
    Held old = heldForKey(&key);
    mHeldValues -= old.values;
    mHeldBytes -= old.bytes;
    mHeldSizes.removeObjectForKey(key);
    mVariables.removeObjectForKey(key);
}

void GameVariables::removeAllVariables() {
    mVariables.removeAllObjects();
    mHeldSizes.removeAllObjects();
    mHeldValues = 0;
    mHeldBytes = 0;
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
    // A save is restored whole, whatever it holds; only what is held counts it.
    // Visited in place: a large save's keys are neither listed nor looked up again.
    state->visitEntriesInMemoryOrder(restoreEntry, this);
    // A damaged save may hold anything under "story"; only a text names a chapter.
    if (const KFString* story = dynamic_cast<const KFString*>(state->objectForKey("story"))) {
        mStory = *story;
    }
}

void GameVariables::restoreEntry(KFObject* key, KFObject* value, void* variables) {
    auto copied = KFRef<KFObject>::adopt(deepCopyOfContainer(value));
    KFObject* held = copied ? copied.get() : value;
    // The game's own records a save holds stay outside the scripts' share, as they were kept.
    Held counted{0, 0};
    if (!isOwnRecordKey(key)) {
        measureEntry(held, key, &counted.bytes, &counted.values);
    }
    static_cast<GameVariables*>(variables)->holdVariable(held, key, counted);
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

GameVariables::~GameVariables() {}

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
