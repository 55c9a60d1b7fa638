#pragma once
// The member pages (statistics, equipment) step through the party's active members the same
// way: from the shown member's place, wrapping round at both ends. A member no longer active
// steps to the first; an empty party gives nothing.
#include "foundation/KFArray.h"

class Combatant;
class Party;

Combatant* steppedMember(Party* party, Combatant* shown, s32 step);
// "left" or the controller's L2 steps back (-1), "right" or R2 forward (1); 0 for any other key.
s32 memberStepForKey(u32 keyCode);
