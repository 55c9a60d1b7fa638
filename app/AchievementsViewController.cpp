/*
 * Lists achievements in a one-column table. The constructor takes a snapshot of the registry,
 * reloadAchievements filters it into the shown array, and the table's data source methods take
 * their row count and contents from that array. The array must therefore be rebuilt before the
 * table reloads, and achievements registered after construction do not appear. The back button and
 * the negative key both leave the screen through the same method.
 */
#include "app/AchievementsViewController.h"

#include "app/Achievement.h"
#include "app/AchievementCell.h"
#include "app/ScorePlatform.h"
#include "app/input/Controller.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"

namespace {

const char* const kCellIdentifier = "cell";

} // namespace

AchievementsViewController::AchievementsViewController()
    : KUViewController(KFString("Achievements")), mTitleLabel(nullptr), mTable(nullptr), mBackButton(nullptr),
      mPlatform(ScorePlatform::sharedPlatform()) {
    KFArray identifiers = Achievement::allAchievementIdentifiers();
    for (u32 i = 0; i < identifiers.count(); i++) {
        if (Achievement* achievement =
                Achievement::achievementNamed(*static_cast<KFString*>(identifiers.objectAtIndex(i)))) {
            mAllAchievements.addObject(achievement);
        }
    }
    mPlatform->addListener(this);
}

void AchievementsViewController::reloadAchievements() {
    mShownAchievements.removeAllObjects();
    for (u32 i = 0; i < mAllAchievements.count(); i++) {
        Achievement* achievement = static_cast<Achievement*>(mAllAchievements.objectAtIndex(i));
        // Only an achievement that is both locked and hidden is left out. Of a locked visible one,
        // a locked hidden one and an unlocked hidden one, the first and third are shown, giving
        // two rows.
        if (achievement->isUnlocked() || !achievement->isHidden()) {
            mShownAchievements.addObject(achievement);
        }
    }
    // Before the interface is loaded, or when it has no table, only the array is rebuilt.
    if (!mTable) {
        return;
    }
    mTable->reloadData(true);
    if (usesControllerInterface()) {
        mTable->selectFirst(false, KUTableSelectionReplace);
    }
}

// MARK: Table

s32 AchievementsViewController::numberOfRows(KUTableView*) {
    return s32(mShownAchievements.count());
}

s32 AchievementsViewController::numberOfColumns(KUTableView*) {
    return 1;
}

float AchievementsViewController::heightOfRow(KUTableView*, s32) {
    return RowHeight;
}

float AchievementsViewController::widthOfColumn(KUTableView* table, s32) {
    return table->size().width;
}

KUTableCell* AchievementsViewController::cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    AchievementCell* cell =
        dynamic_cast<AchievementCell*>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
    // With no cell to reuse a new one is made; the table owns it, so it is not released here.
    if (!cell) {
        cell = new AchievementCell(kCellIdentifier, table);
    }
    // A negative row turns into a huge unsigned number, -1 into 4294967295, so the single bound
    // check below catches it too and the cell is emptied.
    u32 row = u32(coordinate.row);
    cell->setAchievement(row < mShownAchievements.count()
                             ? static_cast<Achievement*>(mShownAchievements.objectAtIndex(row))
                             : nullptr);
    return cell;
}

// MARK: View lifecycle and input

bool AchievementsViewController::becomeFirstResponder() {
    // Child controllers come before the table, so an overlay gets the keys instead of the list
    // beneath it.
    KFArray* children = childViewControllers();
    if (children->count() > 0) {
        makeFirstResponder(static_cast<KUViewController*>(children->objectAtIndex(children->count() - 1)));
        return false;
    }
    if (mTable) {
        makeFirstResponder(mTable);
        return false;
    }
    return true;
}

void AchievementsViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    KUView* root = view();
    mTitleLabel = dynamic_cast<KULabel*>(root->viewWithObjectID("achievementsLabel"));
    mTable = dynamic_cast<KUTableView*>(root->viewWithObjectID("achievementsTableView"));
    mBackButton = dynamic_cast<KUButton*>(root->viewWithObjectID("backButton"));
    if (mTable) {
        mTable->setDataSource(this);
        mTable->setScrollsInAnyDirection(true);
    }
}

void AchievementsViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    reloadAchievements();
}

void AchievementsViewController::performAction(KFObject* sender, u32 controlEvents) {
    // The last test matters when the interface has no back button: a null sender would otherwise
    // equal the null pointer and close the screen.
    if (controlEvents == KUControlEventPerformAction && sender == mBackButton && mBackButton) {
        leave();
    } else {
        KUViewController::performAction(sender, controlEvents);
    }
}

void AchievementsViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    if (isNegativeAction(keyCode, true)) {
        leave();
    } else {
        KUViewController::keyDown(keyCode, modifierFlags);
    }
}

// The presenter may hold the last reference.
void AchievementsViewController::leave() {
    KFRef<AchievementsViewController> keptAlive(this);
    dismiss(true);
}

KFString AchievementsViewController::className() const {
    return "AchievementsViewController";
}

AchievementsViewController::~AchievementsViewController() {
    // The listener is withdrawn while mPlatform still holds the platform. The table is then cut
    // off from its data source, since a table that outlived this controller would call into a
    // destroyed object.
    mPlatform->removeListener(this);
    mPlatform.reset();
    if (mTable) {
        mTable->setDataSource(nullptr);
    }
}
