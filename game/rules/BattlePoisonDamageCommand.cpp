#include "game/rules/BattlePoisonDamageCommand.h"

#include "app/audio/AudioEngine.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/Combatant.h"
#include "game/rules/RandomSource.h"

namespace {

const float kLineAutoAdvance = 5.0f;

} // namespace

BattlePoisonDamageCommand::BattlePoisonDamageCommand(BattleCommandHandler* handler, float factor)
    : BattleCommand(handler), mFactor(factor) {}

s32 BattlePoisonDamageCommand::changeForTick(float factor, s32 hitPoints, s32 maximumHitPoints, float roll) {
    s32 hundredth = maximumHitPoints / 100;
    float amount = factor * ((float)hundredth + 4.0f + (float)hundredth * roll);
    if (amount >= 0) {
        return (s32)amount;
    }
    s32 loss = (s32)-amount;
    // Poison never fells anybody.
    if (hitPoints <= loss) {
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
        target->setHitPoints(hitPoints + change < 1 ? 1 : hitPoints + change);
        const char* name = textOf(target->displayName());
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
    complete();
}

KFString BattlePoisonDamageCommand::className() const {
    return KFString("BattlePoisonDamageCommand");
}

BattlePoisonDamageCommand::~BattlePoisonDamageCommand() {}
