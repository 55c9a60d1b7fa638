/*
 * Both setters rebuild the whole label from the stored index and combatant, so they may be called
 * in either order and a reused cell shows nothing of its former row.
 */
#include "game/menus/BestiaryCell.h"

#include "game/rules/Combatant.h"
#include "ui/KULabel.h"

BestiaryCell::BestiaryCell(KUTableView* tableView)
    : KUTableCell(KFString("BestiaryCell"), tableView, KFString("BestiaryCell")),
      mNameLabel(dynamic_cast<KULabel*>(viewWithObjectID("nameLabel"))), mCombatant(nullptr), mIndex(0) {}

void BestiaryCell::setCombatant(Combatant* combatant) {
    mCombatant = combatant;
    refreshLabel();
}

Combatant* BestiaryCell::combatant() const {
    return mCombatant;
}

void BestiaryCell::setIndex(s32 index) {
    mIndex = index;
    refreshLabel();
}

s32 BestiaryCell::index() const {
    return mIndex;
}

void BestiaryCell::refreshLabel() {
    if (!mNameLabel)
        return;
    if (mCombatant && mCombatant->encounterCount() > 0) {
        KFString name = mCombatant->name();
        mNameLabel->setText(KFString::stringWithFormat("%02d: %s - %d slain", mIndex, name.cString() ? name.cString() : "",
                                                       mCombatant->defeatCount()));
    } else {
        mNameLabel->setText(KFString::stringWithFormat("%02d: ???", mIndex));
    }
}

KFString BestiaryCell::className() const {
    return "BestiaryCell";
}

BestiaryCell::~BestiaryCell() = default;
