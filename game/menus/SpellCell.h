#pragma once
// SpellCell: one row of the spell list, built in code: the spell's name on the left and its
// magic-point cost on the right, both grey at half when the spell cannot be cast here.
#include "foundation/KFRef.h"
#include "ui/KUTableCell.h"

class Spell;

class SpellCell : public KUTableCell {
public:
    static constexpr s32 kNameLabelTag = 1001;
    static constexpr s32 kCostLabelTag = 1002;

    SpellCell(const KFString& reuseIdentifier, KUTableView* tableView);
    SpellCell(const SpellCell&) = delete;
    SpellCell& operator=(const SpellCell&) = delete;

    // Retained.
    virtual void setSpell(Spell* spell);
    virtual Spell* spell() const;
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const;

    void layoutSubviews() override;
    KFString className() const override;

    ~SpellCell() override;

private:
    KFRef<Spell> mSpell;
    bool mEnabled;
};
