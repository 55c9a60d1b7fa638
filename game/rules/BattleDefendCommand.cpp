/*
 * Puts up the source's guard in prepare and only shows a line when its turn comes in execute. The
 * guard is a status bit on the combatant, so it outlasts the command until other code clears it.
 */
#include "game/rules/BattleDefendCommand.h"

#include "game/rules/Combatant.h"
#include "game/rules/Item.h"
#include "game/rules/RuleTables.h"

namespace {

u32 wornStatusBits(Combatant* combatant) {
    u32 bits = 0;
    for (Item* piece : {combatant->armor(), combatant->shield(), combatant->helmet()}) {
        if (piece) {
            bits |= piece->status();
        }
    }
    return bits;
}

} // namespace

BattleDefendCommand::BattleDefendCommand(BattleCommandHandler* handler, const KFString& description)
    : BattleCommand(handler), mDescription(description.isNull() ? KFString("") : description) {}

BattleDefendCommand::BattleDefendCommand(BattleCommandHandler* handler, KFDictionary* dictionary)
    : BattleCommand(handler), mDescription(stringForKey(dictionary, "description")) {}

void BattleDefendCommand::prepare() {
    Combatant* source = sourceCombatant();
    // A guard already up, by status or by worn armor, shield or helmet, is not added again.
    if (!source || (source->status() & StatusDefend) || (wornStatusBits(source) & StatusDefend)) {
        return;
    }
    source->addStatus(StatusDefend);
}

void BattleDefendCommand::execute() {
    showLine(textWithNames(mDescription));
    // The line is shown before finishing, because the next command waits only for a box that is
    // already busy.
    finish(nullptr, false, false);
}

KFDictionary BattleDefendCommand::stateDictionary() const {
    KFDictionary state = BattleCommand::stateDictionary();
    state.setStringForKey("defend", KFString("action"));
    // Stored with its name placeholders unfilled, under the key the dictionary constructor reads.
    state.setStringForKey(mDescription, KFString("description"));
    return state;
}

KFString BattleDefendCommand::className() const {
    return KFString("BattleDefendCommand");
}

BattleDefendCommand::~BattleDefendCommand() {}
