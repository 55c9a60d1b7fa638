/*
 * Fills the labels of one leaderboard row from a score and a place. The setters store their value
 * and raise a flag; the next layout pass finds the flag and writes the texts, so a score and a
 * place set before that pass cost one update. Calling updateLabels() directly also clears the
 * flag.
 */
#include "app/ScoreCell.h"

#include "app/Score.h"
#include "ui/KULabel.h"

namespace {

// A label is null when the interface has no view of that ID or the view is of another class, so
// such a row just leaves that text out.
void showText(KULabel* label, const KFString& text) {
    if (label) {
        label->setText(text);
    }
}

} // namespace

ScoreCell::ScoreCell(const KFString& reuseIdentifier, KUTableView* tableView)
    : KUTableCell(reuseIdentifier, tableView, KFString("ScoreCell")), mPlace(0),
      mPlaceLabel(dynamic_cast<KULabel*>(viewWithObjectID("rankLabel"))),
      mNameLabel(dynamic_cast<KULabel*>(viewWithObjectID("nameLabel"))),
      mUserNameLabel(dynamic_cast<KULabel*>(viewWithObjectID("userNameLabel"))),
      mScoreLabel(dynamic_cast<KULabel*>(viewWithObjectID("scoreLabel"))), mValueFormat("%g"),
      mNeedsUpdate(true) {}

void ScoreCell::setScore(Score* score) {
    mScore = score;
    markForUpdate();
}

Score* ScoreCell::score() const {
    return mScore;
}

void ScoreCell::setPlace(u32 place) {
    mPlace = place;
    markForUpdate();
}

u32 ScoreCell::place() const {
    return mPlace;
}

void ScoreCell::markForUpdate() {
    mNeedsUpdate = true;
    setNeedsLayout();
}

void ScoreCell::updateLabels() {
    mNeedsUpdate = false;
    // Place 0 gives an empty text, place 3 gives "3.".
    showText(mPlaceLabel, mPlace == 0 ? KFString() : KFString::stringWithFormat("%d.", int(mPlace)));
    if (!mScore) {
        showText(mNameLabel, KFString());
        showText(mUserNameLabel, KFString());
        showText(mScoreLabel, KFString());
        return;
    }
    showText(mNameLabel, mScore->name());
    showText(mUserNameLabel, mScore->userName());
    showText(mScoreLabel, KFString::stringWithFormat(mValueFormat.cString(), mScore->doubleValue()));
}

void ScoreCell::layoutSubviews() {
    KUTableCell::layoutSubviews();
    if (mNeedsUpdate) {
        updateLabels();
    }
}

KFString ScoreCell::className() const {
    return "ScoreCell";
}

ScoreCell::~ScoreCell() {}
