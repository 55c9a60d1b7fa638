/*
 * Takes a battle command from its dictionary to the end of its turn and turns battle results into
 * lines of text. The "action" entry picks the class, run calls execute under a held reference, and
 * finish puts the command's lines, follow-ups and poison or regeneration ticks at the head of the
 * handler's queue before it starts the next command. Building the lines is not free of effects: a
 * successful capture is entered in the roster there, and a spent focus is noted for finish to
 * reset. So a result should be turned into lines once, and before the command finishes.
 */
#include "game/rules/BattleCommand.h"

#include <cmath>

#include "foundation/KFDictionaryValues.h"
#include "foundation/KFRef.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCallScriptCommand.h"
#include "game/rules/BattleCastCommand.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleDefendCommand.h"
#include "game/rules/BattleField.h"
#include "game/rules/BattleFightCommand.h"
#include "game/rules/BattlePoisonDamageCommand.h"
#include "game/rules/BattleRunCommand.h"
#include "game/rules/BattleScreen.h"
#include "game/rules/BattleTextCommand.h"
#include "game/rules/BattleUseCommand.h"
#include "game/rules/Combatant.h"
#include "game/rules/Item.h"
#include "game/rules/RandomSource.h"
#include "game/rules/RuleTables.h"
#include "game/world/Actor.h"

namespace {

// Both the default and the lower limit for a text's duration from a dictionary.
const float kLineSeconds = 2.0f;
// For lines a command shows at once through the handler, as opposed to lines queued as text
// commands.
const float kOwnLineAutoAdvance = 5.0f;

// Status lines in the order they show; the reaper's line depends on the points left.
struct StatusLine {
    // Both texts are format strings that receive one argument, the target's name, so each must
    // hold exactly one %s.
    u32 bit;
    const char* added;
    const char* removed;
};

const StatusLine kStatusLines[] = {
    {StatusAsleep, "%s fell asleep!", "%s woke up!"},
    {StatusBlind, "%s was blinded!", "%s regained vision!"},
    {StatusMute, "%s was suddenly unable to make a sound!", "%s regained the ability to speak!"},
    {StatusPoisoned, "%s was filled with toxic microbes!", "The toxins left %s's body!"},
    {StatusRegeneration, "%s began healing!", "%s stopped healing!"},
};

} // namespace

// Source and target start out null and are set afterwards, so the helpers below test them before
// use.
BattleCommand::BattleCommand(BattleCommandHandler* handler)
    : mIsFinished(false), mResetsFocus(false), mHandler(handler), mSourceCombatant(nullptr),
      mTargetCombatant(nullptr) {}

// The factory.

BattleCommand* BattleCommand::commandWithDictionary(BattleCommandHandler* handler, KFDictionary* dictionary) {
    // The action must match exactly. An unknown or missing one ends in null, as does a text action
    // without a string, so callers must expect null; run accepts it.
    KFString action = stringForKey(dictionary, "action");
    if (action.isEqualToString("fight")) {
        return new BattleFightCommand(handler, dictionary);
    }
    if (action.isEqualToString("cast")) {
        return new BattleCastCommand(handler, dictionary);
    }
    if (action.isEqualToString("use")) {
        return new BattleUseCommand(handler, dictionary);
    }
    if (action.isEqualToString("run")) {
        return new BattleRunCommand(handler, dictionary);
    }
    if (action.isEqualToString("defend")) {
        return new BattleDefendCommand(handler, dictionary);
    }
    if (action.isEqualToString("callScript")) {
        return new BattleCallScriptCommand(handler, dictionary);
    }
    if (action.isEqualToString("text")) {
        KFObject* text = dictionary->objectForKey("text");
        // The type is checked before the cast below, because a dictionary entry may hold another
        // kind of object.
        if (!text || text->objectType() != KFObjectTypeString) {
            return nullptr;
        }
        return new BattleTextCommand(handler, *static_cast<KFString*>(text),
                                     textDurationForDictionary(dictionary));
    }
    return nullptr;
}

float BattleCommand::textDurationForDictionary(KFDictionary* dictionary) {
    KFObject* value = dictionary ? dictionary->objectForKey("duration") : nullptr;
    // A missing entry or one that is not a number counts as 0 and so gets the default: nothing
    // gives 2.0, 1.5 gives 2.0, 3.5 stays 3.5.
    double seconds = value && value->objectType() == KFObjectTypeNumber ? value->doubleValue() : 0.0;
    // NaN is not "up to 2.0" and would start no timer; infinity would never end.
    if (!std::isfinite(seconds) || seconds <= kLineSeconds) {
        return kLineSeconds;
    }
    return (float)seconds;
}

void BattleCommand::run(BattleCommand* command) {
    if (!command) {
        return;
    }
    // execute may finish the command at once and move the queue on, so a reference is held until
    // it returns.
    KFRef<BattleCommand> hold(command);
    command->execute();
}

// Turns a null C string into an empty one for the %s formats. The pointer belongs to the string,
// so callers keep the string in a local or use the text within the same expression.
const char* BattleCommand::textOf(const KFString& string) {
    return string.cString() ? string.cString() : "";
}

KFString BattleCommand::nameOf(Combatant* combatant) {
    return combatant ? combatant->displayName() : KFString("");
}

KFString BattleCommand::stringForKey(KFDictionary* dictionary, const char* key) {
    return stringValueForKey(dictionary, key, KFString(""));
}

// Virtual operations.

void BattleCommand::retargetIfNeeded(bool allowDead) {
    BattleCombatants* roster = combatants();
    if (!mTargetCombatant || !roster) {
        return;
    }
    // A target that fled counts as gone from the field, like a captured one.
    bool gone = roster->hasCaptured(mTargetCombatant) || roster->hasFled(mTargetCombatant);
    // allowDead keeps a fallen target for commands that may act on one, but does not keep a target
    // that has fled or been captured.
    if ((mTargetCombatant->isAlive() || allowDead) && !gone) {
        return;
    }
    mTargetCombatant = replacementTarget();
    // With nobody to take its place, a target gone from the field is no target: a fled enemy
    // is still alive and would be struck where it no longer stands.
    if (gone && !roster->isPartyMember(mTargetCombatant) && !roster->isEnemy(mTargetCombatant)) {
        mTargetCombatant = nullptr;
    }
}

// Picks at random among the living on the target's own side, not the source's, so a command meant
// for an ally stays with the allies. When nobody there is alive, or the target belongs to neither
// side, the old target is returned and the caller has to judge it.
Combatant* BattleCommand::replacementTarget() {
    BattleCombatants* roster = combatants();
    KFRef<KFArray> living;
    if (roster->isPartyMember(mTargetCombatant)) {
        living = roster->livingPartyMembers();
    } else if (roster->isEnemy(mTargetCombatant) || roster->hasCaptured(mTargetCombatant) ||
               roster->hasFled(mTargetCombatant)) {
        // Captured and fled enemies are no longer on the enemy side, hence the two extra tests
        // that still lead them here.
        living = roster->livingEnemies();
    }
    if (!living || living->count() == 0) {
        return mTargetCombatant;
    }
    return static_cast<Combatant*>(living->objectAtIndex(RandomSource::pick(living->count())));
}

void BattleCommand::execute() {}

void BattleCommand::complete() {
    // Without the end check, finish still adds the follow-ups and the source's status ticks.
    finish(nullptr, false, false);
}

void BattleCommand::appendFollowUpCommands(KFArray*) {}

void BattleCommand::setSourceCombatant(Combatant* combatant) {
    mSourceCombatant = combatant;
}

Combatant* BattleCommand::sourceCombatant() const {
    return mSourceCombatant;
}

void BattleCommand::setTargetCombatant(Combatant* combatant) {
    mTargetCombatant = combatant;
}

Combatant* BattleCommand::targetCombatant() const {
    return mTargetCombatant;
}

bool BattleCommand::canSkip() const {
    // By default a command can be skipped just after it has finished; finish then adds no lines
    // and merely moves the queue on if this command is still the current one.
    return mIsFinished;
}

bool BattleCommand::isHostile() const {
    return false;
}

void BattleCommand::prepare() {}

void BattleCommand::update(float) {}

BattleSurroundings* BattleCommand::surroundings() const {
    BattleScreen* screen = mHandler ? mHandler->viewController() : nullptr;
    return screen ? screen->surroundings() : nullptr;
}

void BattleCommand::skip() {
    // Completing moves the queue on, which may drop the queue's reference to this command.
    KFRef<BattleCommand> hold(this);
    if (canSkip()) {
        complete();
    }
}

// The finish procedure.

void BattleCommand::finish(KFArray* commands, bool checkEnd, bool forceEnd) {
    // The first call builds and queues the lines. A later call passes over this block, so nothing
    // is queued twice.
    if (!mIsFinished) {
        // Set before the steps below, so that a finish reached again from one of them does not
        // build a second list.
        mIsFinished = true;
        // The list is borrowed from the handler and handed back below; without a handler a new one
        // is filled and dropped.
        KFRef<KFArray> list = mHandler ? mHandler->takeList() : KFRef<KFArray>::adopt(new KFArray());
        if (commands) {
            for (u32 i = 0; i < commands->count(); i++) {
                list->addObject(commands->objectAtIndex(i));
            }
        }
        // The order here is the order of play: the command's own lines, its follow-ups, the focus
        // line, then the ticks or the defeat line.
        appendFollowUpCommands(list);
        if (mResetsFocus && mSourceCombatant && mSourceCombatant->focus() > 0) {
            mSourceCombatant->setFocus(0);
            appendLine(list, textWithNames("$sourceName's energy level returned to normal."));
        }
        appendEndCheckOrTicks(list, checkEnd, forceEnd);
        if (mHandler) {
            // Inserted at the front, so what this command caused is played before the commands
            // already waiting. This must come before the list is given back.
            mHandler->insertCommands(*list, 0);
            mHandler->giveBackList(std::move(list));
        }
    }
    // A command that is not the current one leaves the queue where it is. Starting the next
    // command may drop the queue's reference to this one, so nothing follows it here.
    if (mHandler && mHandler->currentCommand() == this) {
        mHandler->startNextCommand();
    }
}

void BattleCommand::appendEndCheckOrTicks(KFArray* commands, bool checkEnd, bool forceEnd) {
    BattleCombatants* roster = combatants();
    // Without checkEnd, forceEnd has no effect.
    if (!checkEnd || !roster) {
        appendStatusTicks(commands);
    } else if (roster->areEnemiesDefeated()) {
        roster->clearTurnList();
    } else if (roster->isPartyDefeated()) {
        appendLine(commands, "The party was defeated.");
        roster->clearTurnList();
    } else if (forceEnd) {
        roster->clearTurnList();
    } else {
        appendStatusTicks(commands);
    }
}

void BattleCommand::appendStatusTicks(KFArray* commands) {
    if (!mSourceCombatant) {
        return;
    }
    // -1 stands for poison and 1 for regeneration. A source with both gets two commands, the
    // poison first.
    for (float factor : {-1.0f, 1.0f}) {
        u32 bit = factor < 0 ? StatusPoisoned : StatusRegeneration;
        if (mSourceCombatant->status() & bit) {
            auto tick = KFRef<BattleCommand>::adopt(new BattlePoisonDamageCommand(mHandler, factor));
            // The sufferer becomes the target and no source is set here, since a command without a
            // source adds no ticks of its own when it finishes.
            tick->setTargetCombatant(mSourceCombatant);
            commands->addObject(tick);
        }
    }
}

// The result texts.

KFArray* BattleCommand::textCommandsForResult(const BattleResult& result) {
    // The caller owns the new array. The lines go from the result's own text through numbers and
    // status to the defeat, with theft and capture last.
    KFArray* commands = new KFArray();
    if (result.text.length() > 0) {
        appendLine(commands, textWithNames(result.text));
    }
    if (result.consumesFocus) {
        // Just noted here; finish resets the focus and adds its line after the others.
        mResetsFocus = true;
    }
    appendNumberLines(commands, result);
    appendStatusLines(commands, result);
    Combatant* target = result.target;
    // Damage is required, so a target brought down by a status alone gets its line from the status
    // texts.
    if (target && result.hitPointDamage > 0 && !target->isAlive()) {
        // In a defeat text $sourceName means the one who fell, so it is filled with the target's
        // name here and not by textWithNames, which would put in the attacker.
        appendLine(commands, target->defeatText().stringByReplacingOccurrencesOfString(
                                 "$sourceName", target->displayName()));
    }
    appendStealAndCaptureLines(commands, result);
    return commands;
}

void BattleCommand::appendNumberLines(KFArray* commands, const BattleResult& result) {
    // A result without a target is an average over several, worded for instance "The enemy takes
    // 12 average damage!".
    KFString name = result.target ? result.target->displayName() : KFString("The enemy");
    const char* word = result.target ? "" : "average ";
    bool statusChanged = result.statusAdded != 0 || result.statusRemoved != 0;
    s32 damage = result.hitPointDamage;
    s32 magic = result.magicPointDamage;
    const char* n = textOf(name);
    if (result.isPhysical) {
        if (damage >= 1 && result.target) {
            appendLine(commands, result.hitCount == 1
                                     ? KFString::stringWithFormat("%s is hit for %d damage!", n, damage)
                                     : KFString::stringWithFormat("%s is hit %d times for %d total damage!",
                                                                  n, result.hitCount, damage));
        } else if (damage < 1 && !statusChanged) {
            // A blow that did no damage but changed a status is no miss; the status lines tell of
            // it instead.
            appendLine(commands,
                       KFString::stringWithFormat("%s completely misses!", textOf(nameOf(result.source))));
        }
    } else if (!result.isSpecial) {
        // One line at most comes from this chain. Negative amounts are gains, so a damage of -30
        // reads "recovers 30 hit points", and magic points are mentioned just when the hit points
        // did not change.
        if (damage >= 1) {
            appendLine(commands, KFString::stringWithFormat("%s takes %d %sdamage!", n, damage, word));
        } else if (damage < 0) {
            appendLine(commands,
                       KFString::stringWithFormat("%s recovers %d %shit points!", n, -damage, word));
        } else if (magic >= 1) {
            appendLine(commands, KFString::stringWithFormat("%s loses %d %smagic points!", n, magic, word));
        } else if (magic < 0) {
            appendLine(commands, KFString::stringWithFormat("%s gains %d %smagic points!", n, -magic, word));
        } else if (!statusChanged) {
            appendLine(commands, KFString::stringWithFormat("%s was unaffected!", n));
        }
    }
}

void BattleCommand::appendStatusLines(KFArray* commands, const BattleResult& result) {
    Combatant* target = result.target;
    if (!target) {
        return;
    }
    KFString name = target->displayName();
    const char* n = textOf(name);
    for (const StatusLine& line : kStatusLines) {
        if (result.statusAdded & line.bit) {
            appendLine(commands, KFString::stringWithFormat(line.added, n));
        }
    }
    if (result.statusAdded & StatusDeath) {
        // The bit says that death was tried. The points, read now, tell whether it worked: 0 means
        // taken, more means the target withstood it.
        appendLine(commands, KFString::stringWithFormat(target->hitPoints() == 0
                                                            ? "%s was taken by the reaper!"
                                                            : "%s could not be taken by the reaper!",
                                                        n));
    }
    // A second pass over the table, so that the statuses lost come after all those gained.
    for (const StatusLine& line : kStatusLines) {
        if (result.statusRemoved & line.bit) {
            appendLine(commands, KFString::stringWithFormat(line.removed, n));
        }
    }
}

void BattleCommand::appendStealAndCaptureLines(KFArray* commands, const BattleResult& result) {
    KFString thief = nameOf(result.source);
    KFString target = nameOf(result.target);
    // An item found but not taken for lack of room is tested first, so it is not reported as a
    // failed theft.
    if (result.stealAttempted && result.unstolenItem) {
        KFString item = result.unstolenItem->name();
        appendLine(commands, KFString::stringWithFormat("%s found a %s, but the bag is full!", textOf(thief),
                                                        textOf(item)));
    } else if (result.stealAttempted) {
        KFString item = result.stolenItem ? result.stolenItem->name() : KFString("");
        if (result.target) {
            appendLine(commands, result.stolenItem
                                     ? KFString::stringWithFormat("%s stole a %s from %s!", textOf(thief),
                                                                  textOf(item), textOf(target))
                                     : KFString::stringWithFormat("%s couldn't steal anything from %s!",
                                                                  textOf(thief), textOf(target)));
        } else {
            appendLine(commands,
                       result.stolenItem
                           ? KFString::stringWithFormat("%s stole a %s!", textOf(thief), textOf(item))
                           : KFString::stringWithFormat("%s couldn't steal anything!", textOf(thief)));
        }
    }
    if (!result.captureAttempted) {
        return;
    }
    KFString catcher = nameOf(mSourceCombatant);
    BattleCombatants* roster = combatants();
    if (!result.captured) {
        appendLine(commands,
                   KFString::stringWithFormat("%s couldn't capture %s!", textOf(catcher), textOf(target)));
    } else if (roster && roster->hasCaptured(result.target)) {
        appendLine(commands, "...but you've already got one!");
    } else {
        if (roster) {
            // The roster changes while the lines are being built: the enemy leaves its side now,
            // so an end check made afterwards no longer counts it.
            roster->captureEnemy(result.target, true);
            roster->removeFromTurnList(result.target);
        }
        appendLine(commands, KFString::stringWithFormat("%s successfully captured %s!", textOf(catcher),
                                                        textOf(target)));
    }
}

// Helpers.

BattleCombatants* BattleCommand::combatants() const {
    return mHandler ? mHandler->combatants() : nullptr;
}

BattleField* BattleCommand::field() const {
    Battle* battle = mHandler ? mHandler->battle() : nullptr;
    return battle ? battle->fieldController() : nullptr;
}

void BattleCommand::appendLine(KFArray* commands, const KFString& line, float seconds) {
    // adopt takes over the reference from new, so when it goes the list alone keeps the line.
    commands->addObject(KFRef<BattleTextCommand>::adopt(new BattleTextCommand(mHandler, line, seconds)));
}

void BattleCommand::showLine(const KFString& line) {
    if (mHandler) {
        mHandler->showText(line, kOwnLineAutoAdvance);
    }
}

// A name whose combatant is not set leaves its placeholder standing in the text.
KFString BattleCommand::textWithNames(const KFString& text) const {
    KFString result = text;
    if (mSourceCombatant) {
        result = result.stringByReplacingOccurrencesOfString("$sourceName", mSourceCombatant->displayName());
    }
    if (mTargetCombatant) {
        result = result.stringByReplacingOccurrencesOfString("$targetName", mTargetCombatant->displayName());
    }
    return result;
}

// Object.

KFString BattleCommand::description() const {
    KFString source = mSourceCombatant ? mSourceCombatant->name() : KFString("none");
    KFString target = mTargetCombatant ? mTargetCombatant->name() : KFString("none");
    // Kept in a local, like the two names, because the format reads a pointer into it.
    KFString kind = className();
    return KFString::stringWithFormat("%s(%p) - source:%s target:%s", textOf(kind), (const void*)this,
                                      textOf(source), textOf(target));
}

// Combatants are recorded by the ID of their map actor. One without an actor is left out, and so
// is an enemy that fled, since the roster drops its actor.
KFDictionary BattleCommand::stateDictionary() const {
    KFDictionary state;
    BattleCombatants* roster = combatants();
    Actor* source = roster ? roster->actorForCombatant(mSourceCombatant) : nullptr;
    Actor* target = roster ? roster->actorForCombatant(mTargetCombatant) : nullptr;
    if (source) {
        state.setStringForKey(source->actorID(), KFString("sourceCombatant"));
    }
    if (target) {
        state.setStringForKey(target->actorID(), KFString("targetCombatant"));
    }
    return state;
}

KFString BattleCommand::className() const {
    return KFString("BattleCommand");
}

BattleCommand::~BattleCommand() {}
