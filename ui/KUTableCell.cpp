/*
 * Builds a cell's three layers, or takes them from an interface file, and keeps its coordinate and
 * selected look. Every constructor ends its setup through joinTable, which hands a cell with a
 * table over to that table's reuse list. The cell shows selection by trading alpha between its two
 * backgrounds, while the table decides what is selected: a released tap calls the table, which
 * calls setSelected back. A tap on a cell already selected sends the activation event to the
 * parent responder instead.
 */
#include "ui/KUTableCell.h"

#include <cmath>
#include <cstdio>

#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUTableView.h"
#include "ui/KUTouch.h"

namespace {

// The size the layers are built at. The table later gives the cell its row height and column
// width, and the flexible masks let the layers follow.
const float kCellWidth = 320.0f;
const float kCellHeight = 40.0f;
const u32 kFollowsCell = KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight;
const char* const kSelectedBackgroundImage = "KUTableCellSelectedBackgroundImage.png";

// How far a touch moves sideways, and at most how far up or down, to count as a swipe.
const float kSwipeWidth = 25.0f;
const float kSwipeHeight = 20.0f;

// 0 not looked up yet, 1 missing, 2 present.
int gSelectedBackgroundLookup = 0;

// Looked up once: every cell of a run shows its selection the same way.
bool hasSelectedBackgroundImage() {
    if (gSelectedBackgroundLookup == 0) {
        gSelectedBackgroundLookup = KGTexture::hasPicture(kSelectedBackgroundImage) ? 2 : 1;
    }
    return gSelectedBackgroundLookup == 2;
}

// Returns the view it was given, so the reference of a freshly made view passes through to the
// caller, who must adopt it.
KUView* cellLayer(KUView* view, float r, float g, float b, float a) {
    view->setBackgroundColor(r, g, b, a);
    view->setAutoresizingMask(kFollowsCell);
    return view;
}

// The caller owns the result. Without the picture, a plain blue view stands in for it.
KUView* makeSelectedBackground() {
    if (hasSelectedBackgroundImage()) {
        KUImageView* image = new KUImageView(0, 0, kCellWidth, kCellHeight);
        image->setImage(KGTexture::textureNamed(kSelectedBackgroundImage));
        return cellLayer(image, 0, 0, 0, 0);
    }
    return cellLayer(new KUView(0, 0, kCellWidth, kCellHeight), 0.0f, 0.4f, 1.0f, 1.0f);
}

} // namespace

KUTableCell::KUTableCell(const KFString& reuseIdentifier, KUTableView* tableView)
    : KUView(0, 0, kCellWidth, kCellHeight) {
    // The views are built first, because joinTable gives up the cell's own reference when there is
    // a table; from then on the table's list keeps the cell alive.
    buildViews();
    joinTable(reuseIdentifier, tableView);
}

KUTableCell::KUTableCell(const KFString& reuseIdentifier, KUTableView* tableView, const KFString& interfaceFile)
    : KUView(interfaceFile) {
    takeViewsFromTree();
    joinTable(reuseIdentifier, tableView);
}

KUTableCell::KUTableCell(KFDictionary* dictionary) {
    buildViews();
    joinTable(KFString(), nullptr);
    if (dictionary) {
        restoreState(dictionary);
    }
}

void KUTableCell::buildViews() {
    // The order of adding is the stacking order: background, selected background, content.
    mBackgroundView.resetAdopting(cellLayer(new KUView(0, 0, kCellWidth, kCellHeight), 0, 0, 0, 0));
    addSubview(mBackgroundView);
    mSelectedBackgroundView.resetAdopting(makeSelectedBackground());
    mSelectedBackgroundView->setAlpha(0.0f);
    addSubview(mSelectedBackgroundView);
    mContentView.resetAdopting(cellLayer(new KUView(0, 0, kCellWidth, kCellHeight), 0, 0, 0, 0));
    addSubview(mContentView);
    // A view made from a frame has no content size yet, and without one the first resize (the
    // table giving the cell its row) would leave the layers at the size they were built at.
    setContentSize(kCellWidth, kCellHeight);
}

// A cell from an interface file draws its background and content in one view.
void KUTableCell::takeViewsFromTree() {
    mBackgroundView = viewWithObjectID("backgroundView");
    mSelectedBackgroundView = viewWithObjectID("selectedBackgroundView");
    if (mSelectedBackgroundView) {
        mSelectedBackgroundView->setAlpha(0.0f);
    }
    mContentView = viewWithObjectID("backgroundView");
}

// Sets every field that the constructors leave open before the table sees the cell. The coordinate
// 0,0 is a start value, replaced when the table asks for the cell at a place.
void KUTableCell::joinTable(const KFString& reuseIdentifier, KUTableView* tableView) {
    setAutoresizingMask(0x3f);
    mCoordinate = KUMakeTableCoordinate(0, 0);
    mSelected = false;
    mSelectionRoomOnRight = 0.0f;
    mSelectionEnabled = true;
    mReuseIdentifier = reuseIdentifier;
    mTableView = tableView;
    if (tableView) {
        tableView->enqueueReusableCell(this);
        // The table's reuse list takes the cell over: the reference it was made with goes.
        release();
    }
}

KUTableCell::~KUTableCell() {}

KFString KUTableCell::description() const {
    char text[160];
    // Prints the column before the row, so the cell at row 3, column 0 reads "at 0,3". snprintf
    // cuts a longer text to fit and still ends it with a zero.
    std::snprintf(text, sizeof text, "%s(%p) at %d,%d", className().cString(), static_cast<const void*>(this),
                  mCoordinate.column, mCoordinate.row);
    return KFString(text);
}

KFString KUTableCell::className() const {
    return "KUTableCell";
}

void KUTableCell::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    KUView::restoreState(state);
    // An archive without the key leaves selection as it was, which for a new cell is enabled.
    if (KFObject* enabled = state->objectForKey("isSelectionEnabled")) {
        setSelectionEnabled(enabled->boolValue());
    }
}

KFDictionary KUTableCell::stateDictionary() const {
    KFDictionary state = KUView::stateDictionary();
    state.setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber(mSelectionEnabled)),
                          KFString("isSelectionEnabled"));
    return state;
}

// A detached cell waiting for reuse hands the focus to its table.
bool KUTableCell::becomeFirstResponder() {
    if (mTableView && superview() == static_cast<KUView*>(mTableView)) {
        return true;
    }
    if (mTableView) {
        makeFirstResponder(static_cast<KUView*>(mTableView));
    }
    return false;
}

void KUTableCell::setSelectedBackgroundView(KUView* view) {
    // Without this return, setting the same view again would add it and then remove it from the
    // cell.
    if (view == mSelectedBackgroundView) {
        return;
    }
    if (view) {
        addSubview(view);
    }
    if (mSelectedBackgroundView) {
        mSelectedBackgroundView->removeFromSuperview();
    }
    mSelectedBackgroundView = view;
    // A new background leaves the same room as the one it replaces.
    float room = mSelectionRoomOnRight;
    // The new view still has its full width, so the stored room restarts at 0 before it is
    // applied. With room 12 and a new view 320 wide, the view ends up 308 wide.
    mSelectionRoomOnRight = 0.0f;
    setSelectionRoomOnRight(room);
}

void KUTableCell::setSelectionRoomOnRight(float width) {
    if (!mSelectedBackgroundView) {
        mSelectionRoomOnRight = width;
        return;
    }
    // Never narrower than nothing, so that the room given back restores the width it had.
    float whole = mSelectedBackgroundView->size().width + mSelectionRoomOnRight;
    float room = std::fmin(std::fmax(width, 0.0f), whole);
    narrowKeepingLeft(mSelectedBackgroundView, room - mSelectionRoomOnRight);
    mSelectionRoomOnRight = room;
}

// A negative width widens the view. The origin is the place of the anchor, so it must move with
// the size to keep the left edge: with anchor 0.5, a view from 0 to 320 has its origin at 160, and
// narrowed by 20 it has it at 150.
void KUTableCell::narrowKeepingLeft(KUView* view, float width) {
    if (width == 0.0f) {
        return;
    }
    KFRect frame = view->frame();
    KFPoint anchor = view->anchor();
    float narrower = frame.size.width - width;
    view->setSize(narrower, frame.size.height);
    view->setOrigin(frame.origin.x + anchor.x * narrower, view->origin().y);
}

KUView* KUTableCell::contentView() const {
    return mContentView;
}

KUView* KUTableCell::backgroundView() const {
    return mBackgroundView;
}

KUView* KUTableCell::selectedBackgroundView() const {
    return mSelectedBackgroundView;
}

KFString KUTableCell::reuseIdentifier() const {
    return mReuseIdentifier;
}

void KUTableCell::setSelectionEnabled(bool enabled) {
    mSelectionEnabled = enabled;
}

bool KUTableCell::isSelectionEnabled() const {
    return mSelectionEnabled;
}

bool KUTableCell::isListHeader() const {
    return false;
}

// Only alpha switches the two backgrounds, never the hidden flag.
void KUTableCell::setSelected(bool selected) {
    // A cell with selection disabled refuses to be selected but can still be deselected.
    if (selected == mSelected || (selected && !mSelectionEnabled)) {
        return;
    }
    if (mBackgroundView) {
        mBackgroundView->setAlpha(selected ? 0.0f : 1.0f);
    }
    if (mSelectedBackgroundView) {
        mSelectedBackgroundView->setAlpha(selected ? 1.0f : 0.0f);
    }
    // Losing the selection also ends a swipe. The flag changes after this, so an override of
    // setSwiped still finds the cell selected.
    if (!selected && isSwiped()) {
        setSwiped(false);
    }
    mSelected = selected;
}

bool KUTableCell::isSelected() const {
    return mSelected;
}

void KUTableCell::setSwiped(bool) {}

bool KUTableCell::isSwiped() const {
    return false;
}

void KUTableCell::setCoordinate(KUTableCoordinate coordinate) {
    mCoordinate = coordinate;
}

u64 KUTableCell::coordinate() const {
    // Going through u32 keeps a negative number from spilling into the other half. Row 3, column 1
    // gives 0x0000000100000003.
    return u64(u32(mCoordinate.row)) | (u64(u32(mCoordinate.column)) << 32);
}

void KUTableCell::activate() {
    if (KUResponder* responder = parent()) {
        responder->performAction(this, KUTableCellActivatedEvent);
    }
}

void KUTableCell::prepareForReuse() {
    KUResponder* first = firstResponder();
    // A cell about to show another row must not keep the focus, whether it holds it itself or one
    // of its inner views does; the table takes it.
    if (mTableView && first && (first == this || containsResponder(first))) {
        makeFirstResponder(static_cast<KUView*>(mTableView));
    }
}

void KUTableCell::forgetSelectedBackgroundLookup() {
    gSelectedBackgroundLookup = 0;
}

// Touches.

void KUTableCell::touchMoved(KUTouch* touch) {
    if (!mTableView) {
        KUView::touchMoved(touch);
        return;
    }
    KFPoint location = touch->locationInView(this);
    KFPoint start = touch->startLocationInView(this);
    // Both limits are strict: 30 across and 10 down is a swipe, 30 across and 20 down is not. Each
    // further move beyond the limit reports it again, so setSwiped must bear repeated calls.
    if (std::fabs(location.x - start.x) > kSwipeWidth && std::fabs(location.y - start.y) < kSwipeHeight) {
        setSwiped(true);
    }
}

u32 KUTableCell::selectionModeForFlags(u32 modifierFlags) {
    // Control is tested first, so it wins when shift is held too.
    if (modifierFlags & KUModifierControl) {
        return KUTableSelectionAdd;
    }
    return (modifierFlags & KUModifierShift) ? KUTableSelectionExtend : KUTableSelectionReplace;
}

void KUTableCell::touchEnded(KUTouch* touch) {
    if (!mTableView) {
        KUView::touchEnded(touch);
        return;
    }
    if (!touch->isPrimaryButton()) {
        return;
    }
    u32 mode = selectionModeForFlags(touch->modifierFlags());
    // An unselected cell is selected in whatever mode the keys ask for. On a selected cell,
    // control takes it out of the selection, while a plain or shift tap activates it.
    if (!mSelected) {
        mTableView->selectCell(this, mode);
    } else if (mode == KUTableSelectionAdd) {
        mTableView->deselectCell(this);
    } else {
        activate();
    }
}

// A cancelled touch changes nothing and is not passed up the chain.
void KUTableCell::touchCancelled(KUTouch*) {}
