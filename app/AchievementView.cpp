/*
 * Fills the icon, title and text of a loaded interface from one achievement. The unlocked state is
 * read when setAchievement runs, so a later change shows only after another call.
 */
#include "app/AchievementView.h"

#include "app/Achievement.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"

namespace {

const float kLockedAlpha = 0.5f;

} // namespace

// A subview that is missing or of another class gives null here, so each use below is guarded.
AchievementView::AchievementView()
    : KUView(KFString("Achievement")),
      mIconImageView(dynamic_cast<KUImageView*>(viewWithObjectID("iconImageView"))),
      mTitleLabel(dynamic_cast<KULabel*>(viewWithObjectID("titleLabel"))),
      mTextLabel(dynamic_cast<KULabel*>(viewWithObjectID("textLabel"))) {}

void AchievementView::setAchievement(Achievement* achievement) {
    mAchievement = achievement;
    bool unlocked = achievement && achievement->isUnlocked();
    setAlpha(unlocked ? 1.0f : kLockedAlpha);
    if (mIconImageView) {
        // Being unlocked implies a non-null achievement, so icon() is reached only with one; the
        // null image clears what a reused view showed before.
        mIconImageView->setImage(unlocked ? KGTexture::textureNamed(achievement->icon()) : nullptr);
    }
    if (mTitleLabel) {
        mTitleLabel->setText(achievement ? achievement->title() : KFString());
    }
    if (mTextLabel) {
        mTextLabel->setText(achievement ? achievement->text() : KFString());
    }
}

Achievement* AchievementView::achievement() const {
    return mAchievement;
}

KFString AchievementView::className() const {
    return "AchievementView";
}

AchievementView::~AchievementView() {}
