#pragma once
// Helpers for the rule tests: a random source that hands out exact values and counts what
// is drawn, combatants made from property-list text, and a fixture that installs the item
// and spell libraries of tests/fixtures/rules and fails a test that leaves objects alive.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFLocale.h"
#include "foundation/KFPropertyList.h"
#include "game/rules/Combatant.h"
#include "game/rules/CombatantListener.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/GameVariables.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Levels.h"
#include "game/rules/Party.h"
#include "game/rules/RandomSource.h"
#include "game/rules/SpellLibrary.h"
#include "game/rules/TextboxImageSet.h"

namespace rulestest {

// The raw value whose roll is the given chance (0 is roll 0, 0.5 is 2^30).
inline u32 valueForRoll(double roll) {
    return (u32)(roll * 2147483648.0);
}

// Hands out the given values in order; a draw past the end is counted and gives 0, so a
// test can tell an operation that draws more than the rule allows.
class ScriptedRandomSource : public RandomSource {
public:
    void push(u32 value) { mValues.push_back(value); }
    void pushRoll(double roll) { push(valueForRoll(roll)); }
    u32 nextValue() override {
        mDrawn++;
        return mDrawn <= mValues.size() ? mValues[mDrawn - 1] : 0;
    }
    size_t drawn() const { return mDrawn; }
    size_t scripted() const { return mValues.size(); }

private:
    std::vector<u32> mValues;
    size_t mDrawn = 0;
};

inline std::string fixturePath(const char* name) {
    return std::string(KVX_FIXTURE_DIR) + "/rules/" + name;
}

// A new dictionary (caller owns) from JSON property-list text; fails the test when it is not one.
inline KFDictionary* dictionaryFromText(const std::string& text) {
    KFData data(text.data(), (u32)text.size());
    KFDictionary* dictionary = dictionaryWithPropertyListData(&data);
    EXPECT_NE(dictionary, nullptr) << text;
    return dictionary ? dictionary : new KFDictionary();
}

// A new combatant (caller owns) restored from JSON text.
inline Combatant* combatantFromText(const std::string& text) {
    KFDictionary* state = dictionaryFromText(text);
    Combatant* combatant = new Combatant();
    combatant->restoreState(state);
    state->release();
    return combatant;
}

// A new combatant (caller owns) restored from one JSON text and then another; keys the
// second lacks keep what the first gave (hit points excepted, which become the maximum).
inline Combatant* combatantFromTexts(const std::string& first, const std::string& second) {
    Combatant* combatant = combatantFromText(first);
    KFDictionary* state = dictionaryFromText(second);
    combatant->restoreState(state);
    state->release();
    return combatant;
}

inline std::string text(const KFString& string) {
    return string.cString() ? std::string(string.cString(), string.byteLength()) : std::string("<null>");
}

// Installs the fixture libraries (items, spells, recipes, level tables) and a scripted random
// source, with no current party and no game variables; each test must draw exactly
// the values it scripted (checked at the end unless the test says otherwise) and leave no
// object of its own alive.
class RulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpellLibrary* spells = new SpellLibrary(fixturePath("SpellLibrary.plist").c_str());
        SpellLibrary::setSharedLibrary(spells);
        spells->release();
        ItemLibrary* items = new ItemLibrary(fixturePath("ItemLibrary.plist").c_str());
        ItemLibrary::setSharedLibrary(items);
        items->release();
        CraftingLibrary* recipes = new CraftingLibrary(fixturePath("CraftingLibrary.plist").c_str());
        CraftingLibrary::setSharedLibrary(recipes);
        recipes->release();
        Levels::setLevelsFile(fixturePath("Levels.plist").c_str());
        Levels::levelsForKey("Harlo");
        GameVariables::sharedGameVariables()->removeAllVariables();
        // The text box's look is remembered per program: every test starts from the plain set.
        TextboxImageSet::setSharedImageSet(nullptr);
        TextboxImageSet::sharedImageSet();
        // Tables that load once per program (the fixture enemy in the property-list cache,
        // the language table) are made before the count starts.
        if (KFDictionary* warm = dictionaryWithPropertyListFile(fixturePath("EnemyBat.plist").c_str(), true)) {
            warm->release();
        }
        localizedString("Bat");
        mRandom = new ScriptedRandomSource();
        RandomSource::setSharedSource(mRandom);
        mRandom->release();
        mBaseline = KFObject::liveObjectCount();
    }

    void TearDown() override {
        Party::setSharedParty(nullptr);
        GameVariables::sharedGameVariables()->removeAllVariables();
        TextboxImageSet::setSharedImageSet(nullptr);
        TextboxImageSet::sharedImageSet();
        EXPECT_EQ(KFObject::liveObjectCount(), mBaseline) << "objects left alive";
        if (mChecksDraws) {
            EXPECT_EQ(mRandom->drawn(), mRandom->scripted()) << "values drawn differ from the rule's";
        }
        RandomSource::setSharedSource(nullptr);
        Levels::setLevelsFile("");
        CraftingLibrary::setSharedLibrary(nullptr);
        ItemLibrary::setSharedLibrary(nullptr);
        SpellLibrary::setSharedLibrary(nullptr);
    }

    Item* item(const char* key) const {
        Item* found = ItemLibrary::sharedLibrary()->itemForKey(key);
        EXPECT_NE(found, nullptr) << key;
        return found;
    }
    Spell* spell(const char* key) const {
        Spell* found = SpellLibrary::sharedLibrary()->spellForKey(key);
        EXPECT_NE(found, nullptr) << key;
        return found;
    }

    ScriptedRandomSource* mRandom = nullptr;
    bool mChecksDraws = true;

private:
    u32 mBaseline = 0;
};

// Writes down what it hears as "hp:<change>", "mp:<change>" or "status:<previous>".
class RecordingListener : public KFObject, public CombatantListener {
public:
    void combatantStatusDidChange(Combatant*, u32 previous) override {
        calls.push_back("status:" + std::to_string(previous));
    }
    void combatantHitPointsDidChange(Combatant* combatant, s32 change) override {
        calls.push_back("hp:" + std::to_string(change));
        if (onHitPoints) {
            onHitPoints(combatant);
        }
    }
    void combatantMagicPointsDidChange(Combatant*, s32 change) override {
        calls.push_back("mp:" + std::to_string(change));
    }
    std::vector<std::string> calls;
    std::function<void(Combatant*)> onHitPoints;
};

// Owns one reference for the scope.
template <class T> class Owned {
public:
    explicit Owned(T* object) : mObject(object) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (mObject) {
            mObject->release();
        }
    }
    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    operator T*() const { return mObject; }

private:
    T* mObject;
};

} // namespace rulestest
