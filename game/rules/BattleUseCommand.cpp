/*
 * Runs one turn in which the source uses an item. The opening line goes into a list first, the
 * lines made from the BattleResult follow, and finish takes the whole list at the end. mItem may
 * be null, whichever constructor made the command, so it is tested before each use.
 */
#include "game/rules/BattleUseCommand.h"

#include "foundation/KFRef.h"
#include "game/rules/Combatant.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"

// A null description becomes an empty string, so execute always has a string to fill names into.
BattleUseCommand::BattleUseCommand(BattleCommandHandler* handler, Item* item, const KFString& description)
    : BattleCommand(handler), mItem(item), mDescription(description.isNull() ? KFString("") : description) {}

BattleUseCommand::BattleUseCommand(BattleCommandHandler* handler, KFDictionary* dictionary)
    : BattleCommand(handler), mItem(nullptr), mDescription(stringForKey(dictionary, "description")) {
    KFString key = stringForKey(dictionary, "item");
    // An empty key or a missing library leaves mItem null, which execute accepts.
    if (key.length() > 0 && ItemLibrary::sharedLibrary()) {
        mItem = ItemLibrary::sharedLibrary()->itemForKey(key);
    }
}

void BattleUseCommand::execute() {
    auto lines = KFRef<KFArray>::adopt(new KFArray());
    KFString itemName = mItem ? mItem->name() : KFString("");
    // The item's name goes in after textWithNames has run, so marks inside that name are not
    // expanded by it.
    appendLine(lines, textWithNames(mDescription).stringByReplacingOccurrencesOfString("$itemName", itemName));
    Combatant* source = sourceCombatant();
    // Without an item or a user the turn shows its line and passes.
    if (mItem && source) {
        BattleResult result = source->useItem(mItem, targetCombatant());
        auto resultLines = KFRef<KFArray>::adopt(textCommandsForResult(result));
        for (u32 i = 0; i < resultLines->count(); i++) {
            lines->addObject(resultLines->objectAtIndex(i));
        }
        // The broken item's line comes last, after the lines that tell of the capture.
        if (result.captureAttempted && result.succeeded) {
            appendLine(lines, KFString::stringWithFormat("The %s broke!", textOf(itemName)));
        }
    }
    finish(lines, true, false);
}

bool BattleUseCommand::isHostile() const {
    return mItem && mItem->targetsEnemies();
}

KFDictionary BattleUseCommand::stateDictionary() const {
    KFDictionary state = BattleCommand::stateDictionary();
    state.setStringForKey("use", KFString("action"));
    if (mItem) {
        state.setStringForKey(mItem->name(), KFString("item"));
    }
    state.setStringForKey(mDescription, KFString("description"));
    return state;
}

KFString BattleUseCommand::className() const {
    return KFString("BattleUseCommand");
}

BattleUseCommand::~BattleUseCommand() {}
