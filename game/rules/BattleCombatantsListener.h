#pragma once
// BattleCombatantsListener: told of changes to a battle's roster. The lists' changes are
// reported for everybody; status and point changes for party members only.
#include "foundation/KFTypes.h"

class BattleCombatants;
class Combatant;

class BattleCombatantsListener {
public:
    virtual void battleCombatantsDidChange(BattleCombatants* roster) = 0;
    virtual void battleCombatantStatusDidChange(BattleCombatants* roster, Combatant* combatant,
                                                u32 previousStatus) = 0;
    virtual void battleCombatantHitPointsDidChange(BattleCombatants* roster, Combatant* combatant,
                                                   s32 change) = 0;
    virtual void battleCombatantMagicPointsDidChange(BattleCombatants* roster, Combatant* combatant,
                                                     s32 change) = 0;

    virtual ~BattleCombatantsListener() {}
};
