#pragma once
// AchievementsViewController: the list of achievements ("Achievements.kinterface") that the
// leaderboard screen opens: every unlocked achievement and every one that is not hidden, in
// the registry's order, rebuilt each time the list is about to appear.
#include "app/ScorePlatformListener.h"
#include "foundation/KFRef.h"
#include "ui/KUTableView.h"
#include "ui/KUViewController.h"

class KUButton;
class KULabel;
class ScorePlatform;

class AchievementsViewController : public KUViewController,
                                   public KUTableViewDataSource,
                                   public ScorePlatformListener {
public:
    static constexpr float RowHeight = 64.0f;

    AchievementsViewController();
    AchievementsViewController(const AchievementsViewController&) = delete;
    AchievementsViewController& operator=(const AchievementsViewController&) = delete;

    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView* table) override;
    float heightOfRow(KUTableView* table, s32 row) override;
    float widthOfColumn(KUTableView* table, s32 column) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    // Rebuilds the shown list and reloads the table where it stands.
    virtual void reloadAchievements();
    // The achievements the list shows now.
    const KFArray& shownAchievements() const { return mShownAchievements; }

    // Handed to the newest overlay, else to the table; taken only without a table.
    bool becomeFirstResponder() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    KFString className() const override;
    ~AchievementsViewController() override;

private:
    void leave();
    KULabel* mTitleLabel;
    KUTableView* mTable;
    KUButton* mBackButton;
    KFArray mAllAchievements;
    KFArray mShownAchievements;
    KFRef<ScorePlatform> mPlatform;
};
