#pragma once
// BestiaryCell: one numbered row of the bestiary ("BestiaryCell.kinterface"): the kind's name
// and how many the party slew, or question marks for a kind never met.
#include "ui/KUTableCell.h"

class Combatant;
class KULabel;

class BestiaryCell : public KUTableCell {
public:
    // The table owns the cell; the reuse identifier is "BestiaryCell".
    explicit BestiaryCell(KUTableView* tableView);

    // Not retained (the bestiary's list keeps it); the label follows.
    virtual void setCombatant(Combatant* combatant);
    virtual Combatant* combatant() const;
    virtual void setIndex(s32 index);
    virtual s32 index() const;
    KULabel* nameLabel() const { return mNameLabel; }

    KFString className() const override;
    ~BestiaryCell() override;

private:
    void refreshLabel();

    KULabel* mNameLabel;
    Combatant* mCombatant;
    s32 mIndex;
};
