/*
 * Lists the visited towns and opens the world map at the one picked. The list is rebuilt as the
 * view is about to appear, and the table then reads its rows from it. Touches and controller
 * confirmations meet in performAction, which leads to choose or to leave. The closing flag shuts
 * out later input, while the chosen flag and the held item decide whether the item goes back to
 * the inventory. Both flags are set before calls that can take the view down, and that order
 * matters.
 */
#include "game/menus/WarpOverlayViewController.h"

#include "app/audio/AudioEngine.h"
#include "app/input/Controller.h"
#include "foundation/KFColor.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFRef.h"
#include "game/menus/MenuHost.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "game/rules/RuleTables.h"
#include "game/world/Map.h"
#include "game/world/ScriptCaller.h"
#include "graphics/KGFont.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUResponder.h"

namespace {

// The order counts twice: it is the order of the rows, and the position gives the older key, so
// "Jobport" at index 5 is also "Town06". The names themselves are passed to "openMap".
const char* const kTowns[WarpOverlayViewController::kTownCount] = {
    "DerwentVillage", "Lakehaven", "Marrow", "Bluefin", "CrescentCove", "Jobport", "Sandheim",
};
const char* const kCellIdentifier = "WarpCell";
const char* const kFontName = "pixChicago";
const float kFontSize = 8.0f;

// A variable that was never set counts as not visited. For "Marrow" the variable read is
// "visitedMarrow".
bool isVisited(const KFString& townKey) {
    KFObject* flag = GameVariables::sharedGameVariables()->variableForKey(
        KFString::stringWithFormat("visited%s", townKey.cString()));
    return flag && flag->boolValue();
}

void playSelect() {
    AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
}

// The label is inset by 8 on both sides, so a row 200 wide gets a label 184 wide. Its tag is how
// cellForCoordinate finds it again in a reused cell.
KFRef<KULabel> newCellLabel(float width) {
    auto label = KFRef<KULabel>::adopt(new KULabel(8, 0, width - 16, WarpOverlayViewController::kRowHeight));
    label->setTag(WarpOverlayViewController::kLabelTag);
    label->setBackgroundColor(0, 0, 0, 0);
    label->setTextColor(1, 1, 1, 1);
    // Centred on the row's height, so the name stands inside its highlight.
    label->setTextAlignment(0x10);
    label->setShadowColor(0, 0, 0, 1);
    label->setShadowOffset(0, 1);
    label->setFont(KGFont::fontNamed(KFString(kFontName), kFontSize));
    return label;
}

KFRef<KULabel> newEmptyView(KUView* table) {
    auto empty = KFRef<KULabel>::adopt(new KULabel(0, 0, table->size().width, table->size().height));
    empty->setAutoresizingMask(0x12);
    empty->setBackgroundColor(0, 0, 0, 0);
    empty->setTextColor(1, 1, 1, 1);
    empty->setTextAlignment(0x11);
    empty->setFont(KGFont::fontNamed(KFString(kFontName), kFontSize));
    empty->setText(KFString("Empty"));
    return empty;
}

} // namespace

// The index is checked against the count first, so 7 and above give null and never read past the
// table.
const char* WarpOverlayViewController::townKey(u32 index) {
    return index < kTownCount ? kTowns[index] : nullptr;
}

// The table and button stay null until viewDidLoad finds them, so the methods that use them check
// first.
WarpOverlayViewController::WarpOverlayViewController()
    : ScriptableViewController(KFEnvironment::sharedEnvironment()->pathForResource("Warp.kinterface")),
      mTableView(nullptr), mDoneButton(nullptr), mClosing(false), mChosen(false) {}

// Replacing the item lets go of the one held before. Passing null leaves returnItem nothing to
// give back.
void WarpOverlayViewController::setItem(Item* item) {
    mItem = item;
}

// The table.

s32 WarpOverlayViewController::numberOfRows(KUTableView*) {
    // No list exists before the view first appears, and the table then sees no rows.
    return mDestinations ? s32(mDestinations->count()) : 0;
}

s32 WarpOverlayViewController::numberOfColumns(KUTableView*) {
    return 1;
}

float WarpOverlayViewController::heightOfRow(KUTableView*, s32) {
    return kRowHeight;
}

float WarpOverlayViewController::widthOfColumn(KUTableView* table, s32) {
    return table->size().width;
}

// The plate and label are made once, with a new cell. Size, text and tag are set on every call,
// because a reused cell still carries those of the row it showed before.
KUTableCell* WarpOverlayViewController::cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    float width = table->size().width;
    KUTableCell* cell = table->dequeueReusableCellWithIdentifier(KFString(kCellIdentifier));
    if (!cell) {
        cell = new KUTableCell(KFString(kCellIdentifier), table);
        cell->setBackgroundColor(0, 0, 0, 0);
        // The selected row wears the menus' half-amber plate, which the white names read on.
        // Made at the new cell's size, so that it follows the cell to the row's size.
        KFSize fresh = cell->size();
        auto plate = KFRef<KUView>::adopt(new KUView(0, 0, fresh.width, fresh.height));
        plate->setContentSize(fresh.width, fresh.height);
        plate->setBackgroundColor(0.976f, 0.686f, 0.078f, 0.5f);
        plate->setAutoresizingMask(0x12);
        plate->setAlpha(0.0f);
        cell->setSelectedBackgroundView(plate);
        cell->addSubview(newCellLabel(width));
    }
    cell->setSize(width, kRowHeight);
    KULabel* label = dynamic_cast<KULabel*>(cell->viewWithTag(kLabelTag));
    KFObject* key = mDestinations ? mDestinations->objectAtIndex(u32(coordinate.row)) : nullptr;
    if (label && key)
        label->setText(mapDisplayName(key->description()));
    // The tag carries the row to performAction, which passes it to choose as the index. A stale
    // tag would send the party to another town.
    cell->setTag(coordinate.row);
    return cell;
}

// A touch picks at once; with a controller, selecting only highlights and confirming picks.
void WarpOverlayViewController::tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    if (usesControllerInterface())
        return;
    // Sends the touched cell through the same event as a confirmed one, so both ways of picking
    // share the checks in performAction.
    if (KUTableCell* cell = table->cellAtCoordinate(coordinate, false))
        performAction(cell, KUTableCellActivatedEvent);
}

void WarpOverlayViewController::tableViewDidDeselectCoordinate(KUTableView*, KUTableCoordinate) {}

// Input.

// The table takes the status in the overlay's place: answering yes here would take it straight
// back from the table, and the keys would never reach the list.
bool WarpOverlayViewController::becomeFirstResponder() {
    // The second test covers a table that already has the status, should asking again report
    // failure. Without a table the overlay takes the keys itself.
    if (mTableView && (makeFirstResponder(mTableView) || firstResponder() == mTableView))
        return false;
    return ScriptableViewController::becomeFirstResponder();
}

void WarpOverlayViewController::performAction(KFObject* sender, u32 controlEvents) {
    // Input can still arrive while the list is leaving; a second press must not choose or leave
    // again.
    if (mClosing) {
        return;
    }
    KUView* view = dynamic_cast<KUView*>(sender);
    // The sender may be a direct child of the table or sit one level deeper, so both are accepted.
    bool inTable = view && mTableView && view->superview() &&
                   (view->superview() == mTableView || view->superview()->superview() == mTableView);
    if (controlEvents == KUTableCellActivatedEvent && inTable && view != mDoneButton) {
        // A negative tag is no row. It becomes an index beyond any list here, which choose turns
        // away.
        choose(u32(view->tag() < 0 ? 0x7fffffff : view->tag()));
        return;
    }
    if (sender == mDoneButton && (controlEvents == KUTableCellActivatedEvent || controlEvents == 0x40)) {
        leave();
        return;
    }
    ScriptableViewController::performAction(sender, controlEvents);
}

void WarpOverlayViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    // The key stands in for the done button, so it works only while that button exists and takes
    // input. While the list is closing the key is still swallowed.
    if (isNegativeAction(keyCode, true) && mDoneButton && mDoneButton->isUserInputEnabled()) {
        if (!mClosing)
            leave();
        return;
    }
    ScriptableViewController::keyDown(keyCode, modifierFlags);
}

void WarpOverlayViewController::keyUp(u32, u32) {}

// An index past the list does nothing. Without a map or a player the list stays up and the item
// stays held.
void WarpOverlayViewController::choose(u32 index) {
    if (!mDestinations || index >= mDestinations->count())
        return;
    KFString town = mDestinations->objectAtIndex(index)->description();
    playSelect();
    MenuHost* game = MenuHost::currentHost();
    Map* map = game ? game->map() : nullptr;
    if (!map || !game->playerActor())
        return;
    GameVariables::sharedGameVariables()->removeVariableForKey(KFString("isOnShip"));
    // The script call or the dismissal may drop the last outside reference, and members are still
    // used after both.
    KFRef<WarpOverlayViewController> self(this);
    // Set before the call, because "openMap" may take this view down at once. viewDidDisappear
    // would then run returnItem and give back an item that was spent.
    mChosen = true;
    auto arguments = KFRef<KFArray>::adopt(new KFArray());
    arguments->addObject(KFString("WorldMap"));
    arguments->addObject(town);
    // Through the script's own "openMap", so a map script may stand in for it; a failed call
    // leaves the list up, as without a map.
    ScriptCaller* mapCues = map->scriptHandler();
    if (mapCues && mapCues->callFunction(KFString("openMap"), arguments, nullptr, false)) {
        mClosing = true;
        setItem(nullptr);
        // The map change may already have removed the list, so it is dismissed only if it still
        // has a parent.
        if (parentViewController())
            dismiss(false);
    } else {
        // The choice did not happen, so leaving the list later must give the item back again.
        mChosen = false;
    }
}

// The closing flag comes first, so that input during the cue or the animation is ignored. The cue
// may itself take the list down, hence the reference to itself and the check for a parent before
// dismissing.
void WarpOverlayViewController::leave() {
    mClosing = true;
    playSelect();
    KFRef<WarpOverlayViewController> self(this);
    if (ScriptCaller* cues = scriptHandler())
        cues->callFunctionForCue(KFString("onDismiss"), false, nullptr, false);
    returnItem();
    if (parentViewController())
        dismiss(true);
}

// Reached from leave and again from viewDidDisappear. Moving the item out empties the member, so
// the second call finds nothing and the item is added once.
void WarpOverlayViewController::returnItem() {
    if (!mItem || mChosen)
        return;
    KFRef<Item> item = std::move(mItem);
    if (Party* party = Party::sharedParty())
        party->inventory()->addItem(item);
}

// Lifecycle.

void WarpOverlayViewController::viewDidLoad() {
    ScriptableViewController::viewDidLoad();
    // A view that is missing or of another type gives null, and the overlay then works without it.
    mTableView = dynamic_cast<KUTableView*>(view()->viewWithObjectID("warpView-tableView"));
    mDoneButton = dynamic_cast<KUButton*>(view()->viewWithObjectID("doneButton"));
    // With a controller the focused button shows in orange.
    if (mDoneButton && usesControllerInterface()) {
        mDoneButton->setTitleColor(KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f), 0);
        mDoneButton->setTitleColor(KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f), 2);
        mDoneButton->setTitleColor(KFMakeColor(0.976f, 0.686f, 0.078f, 1.0f), 4);
    }
    if (mTableView) {
        mTableView->setEmptyView(newEmptyView(mTableView));
        mTableView->setDataSource(this);
        mTableView->setDelegate(static_cast<KUTableViewDelegate*>(this));
    }
}

// The list has to be rebuilt before the reload, which reads its rows from it.
void WarpOverlayViewController::viewWillAppear(bool) {
    rebuildDestinations();
    if (!mTableView)
        return;
    mTableView->setDataSource(this);
    mTableView->setDelegate(static_cast<KUTableViewDelegate*>(this));
    mTableView->reloadData(true);
    // A controller needs a row to start from, and there selecting only highlights. With touch a
    // selection counts as a choice, so none is made here.
    if (usesControllerInterface() && mDestinations->count() > 0)
        mTableView->selectFirst(false, KUTableSelectionReplace);
}

// Taken down without a choice (a map change, a death): the item comes back all the same.
void WarpOverlayViewController::viewDidDisappear(bool animated) {
    ScriptableViewController::viewDidDisappear(animated);
    returnItem();
}

// Either key is enough, and a town with both is still added once. For "Marrow" at index 2 the keys
// are "visitedMarrow" and "visitedTown03".
void WarpOverlayViewController::rebuildDestinations() {
    mDestinations = KFRef<KFArray>::adopt(new KFArray());
    for (u32 i = 0; i < kTownCount; i++) {
        KFString key(kTowns[i]);
        if (isVisited(key) || isVisited(KFString::stringWithFormat("Town%02u", i + 1)))
            mDestinations->addObject(key);
    }
}

KFString WarpOverlayViewController::className() const {
    return KFString("WarpOverlayViewController");
}

WarpOverlayViewController::~WarpOverlayViewController() {
    // The table points back at this object as data source and delegate; cleared here, it cannot
    // call an object that is gone should it live longer.
    if (mTableView) {
        mTableView->setDataSource(nullptr);
        mTableView->setDelegate(static_cast<KUTableViewDelegate*>(nullptr));
    }
    // The item goes before the destinations, in the members' order.
}
