/*
 * Extends a button's hit test with a second rectangle, which the selector sets again whenever it
 * places the arrow.
 */
#include "game/menus/CombatantSelectorButton.h"

CombatantSelectorButton::CombatantSelectorButton() : KUButton(), mFigureArea() {}

void CombatantSelectorButton::setFigureArea(KFRect area) {
    mFigureArea = area;
}

KFRect CombatantSelectorButton::figureArea() const {
    return mFigureArea;
}

bool CombatantSelectorButton::pointInside(float x, float y) const {
    if (KUButton::pointInside(x, y)) {
        return true;
    }
    // The right and bottom edges are excluded, so zero width accepts nothing: x >= 0 and x < 0
    // cannot both hold.
    return x >= mFigureArea.origin.x && y >= mFigureArea.origin.y &&
           x < mFigureArea.origin.x + mFigureArea.size.width && y < mFigureArea.origin.y + mFigureArea.size.height;
}

KFString CombatantSelectorButton::className() const {
    return KFString("CombatantSelectorButton");
}
