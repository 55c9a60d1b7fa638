/*
 * Runs the leaderboard screen: it finds its views by ID, serves as the table's data source and
 * turns buttons, keys and notifications into changes of leaderboard or scope. Every row is
 * answered from scores(), which asks the current leaderboard anew, so a change is shown by storing
 * the new state and then reloading the table. The screen listens to achievements, leaderboards and
 * the platform from viewDidAppear() until viewWillDisappear() or its destruction. Before the view
 * is loaded the view pointers are null, and views missing from the interface stay null, so their
 * uses are guarded.
 */
#include "app/ScorePlatformViewController_Standard.h"

#include <algorithm>

#include "app/Achievement.h"
#include "app/AchievementsViewController.h"
#include "app/KolvexApplication.h"
#include "app/Leaderboard.h"
#include "app/Score.h"
#include "app/ScoreCell.h"
#include "app/ScorePlatform.h"
#include "app/audio/AudioEngine.h"
#include "app/platform/GameCenterDelegate.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"

namespace {

// Lookup and creation of cells must use the same identifier, or the table would not find a cell to
// reuse.
const char* const kCellIdentifier = "cell";

// Gives null both when no view has the ID and when the view found is of another class.
template <typename View> View* findView(KUView* root, const char* objectID) {
    return dynamic_cast<View*>(root->viewWithObjectID(objectID));
}

// The four arrow actions the screen answers itself; -1 up, 1 down, 0 sideways, else 2.
int arrowOfKey(u32 keyCode) {
    // The bits of the controller number are cleared first, so an arrow counts the same whichever
    // controller sent it.
    u32 key = keyCode & ~u32(KUKeyControllerNumberMask);
    static const struct {
        const char* action;
        int arrow;
    } arrows[] = {{"up", -1}, {"down", 1}, {"left", 0}, {"right", 0}};
    for (const auto& entry : arrows) {
        if (isKeyForAction(key, entry.action)) {
            return entry.arrow;
        }
    }
    return 2;
}

} // namespace

ScorePlatformViewController_Standard::ScorePlatformViewController_Standard()
    : ScorePlatformViewController(KFString("ScorePlatform")), mLeaderboardNameLabel(nullptr),
      mLeaderboardTable(nullptr), mLeaderboardButton(nullptr), mScopeButton(nullptr),
      mAchievementsButton(nullptr), mBackButton(nullptr), mMoreScoresImageView(nullptr),
      mLeaderboard(nullptr), mListenedPlatform(nullptr), mScope(0) {
    // The position of a name is its scope number, so the order must match the scopes and the
    // number of names ScopeCount.
    for (const char* name : {"Global", "Friends", "User"}) {
        mScopeNames.addObject(KFString(name));
    }
}

// MARK: Scores and scopes

KFArray ScorePlatformViewController_Standard::scores() {
    return mLeaderboard ? mLeaderboard->scores(Leaderboard::KindRemote, s32(mScope)) : KFArray();
}

void ScorePlatformViewController_Standard::nextScope() {
    AudioEngine::sharedEngine()->playSound(KFString("UIAction"));
    setScope((mScope + 1) % ScopeCount, false);
}

void ScorePlatformViewController_Standard::showAchievements() {
    AudioEngine::sharedEngine()->playSound(KFString("UIAction"));
    presentViewController(KFRef<AchievementsViewController>::adopt(new AchievementsViewController()), true);
}

void ScorePlatformViewController_Standard::reloadScores() {
    // Unlike reloadFromTop(), this leaves the scroll offset and the selection alone, as it answers
    // loads that may arrive while the player is reading the list.
    if (mLeaderboardTable) {
        mLeaderboardTable->reloadData(false);
    }
}

void ScorePlatformViewController_Standard::scoreDidUpload(Leaderboard*, Score*, u32) {
    // The error is not looked at: a failed upload or load reloads the table too, with whatever
    // scores the leaderboard then has.
    reloadScores();
}

void ScorePlatformViewController_Standard::scoresDidLoad(Leaderboard*, s32, u32) {
    reloadScores();
}

void ScorePlatformViewController_Standard::achievementUnlocked(Achievement*) {}

void ScorePlatformViewController_Standard::achievementLocked(Achievement*) {}

void ScorePlatformViewController_Standard::setLeaderboard(Leaderboard* leaderboard, bool force) {
    if (!force && leaderboard == mLeaderboard.get()) {
        return;
    }
    // Stored before the check for a view, so that scores() and leaderboard() answer with the new
    // one even while there is nothing to show it in.
    mLeaderboard = leaderboard;
    if (!isViewLoaded()) {
        return;
    }
    reloadFromTop();
    KFString name = leaderboard ? leaderboard->name() : KFString();
    if (mLeaderboardNameLabel) {
        mLeaderboardNameLabel->setText(name);
    }
    if (mLeaderboardButton) {
        mLeaderboardButton->setTitle(name, KUControlStateNormal);
    }
}

Leaderboard* ScorePlatformViewController_Standard::leaderboard() const {
    return mLeaderboard;
}

void ScorePlatformViewController_Standard::setScope(u32 scope, bool force) {
    // Force is for the case where the number is unchanged but the table and the button title still
    // have to be brought up to date.
    if (!force && scope == mScope) {
        return;
    }
    mScope = scope;
    if (isViewLoaded()) {
        reloadFromTop();
        showScopeName();
    }
}

u32 ScorePlatformViewController_Standard::scope() const {
    return mScope;
}

KFString ScorePlatformViewController_Standard::scopeName(u32 scope) const {
    // A scope past the last name, such as 3, gives an empty string instead of reading outside the
    // array.
    KFObject* name = scope < mScopeNames.count() ? mScopeNames.objectAtIndex(scope) : nullptr;
    return name ? *static_cast<KFString*>(name) : KFString();
}

void ScorePlatformViewController_Standard::reloadFromTop() {
    if (!mLeaderboardTable) {
        return;
    }
    // The offset goes back to the top and the rows are reloaded before the first is selected, so
    // the selection falls on a row of the new list and not of the old one.
    mLeaderboardTable->setContentOffset(0, 0);
    mLeaderboardTable->reloadData(true);
    mLeaderboardTable->selectFirst(false, KUTableSelectionReplace);
}

void ScorePlatformViewController_Standard::showScopeName() {
    if (mScopeButton) {
        mScopeButton->setTitle(scopeName(mScope), KUControlStateNormal);
    }
}

// MARK: Leaving

bool ScorePlatformViewController_Standard::isShown() const {
    return navigationController() != nullptr || parentViewController() != nullptr;
}

void ScorePlatformViewController_Standard::goBack() {
    // Dismissing may drop the last reference to this screen, yet it is still passed to the
    // delegate afterwards; this reference keeps it alive until the method ends.
    KFRef<ScorePlatformViewController_Standard> keptAlive(this);
    // Popped from the navigation stack it tops, else dismissed by its presenter.
    dismiss(true);
    // As the service's own screen, leaving it closes the service screen too.
    GameCenterDelegate::sharedGameCenterDelegate()->serviceScreenDidLeave(this);
}

void ScorePlatformViewController_Standard::scorePlatformNotification2() {
    goBack();
}

// MARK: Table

s32 ScorePlatformViewController_Standard::numberOfRows(KUTableView*) {
    return s32(scores().count());
}

s32 ScorePlatformViewController_Standard::numberOfColumns(KUTableView*) {
    return 1;
}

float ScorePlatformViewController_Standard::heightOfRow(KUTableView*, s32) {
    return RowHeight;
}

float ScorePlatformViewController_Standard::widthOfColumn(KUTableView* table, s32) {
    return table->size().width;
}

KUTableCell* ScorePlatformViewController_Standard::cellForCoordinate(KUTableView* table,
                                                                     KUTableCoordinate coordinate) {
    // A reused cell still carries its former score and place, so both are set below on every path.
    ScoreCell* cell = dynamic_cast<ScoreCell*>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = makeCell();
    }
    KFArray list = scores();
    u32 row = u32(coordinate.row);
    // A row past the end of the list gets a null score, which empties the cell's texts. This
    // covers a list that has become shorter since the rows were counted.
    cell->setScore(row < list.count() ? dynamic_cast<Score*>(list.objectAtIndex(row)) : nullptr);
    u32 offset = mLeaderboard ? mLeaderboard->placeOffset(s32(mScope)) : 0;
    // Rows count from 0 and places from 1: row 4 with an offset of 20 shows place 25, and row 0
    // without an offset shows 1. Adding 1 also avoids 0, which the cell shows as no place.
    cell->setPlace(row + 1 + offset);
    return cell;
}

ScoreCell* ScorePlatformViewController_Standard::makeCell() {
    return new ScoreCell(kCellIdentifier, mLeaderboardTable);
}

// MARK: View lifecycle

void ScorePlatformViewController_Standard::viewDidLoad() {
    ScorePlatformViewController::viewDidLoad();
    KUView* root = view();
    mLeaderboardNameLabel = findView<KULabel>(root, "leaderboardNameLabel");
    mLeaderboardTable = findView<KUTableView>(root, "leaderboardTable");
    mLeaderboardButton = findView<KUButton>(root, "leaderboardButton");
    mScopeButton = findView<KUButton>(root, "leaderboardMaskButton");
    mAchievementsButton = findView<KUButton>(root, "achievementsButton");
    mBackButton = findView<KUButton>(root, "backButton");
    mMoreScoresImageView = findView<KUImageView>(root, "moreScoresImageView");
    if (mLeaderboardTable) {
        // The table is handed a pointer to this screen, which the destructor takes back.
        mLeaderboardTable->setDataSource(this);
        mLeaderboardTable->setPageSize(mLeaderboardTable->size().width, PageHeight);
    }
    KFArray identifiers = Leaderboard::allLeaderboardIdentifiers();
    // The first identifier decides the leaderboard shown at the start; with none registered the
    // leaderboard is null and the list empty.
    KFString* first =
        identifiers.count() > 0 ? static_cast<KFString*>(identifiers.objectAtIndex(0)) : nullptr;
    setLeaderboard(first ? Leaderboard::leaderboardNamed(*first) : nullptr, false);
    // The scope is already 0 from the constructor, so without force this call would return early
    // and leave the scope button without its title.
    setScope(0, true);
}

void ScorePlatformViewController_Standard::viewWillAppear(bool animated) {
    ScorePlatformViewController::viewWillAppear(animated);
    relayAllLabels();
    showScopeName();
}

void ScorePlatformViewController_Standard::viewDidAppear(bool animated) {
    ScorePlatformViewController::viewDidAppear(animated);
    Achievement::addAchievementListener(this);
    Leaderboard::addLeaderboardListener(this);
    // Should the screen appear twice without disappearing, the platform heard before is left
    // first. Otherwise it would keep a pointer to this screen once mListenedPlatform names another
    // one.
    stopListeningToPlatform();
    mListenedPlatform = ScorePlatform::sharedPlatform();
    mListenedPlatform->addListener(this);
}

void ScorePlatformViewController_Standard::viewWillDisappear(bool animated) {
    ScorePlatformViewController::viewWillDisappear(animated);
    // Undoes the registrations of viewDidAppear(), so a hidden screen is not asked to reload or to
    // go back.
    stopListening();
}

void ScorePlatformViewController_Standard::stopListening() {
    Achievement::removeAchievementListener(this);
    Leaderboard::removeLeaderboardListener(this);
    stopListeningToPlatform();
}

// The platform heard is kept: a replaced shared platform must not be made anew to be left.
void ScorePlatformViewController_Standard::stopListeningToPlatform() {
    // The reference is empty while no platform is heard, so a second call, as from the destructor
    // after the screen has disappeared, does nothing.
    if (mListenedPlatform) {
        mListenedPlatform->removeListener(this);
        mListenedPlatform.reset();
    }
}

// MARK: Input

void ScorePlatformViewController_Standard::performAction(KFObject* sender, u32 controlEvents) {
    // Other control events go to the base class, as do senders this screen does not know. A cell
    // counts only when it belongs to this table.
    if (controlEvents != KUControlEventPerformAction) {
        ScorePlatformViewController::performAction(sender, controlEvents);
    } else if (sender == mBackButton) {
        goBack();
    } else if (sender == mScopeButton) {
        nextScope();
    } else if (sender == mAchievementsButton) {
        showAchievements();
    } else if (KUTableCell* cell = dynamic_cast<KUTableCell*>(sender);
               cell && mLeaderboardTable && cell->tableView() == mLeaderboardTable) {
        KFArray list = scores();
        // The row comes from the table's selection, not from the cell. A negative row becomes a
        // very large unsigned number and fails the comparison with the count, just like a row past
        // the end, and then no card is shown.
        u32 row = u32(mLeaderboardTable->selectedCoordinateAtIndex(0).row);
        if (Score* score = row < list.count() ? dynamic_cast<Score*>(list.objectAtIndex(row)) : nullptr) {
            ScorePlatform::sharedPlatform()->showGamercard(score->name());
        }
    } else {
        ScorePlatformViewController::performAction(sender, controlEvents);
    }
}

void ScorePlatformViewController_Standard::scrollByRows(float direction) {
    if (!mLeaderboardTable) {
        return;
    }
    KFPoint offset = mLeaderboardTable->contentOffset();
    // The furthest offset puts the end of the content at the bottom edge, and is 0 when everything
    // fits. With content 360 high in a table of 180 the end is 180: one step down from 170 gives
    // 206 and is cut to 180, one step up from 20 gives -16 and is cut to 0.
    float end = std::max(0.0f, mLeaderboardTable->contentSize().height - mLeaderboardTable->size().height);
    float y = std::min(end, std::max(0.0f, offset.y + direction * RowHeight));
    mLeaderboardTable->setContentOffsetAnimated(offset.x, y, true);
}

void ScorePlatformViewController_Standard::keyDown(u32 keyCode, u32 modifierFlags) {
    // Leaving is tested before the arrows. Up and down scroll by one row, left and right are
    // swallowed, and the rest goes to the base class.
    if (isNegativeAction(keyCode, true)) {
        goBack();
        return;
    }
    int arrow = arrowOfKey(keyCode);
    if (arrow == -1 || arrow == 1) {
        scrollByRows(float(arrow));
    } else if (arrow != 0) {
        ScorePlatformViewController::keyDown(keyCode, modifierFlags);
    }
}

void ScorePlatformViewController_Standard::keyUp(u32 keyCode, u32 modifierFlags) {
    // The base class did not get the press of an arrow, so it is not given the release either.
    if (arrowOfKey(keyCode) == 2) {
        ScorePlatformViewController::keyUp(keyCode, modifierFlags);
    }
}

void ScorePlatformViewController_Standard::update(float elapsed) {
    // Keeps the screen alive to the end of the step, even if something in the base update lets go
    // of it.
    KFRef<ScorePlatformViewController_Standard> keptAlive(this);
    ScorePlatformViewController::update(elapsed);
    if (isViewLoaded() && mMoreScoresImageView && mLeaderboardTable) {
        // The lower edge of what is visible, in content coordinates. With 360 of content and a
        // table of 180, offset 100 gives 280 and the image shows; offset 180 gives 360 and it is
        // hidden.
        float seen = mLeaderboardTable->contentOffset().y + mLeaderboardTable->size().height;
        mMoreScoresImageView->setHidden(seen >= mLeaderboardTable->contentSize().height);
    }
}

KFString ScorePlatformViewController_Standard::className() const {
    return "ScorePlatformViewController_Standard";
}

ScorePlatformViewController_Standard::~ScorePlatformViewController_Standard() {
    // Covers a screen destroyed without having disappeared: the listener lists would otherwise
    // keep pointers to it. The data source is cleared for the same reason, since the table may
    // outlive this object.
    stopListening();
    if (mLeaderboardTable) {
        mLeaderboardTable->setDataSource(nullptr);
    }
}
