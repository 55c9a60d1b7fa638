/*
 * Fills a quest row with its text and done state, and measures beforehand how tall that row must
 * be. The constructor looks up both views once, and the setters skip whichever lookup gave null.
 */
#include "game/menus/TaskCell.h"

#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"

namespace {
const float kUnboundedHeight = 2147483648.0f;
} // namespace

TaskCell::TaskCell(KUTableView* tableView)
    : KUTableCell(KFString("TaskCell"), tableView, KFString("TaskCell")),
      mTitleLabel(dynamic_cast<KULabel*>(viewWithObjectID("taskTitleLabel"))),
      mCompletedImageView(dynamic_cast<KUImageView*>(viewWithObjectID("completedImageView"))), mChecked(false) {}

float TaskCell::heightForText(const KFString& text, float width) {
    KGFont* font = KGFont::fontNamed(KFString("pixChicago"), 8);
    // A width of 128 leaves 100 for wrapping, so text measuring 20 high needs a row of 36. Without
    // the font the result is 16.
    float height = font ? font->sizeOfString(text, KFMakeSize(width - 28, kUnboundedHeight), false).height : 0;
    return height + 16;
}

void TaskCell::setText(const KFString& text) {
    if (mTitleLabel)
        mTitleLabel->setText(text);
}

void TaskCell::setChecked(bool checked) {
    // Stored ahead of the view checks, so isChecked stays right even when a view is absent.
    mChecked = checked;
    if (mCompletedImageView)
        mCompletedImageView->setImage(KGTexture::textureNamed(KFString(checked ? "Checked.png" : "Unchecked.png")));
    if (!mTitleLabel)
        return;
    if (checked)
        mTitleLabel->setTextColor(0.5f, 0.5f, 0.5f, 1);
    else
        mTitleLabel->setTextColor(1, 1, 1, 1);
}

bool TaskCell::isChecked() const {
    return mChecked;
}

KFString TaskCell::className() const {
    return "TaskCell";
}

TaskCell::~TaskCell() = default;
