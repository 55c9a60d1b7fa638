#pragma once
// BattleResult: the record of one effect of an attack, a spell or an item on one target.
// The rule objects fill it, the battle turns it into text lines and the status menu reads
// it when spells and items are used outside battle. Returned and copied by value; the
// combatants and the item it names are not retained.
#include "foundation/KFString.h"

class Combatant;
class Item;

class BattleResult : public KFObject {
public:
    // A fresh result: succeeded, physical, consuming focus, every number 0.
    BattleResult(Combatant* source, Combatant* target);

    bool succeeded = true;
    Combatant* source = nullptr;
    Combatant* target = nullptr;
    // Negative amounts were restored.
    s32 hitPointDamage = 0;
    s32 hitCount = 0;
    s32 magicPointDamage = 0;
    u32 statusAdded = 0;
    u32 statusRemoved = 0;
    bool isPhysical = true;
    bool isCritical = false;
    bool isSpecial = false;
    bool consumesFocus = true;
    bool stealAttempted = false;
    Item* stolenItem = nullptr;
    // Found on the target but left there: the thief's bag had no room for it.
    Item* unstolenItem = nullptr;
    bool captureAttempted = false;
    bool captured = false;
    // A message with "$sourceName" and "$targetName"; empty for the standard texts only.
    KFString text;
};
