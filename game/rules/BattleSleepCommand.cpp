/*
 * Plays the turn of a sleeper: the count of its sleeping turns decides whether it wakes, a line
 * says which, and the command completes. The count is kept by the roster, not here, so a later
 * command for the same sleeper carries on from it.
 */
#include "game/rules/BattleSleepCommand.h"

#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/Combatant.h"
#include "game/rules/RandomSource.h"
#include "game/rules/RuleTables.h"

namespace {

// From this many turns asleep the sleeper wakes for certain.
const s32 kCertainWakeTurns = 3;
const float kWakeChance = 0.25f;
const float kLineAutoAdvance = 5.0f;

} // namespace

BattleSleepCommand::BattleSleepCommand(BattleCommandHandler* handler) : BattleCommand(handler) {}

void BattleSleepCommand::execute() {
    if (Combatant* sleeper = sourceCombatant()) {
        KFString line = sleepingTurn(sleeper);
        if (handler()) {
            handler()->showText(line, kLineAutoAdvance);
        }
    }
    complete();
}

KFString BattleSleepCommand::sleepingTurn(Combatant* sleeper) {
    BattleCombatants* roster = combatants();
    s32 turns = roster ? roster->sleepTurns(sleeper) : 0;
    bool wakes = true;
    if (turns < kCertainWakeTurns) {
        // Drawn on every such turn, the first included, though the first never wakes.
        float roll = RandomSource::roll();
        // A count of 0 sleeps on whatever the roll; at 1 or 2 a roll below 0.25 wakes. A count of
        // 3 skips this block and wakes without a roll.
        wakes = turns > 0 && roll < kWakeChance;
    }
    if (wakes) {
        sleeper->removeStatus(StatusAsleep);
        // Back to 0, so that falling asleep again starts with a full first turn.
        turns = 0;
    } else {
        turns++;
    }
    if (roster) {
        roster->setSleepTurns(turns, sleeper);
    }
    return KFString::stringWithFormat(wakes ? "%s woke up!" : "%s is still asleep!",
                                      textOf(sleeper->displayName()));
}

KFDictionary BattleSleepCommand::stateDictionary() const {
    // Starts from an empty dictionary, so the class name is the only entry.
    KFDictionary state;
    state.setStringForKey("BattleSleepCommand", KFString("class"));
    return state;
}

KFString BattleSleepCommand::className() const {
    return KFString("BattleSleepCommand");
}

BattleSleepCommand::~BattleSleepCommand() {}
