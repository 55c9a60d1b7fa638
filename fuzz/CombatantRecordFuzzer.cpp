// Reads a property list as a combatant record and as a saved inventory, writes the record
// back, and lets the combatant act on itself with spells of every kind: no input may crash,
// leak or overflow the rules' arithmetic.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"
#include "game/rules/Combatant.h"
#include "game/rules/Inventory.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Spell.h"
#include "game/rules/SpellLibrary.h"

namespace {

// The game's own libraries, read from the resources once (the fuzzer runs from the repository).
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
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    installLibraries();
    KFData data(bytes, (u32)size);
    KFDictionary* record = dictionaryWithPropertyListData(&data);
    if (!record) {
        return 0;
    }
    Combatant* combatant = new Combatant();
    combatant->restoreState(record);
    KFDictionary written = combatant->stateDictionary();
    Combatant* again = new Combatant();
    again->restoreState(&written);

    Inventory* inventory = new Inventory();
    inventory->restoreState(record);
    inventory->assignStealRatesFromPrices();
    inventory->sortItems();
    KFDictionary savedInventory = inventory->stateDictionary();

    for (const char* key : {"heal3", "ether", "fire1", "venom", "focus", "breakFocus", "thief_steal", "captureNet2",
                            "sacrifice"}) {
        if (Spell* spell = SpellLibrary::sharedLibrary()->spellForKey(key)) {
            spell->apply(again, combatant, nullptr);
            spell->isUsableOn(combatant);
        }
    }
    combatant->addStatus(combatant->status() ^ 0xffffffffu);
    combatant->agility();
    combatant->defense();

    inventory->release();
    again->release();
    combatant->release();
    record->release();
    return 0;
}
