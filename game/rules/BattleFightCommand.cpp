/*
 * Resolves one weapon attack when the command runs. The source's attack is worked out once, and
 * the hit or miss sound and the result lines both read that one BattleResult, so they cannot
 * disagree. The lines then go to finish, which also ends the turn when there is nobody to hit.
 */
#include "game/rules/BattleFightCommand.h"

#include "app/audio/AudioEngine.h"
#include "foundation/KFRef.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleField.h"
#include "game/rules/Combatant.h"
#include "game/rules/RandomSource.h"

namespace {

const char* const kMissSounds[] = {"sfxMiss1", "sfxMiss2", "sfxMiss3", "sfxMiss4"};

} // namespace

BattleFightCommand::BattleFightCommand(BattleCommandHandler* handler, const KFString& description)
    : BattleCommand(handler), mDescription(description.isNull() ? KFString("") : description) {}

BattleFightCommand::BattleFightCommand(BattleCommandHandler* handler, KFDictionary* dictionary)
    : BattleCommand(handler), mDescription(stringForKey(dictionary, "description")) {}

void BattleFightCommand::execute() {
    // Comes before the two pointers are read, so that the check below judges the target as it
    // stands after any retargeting.
    retargetIfNeeded(false);
    Combatant* source = sourceCombatant();
    Combatant* target = targetCombatant();
    // Nobody left to hit (the whole side has fallen): the turn passes without an attack.
    if (!source || !target || !target->isAlive()) {
        finish(nullptr, true, false);
        return;
    }
    showLine(textWithNames(mDescription));
    BattleResult result = source->attack(target);
    playAnimation(result);
    playSound(result);
    // resultCommands hands over a reference; adopting it releases the array when execute returns.
    auto lines = KFRef<KFArray>::adopt(resultCommands(result));
    finish(lines, true, false);
}

KFArray* BattleFightCommand::resultCommands(const BattleResult& result) {
    KFArray* lines = textCommandsForResult(result);
    BattleCombatants* roster = combatants();
    BattleField* enemyField = field();
    // Plays only for real damage to an enemy: a miss (0) or restored points (negative) show
    // nothing here, nor does a hit on a party member.
    if (result.hitPointDamage > 0 && roster && roster->isEnemy(result.target) && enemyField) {
        enemyField->playDamage(result.target);
    }
    return lines;
}

void BattleFightCommand::playAnimation(const BattleResult&) {
    BattleField* enemyField = field();
    if (!enemyField) {
        return;
    }
    Combatant* source = sourceCombatant();
    if (combatants()->isEnemy(source)) {
        enemyField->playAttack(source);
    } else {
        enemyField->playEffect("SwordSlash.png", source, targetCombatant());
    }
}

void BattleFightCommand::playSound(const BattleResult& result) {
    if (result.hitPointDamage < 1) {
        // The 4 must stay equal to the number of names in kMissSounds, since the pick indexes that
        // table.
        AudioEngine::sharedEngine()->playSound(kMissSounds[RandomSource::pick(4)]);
    } else {
        AudioEngine::sharedEngine()->playSound(sourceCombatant()->attackSoundEffectName());
    }
}

bool BattleFightCommand::isHostile() const {
    return true;
}

KFString BattleFightCommand::className() const {
    return KFString("BattleFightCommand");
}

BattleFightCommand::~BattleFightCommand() {}
