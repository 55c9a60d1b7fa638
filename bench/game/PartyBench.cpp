// What a battle's turn and its end ask of the party's rules: a weapon attack, a level-up
// shared out after a victory, the party's saved form written and read for an automatic save.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/KFPropertyList.h"
#include "game/rules/Combatant.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/GameVariables.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Levels.h"
#include "game/rules/Party.h"
#include "game/rules/SpellLibrary.h"

namespace {

// Callers take c_str() from the returned temporary within the same statement, so the pointer is
// valid until that call returns. "Levels.plist" becomes KVX_SOURCE_DIR followed by
// "/resources/game/Levels.plist".
std::string resource(const char* name) {
    return std::string(KVX_SOURCE_DIR) + "/resources/game/" + name;
}

// Each benchmark here calls this before its loop, so whichever runs first loads the files outside
// the timing and later calls return at the flag.
void installPartyData() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    SpellLibrary* spells = new SpellLibrary(resource("SpellLibrary.plist").c_str());
    SpellLibrary::setSharedLibrary(spells);
    // Gives up this function's own reference once the library is handed over; the items and
    // recipes below follow the same pattern.
    spells->release();
    ItemLibrary* items = new ItemLibrary(resource("ItemLibrary.plist").c_str());
    ItemLibrary::setSharedLibrary(items);
    items->release();
    CraftingLibrary* recipes = new CraftingLibrary(resource("CraftingLibrary.plist").c_str());
    CraftingLibrary::setSharedLibrary(recipes);
    recipes->release();
    Levels::setLevelsFile(resource("Levels.plist").c_str());
}

// The first story's starting party (caller owns).
Party* startingParty() {
    GameVariables* variables = new GameVariables(resource("DefaultSaves.plist").c_str());
    Party* party = new Party();
    KFDictionary* save = variables->defaultSaveForStory();
    // The save is borrowed from the variables and not released here, so it is read before they are
    // let go.
    party->restoreState(dynamic_cast<KFDictionary*>(save->objectForKey("party")));
    variables->release();
    return party;
}

void WeaponAttackOnAnEnemy(benchmark::State& state) {
    installPartyData();
    Party* party = startingParty();
    // The hero is borrowed from the party, which must have an active combatant and stay alive
    // until the loop ends.
    Combatant* hero = static_cast<Combatant*>(party->activeCombatants().objectAtIndex(0));
    Combatant* wolf = new Combatant(resource("EnemyWolf.plist").c_str());
    for (auto _ : state) {
        // Refilled each round, so damage does not add up and every attack meets a wolf at full hit
        // points.
        wolf->setHitPoints(wolf->maximumHitPoints(), true);
        BattleResult result = hero->attack(wolf);
        benchmark::DoNotOptimize(result.hitPointDamage);
    }
    wolf->release();
    party->release();
}
BENCHMARK(WeaponAttackOnAnEnemy);

void ExperienceGainOfTwoLevels(benchmark::State& state) {
    installPartyData();
    Combatant* hero = new Combatant();
    KFDictionary* record = dictionaryWithPropertyListFile(resource("EnemyWolf.plist").c_str(), true);
    for (auto _ : state) {
        // Both restores run in every round and are timed with the gain.
        hero->restoreState(record);
        KFDictionary* start = new KFDictionary();
        start->setStringForKey("Harlo", "class");
        start->setIntForKey(1, "level");
        start->setIntForKey(0, "experience");
        // Puts experience back to 0 at level 1, so each gain goes from 0 to 30; without it the
        // total would carry over into the next round.
        hero->restoreState(start);
        start->release();
        LevelUpResult result = hero->addExperience(30);
        benchmark::DoNotOptimize(result.strengthGain);
    }
    record->release();
    hero->release();
}
BENCHMARK(ExperienceGainOfTwoLevels);

void SavePartyAndReadItBack(benchmark::State& state) {
    installPartyData();
    Party* party = startingParty();
    for (auto _ : state) {
        KFDictionary saved = party->stateDictionary();
        Party* copy = new Party();
        // The copy reads from a dictionary on the stack, and is released before that dictionary
        // goes out of scope at the round's end.
        copy->restoreState(&saved);
        benchmark::DoNotOptimize(copy->gold());
        copy->release();
    }
    party->release();
}
BENCHMARK(SavePartyAndReadItBack);

} // namespace
