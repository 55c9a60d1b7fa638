/*
 * Presents extra rows and entries as one single-column table and turns a choice, a cancel or a key
 * press into one answer. The table asks for cells and reports selections, while activations come
 * back through performAction, which sorts them by sender and row. Both kinds share one row
 * numbering: rows below the extra count are extras, and the rest become entry indices once that
 * count is subtracted. Paths that end the list claim the answer through takeAnswer first, then
 * notify, fire "onDismiss" and dismiss.
 */
#include "game/menus/ListOverlayViewController.h"

#include <cmath>

#include "app/audio/AudioEngine.h"
#include "app/input/Controller.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "game/menus/ListOverlayDelegate.h"
#include "game/world/ScriptCaller.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"

namespace {
const char* const kCellIdentifier = "ListCell";
const float kRowHeight = 24.0f;
const u32 kCentred = 0x11;
const u32 kLeftMiddle = 0x10;
// What a panel squeezed into a short view keeps free above and below it.
const float kPanelMargin = 4.0f;
} // namespace

ListOverlayViewController::ListOverlayViewController(const KFString& title, const KFArray& items)
    : ListOverlayViewController(title, items, KFString("List.kinterface")) {}

ListOverlayViewController::ListOverlayViewController(const KFString& title, const KFArray& items,
                                                     const KFString& interfaceFile)
    : ScriptableViewController(interfaceFile), mListView(nullptr), mPanel(nullptr), mPanelHeight(0.0f),
      mDismissButton(nullptr), mTitle(title),
      mDelegate(nullptr), mUserInfo(nullptr), mAnswered(false), mReselecting(false) {
    // The list fills an array of its own, so an entry added to the caller's array later does not
    // become a row.
    mEntries.addObjectsFromArray(items, false);
}

void ListOverlayViewController::extraItemChosen(s32) {}
void ListOverlayViewController::configureExtraItemCell(KUTableCell*, s32) {}
void ListOverlayViewController::extraItemHighlighted(KUTableCell*, s32) {}
void ListOverlayViewController::configureEntryCell(KUTableCell*, s32) {}
void ListOverlayViewController::entryHighlighted(KUTableCell*, s32) {}

void ListOverlayViewController::setExtraItems(const KFArray* items) {
    mExtraItems.removeAllObjects();
    if (items) {
        mExtraItems.addObjectsFromArray(*items, false);
    }
    // The reload restores the selection by row number, not by entry: with row 2 selected and the
    // extras going from none to one, the highlight passes from entry 2 to entry 1.
    reloadData();
}

const KFArray& ListOverlayViewController::extraItems() const {
    return mExtraItems;
}

// The delegate must outlive the list's answer or be cleared with null, since cancel and
// chooseEntry call through this pointer.
void ListOverlayViewController::setDelegate(ListOverlayDelegate* delegate) {
    mDelegate = delegate;
}

ListOverlayDelegate* ListOverlayViewController::delegate() const {
    return mDelegate;
}

s32 ListOverlayViewController::selectedExtraItemIndex() const {
    if (!mListView || mListView->numberOfSelectedCoordinates() == 0) {
        return -1;
    }
    s32 row = mListView->selectedCoordinateAtIndex(0).row;
    return row >= 0 && u32(row) < mExtraItems.count() ? row : -1;
}

// An extra row goes negative once the extra count is taken off, and is refused: with 2 extras, row
// 1 becomes -1 and row 3 becomes entry 1.
s32 ListOverlayViewController::selectedEntryIndex() const {
    if (!mListView || mListView->numberOfSelectedCoordinates() == 0) {
        return -1;
    }
    s32 entry = mListView->selectedCoordinateAtIndex(0).row - s32(mExtraItems.count());
    return entry >= 0 && u32(entry) < mEntries.count() ? entry : -1;
}

void ListOverlayViewController::reloadData() {
    // setExtraItems may come before the view loads, when there is no table yet; viewDidAppear
    // reloads, so the rows are caught up then.
    if (!mListView) {
        return;
    }
    bool selected = mListView->numberOfSelectedCoordinates() > 0;
    // Read before the reload so the row can be selected again after it; the (0, 0) is a filler
    // that is not used when nothing was selected.
    KUTableCoordinate coordinate = selected ? mListView->selectedCoordinateAtIndex(0) : KUMakeTableCoordinate(0, 0);
    mListView->reloadData(true);
    mListView->layoutIfNeeded();
    // A row past the new end is not moved to another: with row 4 selected and 3 rows left, nothing
    // is reselected.
    if (selected && coordinate.row < mListView->numberOfRows()) {
        mReselecting = true;
        mListView->selectCoordinate(coordinate, KUTableSelectionReplace);
        mReselecting = false;
    }
}

// mAnswered is not reset anywhere, so a list object serves for one answer. A caller that gets
// false must stop before any sound, delegate call or cue.
bool ListOverlayViewController::takeAnswer() {
    if (mAnswered) {
        return false;
    }
    mAnswered = true;
    return true;
}

// The number goes out in the script's counting: entry 0 arrives as 1, and -1 stands for no entry.
// Without a script handler nothing fires.
void ListOverlayViewController::fireDismissCue(s32 number) {
    auto argument = KFRef<KFNumber>::adopt(new KFNumber(int(number)));
    if (ScriptCaller* cues = scriptHandler())
        cues->callFunctionForCueWithArgument(KFString("onDismiss"), argument, false, nullptr, false);
}

// The cue may run any script, even one that lets the host drop the list: it is held until
// it has asked to leave.
void ListOverlayViewController::cancel() {
    // Claimed before the delegate is told, so a delegate that calls cancel again from its callback
    // changes nothing.
    if (!takeAnswer()) {
        return;
    }
    KFRef<ListOverlayViewController> self(this);
    if (mDelegate) {
        mDelegate->listOverlayDidCancel(this);
    }
    fireDismissCue(-1);
    dismiss(true);
}

// The index is passed on unchecked, so callers must keep it within the entries, as performAction
// does.
void ListOverlayViewController::chooseEntry(s32 entryIndex) {
    if (!takeAnswer()) {
        return;
    }
    KFRef<ListOverlayViewController> self(this);
    AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
    if (mDelegate) {
        mDelegate->listOverlayDidSelectIndex(this, entryIndex);
    }
    fireDismissCue(entryIndex + 1);
    dismiss(true);
}

s32 ListOverlayViewController::numberOfRows(KUTableView*) {
    return s32(mExtraItems.count() + mEntries.count());
}

s32 ListOverlayViewController::numberOfColumns(KUTableView*) {
    return 1;
}

float ListOverlayViewController::heightOfRow(KUTableView*, s32) {
    return kRowHeight;
}

float ListOverlayViewController::widthOfColumn(KUTableView* table, s32) {
    return table ? table->size().width : 0.0f;
}

namespace {

// "%s Lv %d" of a party member's dictionary: its display name, or its name without one.
KFString dictionaryEntryText(const KFDictionary* entry) {
    KFObject* displayName = entry->objectForKey("displayName");
    KFString name = displayName ? displayName->description() : KFString("");
    // The test is on length, so a display name that is present but empty falls back to "name" too.
    // With neither, level 5 reads " Lv 5".
    if (name.length() == 0) {
        KFObject* plain = entry->objectForKey("name");
        name = plain ? plain->description() : KFString("");
    }
    return KFString::stringWithFormat("%s Lv %d", name.cString() ? name.cString() : "", entry->intForKey("level"));
}

} // namespace

KUTableCell* ListOverlayViewController::cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    s32 rows = numberOfRows(table);
    // Also keeps both objectAtIndex calls below within their arrays.
    if (coordinate.row < 0 || coordinate.row >= rows) {
        return nullptr;
    }
    // A reused cell still carries the text and alignment of its former row, so both branches set
    // both. A subclass hook that alters a cell must likewise undo it for rows that do not want it.
    KUTableCell* cell = table->dequeueReusableCellWithIdentifier(KFString(kCellIdentifier));
    if (!cell) {
        cell = new KUTableCell(KFString(kCellIdentifier), table, KFString("ListCell.kinterface"));
    }
    // performAction reads the row back from this tag, so a reused cell must be tagged anew.
    cell->setTag(coordinate.row);
    KULabel* name = dynamic_cast<KULabel*>(cell->viewWithObjectID("nameLabel"));
    s32 extraCount = s32(mExtraItems.count());
    if (coordinate.row < extraCount) {
        if (name) {
            name->setText(mExtraItems.objectAtIndex(u32(coordinate.row))->description());
            name->setTextAlignment(kCentred);
        }
        configureExtraItemCell(cell, coordinate.row);
        return cell;
    }
    s32 index = coordinate.row - extraCount;
    KFObject* entry = mEntries.objectAtIndex(u32(index));
    if (name) {
        // The type check must precede the static_cast; an entry of another type shows its
        // description.
        bool dictionary = entry->objectType() == KFObjectTypeDictionary;
        name->setText(dictionary ? dictionaryEntryText(static_cast<KFDictionary*>(entry)) : entry->description());
        name->setTextAlignment(kLeftMiddle);
    }
    configureEntryCell(cell, index);
    return cell;
}

// Without the controller interface a tap is the choice: the selected cell sends its action
// at once. Reselecting after a reload is no tap.
void ListOverlayViewController::tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    KUTableCell* cell = table->cellAtCoordinate(coordinate, true);
    if (!cell) {
        return;
    }
    s32 extraCount = s32(mExtraItems.count());
    if (coordinate.row < extraCount) {
        extraItemHighlighted(cell, coordinate.row);
    } else {
        entryHighlighted(cell, coordinate.row - extraCount);
    }
    if (!mReselecting && !usesControllerInterface()) {
        cell->activate();
    }
}

void ListOverlayViewController::performAction(KFObject* sender, u32 controlEvents) {
    // The loaded test stands before view(), so an early event does not ask for a view that is not
    // there yet.
    if (controlEvents == KUViewDidResizeEvent && isViewLoaded() && sender == view()) {
        fitPanel();
        return;
    }
    if (controlEvents != KUTableCellActivatedEvent) {
        return;
    }
    // The button is told apart by sender after the event filter, so it has to send the same event
    // as a cell. Testing sender for null keeps a null sender from matching a button the interface
    // lacks.
    if (sender && sender == mDismissButton) {
        cancel();
        return;
    }
    KUTableCell* cell = dynamic_cast<KUTableCell*>(sender);
    if (!cell || !mListView || cell->tableView() != mListView) {
        return;
    }
    // With 2 extras, tag 1 goes to extraItemChosen(1) and tag 4 to chooseEntry(2). An extra claims
    // no answer here, so the list stays open unless the subclass's hook ends it.
    s32 row = s32(cell->tag());
    s32 extraCount = s32(mExtraItems.count());
    if (row < extraCount) {
        extraItemChosen(row);
    } else if (row - extraCount < s32(mEntries.count())) {
        chooseEntry(row - extraCount);
    }
}

// Unlike the dismiss button, "negative" fires "onCancel" and does not tell the delegate.
void ListOverlayViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    if (!isKeyForAction(keyCode, KFString("negative"))) {
        ScriptableViewController::keyDown(keyCode, modifierFlags);
        return;
    }
    // Comes before the sound, so a key repeat while the list leaves is silent.
    if (!takeAnswer()) {
        return;
    }
    KFRef<ListOverlayViewController> self(this);
    AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
    if (ScriptCaller* cues = scriptHandler())
        cues->callFunctionForCue(KFString("onCancel"), false, nullptr, false);
    fireDismissCue(-1);
    dismiss(true);
}

void ListOverlayViewController::viewDidLoad() {
    ScriptableViewController::viewDidLoad();
    setUpViews();
}

void ListOverlayViewController::setUpViews() {
    KUView* root = view();
    mListView = dynamic_cast<KUTableView*>(root->viewWithObjectID("listView"));
    mDismissButton = dynamic_cast<KUButton*>(root->viewWithObjectID("dismissButton"));
    if (mListView) {
        mListView->setDataSource(this);
        mListView->setDelegate(static_cast<KUTableViewDelegate*>(this));
    }
    if (KULabel* header = dynamic_cast<KULabel*>(root->viewWithObjectID("headerLabel"))) {
        header->setText(mTitle);
    }
    mPanel = root->viewWithObjectID("listPanel");
    // fitPanel places the panel in the root view's coordinates, so a panel nested deeper is left
    // as it is.
    if (mPanel && mPanel->superview() != root) {
        mPanel = nullptr;
    }
    // Kept before the first fitting; reading it later would take a shrunken height for the full
    // one.
    mPanelHeight = mPanel ? mPanel->size().height : 0.0f;
    fitPanel();
}

// Laid in a view shorter than its panel (the status menu's page, between its gold line and its
// footer), the panel shrinks to the view less a margin and stands in its middle, its list
// shorter and its Back button still on its bottom edge, as their masks say; in a view with room
// it has its own height again.
void ListOverlayViewController::fitPanel() {
    if (!mPanel || mPanelHeight <= 0.0f) {
        return;
    }
    float room = view()->size().height;
    // A panel 200 high gets 172 in a view of 180 and its full 200 in a view of 300.
    float height = std::fmin(mPanelHeight, std::floor(room - 2.0f * kPanelMargin));
    KFRect frame = mPanel->frame();
    // An unchanged height returns before the origin is touched, so a panel that fits from the
    // start stays where the interface put it. A view too short for even the margins leaves the
    // panel alone.
    if (height <= 0.0f || height == frame.size.height) {
        return;
    }
    mPanel->setSize(frame.size.width, height);
    float y = std::floor((room - height) * 0.5f);
    KFPoint anchor = mPanel->anchor();
    // The origin is set at the anchor, not the corner, so the anchor's share of the size is added.
    // For height 172 in 180, y is 4, and an anchor of 0.5 gives 4 + 86 = 90.
    mPanel->setOrigin(frame.origin.x + anchor.x * frame.size.width, y + anchor.y * height);
}

void ListOverlayViewController::viewWillAppear(bool animated) {
    ScriptableViewController::viewWillAppear(animated);
    fitPanel();
}

void ListOverlayViewController::viewDidAppear(bool) {
    if (!mListView) {
        return;
    }
    makeFirstResponder(mListView);
    reloadData();
    // Only with the controller interface, where selecting merely highlights. Without it this
    // selection would count as a tap and activate row 0 as soon as the list appeared.
    if (usesControllerInterface() && mListView->numberOfRows() > 0) {
        mListView->selectCoordinate(KUMakeTableCoordinate(0, 0), KUTableSelectionReplace);
    }
}

void ListOverlayViewController::setUserInfo(KFObject* userInfo) {
    mUserInfo = userInfo;
}

KFObject* ListOverlayViewController::userInfo() const {
    return mUserInfo;
}

KFString ListOverlayViewController::className() const {
    return KFString("ListOverlayViewController");
}

ListOverlayViewController::~ListOverlayViewController() {
    // The table points back at this object twice; clearing both keeps a table that outlives the
    // list from calling into it.
    if (mListView) {
        mListView->setDataSource(nullptr);
        mListView->setDelegate(static_cast<KUTableViewDelegate*>(nullptr));
    }
    setUserInfo(nullptr);
}
