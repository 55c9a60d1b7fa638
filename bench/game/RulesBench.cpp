// What one battle turn asks of the rules: a spell worked out on a target, the derived
// statistics read for it, an item moving between inventories, an enemy record read.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/KFPropertyList.h"
#include "game/rules/Combatant.h"
#include "game/rules/Inventory.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Spell.h"
#include "game/rules/SpellLibrary.h"

namespace {

std::string resource(const char* name) {
    return std::string(KVX_SOURCE_DIR) + "/resources/game/" + name;
}

// The static flag makes this load once per process, ahead of the timed loop of whichever benchmark
// comes first.
void installLibraries() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        SpellLibrary* spells = new SpellLibrary(resource("SpellLibrary.plist").c_str());
        SpellLibrary::setSharedLibrary(spells);
        spells->release();
        ItemLibrary* items = new ItemLibrary(resource("ItemLibrary.plist").c_str());
        ItemLibrary::setSharedLibrary(items);
        items->release();
    }
}

// Reads the named plist into a new combatant that the caller must release.
Combatant* enemy(const char* name) {
    return new Combatant(resource(name).c_str());
}

void CastAttackSpellOnEnemy(benchmark::State& state) {
    installLibraries();
    Combatant* caster = enemy("EnemyLanternWraith.plist");
    Combatant* target = enemy("EnemySkeleton.plist");
    // Looked up once so the search is not timed; the library must already be installed, and the
    // spell stays the library's.
    Spell* fire = SpellLibrary::sharedLibrary()->spellForKey("venom");
    for (auto _ : state) {
        // Undoes the previous round's damage, so every cast works on a target at full hit points.
        target->setHitPoints(target->maximumHitPoints(), true);
        BattleResult result = fire->apply(caster, target, nullptr);
        benchmark::DoNotOptimize(result.hitPointDamage);
    }
    target->release();
    caster->release();
}
BENCHMARK(CastAttackSpellOnEnemy);

void DerivedStatisticsOfAnArmouredCombatant(benchmark::State& state) {
    installLibraries();
    Combatant* hero = new Combatant();
    KFDictionary* record = dictionaryWithPropertyListFile(resource("EnemyWolf.plist").c_str(), true);
    hero->restoreState(record);
    record->release();
    // Set once before the loop, so every round reads the statistics under the same status.
    hero->setStatus(0x10000);
    for (auto _ : state) {
        // Summing the four values and adding strongVersus below gives one result that depends on
        // all five reads, so none can be dropped as unused.
        s32 sum = hero->agility() + hero->defense() + hero->attackPower() + hero->luck();
        benchmark::DoNotOptimize(sum + (s32)hero->strongVersus());
    }
    hero->release();
}
BENCHMARK(DerivedStatisticsOfAnArmouredCombatant);

void StealAnItemBetweenInventories(benchmark::State& state) {
    installLibraries();
    Inventory* from = new Inventory();
    Inventory* to = new Inventory();
    Item* potion = ItemLibrary::sharedLibrary()->itemForKey("potion");
    // These three stay in the first inventory throughout, so the potion is added to and removed
    // from one that already holds other items, while the second starts empty.
    for (const char* key : {"ether", "antidote", "hiPotion"}) {
        from->addItem(ItemLibrary::sharedLibrary()->itemForKey(key));
    }
    for (auto _ : state) {
        // Each add is paired with a remove in the same round: the first inventory goes from three
        // added items to four and back, the second from none to one and back, so neither grows
        // with the iterations.
        from->addItem(potion);
        from->removeItem(potion);
        to->addItem(potion);
        to->removeItem(potion);
    }
    to->release();
    from->release();
}
BENCHMARK(StealAnItemBetweenInventories);

void ReadEnemyRecordFromTheCache(benchmark::State& state) {
    installLibraries();
    // Built outside the loop so that joining the path is not timed; a round covers making the
    // combatant, one read and its release.
    std::string path = resource("EnemyLanternWraith.plist");
    for (auto _ : state) {
        Combatant* boss = new Combatant(path.c_str());
        benchmark::DoNotOptimize(boss->maximumHitPoints());
        boss->release();
    }
}
BENCHMARK(ReadEnemyRecordFromTheCache);

} // namespace
