/*
 * Runs a key-configuration screen of three linked tables: categories, the actions of the selected
 * category, and the keys bound to the selected action. Selection drives the data: reloadCategories
 * goes on to reloadActions, that to reloadBindings, which refreshes the label and posts the change
 * message. Edits go straight into the lists that loadActionKeyMappings returns, are checked by
 * keepIfPlayable, and are stored again by close. Keys arrive in keyDown, which serves either a
 * remap walk through the actions or a placeholder row waiting for one key. Both states switch
 * input mapping off and have to switch it on again when they end.
 */
#include "app/input/KeyConfigurationViewController.h"

#include <algorithm>
#include <initializer_list>

#include "app/input/FocusView.h"
#include "app/input/KeyConfigurationActionCell.h"
#include "app/input/KeyConfigurationBindingCell.h"
#include "app/input/KeyConfigurationCategoryCell.h"
#include "app/input/KeyConfigurationNewBindingCell.h"
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFNumber.h"
#include "foundation/KFSet.h"
#include "ui/KUAnimator.h"
#include "ui/KUButton.h"
#include "ui/KUControl.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUNavigationController.h"
#include "ui/KUPopoverController.h"

const char* const KFMessageKeyConfigurationChanged = "KFMessageKeyConfigurationChanged";

namespace {

const float CellHeight = 16.0f;
// Stands in when the interface file lacks the table, whose size could not be read then.
const KFSize FallbackCellSize = {320.0f, 16.0f};
// The controller number's bits of a key code, cleared to compare keys of any controller.
const u32 ControllerBitsMask = 0xf0ffffff;
const u32 StartButton = 0x10000f;
const u32 EscapeKey = 53;
// The device idiom on which the keyboard walk is offered.
const u32 KeyboardIdiom = 3;
// Focus directions: 1 up, 2 down, 4 left, 8 right.
const u32 FocusDown = 2;
const u32 FocusLeft = 4;
const u32 FocusRight = 8;
const u32 FocusAll = 15;
const s32 Placeholder = -1;

// A missing entry and an entry of another type both come back as null, so callers handle them
// alike as "no list".
KFArray* arrayValue(KFObject* object) {
    return object && object->objectType() == KFObjectTypeArray ? static_cast<KFArray*>(object) : nullptr;
}

// Checks nothing itself: the list must exist and the index lie below its count, as the loops
// calling it ensure.
s64 numberAt(KFArray* list, u32 index) {
    return list->objectAtIndex(index)->longLongValue();
}

// Compares whole codes as 64-bit numbers, so an unsigned key code cannot match a negative entry. A
// null list gives KFNotFound, the same as a key that is not there.
u32 indexOfKey(KFArray* list, s64 key) {
    for (u32 i = 0; list && i < list->count(); i++) {
        if (numberAt(list, i) == key) {
            return i;
        }
    }
    return KFNotFound;
}

// The first key of a device kind in a list, the one whose glyph is shown.
u32 firstKeyOfKind(KFArray* list, u32 kind) {
    for (u32 i = 0; list && i < list->count(); i++) {
        s64 key = numberAt(list, i);
        // A negative number is no key code; cast to u32 it would pass for a large one, so it is
        // skipped first.
        if (key >= 0 && inputDeviceKindOfKey((u32)key) == kind) {
            return (u32)key;
        }
    }
    return KFNotFound;
}

// An index at or past the end appends. swapKeyWithOtherActions passes the count to put a key last,
// remapKey passes 0 to put it first, where firstKeyOfKind finds it.
void insertKey(KFArray* list, s64 key, u32 index) {
    auto number = KFRef<KFNumber>::adopt(new KFNumber((long long)key));
    if (index >= list->count()) {
        list->addObject(number);
    } else {
        list->insertObjectAtIndex(number, index);
    }
}

// The casts are unchecked, so the array being sorted must hold strings and nothing else;
// reloadCategories uses it on action names.
s32 compareNames(KFObject* a, KFObject* b) {
    return static_cast<KFString*>(a)->compare(*static_cast<KFString*>(b));
}

// Gives null when the view is missing or of another class, which is why the code tests an outlet
// before using it.
template <typename T> T* outlet(KUView* root, const char* objectID) {
    return dynamic_cast<T*>(root->viewWithObjectID(objectID));
}

} // namespace

KeyConfigurationViewController::KeyConfigurationViewController()
    : KUViewController("KeyConfiguration"), mCategoryTableView(nullptr), mActionTableView(nullptr),
      mBindingTableView(nullptr), mBindingLabel(nullptr), mMapKeyboardButton(nullptr), mMapControllerButton(nullptr),
      mOkayButton(nullptr), mDefaultButton(nullptr), mDismissButton(nullptr), mFocusMarkView(nullptr),
      mRemapMode(RemapNone),
      mWaitingAction(""), mWaitingReplaces(false),
      mPlaceholder(KFRef<KFNumber>::adopt(new KFNumber((long long)Placeholder))) {
    // A deep copy, because edits change the live lists in place; close(false) goes back to this
    // one.
    mMappingsSnapshot.resetAdopting(loadActionKeyMappings()->deepCopy());
    mCategories.resetAdopting(new KFDictionary());
    mCategoryOrder.resetAdopting(new KFArray());
    mCategoryControllers.resetAdopting(new KFDictionary());
    mActionTitles.resetAdopting(new KFDictionary());
    mCategoryTitles.resetAdopting(new KFDictionary());
    mCancelKeys.resetAdopting(new KFSet());
    mCancelKeys->addObject((int)StartButton);
    mCancelKeys->addObject((int)EscapeKey);
    // Paired with removeObserver in the destructor; without that the dispatcher would keep a
    // pointer to a destroyed screen.
    KFMessageDispatcher::sharedDispatcher()->addObserver(this, 0, nullptr, KFMessageResponderChanged);
}

// --- Configuration ------------------------------------------------------------------------------

void KeyConfigurationViewController::addAction(const KFString& category, const KFString& action,
                                               const KFString& title) {
    KFArray* actions = arrayValue(mCategories->objectForKey(category));
    if (!actions) {
        auto made = KFRef<KFArray>::adopt(new KFArray());
        mCategories->setObjectForKey(made, category);
        actions = made;
    }
    auto name = KFRef<KFString>::adopt(new KFString(action));
    // Taking the action out first keeps it from being listed twice and moves a repeated one to the
    // end: adding A, B and A again gives B, A. Its title is replaced as well.
    actions->removeObject(name);
    actions->addObject(name);
    mActionTitles->setStringForKey(title, action);
    // The dictionary finds a category by name, while this array fixes the order of the columns.
    // The test keeps a category to one column however many actions it gets.
    if (mCategoryOrder->indexOfObject(&category) == KFNotFound) {
        mCategoryOrder->addObject(KFRef<KFString>::adopt(new KFString(category)));
    }
}

void KeyConfigurationViewController::removeAction(const KFString& category, const KFString& action) {
    KFArray* actions = arrayValue(mCategories->objectForKey(category));
    if (actions) {
        KFString name(action);
        actions->removeObject(&name);
        // The category goes with its last action, so no column is left that opens an empty list.
        if (actions->count() == 0) {
            removeCategory(category);
        }
    }
    // Titles are stored by action name alone, so categories that list the same action share one
    // title.
    mActionTitles->removeObjectForKey(action);
}

void KeyConfigurationViewController::removeCategory(const KFString& category) {
    KFArray* actions = arrayValue(mCategories->objectForKey(category));
    // The titles are dropped while the list can still be reached; the dictionary gives it up
    // below.
    for (u32 i = 0; actions && i < actions->count(); i++) {
        mActionTitles->removeObjectForKey(actions->objectAtIndex(i));
    }
    mCategories->removeObjectForKey(category);
    mCategoryTitles->removeObjectForKey(category);
    KFString name(category);
    mCategoryOrder->removeObject(&name);
}

void KeyConfigurationViewController::removeAllCategories() {
    // With mCategories empty, the next reloadCategories builds the "All" category, unless
    // addAction has filled in new ones by then.
    mCategories->removeAllObjects();
    mActionTitles->removeAllObjects();
    mCategoryTitles->removeAllObjects();
    mCategoryOrder->removeAllObjects();
}

void KeyConfigurationViewController::setTitleForCategory(const KFString& category, const KFString& title) {
    // Does not create a category: the title may be set before the first action is added, and no
    // column appears until then.
    mCategoryTitles->setStringForKey(title, category);
}

KFString KeyConfigurationViewController::titleForCategory(const KFString& category) {
    KFObject* title = mCategoryTitles->objectForKey(category);
    // Falls back to the category's own name, so a category without a title still has something to
    // show.
    return title && title->objectType() == KFObjectTypeString ? *static_cast<KFString*>(title) : category;
}

void KeyConfigurationViewController::setControllerForCategory(const KFString& category, s32 index) {
    // With an index other than -1, remapKey binds this category's controller keys to that
    // controller, whichever one the key was pressed on.
    mCategoryControllers->setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber((int)index)), category);
}

s32 KeyConfigurationViewController::controllerForCategory(const KFString& category) {
    KFObject* index = mCategoryControllers->objectForKey(category);
    // -1 means none was set, and remapKey then leaves the controller number of the pressed key as
    // it is.
    return index ? index->intValue() : -1;
}

// Searches every stored action, also those no category lists. The whole code has to match,
// controller number included, so a button bound on one controller does not count as bound on
// another.
bool KeyConfigurationViewController::isKeyBound(u32 keyCode) {
    KFDictionary* mappings = loadActionKeyMappings();
    KFArray actions = mappings->allKeys();
    for (u32 i = 0; i < actions.count(); i++) {
        if (indexOfKey(arrayValue(mappings->objectForKey(actions.objectAtIndex(i))), keyCode) != KFNotFound) {
            return true;
        }
    }
    return false;
}

// --- Queries ------------------------------------------------------------------------------------

s32 KeyConfigurationViewController::selectedRow(KUTableView* table) const {
    // -1 stands for no table as well as no selection; callers test for a negative row before
    // casting it to an unsigned index.
    if (!table || table->numberOfSelectedCoordinates() == 0) {
        return -1;
    }
    return table->selectedCoordinateAtIndex(0).row;
}

KFString KeyConfigurationViewController::selectedCategoryName() {
    // Without a category table the first category counts as the selected one, so an interface file
    // may leave that table out. With a table but no selection the column becomes -1 and the name
    // comes back empty.
    s32 column = 0;
    if (mCategoryTableView) {
        column = mCategoryTableView->numberOfSelectedCoordinates() > 0
                     ? mCategoryTableView->selectedCoordinateAtIndex(0).column
                     : -1;
    }
    if (column < 0 || (u32)column >= mCategoryOrder->count()) {
        return KFString("");
    }
    return *static_cast<KFString*>(mCategoryOrder->objectAtIndex((u32)column));
}

KFArray* KeyConfigurationViewController::selectedCategoryActions() {
    return arrayValue(mCategories->objectForKey(selectedCategoryName()));
}

// With useTitle false this is the name the mappings are stored under, with true the words for the
// player. It is empty when no row is selected or the row lies past the end of the current
// category's list.
KFString KeyConfigurationViewController::selectedActionName(bool useTitle) {
    KFArray* actions = selectedCategoryActions();
    s32 row = selectedRow(mActionTableView);
    if (!actions || row < 0 || (u32)row >= actions->count()) {
        return KFString("");
    }
    KFString* name = static_cast<KFString*>(actions->objectAtIndex((u32)row));
    KFObject* title = useTitle ? mActionTitles->objectForKey(name) : nullptr;
    return title && title->objectType() == KFObjectTypeString ? *static_cast<KFString*>(title) : *name;
}

// Returns the live list inside the mappings, not a copy, so adding to it or removing from it
// changes the mappings at once. Null when no action is selected or the action has no list.
KFArray* KeyConfigurationViewController::selectedActionBindings() {
    KFString name = selectedActionName(false);
    return name.byteLength() > 0 ? arrayValue(loadActionKeyMappings()->objectForKey(name)) : nullptr;
}

KFNumber* KeyConfigurationViewController::selectedBinding() {
    return bindingAtRow(selectedRow(mBindingTableView));
}

bool KeyConfigurationViewController::isWaitingForSelectedAction() {
    // The length test matters: with nothing waiting and no action selected both names are empty
    // and would count as equal.
    return mWaitingAction.byteLength() > 0 && mWaitingAction.isEqualToString(selectedActionName(false));
}

// Counts the rows below the add row. Two stored keys show as 2; waiting for a further key makes
// that 3, while waiting to replace a sole key leaves it at 1.
u32 KeyConfigurationViewController::shownBindingCount() {
    KFArray* list = selectedActionBindings();
    u32 count = list ? list->count() : 0;
    if (isWaitingForSelectedAction()) {
        count = mWaitingReplaces && count > 0 ? count : count + 1;
    }
    return count;
}

// Row 0 is the add row, so row r shows binding r - 1. While a further key is awaited for A and B,
// row 1 is the placeholder, row 2 gives index 1 - 1 = 0, which is A, and row 3 gives B. When a
// sole key is being replaced, row 1 is the placeholder and row 2 does not exist.
KFNumber* KeyConfigurationViewController::bindingAtRow(s32 row) {
    KFArray* list = selectedActionBindings();
    if (!list || row < 1 || (u32)(row - 1) >= shownBindingCount()) {
        return nullptr;
    }
    u32 index = (u32)(row - 1);
    if (isWaitingForSelectedAction()) {
        if (index == 0) {
            return mPlaceholder;
        }
        // The placeholder pushed the stored bindings down a row, or covers the first one.
        index = mWaitingReplaces ? index : index - 1;
    }
    return index < list->count() ? static_cast<KFNumber*>(list->objectAtIndex(index)) : nullptr;
}

KFSize KeyConfigurationViewController::categoryCellSize() {
    if (!mCategoryTableView) {
        return FallbackCellSize;
    }
    KFSize size = mCategoryTableView->size();
    // Without categories one column spans the table rather than dividing by zero.
    u32 count = std::max(1u, mCategoryOrder->count());
    // The columns share the width equally: three categories in a table 300 wide get 100 each, at
    // the table's full height.
    return KFMakeSize(size.width / (float)count, size.height);
}

KFSize KeyConfigurationViewController::actionCellSize() {
    return mActionTableView ? KFMakeSize(mActionTableView->size().width, CellHeight) : FallbackCellSize;
}

KFSize KeyConfigurationViewController::bindingCellSize() {
    return mBindingTableView ? KFMakeSize(mBindingTableView->size().width, CellHeight) : FallbackCellSize;
}

// --- Tables -------------------------------------------------------------------------------------

s32 KeyConfigurationViewController::numberOfRows(KUTableView* table) {
    if (table == mCategoryTableView) {
        return 1;
    }
    if (table == mActionTableView) {
        KFArray* actions = selectedCategoryActions();
        return actions ? (s32)actions->count() : 0;
    }
    // One row more than the bindings, for the add row at the top: two keys make three rows.
    // Without a list the add row stands alone.
    return selectedActionBindings() ? (s32)shownBindingCount() + 1 : 1;
}

s32 KeyConfigurationViewController::numberOfColumns(KUTableView* table) {
    return table == mCategoryTableView ? (s32)mCategoryOrder->count() : 1;
}

float KeyConfigurationViewController::heightOfRow(KUTableView* table, s32) {
    if (table == mCategoryTableView) {
        return categoryCellSize().height;
    }
    return table == mActionTableView ? actionCellSize().height : bindingCellSize().height;
}

float KeyConfigurationViewController::widthOfColumn(KUTableView* table, s32) {
    if (table == mCategoryTableView) {
        return categoryCellSize().width;
    }
    return table == mActionTableView ? actionCellSize().width : bindingCellSize().width;
}

// A queued cell is reused if it has the expected class, otherwise a new one is made. A reused cell
// still shows its former row, so the title, action, waiting state or key is set again on either
// path.
KUTableCell* KeyConfigurationViewController::cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    if (table == mCategoryTableView) {
        auto* cell = dynamic_cast<KeyConfigurationCategoryCell*>(
            table->dequeueReusableCellWithIdentifier(KeyConfigurationCategoryCell::ReuseIdentifier));
        cell = cell ? cell : new KeyConfigurationCategoryCell(table);
        u32 column = (u32)coordinate.column;
        // A column past the known categories gets a numbered name, such as "Category-4" for column
        // 4.
        cell->setTitle(column < mCategoryOrder->count()
                           ? titleForCategory(*static_cast<KFString*>(mCategoryOrder->objectAtIndex(column)))
                           : KFString::stringWithFormat("Category-%d", (int)coordinate.column));
        return cell;
    }
    if (table == mActionTableView) {
        KFArray* actions = selectedCategoryActions();
        if (!actions || (u32)coordinate.row >= actions->count()) {
            return nullptr;
        }
        auto* cell = dynamic_cast<KeyConfigurationActionCell*>(
            table->dequeueReusableCellWithIdentifier(KeyConfigurationActionCell::ReuseIdentifier));
        cell = cell ? cell : new KeyConfigurationActionCell(table);
        KFString* name = static_cast<KFString*>(actions->objectAtIndex((u32)coordinate.row));
        KFObject* title = mActionTitles->objectForKey(name);
        cell->setAction(*name, title && title->objectType() == KFObjectTypeString ? *static_cast<KFString*>(title)
                                                                                  : *name);
        // A reused cell may still carry the marks of the row being remapped. They are cleared
        // here, and reloadActions sets them on the selected cell once the table is laid out.
        cell->setKeyboardEditing(false);
        cell->setGamepadEditing(false);
        return cell;
    }
    s32 row = coordinate.row;
    KFNumber* binding = bindingAtRow(row);
    // Compared by identity, not by value, so a stored number equal to the placeholder's would not
    // be taken for it. For row 0 the binding is null, hence the separate test below.
    bool waiting = binding == mPlaceholder.get();
    if (row == 0 || waiting) {
        auto* cell = dynamic_cast<KeyConfigurationNewBindingCell*>(
            table->dequeueReusableCellWithIdentifier(KeyConfigurationNewBindingCell::ReuseIdentifier));
        cell = cell ? cell : new KeyConfigurationNewBindingCell(table);
        cell->setWaiting(waiting);
        return cell;
    }
    if (!binding) {
        return nullptr;
    }
    auto* cell = dynamic_cast<KeyConfigurationBindingCell*>(
        table->dequeueReusableCellWithIdentifier(KeyConfigurationBindingCell::ReuseIdentifier));
    cell = cell ? cell : new KeyConfigurationBindingCell(table);
    cell->setKeyCode((s32)binding->longLongValue());
    return cell;
}

// Selecting in one table refills the next: a new category starts at its first action, a new action
// reloads its bindings. Selecting a binding row reloads nothing.
void KeyConfigurationViewController::tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate) {
    if (table == mCategoryTableView) {
        reloadActions(0);
    } else if (table == mActionTableView) {
        reloadBindings(-1);
    }
}

void KeyConfigurationViewController::tableViewDidDeselectCoordinate(KUTableView*, KUTableCoordinate) {}

// --- Reloading ------------------------------------------------------------------------------------

void KeyConfigurationViewController::reloadTable(KUTableView* table, s32 row) {
    if (!table) {
        return;
    }
    // Read before deselectAll clears it. With row 2 selected, a row argument of -1 selects row 2
    // again after the reload, while 0 moves to the first row.
    KUTableCoordinate kept = table->numberOfSelectedCoordinates() > 0 ? table->selectedCoordinateAtIndex(0)
                                                                      : KUMakeTableCoordinate(-1, -1);
    table->deselectAll();
    table->reloadData(true);
    // The new rows are laid out before one is selected, because callers ask for the selected cell
    // as soon as this returns.
    table->layoutIfNeeded();
    KUTableCoordinate wanted = row == -1 ? kept : KUMakeTableCoordinate(row, 0);
    // The row is still -1 here when the old selection was to be kept and there was none; the table
    // then stays unselected.
    if (wanted.row >= 0) {
        table->selectCoordinate(wanted, KUTableSelectionReplace);
    }
}

void KeyConfigurationViewController::reloadCategories(s32 column) {
    // Without configured categories, one named "All" lists every stored action, sorted by name to
    // give a fixed order. It stays in mCategories, so later calls skip this block until the
    // categories are removed.
    if (mCategories->count() == 0) {
        KFArray names = loadActionKeyMappings()->allKeys();
        names.sortUsingFunction(compareNames);
        auto all = KFRef<KFArray>::adopt(new KFArray());
        all->addObjectsFromArray(names, false);
        mCategories->setObjectForKey(all, "All");
        mCategoryOrder->addObject(KFRef<KFString>::adopt(new KFString("All")));
    }
    if (mCategoryTableView) {
        mCategoryTableView->deselectAll();
        mCategoryTableView->reloadData(true);
        mCategoryTableView->layoutIfNeeded();
        // viewWillAppear passes -1 because it selects the first column itself after this reload.
        if (column != -1) {
            mCategoryTableView->selectCoordinate(KUMakeTableCoordinate(0, column), KUTableSelectionReplace);
        }
    }
    // Runs without a category table too, since selectedCategoryName then settles on the first
    // category.
    reloadActions(0);
}

void KeyConfigurationViewController::reloadActions(s32 row) {
    if (mActionTableView) {
        // The old cell loses its marks before the reload, while the selection still leads to it.
        if (auto* old = dynamic_cast<KeyConfigurationActionCell*>(mActionTableView->selectedCellAtIndex(0))) {
            old->setKeyboardEditing(false);
            old->setGamepadEditing(false);
        }
    }
    reloadTable(mActionTableView, row);
    if (mActionTableView) {
        if (auto* cell = dynamic_cast<KeyConfigurationActionCell*>(mActionTableView->selectedCellAtIndex(0))) {
            // RemapAction takes a key from either device, so both marks are set for it; the two
            // walks set just their own.
            cell->setGamepadEditing(mRemapMode == RemapController || mRemapMode == RemapAction);
            cell->setKeyboardEditing(mRemapMode == RemapKeyboard || mRemapMode == RemapAction);
        }
    }
    reloadBindings(-1);
}

void KeyConfigurationViewController::reloadBindings(s32 row) {
    reloadTable(mBindingTableView, row);
    // The action's row shows the first key of each device, which an added or removed binding
    // may have changed.
    if (mActionTableView) {
        if (auto* cell = dynamic_cast<KeyConfigurationActionCell*>(mActionTableView->selectedCellAtIndex(0))) {
            cell->setAction(selectedActionName(false), selectedActionName(true));
        }
    }
    if (mBindingLabel) {
        // The player's words, never the names the settings keep.
        KFString category = titleForCategory(selectedCategoryName());
        KFString action = selectedActionName(true);
        // A string without characters may give a null pointer, which must not reach %s, so it is
        // printed as empty text.
        mBindingLabel->setText(KFString::stringWithFormat("%s: %s", category.cString() ? category.cString() : "",
                                                          action.cString() ? action.cString() : ""));
    }
    // Sent on every reload of the bindings, also when just the selection moved, so an observer
    // cannot take it as proof that a key changed.
    KFMessageDispatcher::sharedDispatcher()->postMessage(KFMessageKeyConfigurationChanged, this);
}

// --- Activation -----------------------------------------------------------------------------------

void KeyConfigurationViewController::performAction(KFObject* sender, u32 controlEvents) {
    KUTableCell* cell = dynamic_cast<KUTableCell*>(sender);
    // Cells are told apart by the table they sit in. This is read first, since a reload further
    // down may take the cell out of its table.
    KUView* table = cell ? cell->superview() : nullptr;
    if (controlEvents != KUControlEventPerformAction || !sender) {
        KUViewController::performAction(sender, controlEvents);
        return;
    }
    // Holds a reference for the rest of the call: the branches below reload tables or close the
    // screen, which could otherwise destroy the sender while it is still in use.
    KFRef<KFObject> keptAlive(sender);
    // The sender is not null at this point, so a button missing from the interface file, whose
    // member is null, matches none of these tests.
    if (sender == mMapKeyboardButton) {
        remapBegin(RemapKeyboard);
    } else if (sender == mMapControllerButton) {
        remapBegin(RemapController);
    } else if (sender == mOkayButton || sender == mDismissButton) {
        close(true);
    } else if (sender == mDefaultButton) {
        resetActionKeyMappings();
        reloadCategories(0);
    } else if (table && table == mActionTableView) {
        if (selectedActionBindings()) {
            remapBegin(RemapAction);
        }
    } else if (table && table == mBindingTableView) {
        activateBindingRow(cell->tableCoordinate().row);
    } else if (table && table == mCategoryTableView) {
        // Confirming a category starts the walk for the device last used: kinds 0 and 3 start the
        // keyboard walk, 1 the controller walk, and another kind does nothing.
        u32 kind = lastInputDeviceKind();
        if (kind == 0 || kind == 3) {
            remapBegin(RemapKeyboard);
        } else if (kind == 1) {
            remapBegin(RemapController);
        }
    } else {
        KUViewController::performAction(sender, controlEvents);
    }
}

// Both switches move together. Whoever passes false must see to a later true; endWaiting, remapEnd
// and the destructor do so.
void KeyConfigurationViewController::setInputMappingEnabled(bool enabled) {
    setActionMappingEnabled(enabled);
    setTouchInputEnabled(enabled);
}

// While the placeholder waits, keys reach the screen as raw codes.
void KeyConfigurationViewController::beginWaiting(const KFString& action, bool replacesOnlyBinding) {
    // The action's name is kept rather than its row, so the placeholder shows under this action
    // alone, even if the player selects another meanwhile. The caller reloads the bindings
    // afterwards to make the row appear.
    mWaitingAction = action;
    mWaitingReplaces = replacesOnlyBinding;
    setInputMappingEnabled(false);
}

void KeyConfigurationViewController::endWaiting() {
    // Without this test, close would switch the mapping on even when no placeholder had switched
    // it off.
    if (mWaitingAction.byteLength() == 0) {
        return;
    }
    mWaitingAction = KFString("");
    mWaitingReplaces = false;
    setInputMappingEnabled(true);
}

void KeyConfigurationViewController::activateBindingRow(s32 row) {
    KFArray* list = selectedActionBindings();
    // One placeholder at a time; while it waits only a key press answers it.
    if (!list || mWaitingAction.byteLength() > 0) {
        return;
    }
    if (row == 0) {
        beginWaiting(selectedActionName(false), false);
        // Row 1 is where bindingAtRow puts the placeholder. It has to be selected, because keyDown
        // fills it through the selected binding.
        reloadBindings(1);
        return;
    }
    if (row < 1 || (u32)(row - 1) >= list->count()) {
        return;
    }
    // An action is never left without a binding: the last one waits, still stored, for the
    // key that replaces it.
    if (list->count() == 1) {
        beginWaiting(selectedActionName(false), true);
        reloadBindings(1);
        return;
    }
    // Copied before the removal, so that keepIfPlayable has the earlier table to go back to.
    auto before = KFRef<KFDictionary>::adopt(loadActionKeyMappings()->deepCopy());
    list->removeObjectAtIndex((u32)(row - 1));
    // After a refusal nothing is reloaded here, because reloadBindings would write over the
    // message that keepIfPlayable put in the label.
    if (keepIfPlayable(before)) {
        reloadBindings(std::min(row - 1, (s32)list->count()) + 1);
    }
}

void KeyConfigurationViewController::fillPlaceholder(u32 keyCode) {
    auto before = KFRef<KFDictionary>::adopt(loadActionKeyMappings()->deepCopy());
    // keyDown calls this when the placeholder is the selected binding, and bindingAtRow gives the
    // placeholder just for an action that has a list, so the list is not null.
    KFArray* list = selectedActionBindings();
    auto number = KFRef<KFNumber>::adopt(new KFNumber((long long)keyCode));
    // A replacing key takes the place of the sole one. An added key goes in front: A becomes K, A,
    // and the action's row then shows K as the first key of its kind.
    if (mWaitingReplaces && list->count() > 0) {
        list->replaceObjectAtIndex(0, number);
    } else {
        list->insertObjectAtIndex(number, 0);
    }
    // A key that cannot be taken leaves the row waiting for another.
    if (!keepIfPlayable(before)) {
        return;
    }
    // The wait ends before the reload, so that row 1 shows the new key and not the placeholder
    // again.
    endWaiting();
    reloadBindings(1);
}

// Tests the edited mappings and, if some action lacks a key of its own, puts the contents of
// before back and names that action in the label. After false, the lists in the mappings are
// different objects, so a caller must not go on using a list pointer it took earlier.
bool KeyConfigurationViewController::keepIfPlayable(const KFDictionary* before) {
    KFDictionary* mappings = loadActionKeyMappings();
    KFString lacking = actionWithoutKeyOfItsOwn(mappings);
    if (lacking.isNull()) {
        return true;
    }
    // Emptied first: adding the old entries alone would leave behind an action that the edit had
    // newly created, as remapKey can do.
    mappings->removeAllObjects();
    mappings->addEntriesFromDictionary(before, false);
    if (mBindingLabel) {
        KFObject* title = mActionTitles->objectForKey(lacking);
        const KFString& name = title && title->objectType() == KFObjectTypeString ? *static_cast<KFString*>(title) : lacking;
        mBindingLabel->setText(KFString::stringWithFormat("%s needs a key of its own", name.cString()));
    }
    return false;
}

// --- Remapping ------------------------------------------------------------------------------------

void KeyConfigurationViewController::remapBegin(u32 mode) {
    // The mode is set before the reload, because reloadActions reads it to mark the cell. A walk
    // starts at the first action, while RemapAction stays on the selected row, the one it is to
    // change.
    mRemapMode = mode;
    reloadActions(mode == RemapAction ? -1 : 0);
    setInputMappingEnabled(false);
    animator()->playState("remapBegin", true);
}

void KeyConfigurationViewController::remapEnd() {
    // The old mode is remembered to choose the row, and cleared before the reload so that the cell
    // comes back without editing marks. A walk returns to the first action; a single remap stays
    // where it was.
    u32 was = mRemapMode;
    mRemapMode = RemapNone;
    reloadActions(was == RemapAction ? -1 : 0);
    animator()->playState("remapEnd", true);
    setInputMappingEnabled(true);
}

void KeyConfigurationViewController::keyDown(u32 keyCode, u32) {
    // The remap modes come first and take every key, so neither the placeholder nor the closing
    // test below sees one until the remapping ends.
    if (mRemapMode != RemapNone) {
        // With the controller bits cleared, 0x0210000f becomes 0x0010000f, the start button's
        // code, so start cancels on any controller. The cast to int matches the way the
        // constructor stored the cancel keys.
        auto cleared = KFRef<KFNumber>::adopt(new KFNumber((int)(keyCode & ControllerBitsMask)));
        if (mCancelKeys->containsObject(cleared)) {
            remapEnd();
        } else {
            remapKey(keyCode);
        }
        return;
    }
    // The placeholder takes a key while its row is selected. The cancel keys are not tested here,
    // so it can be given one of them.
    if (selectedBinding() == mPlaceholder.get()) {
        fillPlaceholder(keyCode);
        return;
    }
    if (isNegativeAction(keyCode, true)) {
        close(true);
    }
}

void KeyConfigurationViewController::keyUp(u32, u32) {}

// The key that another action holds moves over, and that action gets the key this one had of
// the same kind (or only loses the key when this one had none).
void KeyConfigurationViewController::swapKeyWithOtherActions(const KFString& selected, u32 keyCode, u32 oldKey) {
    KFDictionary* mappings = loadActionKeyMappings();
    // Goes through the actions the categories list; a stored action outside them keeps its keys,
    // even the one being moved.
    for (u32 c = 0; c < mCategoryOrder->count(); c++) {
        KFArray* actions = arrayValue(mCategories->objectForKey(mCategoryOrder->objectAtIndex(c)));
        for (u32 a = 0; actions && a < actions->count(); a++) {
            KFString* action = static_cast<KFString*>(actions->objectAtIndex(a));
            if (action->isEqual(&selected)) {
                continue;
            }
            KFArray* list = arrayValue(mappings->objectForKey(action));
            u32 index = indexOfKey(list, keyCode);
            // Also catches an action without a list, for which indexOfKey finds nothing, so the
            // list is not null below.
            if (index == KFNotFound) {
                continue;
            }
            if (oldKey == KFNotFound && list->count() == 1) {
                // Never left without a key: the action shares it instead.
                continue;
            }
            // If the selected action holds A and this one holds B and C, pressing B leaves this
            // one with C, A. Had the selected action no key of that kind, this one would keep just
            // C.
            list->removeObjectAtIndex(index);
            if (oldKey != KFNotFound) {
                insertKey(list, oldKey, list->count());
            }
        }
    }
}

void KeyConfigurationViewController::remapKey(u32 keyCode) {
    u32 kind = inputDeviceKindOfKey(keyCode);
    // A walk ignores keys of the other device and goes on waiting at the same action. RemapAction
    // passes both tests and accepts either kind.
    if ((mRemapMode == RemapKeyboard && kind != 0) || (mRemapMode == RemapController && kind != 1)) {
        return;
    }
    s32 row = selectedRow(mActionTableView);
    KFArray* actions = selectedCategoryActions();
    s32 last = actions ? (s32)actions->count() - 1 : -1;
    KFString name = selectedActionName(false);
    // With no action selected there is nothing to bind, so the remapping ends instead of
    // swallowing further keys.
    if (name.byteLength() == 0) {
        remapEnd();
        return;
    }
    KFDictionary* mappings = loadActionKeyMappings();
    KFArray* list = arrayValue(mappings->objectForKey(name));
    // The first key of the same kind is the one to be replaced; the action's keys for the other
    // device stay.
    u32 oldKey = firstKeyOfKind(list, kind);
    s32 controller = controllerForCategory(selectedCategoryName());
    if (kind == 1 && controller != -1) {
        // The category's controller replaces the number in the pressed key: with controller 2,
        // 0x0010000f becomes 0x0210000f. The number must lie between 0 and 15 to fit the bits the
        // mask clears.
        keyCode = (keyCode & ControllerBitsMask) | ((u32)controller << 24);
    }
    // Pressing the key the action already shows changes nothing, and the walk simply moves on.
    if (keyCode != oldKey) {
        // Taken before the swap, so that a refusal undoes the changes to the other actions as well
        // as to this one.
        auto before = KFRef<KFDictionary>::adopt(mappings->deepCopy());
        swapKeyWithOtherActions(name, keyCode, oldKey);
        if (!list) {
            // An action without a list gets one, rather than the key being dropped.
            auto made = KFRef<KFArray>::adopt(new KFArray());
            mappings->setObjectForKey(made, name);
            list = made;
        }
        u32 index = oldKey != KFNotFound ? indexOfKey(list, oldKey) : KFNotFound;
        if (index != KFNotFound) {
            list->removeObjectAtIndex(index);
        }
        // Goes in front, so it becomes the key shown for its kind: an action with keyboard key A
        // and controller button P holds B, P after B is pressed.
        insertKey(list, keyCode, 0);
        if (!keepIfPlayable(before)) {
            return; // the walk waits on the same action for another key
        }
    }
    // A single remap is over after one key. A walk of three actions moves on after rows 0 and 1
    // and ends after row 2.
    if (mRemapMode == RemapAction || row >= last) {
        remapEnd();
    } else {
        reloadActions(row + 1);
    }
}

// --- Closing and focus ------------------------------------------------------------------------------

void KeyConfigurationViewController::close(bool keepChanges) {
    // Input mapping has to be on again before the screen goes; this does nothing if no placeholder
    // was waiting.
    endWaiting();
    if (!keepChanges) {
        // A copy is handed over, so later edits to the stored mappings cannot reach the snapshot.
        saveActionKeyMappings(KFRef<KFDictionary>::adopt(mMappingsSnapshot->deepCopy()));
    } else {
        // The lists were edited in place: stored again, the settings write them, and a table
        // played in place of a refused one becomes the player's.
        saveActionKeyMappings(loadActionKeyMappings());
    }
    if (parentViewController()) {
        dismiss(true);
    } else {
        leaveContainer(true);
    }
}

void KeyConfigurationViewController::leaveContainer(bool animated) {
    KUNavigationController* navigation = navigationController();
    // Pops just when this screen is on top, as popping otherwise would remove another one. In the
    // remaining cases the popover holding the screen, if there is one, is dismissed.
    if (navigation && navigation->topViewController() == this) {
        navigation->popViewController(animated, nullptr);
    } else if (KUPopoverController* popover = popoverController()) {
        popover->dismiss(animated);
    }
}

KUView* KeyConfigurationViewController::focusTargetView(FocusView*) {
    // A focused control is its own target. For a table it is the label in the selected cell, or
    // the cell itself if it has no label. Without a selected row, or with another kind of
    // responder, the result is null.
    KUResponder* first = firstResponder();
    if (KUControl* control = dynamic_cast<KUControl*>(first)) {
        return control;
    }
    KUTableView* table = dynamic_cast<KUTableView*>(first);
    KUTableCell* cell = table ? table->selectedCellAtIndex(0) : nullptr;
    if (!cell) {
        return nullptr;
    }
    KUView* label = cell->viewWithObjectID("label");
    return label ? label : cell;
}

void KeyConfigurationViewController::handleMessage(s32 tag, KFObject* sender, const KFString& name) {
    KUViewController::handleMessage(tag, sender, name);
    // When the focus leaves the binding table its selection goes too, so selectedBinding gives
    // null and a key pressed elsewhere does not fill the placeholder.
    if (name.isEqualToCString(KFMessageResponderChanged) && isViewLoaded() && mBindingTableView &&
        firstResponder() != mBindingTableView) {
        mBindingTableView->deselectAll();
    }
}

// --- Appearing ------------------------------------------------------------------------------------

void KeyConfigurationViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    KUView* root = view();
    mCategoryTableView = outlet<KUTableView>(root, "categoryTableView");
    mActionTableView = outlet<KUTableView>(root, "actionTableView");
    mBindingTableView = outlet<KUTableView>(root, "bindingTableView");
    mBindingLabel = outlet<KULabel>(root, "bindingLabel");
    mMapKeyboardButton = outlet<KUButton>(root, "mapKeyboardButton");
    mMapControllerButton = outlet<KUButton>(root, "mapControllerButton");
    mOkayButton = outlet<KUButton>(root, "okayButton");
    mDefaultButton = outlet<KUButton>(root, "defaultButton");
    mDismissButton = outlet<KUButton>(root, "dismissButton");
    mFocusMarkView = root->viewWithObjectID("focusMarkView");
    if (mFocusMarkView) {
        // The mark lies on top of the focused view and would otherwise catch the touches meant for
        // it.
        mFocusMarkView->setUserInputEnabled(false);
    }
    if (mMapKeyboardButton && KFEnvironment::sharedEnvironment()->deviceIdiom() != KeyboardIdiom) {
        mMapKeyboardButton->setHidden(true);
    }
    // Links the tables for moving the focus: down from the categories to the actions, right to the
    // bindings, and left back to the actions.
    if (mCategoryTableView) {
        mCategoryTableView->setFocusNavigationEnabled(true, FocusDown);
        mCategoryTableView->setNavigationNeighbor(mActionTableView, FocusDown);
    }
    if (mActionTableView) {
        mActionTableView->setFocusNavigationEnabled(true, FocusAll);
        mActionTableView->setNavigationNeighbor(mBindingTableView, FocusRight);
    }
    if (mBindingTableView) {
        mBindingTableView->setFocusNavigationEnabled(true, FocusAll);
        mBindingTableView->setNavigationNeighbor(mActionTableView, FocusLeft);
    }
    // Connected after the outlets are set, because the callbacks tell the tables apart by
    // comparing them with these members.
    for (KUTableView* table : {mCategoryTableView, mActionTableView, mBindingTableView}) {
        if (table) {
            table->setDataSource(this);
            table->setDelegate(static_cast<KUTableViewDelegate*>(this));
        }
    }
}

void KeyConfigurationViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    reloadCategories(-1);
    // The order matters: the category decides which actions are listed, and the action decides
    // which bindings are.
    for (KUTableView* table : {mCategoryTableView, mActionTableView, mBindingTableView}) {
        if (table) {
            table->selectFirst(false, KUTableSelectionReplace);
        }
    }
    // The first key row has the focus, so the first confirm edits a binding rather than
    // closing the screen on OK.
    if (mActionTableView) {
        makeFirstResponder(mActionTableView);
    } else if (mCategoryTableView) {
        makeFirstResponder(mCategoryTableView);
    } else if (mOkayButton) {
        makeFirstResponder(mOkayButton);
    }
    placeFocusMark();
}

void KeyConfigurationViewController::update(float elapsed) {
    KUViewController::update(elapsed);
    // Placed again on every update, so the mark follows scrolling, reloads and focus changes
    // without having to be told of them.
    placeFocusMark();
}

// A focused table is marked at its selected row: the category and action tables always keep a
// selection, so their highlight alone cannot tell which of them has the keys.
KUView* KeyConfigurationViewController::focusedView() {
    KUResponder* first = firstResponder();
    KUView* focused = nullptr;
    if (KUTableView* table = dynamic_cast<KUTableView*>(first)) {
        focused = table->selectedCellAtIndex(0);
    } else if (KUControl* control = dynamic_cast<KUControl*>(first)) {
        focused = control;
    }
    // A responder outside this screen's view, or one that is hidden, counts as no focus, and
    // placeFocusMark then hides the mark.
    return focused && isViewLoaded() && focused->isDescendantOfView(view()) && !focused->isHidden() ? focused
                                                                                                     : nullptr;
}

void KeyConfigurationViewController::placeFocusMark() {
    if (!mFocusMarkView) {
        return;
    }
    KUView* focused = focusedView();
    mFocusMarkView->setHidden(focused == nullptr);
    if (!focused) {
        return;
    }
    KFSize size = focused->size();
    // The focused view may sit deep inside a table, while the mark's origin is measured in its own
    // superview, so the rectangle is converted to that.
    KFRect rect = focused->convertRectToView(KFMakeRect(0, 0, size.width, size.height), mFocusMarkView->superview());
    mFocusMarkView->setAnchor(0.0f, 0.0f);
    mFocusMarkView->setOrigin(rect.origin.x, rect.origin.y);
    mFocusMarkView->setSize(rect.size.width, rect.size.height);
    // Keeps the mark from being covered by views that share its superview.
    mFocusMarkView->bringToFront();
}

void KeyConfigurationViewController::viewDidAppear(bool animated) {
    KUViewController::viewDidAppear(animated);
    // From here on the shared focus view can ask this screen for its target through
    // focusTargetView.
    FocusView::sharedFocusView()->setDelegate(this);
}

void KeyConfigurationViewController::viewWillDisappear(bool animated) {
    KUViewController::viewWillDisappear(animated);
    FocusView* focus = FocusView::sharedFocusView();
    // Another screen may have made itself the delegate by now, and its entry must not be cleared.
    if (focus->delegate() == this) {
        focus->setDelegate(nullptr);
    }
}

// --- Going ------------------------------------------------------------------------------------------

KFString KeyConfigurationViewController::className() const {
    return "KeyConfigurationViewController";
}

KeyConfigurationViewController::~KeyConfigurationViewController() {
    KFMessageDispatcher::sharedDispatcher()->removeObserver(this);
    bool placeholderWaited = mWaitingAction.byteLength() > 0;
    // A screen destroyed during a remapping or a wait has not passed through remapEnd or
    // endWaiting, so the mapping would stay off for the rest of the app.
    if (mRemapMode != RemapNone || placeholderWaited) {
        mRemapMode = RemapNone;
        setInputMappingEnabled(true);
    }
}
