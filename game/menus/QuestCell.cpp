/*
 * Shows one wrapped title in a table row and works out, without needing a cell, how tall that row
 * must be.
 */
#include "game/menus/QuestCell.h"

#include "graphics/KGFont.h"
#include "ui/KULabel.h"

namespace {
// No bound on the height: the text wraps as long as it needs.
const float kUnboundedHeight = 2147483648.0f;
} // namespace

QuestCell::QuestCell(KUTableView* tableView)
    : KUTableCell(KFString("QuestCell"), tableView, KFString("QuestCell")),
      mTitleLabel(dynamic_cast<KULabel*>(viewWithObjectID("questTitleLabel"))), mDimmed(false) {}

float QuestCell::heightForText(const KFString& text, float width) {
    // The text wraps 8 points short of the row's width and gets 16 points of extra height: a
    // 100-point row wraps at 92, and text 20 high gives 36. Without the font the result is 16.
    KGFont* font = KGFont::fontNamed(KFString("pixChicago"), 8);
    float height = font ? font->sizeOfString(text, KFMakeSize(width - 8, kUnboundedHeight), false).height : 0;
    return height + 16;
}

void QuestCell::setText(const KFString& text) {
    if (mTitleLabel)
        mTitleLabel->setText(text);
}

void QuestCell::setDimmed(bool dimmed) {
    // Kept even without a label, so isDimmed() still answers correctly.
    mDimmed = dimmed;
    if (!mTitleLabel)
        return;
    if (dimmed)
        mTitleLabel->setTextColor(0.5f, 0.5f, 0.5f, 1);
    else
        mTitleLabel->setTextColor(1, 1, 1, 1);
}

bool QuestCell::isDimmed() const {
    return mDimmed;
}

KFString QuestCell::className() const {
    return "QuestCell";
}

QuestCell::~QuestCell() = default;
