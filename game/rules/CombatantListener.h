#pragma once
// CombatantListener: told of a combatant's changes. Combatants keep their listeners without
// retaining them, so a listener removes itself before it goes.
#include "foundation/KFTypes.h"

class Combatant;

class CombatantListener {
public:
    virtual void combatantStatusDidChange(Combatant* combatant, u32 previousStatus) = 0;
    // The change is the requested value minus the previous one (saturated), before clamping.
    virtual void combatantHitPointsDidChange(Combatant* combatant, s32 change) = 0;
    virtual void combatantMagicPointsDidChange(Combatant* combatant, s32 change) = 0;

    virtual ~CombatantListener() {}
};
