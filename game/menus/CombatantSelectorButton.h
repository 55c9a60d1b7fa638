#pragma once
// CombatantSelectorButton: the arrow the combatant selector stands under a candidate. A finger
// goes to what it wants to choose, so the button takes taps on the candidate's figure as well
// as on the arrow itself: the figure's rectangle is given in the button's own coordinates and
// follows the candidate as the selector moves the button.
#include "foundation/KFRect.h"
#include "ui/KUButton.h"

class CombatantSelectorButton : public KUButton {
public:
    CombatantSelectorButton();
    CombatantSelectorButton(const CombatantSelectorButton&) = delete;
    CombatantSelectorButton& operator=(const CombatantSelectorButton&) = delete;

    // In this button's coordinates; an empty rectangle leaves only the arrow.
    virtual void setFigureArea(KFRect area);
    virtual KFRect figureArea() const;

    bool pointInside(float x, float y) const override;
    KFString className() const override;

private:
    KFRect mFigureArea;
};
