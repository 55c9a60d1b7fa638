/*
 * Applies one tick of poison or regeneration to the target and completes at once. changeForTick
 * does the arithmetic from plain numbers, with the roll passed in, while execute draws the roll,
 * stores the new hit points and chooses sound and line by the sign of the change.
 */
#include "game/rules/BattlePoisonDamageCommand.h"

#include "app/audio/AudioEngine.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/Combatant.h"
#include "game/rules/RandomSource.h"
#include "game/rules/RuleArithmetic.h"

namespace {

const float kLineAutoAdvance = 5.0f;

} // namespace

BattlePoisonDamageCommand::BattlePoisonDamageCommand(BattleCommandHandler* handler, float factor)
    : BattleCommand(handler), mFactor(factor) {}

s32 BattlePoisonDamageCommand::changeForTick(float factor, s32 hitPoints, s32 maximumHitPoints, float roll) {
    // Whole hundredths only: a maximum of 250 gives 2, one below 100 gives 0 and leaves just the
    // flat 4. With 250, factor -1 and roll 0.5 the amount is -(2 + 4 + 1) = -7.
    s32 hundredth = maximumHitPoints / 100;
    // In double precision: a float sum rounds 6.99999994 up to 7 before the truncation.
    double amount = (double)factor * ((double)hundredth + 4.0 + (double)hundredth * (double)roll);
    if (amount >= 0) {
        return truncatedInt(amount);
    }
    s32 loss = truncatedInt(-amount);
    // Poison never fells anybody.
    if (hitPoints <= loss) {
        // A loss of 7 at 5 hit points becomes 4, leaving 1.
        loss = hitPoints - 1;
    }
    return -loss;
}

void BattlePoisonDamageCommand::execute() {
    Combatant* target = targetCombatant();
    // A fallen combatant (a caster felled by its own spell) feels no tick.
    if (target && target->hitPoints() >= 1) {
        s32 hitPoints = target->hitPoints();
        s32 change = changeForTick(mFactor, hitPoints, target->maximumHitPoints(), RandomSource::roll());
        s32 after = saturatedAdd(hitPoints, change);
        target->setHitPoints(after < 1 ? 1 : after);
        const char* name = textOf(target->displayName());
        // A change of 0, as for poison at 1 hit point, passes without sound or line.
        if (change < 0) {
            AudioEngine::sharedEngine()->playSound("sfxPoisonDamage");
            handler()->showText(
                KFString::stringWithFormat("%s takes %d damage from the poison!", name, -change),
                kLineAutoAdvance);
        } else if (change > 0) {
            AudioEngine::sharedEngine()->playSound("sfxRegenerate");
            handler()->showText(KFString::stringWithFormat("%s regenerated %d hit points!", name, change),
                                kLineAutoAdvance);
        }
    }
    // Reached without a living target too, so that the queue can move on.
    complete();
}

KFString BattlePoisonDamageCommand::className() const {
    return KFString("BattlePoisonDamageCommand");
}

BattlePoisonDamageCommand::~BattlePoisonDamageCommand() {}
