#pragma once
// ScorePlatformViewController_Standard: the engine's own leaderboard screen
// ("ScorePlatform.kinterface"). It lists the remote scores of the current leaderboard in one
// scope (global, friends, the player's own), changes scope with its scope button, opens the
// achievements list, and refreshes itself whenever scores are uploaded or loaded. It is the
// game service's screen on this platform.
#include "app/AchievementListener.h"
#include "app/LeaderboardListener.h"
#include "app/ScorePlatformListener.h"
#include "app/ScorePlatformViewController.h"
#include "foundation/KFRef.h"
#include "ui/KUTableView.h"

class KUButton;
class KUImageView;
class KULabel;
class ScoreCell;
class ScorePlatform;

class ScorePlatformViewController_Standard : public ScorePlatformViewController,
                                             public KUTableViewDataSource,
                                             public AchievementListener,
                                             public LeaderboardListener,
                                             public ScorePlatformListener {
public:
    enum : u32 { ScopeCount = 3 };
    static constexpr float RowHeight = 36.0f;
    static constexpr float PageHeight = 32.0f;

    ScorePlatformViewController_Standard();
    ScorePlatformViewController_Standard(const ScorePlatformViewController_Standard&) = delete;
    ScorePlatformViewController_Standard& operator=(const ScorePlatformViewController_Standard&) = delete;

    // The remote scores of the current leaderboard and scope; empty without a leaderboard.
    virtual KFArray scores();
    // The scope button: 0 → 1 → 2 → 0.
    virtual void nextScope();
    // The achievements button: the list, presented over this screen.
    virtual void showAchievements();
    virtual void reloadScores();
    void scoreDidUpload(Leaderboard* leaderboard, Score* score, u32 error) override;
    void scoresDidLoad(Leaderboard* leaderboard, s32 scope, u32 error) override;
    void achievementUnlocked(Achievement* achievement) override;
    void achievementLocked(Achievement* achievement) override;
    // Leaves the screen: popped from its navigation controller, else dismissed by its
    // presenter. Also what the platform's second notification asks.
    virtual void goBack();
    void scorePlatformNotification2() override;
    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView* table) override;
    float heightOfRow(KUTableView* table, s32 row) override;
    float widthOfColumn(KUTableView* table, s32 column) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    virtual ScoreCell* makeCell();
    // Unless forced, the current one changes nothing.
    virtual void setLeaderboard(Leaderboard* leaderboard, bool force);
    virtual Leaderboard* leaderboard() const;
    virtual void setScope(u32 scope, bool force);
    virtual u32 scope() const;
    // Whether a navigation controller or a presenter shows it.
    virtual bool isShown() const;
    // The name of a scope ("Global", "Friends", "User").
    KFString scopeName(u32 scope) const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    void update(float elapsed) override;
    KFString className() const override;
    ~ScorePlatformViewController_Standard() override;

private:
    void stopListening();
    void stopListeningToPlatform();
    void reloadFromTop();
    void showScopeName();
    void scrollByRows(float direction);

    KULabel* mLeaderboardNameLabel;
    KUTableView* mLeaderboardTable;
    KUButton* mLeaderboardButton;
    KUButton* mScopeButton;
    KUButton* mAchievementsButton;
    KUButton* mBackButton;
    KUImageView* mMoreScoresImageView;
    KFRef<Leaderboard> mLeaderboard;
    KFRef<ScorePlatform> mListenedPlatform;
    u32 mScope;
    KFArray mScopeNames;
};
