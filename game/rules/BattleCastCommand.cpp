/*
 * Casts one spell in battle and turns its outcome into text lines. A cast runs in two phases that
 * share mResults: execute checks the caster, takes the magic points and lets perform strike the
 * targets, storing one result for each; appendFollowUpCommands later reads those results and
 * queues the lines. Few results, or a spell whose effects differ by target, get lines for each
 * target, which may also bring counterattacks. Otherwise the results are folded into one average.
 */
#include "game/rules/BattleCastCommand.h"

#include "app/audio/AudioEngine.h"
#include "foundation/KFRef.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleField.h"
#include "game/rules/BattleFightCommand.h"
#include "game/rules/Combatant.h"
#include "game/rules/RandomSource.h"
#include "game/rules/RuleArithmetic.h"
#include "game/rules/RuleTables.h"
#include "game/rules/Spell.h"
#include "game/rules/SpellLibrary.h"

namespace {

// From this many results a plain attack on the other side shows one averaged line.
const size_t kAveragedResults = 4;

} // namespace

// A null description becomes an empty string, so the replacements in perform start from a real
// string.
BattleCastCommand::BattleCastCommand(BattleCommandHandler* handler, Spell* spell, const KFString& description)
    : BattleCommand(handler), mSpell(spell), mDescription(description.isNull() ? KFString("") : description) {}

BattleCastCommand::BattleCastCommand(BattleCommandHandler* handler, KFDictionary* dictionary)
    : BattleCommand(handler), mSpell(nullptr), mDescription(stringForKey(dictionary, "description")) {
    KFString key = stringForKey(dictionary, "spell");
    // An absent key or library leaves mSpell null; execute then ends the turn without a line.
    if (key.length() > 0 && SpellLibrary::sharedLibrary()) {
        mSpell = SpellLibrary::sharedLibrary()->spellForKey(key);
    }
}

Spell* BattleCastCommand::spell() const {
    return mSpell;
}

// Battle::aimCommand relies on this: an enemy's cast that has no target and is not hostile is
// aimed at the enemy itself. A null spell counts as not hostile.
bool BattleCastCommand::isHostile() const {
    return mSpell && mSpell->targetsEnemies();
}

KFRef<KFArray> BattleCastCommand::targets() const {
    BattleCombatants* roster = combatants();
    if (!roster) {
        return KFRef<KFArray>::adopt(new KFArray());
    }
    // Ally spells get every party member, the fallen included, in a list of the caller's own;
    // other spells get only living opponents of the caster.
    if (mSpell && mSpell->targetsAllies()) {
        auto members = KFRef<KFArray>::adopt(new KFArray(roster->partyMembers().count()));
        members->addObjectsFromArray(roster->partyMembers(), false);
        return members;
    }
    return roster->livingOpponentsOf(sourceCombatant());
}

void BattleCastCommand::execute() {
    // Comes before the target is read in perform. The flag tells whether the spell may aim at the
    // dead; a null spell gives false.
    retargetIfNeeded(mSpell && (mSpell->type() & SpellTypeTargetDead));
    Combatant* caster = sourceCombatant();
    // Without a spell or a caster the turn passes without a word.
    if (!mSpell || !caster) {
        finish(nullptr, true, false);
        return;
    }
    const char* format = nullptr;
    // Mute is tested before the cost, so a muted caster keeps its magic points.
    if (caster->status() & StatusMute) {
        format = "%s tried to cast a spell but was mute!";
    } else if (caster->magicPoints() >= mSpell->magicCost()) {
        // Paid before the spell takes effect, whatever the results. A caster with 5 points and a
        // cost of 5 still casts and is left with 0.
        caster->setMagicPoints(saturatedSubtract(caster->magicPoints(), mSpell->magicCost()));
        perform();
        return;
    } else {
        format = "%s tried to cast a spell but didn't have enough MP!";
    }
    auto lines = KFRef<KFArray>::adopt(new KFArray());
    appendLine(lines, KFString::stringWithFormat(format, textOf(caster->displayName())));
    finish(lines, true, false);
}

void BattleCastCommand::perform() {
    AudioEngine::sharedEngine()->playSound("sfxCast");
    Combatant* target = targetCombatant();
    KFString line = mDescription.stringByReplacingOccurrencesOfString("$sourceName", nameOf(sourceCombatant()))
                        .stringByReplacingOccurrencesOfString("$spellName", mSpell->name())
                        .stringByReplacingOccurrencesOfString(
                            "$targetName", target ? target->displayName() : KFString("the enemies"));
    showLine(line);
    // A spell that needs no target strikes the whole list even when a target is set; the target
    // then only lends its name to the line.
    if (!target || !mSpell->needsTarget()) {
        KFRef<KFArray> everybody = targets();
        for (u32 i = 0; i < everybody->count(); i++) {
            castOn(static_cast<Combatant*>(everybody->objectAtIndex(i)));
        }
    } else {
        castOn(target);
    }
    // No lines are handed over here: the cast line is already shown, and the results wait in
    // mResults for appendFollowUpCommands.
    finish(nullptr, true, false);
}

void BattleCastCommand::castOn(Combatant* target) {
    Combatant* caster = sourceCombatant();
    mResults.push_back(caster->castSpell(mSpell, target, false));
    BattleCombatants* roster = combatants();
    BattleField* enemyField = field();
    if (mResults.back().hitPointDamage > 0 && roster && roster->isEnemy(target) && enemyField) {
        enemyField->playEffect(mSpell->animation(), caster, target);
    }
}

// The returned list belongs to the caller; appendResultLines adopts it. The damage display starts
// here, when the lines are built, while the spell's animation started in castOn.
KFArray* BattleCastCommand::resultCommands(const BattleResult& result) {
    KFArray* lines = textCommandsForResult(result);
    BattleCombatants* roster = combatants();
    BattleField* enemyField = field();
    if (result.hitPointDamage > 0 && roster && roster->isEnemy(result.target) && enemyField) {
        enemyField->playDamage(result.target);
    }
    return lines;
}

// Follow-up lines.

void BattleCastCommand::appendFollowUpCommands(KFArray* commands) {
    // Also keeps averageResult from dividing by zero.
    if (!mSpell || mResults.empty()) {
        return;
    }
    if (showsLinesPerTarget()) {
        appendLinesPerTarget(commands);
    } else {
        appendResultLines(commands, averageResult());
    }
}

// Captures, thefts and counterattacks concern a particular target, which an average cannot name,
// so those spells keep separate lines at any count.
bool BattleCastCommand::showsLinesPerTarget() const {
    return mResults.size() < kAveragedResults || mSpell->targetsAllies() || mSpell->captureRate() != 0 ||
           mSpell->stealRate() != 0 || mSpell->counterAttackRate() != 0;
}

void BattleCastCommand::appendLinesPerTarget(KFArray* commands) {
    for (const BattleResult& result : mResults) {
        appendResultLines(commands, result);
        appendCounterAttack(commands, result);
    }
}

void BattleCastCommand::appendCounterAttack(KFArray* commands, const BattleResult& result) {
    // Drawn for every result, a rate of 0 included.
    float roll = RandomSource::roll();
    if (!(roll < mSpell->counterAttackRate()) || !result.target || !result.target->canAct()) {
        return;
    }
    auto counter = KFRef<BattleCommand>::adopt(
        new BattleFightCommand(handler(), KFString("$sourceName counter attacked!")));
    // The roles are swapped: the struck target becomes the source and the original caster its
    // target.
    counter->setSourceCombatant(result.target);
    counter->setTargetCombatant(sourceCombatant());
    commands->addObject(counter);
}

BattleResult BattleCastCommand::averageResult() const {
    // The average has no target, since it stands for the whole group.
    BattleResult average(sourceCombatant(), nullptr);
    average.hitCount = 1;
    average.isPhysical = false;
    average.isSpecial = false;
    average.consumesFocus = true;
    average.text = KFString("");
    s64 hitPoints = 0;
    s64 magicPoints = 0;
    for (const BattleResult& result : mResults) {
        hitPoints += result.hitPointDamage;
        magicPoints += result.magicPointDamage;
        average.statusAdded |= result.statusAdded;
        average.statusRemoved |= result.statusRemoved;
        average.isCritical = average.isCritical || result.isCritical;
    }
    // Sums are 64-bit so that large damages cannot overflow before the division, which drops the
    // fraction: 10, 11, 12 and 14 sum to 47 and give 11. Status bits are merged instead, so one
    // affected target is enough to report them.
    s64 count = (s64)mResults.size();
    average.hitPointDamage = (s32)(hitPoints / count);
    average.magicPointDamage = (s32)(magicPoints / count);
    return average;
}

void BattleCastCommand::appendResultLines(KFArray* commands, const BattleResult& result) {
    auto lines = KFRef<KFArray>::adopt(resultCommands(result));
    for (u32 i = 0; i < lines->count(); i++) {
        commands->addObject(lines->objectAtIndex(i));
    }
}

// Battle::aimCommand compares this exact string to recognise a cast; with another name, an enemy's
// friendly spell would be aimed at a party member.
KFString BattleCastCommand::className() const {
    return KFString("BattleCastCommand");
}

BattleCastCommand::~BattleCastCommand() {}
