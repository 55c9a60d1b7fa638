#pragma once
// BattleUseCommand: the source uses an item on the target (no retargeting): the item's spell
// takes effect, a party member uses one up from the party's inventory, and a capture item
// that caught something breaks.
#include "game/rules/BattleCommand.h"

class Item;

class BattleUseCommand : public BattleCommand {
public:
    BattleUseCommand(BattleCommandHandler* handler, Item* item, const KFString& description);
    BattleUseCommand(BattleCommandHandler* handler, KFDictionary* dictionary);

    // Not retained; null when the dictionary named an item the library lacks.
    Item* item() const { return mItem; }
    const KFString& descriptionText() const { return mDescription; }

    void execute() override;
    // The item's spell aims at the other side; an item without a spell is not hostile.
    bool isHostile() const override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    ~BattleUseCommand() override;

private:
    Item* mItem;
    KFString mDescription;
};
