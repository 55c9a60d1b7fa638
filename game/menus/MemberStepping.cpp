/*
 * Moves a member page through the party: memberStepForKey turns a key into a step, and
 * steppedMember turns the step into a combatant.
 */
#include "game/menus/MemberStepping.h"

#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "ui/KUInputActions.h"

namespace {
// The game controller's L2 and R2 buttons.
const u32 kL2KeyCode = 0x10000A;
const u32 kR2KeyCode = 0x10000B;
} // namespace

Combatant* steppedMember(Party* party, Combatant* shown, s32 step) {
    if (!party)
        return nullptr;
    const KFArray& members = party->activeCombatants();
    u32 count = members.count();
    if (count == 0)
        return nullptr;
    u32 index = members.indexOfObject(shown);
    if (index == KFNotFound || index >= count)
        return static_cast<Combatant*>(members.objectAtIndex(0));
    // Only the sign counts, and 0 goes forward, so callers must drop a 0 first. With 4 members,
    // back from 0 gives 3 and forward from 3 gives 0.
    u32 next = step < 0 ? (index == 0 ? count - 1 : index - 1) : (index + 1 == count ? 0 : index + 1);
    return static_cast<Combatant*>(members.objectAtIndex(next));
}

s32 memberStepForKey(u32 keyCode) {
    if (keyCode == kL2KeyCode || isKeyForAction(keyCode, KFString("left")))
        return -1;
    if (keyCode == kR2KeyCode || isKeyForAction(keyCode, KFString("right")))
        return 1;
    return 0;
}
