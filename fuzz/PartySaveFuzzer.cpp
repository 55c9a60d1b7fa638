// Reads a property list as the party's saved form and as the game variables, writes both
// back and reads them again, then lets the party craft, cast and grow: no save, however
// damaged, may crash, leak, loop without end or overflow the rules' arithmetic.
#include <cstddef>
#include <cstdint>

#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"
#include "game/rules/Combatant.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/CraftingRecipe.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Inventory.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Levels.h"
#include "game/rules/Party.h"
#include "game/rules/SpellLibrary.h"

namespace {

// The game's own data, read from the resources once (the fuzzer runs from the repository).
void installLibraries() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    SpellLibrary* spells = new SpellLibrary("resources/game/SpellLibrary.plist");
    SpellLibrary::setSharedLibrary(spells);
    spells->release();
    ItemLibrary* items = new ItemLibrary("resources/game/ItemLibrary.plist");
    ItemLibrary::setSharedLibrary(items);
    items->release();
    CraftingLibrary* recipes = new CraftingLibrary("resources/game/CraftingLibrary.plist");
    CraftingLibrary::setSharedLibrary(recipes);
    recipes->release();
    Levels::setLevelsFile("resources/game/Levels.plist");
}

void exerciseParty(Party* party) {
    KFArray recipes = party->knownCraftingRecipes();
    for (u32 i = 0; i < recipes.count(); i++) {
        CraftingRecipe* recipe = static_cast<CraftingRecipe*>(recipes.objectAtIndex(i));
        recipe->ingredientsDescription();
        party->craft(recipe);
    }
    party->addGold(0x7fffffff);
    KFArray members = party->activeCombatants();
    for (u32 i = 0; i < members.count(); i++) {
        Combatant* member = static_cast<Combatant*>(members.objectAtIndex(i));
        member->addExperience(member->experience());
        member->incrementEncounterCount();
        member->addEncounterLocation("Fuzz");
        party->bestCasterForSpell(SpellLibrary::sharedLibrary()->spellForKey("heal1"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    installLibraries();
    KFData data(bytes, (u32)size);
    KFDictionary* save = dictionaryWithPropertyListData(&data);
    if (!save) {
        return 0;
    }
    Party* party = new Party();
    Party::setSharedParty(party);
    party->restoreState(save);
    GameVariables* variables = GameVariables::sharedGameVariables();
    variables->restoreState(save);
    exerciseParty(party);

    KFDictionary written = party->stateDictionary();
    Party* again = new Party();
    again->restoreState(&written);
    KFDictionary writtenVariables = variables->stateDictionary();
    variables->restoreState(&writtenVariables);

    Party::setSharedParty(nullptr);
    variables->removeAllVariables();
    again->release();
    party->release();
    save->release();
    return 0;
}
