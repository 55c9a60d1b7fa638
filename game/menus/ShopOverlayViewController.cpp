/*
 * Runs a shop over the shared party's gold and bag: a player picks buying or selling, chooses an
 * item, sets an amount and may put a purchase on at once. Control follows mPanel: showPanel,
 * showList and showModeSelector set it along with what is visible, and performAction and keyDown
 * read it to decide what a press means. Two item tables take turns on one list view, so a table is
 * detached before the other is attached. mSelectedItem carries the choice from itemChosen through
 * the panels to buy, sell, equip and putOn. Views are found by object ID when the view loads, and
 * code using them allows for one being absent.
 */
#include "game/menus/ShopOverlayViewController.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/audio/AudioEngine.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFRef.h"
#include "game/menus/AmountView.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/menus/ItemTableController.h"
#include "game/menus/MenuHost.h"
#include "game/menus/OverlayButtonColours.h"
#include "game/menus/TextboxPresentation.h"
#include "game/rules/Combatant.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "game/world/ScriptCaller.h"
#include "graphics/KGTexture.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUTableView.h"

namespace {

const char* const kTextboxInterface = "Textbox.kinterface";
// The largest s32: computed prices and the displayed sale total stop here instead of overflowing.
const s32 kLargestGold = 0x7fffffff;
// The most of one item the bag counts.
const s64 kLargestCount = 0x7fffffff;

void playSelectSound() {
    AudioEngine::sharedEngine()->playSound("sfxMenuSelect");
}

// A float count of gold truncated toward zero into [0, 2147483647]; NaN is 0.
s32 saturatedGold(float value) {
    // Written as a negated "greater than" because comparisons with NaN are false: NaN takes this
    // branch, where a plain "value <= 0" would let it through to the cast.
    if (!(value > 0.0f))
        return 0;
    // As a float this limit rounds up to 2147483648. The next float below it is 2147483520, so
    // what passes this test fits an s32; casting a larger value would be undefined.
    if (value >= 2147483647.0f)
        return kLargestGold;
    return s32(value);
}

// Hiding takes both steps: alpha alone would leave an invisible view still accepting input. The
// view keeps its place in the tree, so showing it again needs no setup.
void setShown(KUView* view, bool shown) {
    if (!view)
        return;
    view->setAlpha(shown ? 1.0f : 0.0f);
    view->setUserInputEnabled(shown);
}

void setText(KULabel* label, const KFString& text) {
    if (label)
        label->setText(text);
}

Party* party() {
    return Party::sharedParty();
}

// Without a party the gold is 0, which openPurchasePanel relies on to turn the player away before
// it touches the bag.
s32 partyGold() {
    return party() ? s32(party()->gold()) : 0;
}

// Gives null both when the ID is absent and when the view found is of another class, so one null
// check at the point of use covers both. The root itself must not be null.
template <class View> View* find(KUView* root, const char* objectID) {
    return dynamic_cast<View*>(root->viewWithObjectID(objectID));
}

// The picture of an item's kind, by its type number (consumable first); items carry no
// picture of their own, so the panels show what kind of thing changes hands.
const char* const kItemPictures[] = {"ItemPictureConsumable.png", "ItemPictureOther.png", "ItemPictureWeapon.png",
                                     "ItemPictureArmor.png",      "ItemPictureShield.png", "ItemPictureHelmet.png"};

// A panel's picture view, when its interface has one, shows the item's kind.
void showItemPicture(KUView* panel, const char* objectID, Item* item) {
    KUImageView* picture = panel ? find<KUImageView>(panel, objectID) : nullptr;
    if (!picture)
        return;
    s32 type = item->type();
    // A type below 0 or past the end of the table would read outside the array; such items get the
    // picture of ItemTypeOther instead.
    bool known = type >= 0 && type < s32(sizeof(kItemPictures) / sizeof(kItemPictures[0]));
    picture->setImage(KGTexture::textureNamed(KFString(kItemPictures[known ? type : ItemTypeOther])));
}

} // namespace

// The tables get their inventories, modes and delegate here, before any view exists. The view
// pointers stay null until viewDidLoad, so code that can run earlier must check them.
ShopOverlayViewController::ShopOverlayViewController()
    : ScriptableViewController(KFEnvironment::sharedEnvironment()->pathForResource("Shop.kinterface")),
      mStock(KFRef<Inventory>::adopt(new Inventory())), mPriceMultiplier(1.0f), mAmountLimit(99),
      mShowingSellList(false), mBuyTable(KFRef<ItemTableController>::adopt(new ItemTableController())),
      mSellTable(KFRef<ItemTableController>::adopt(new ItemTableController())), mSelectedItem(nullptr),
      mPanel(PanelModeSelector), mListView(nullptr), mMoneyLabel(nullptr), mDescriptionLabel(nullptr),
      mStatsView(nullptr), mStatsLabel(nullptr), mDoneButton(nullptr), mModeSelectorView(nullptr),
      mBuyItemsButton(nullptr), mSellItemsButton(nullptr), mPurchaseView(nullptr), mPurchaseLabel(nullptr),
      mPurchaseAmountParentView(nullptr), mPurchasePriceLabel(nullptr), mPurchaseButton(nullptr),
      mPurchaseCancelButton(nullptr), mSellView(nullptr), mSellLabel(nullptr), mSellAmountParentView(nullptr),
      mSellPriceLabel(nullptr), mSellButton(nullptr), mSellCancelButton(nullptr), mEquipView(nullptr),
      mEquipButton(nullptr), mNotNowButton(nullptr), mPurchaseAmountView(nullptr), mSaleAmountView(nullptr),
      mSelector(nullptr) {
    mBuyTable->setMode(ItemTableController::ModePriced);
    mBuyTable->setDelegate(this);
    mBuyTable->setInventory(mStock);
    mBuyTable->setItemTypeFilter(-1);
    mBuyTable->setUsableItemType(-1);
    mBuyTable->setShowsOrganizeHeader(false);
    mSellTable->setMode(ItemTableController::ModeCount);
    mSellTable->setDelegate(this);
    mSellTable->setInventory(party() ? party()->inventory() : nullptr);
    mSellTable->setItemTypeFilter(-1);
    mSellTable->setUsableItemType(-1);
    // The header takes row 0 of the selling list and pushes the first item to row 1;
    // restoreSelection asks the table about it when picking the first row.
    mSellTable->setShowsOrganizeHeader(true);
}

// --- Settings and prices ---------------------------------------------------------------------

void ShopOverlayViewController::setItems(const KFArray& list) {
    // No reload is asked for here: showModeSelector and showList reload the buying table when they
    // bring it up.
    mStock->setItems(list);
}

void ShopOverlayViewController::setPriceMultiplier(float multiplier) {
    mPriceMultiplier = multiplier;
    // Only the table on the list view is reloaded; the other one is reloaded by showList when its
    // turn comes. Before the view is loaded there is nothing to refresh, as viewWillAppear leads
    // to a reload anyway.
    if (isViewLoaded())
        (mShowingSellList ? mSellTable : mBuyTable)->reloadItems();
}

float ShopOverlayViewController::priceMultiplier() const {
    return mPriceMultiplier;
}

void ShopOverlayViewController::setAmountLimit(u32 limit) {
    // A limit of 4294967295 becomes 2147483646. The cap also lets largestPurchase hand its result
    // back as an s32 without loss.
    mAmountLimit = limit > kLargestAmountLimit ? kLargestAmountLimit : limit;
}

u32 ShopOverlayViewController::amountLimit() const {
    return mAmountLimit;
}

s32 ShopOverlayViewController::unitPrice(const Item* item) const {
    // With a multiplier of 1.5 and a buy price of 25, 37.5 becomes 37. A negative or NaN
    // multiplier gives 0, which the purchase code treats as not for sale.
    return item ? saturatedGold(mPriceMultiplier * float(item->buyPrice())) : 0;
}

s32 ShopOverlayViewController::totalPrice(const Item* item, s32 count) const {
    // The fraction is dropped once, after the multiplication by the count: three pieces at 1.5 ×
    // 25 come to 112.5 and so 112, not 3 × 37 = 111.
    return item ? saturatedGold(float(count) * (mPriceMultiplier * float(item->buyPrice()))) : 0;
}

s32 ShopOverlayViewController::largestPurchase(const Item* item, s32 gold) const {
    s32 unit = unitPrice(item);
    // A unit price of 0 is no offer: an item the library gives away for nothing would
    // otherwise be bought in any number and sold back for its sell price.
    if (unit <= 0 || gold < 0)
        return 0;
    // Whole pieces only: 100 gold at 37 each pays for 2, which is under an amount limit of 99, so
    // 2 stands. The test above has ruled out a division by zero.
    s64 most = std::min(s64(mAmountLimit), s64(gold / unit));
    // Never more than the bag holds of the item: its count stops at the largest s32.
    Inventory* bag = party() ? party()->inventory() : nullptr;
    // Worked out in 64 bits. Without a party the room is the full count, and the gold and the
    // amount limit alone decide.
    s64 room = kLargestCount - (bag ? bag->countOfItem(item) : 0);
    // The result is never negative, and the amount limit keeps it within an s32, so the cast loses
    // nothing.
    return s32(std::max(s64(0), std::min(most, room)));
}

s32 ShopOverlayViewController::largestSale(const Item* item) const {
    s64 held = heldCount(item);
    // A piece that brings no gold needs no room in the purse, so the held count stands. The same
    // test keeps a price of 0 out of the division below.
    if (!item || item->sellPrice() <= 0 || !party())
        return s32(held);
    // With 5 held at 30 gold each and room for 100 more gold, 100 / 30 gives 3.
    return s32(std::min(held, s64(party()->goldRoom()) / item->sellPrice()));
}

s32 ShopOverlayViewController::heldCount(const Item* item) const {
    Inventory* bag = party() ? party()->inventory() : nullptr;
    return bag && item ? bag->countOfItem(item) : 0;
}

// --- Delegates -------------------------------------------------------------------------------

void ShopOverlayViewController::amountDidChange(AmountView* amountView) {
    updatePriceLabel(amountView);
}

void ShopOverlayViewController::updatePriceLabel(AmountView* picker) {
    // A picker can report a change before any item has been chosen; there is no price to show
    // then.
    if (!picker || !mSelectedItem)
        return;
    if (picker == mPurchaseAmountView) {
        setText(mPurchasePriceLabel, KFString::stringWithFormat("= %dG", totalPrice(mSelectedItem, picker->amount())));
    } else if (picker == mSaleAmountView) {
        // Multiplied in 64 bits so that a large sale does not wrap: 100000 pieces at 50000 make
        // 5000000000, which the next line shows as 2147483647.
        s64 sale = s64(picker->amount()) * mSelectedItem->sellPrice();
        s32 shown = sale > kLargestGold ? kLargestGold : sale < 0 ? 0 : s32(sale);
        setText(mSellPriceLabel, KFString::stringWithFormat("= %dG", shown));
    }
}

u32 ShopOverlayViewController::priceForItem(ItemTableController*, Item* item) {
    // unitPrice is never negative, so the change to unsigned keeps the value.
    return u32(unitPrice(item));
}

void ShopOverlayViewController::organizeItems(ItemTableController*) {
    // The party's bag is what gets sorted, never the shop's stock; the constructor turns the
    // organize header on for the selling table alone.
    if (party())
        party()->inventory()->sortItems();
}

void ShopOverlayViewController::itemChosen(ItemTableController* table, Item* item) {
    if (!item)
        return;
    if (table == mBuyTable) {
        // While a purchase is being decided or put on, mSelectedItem must stay the item that panel
        // is about, or buy and equip would act on another one.
        if (mPanel == PanelPurchase || mPanel == PanelEquip)
            return;
        playSelectSound();
        // Set before the panel opens, because updatePriceLabel takes the item from here when the
        // panel first shows its total.
        mSelectedItem = item;
        openPurchasePanel(item);
    } else if (table == mSellTable) {
        playSelectSound();
        mSelectedItem = item;
        openSalePanel(item);
    }
}

void ShopOverlayViewController::itemHighlighted(ItemTableController*, Item*) {
    // Moving into the list while the mode selector is up counts as entering the list, so the next
    // cancel returns to the selector instead of closing the shop. Other panels keep their state,
    // as mPanel changes only from PanelModeSelector.
    setShown(mModeSelectorView, false);
    if (mPanel == PanelModeSelector)
        mPanel = PanelList;
}

void ShopOverlayViewController::combatantSelected(CombatantSelectorViewController* selector, Combatant* combatant) {
    // Once it has answered, the selector is cut off and released, which also lets equip present a
    // new one later: equip refuses while mSelector is set.
    if (selector == mSelector.get()) {
        mSelector->setDelegate(nullptr);
        mSelector = nullptr;
    }
    // No combatant means nobody was chosen: the item stays in the bag and the buying list comes
    // back.
    if (combatant && mSelectedItem)
        putOn(combatant, mSelectedItem);
    else
        showList(false, KeepSelection);
}

// --- Panels ----------------------------------------------------------------------------------

void ShopOverlayViewController::hidePanels() {
    // mPanel is left as it is; the callers set it themselves, since hiding alone does not say what
    // comes next.
    for (KUView* panel : {mPurchaseView, mSellView, mEquipView, mModeSelectorView})
        setShown(panel, false);
}

void ShopOverlayViewController::showPanel(Panel panel) {
    hidePanels();
    mPanel = panel;
    // PanelList has no view of its own, so it maps to null, which setShown ignores: the list is
    // what remains once the panels are hidden.
    KUView* view = panel == PanelPurchase ? mPurchaseView : panel == PanelSale ? mSellView
                 : panel == PanelEquip   ? mEquipView
                 : panel == PanelModeSelector ? mModeSelectorView : nullptr;
    setShown(view, true);
}

// The order matters: mShowingSellList is set before restoreSelection, which uses it to find the
// table in use, and the table is reloaded first so that the row count read there is the new one.
void ShopOverlayViewController::showList(bool sellList, Selection selection) {
    hidePanels();
    mPanel = PanelList;
    // Cleared before the new selection is made, so that a list with nothing to select does not
    // keep the last item's text.
    setText(mDescriptionLabel, "");
    setText(mStatsLabel, "");
    mShowingSellList = sellList;
    ItemTableController* shown = sellList ? mSellTable : mBuyTable;
    (sellList ? mBuyTable : mSellTable)->setTableView(nullptr);
    // The other table has let go of the list view by now, so the two never hold it at once.
    shown->setTableView(mListView);
    shown->reloadItems();
    restoreSelection(selection);
    // Focus returns from a panel's button, now hidden, to the list, so that keys act on the rows
    // again.
    if (mListView && firstResponder() != mListView)
        makeFirstResponder(mListView);
}

// After a reload the table keeps its selected row when it still exists (telling the table's
// delegate again), else the last row is selected. A fresh list starts on its first item, below
// the sell list's organize header, so that Return acts on an item.
void ShopOverlayViewController::restoreSelection(Selection selection) {
    if (!mListView)
        return;
    s32 rows = mListView->numberOfRows();
    if (rows == 0)
        return;
    if (selection == SelectFirst || mListView->numberOfSelectedCoordinates() == 0) {
        // When only the header is left, rows is 1 and first is 1, so the check below falls back to
        // row 0.
        s32 first = (mShowingSellList ? mSellTable : mBuyTable)->showsOrganizeHeader() ? 1 : 0;
        mListView->selectCoordinate(KUMakeTableCoordinate(first < rows ? first : 0, 0), KUTableSelectionReplace);
        return;
    }
    KUTableCoordinate kept = mListView->selectedCoordinateAtIndex(0);
    // Selling the last piece of the item in row 4 of a five-row list leaves rows 0 to 3, so row 3
    // is selected; an earlier row keeps its number.
    s32 row = kept.row < rows ? kept.row : rows - 1;
    mListView->selectCoordinate(KUMakeTableCoordinate(row, 0), KUTableSelectionReplace);
}

void ShopOverlayViewController::showModeSelector() {
    // Read before the state is reset below: afterwards mPanel and mShowingSellList would point to
    // "Buy" whichever list was left.
    KUButton* opener = mPanel == PanelList && mShowingSellList ? mSellItemsButton : mBuyItemsButton;
    if (opener)
        makeFirstResponder(opener);
    hidePanels();
    setText(mDescriptionLabel, "");
    if (mStatsView)
        mStatsView->setAlpha(0.0f);
    showPanel(PanelModeSelector);
    // The buying list is the one behind the selector, whichever list was open before, so the flag
    // and the attached table are switched together.
    mShowingSellList = false;
    mSellTable->setTableView(nullptr);
    mBuyTable->setTableView(mListView);
    if (mListView)
        mListView->deselectAll();
    mBuyTable->reloadItems();
}

void ShopOverlayViewController::goBack() {
    // Leaving takes two steps: from a list or panel the first goes back to the mode selector, and
    // only from there does the shop close.
    if (mPanel != PanelModeSelector) {
        showModeSelector();
        return;
    }
    // A script answering the cue may drop the last reference to the shop.
    KFRef<ShopOverlayViewController> self(this);
    if (ScriptCaller* cues = scriptHandler())
        cues->callFunctionForCue("onDismiss", false, nullptr, false);
    dismiss(true);
}

void ShopOverlayViewController::sayNotEnoughGold() {
    showTextboxWithInterface("Not enough gold!", true, true, kTextboxInterface);
}

void ShopOverlayViewController::sayNoRoomInThePurse() {
    showTextboxWithInterface("No room in the purse for more gold!", true, true, kTextboxInterface);
}

void ShopOverlayViewController::sayNoRoomInTheBag(Item* item) {
    showTextboxWithInterface(KFString::stringWithFormat("No room in the bag for %s!", item->name().cString()), true,
                             true, kTextboxInterface);
}

void ShopOverlayViewController::sayNotForSale(Item* item) {
    showTextboxWithInterface(KFString::stringWithFormat("%s is not for sale!", item->name().cString()), true, true,
                             kTextboxInterface);
}

void ShopOverlayViewController::saySoldOut(Item* item) {
    showTextboxWithInterface(KFString::stringWithFormat("%s is sold out!", item->name().cString()), true, true,
                             kTextboxInterface);
}

// A panel offering none of the item would open at "x0" with a Buy that buys nothing and says
// nothing: every reason it would offer none is told instead, and the panel stays shut.
void ShopOverlayViewController::openPurchasePanel(Item* item) {
    // The checks run from the item to the party: a price above 0 comes first, because the
    // comparison with the gold means nothing without one. Nothing on screen changes until all of
    // them pass.
    s32 unit = unitPrice(item);
    s32 gold = partyGold();
    // A price of nothing (a free item, a multiplier of 0 or less) is no offer.
    if (unit <= 0) {
        sayNotForSale(item);
        return;
    }
    if (mAmountLimit == 0) {
        saySoldOut(item);
        return;
    }
    if (gold < unit) {
        sayNotEnoughGold();
        return;
    }
    // The party cannot be null here: without one the gold is 0, the unit price is at least 1, and
    // the check above has already returned.
    if (!party()->inventory()->hasRoomFor(item)) {
        sayNoRoomInTheBag(item);
        return;
    }
    showPanel(PanelPurchase);
    setText(mPurchaseLabel, item->name());
    showItemPicture(mPurchaseView, "purchaseItemImageView", item);
    if (mPurchaseAmountView) {
        // The range is set before the amount, since the picker may still hold the range of the
        // previous item. The checks above are what make 1 a sensible start.
        mPurchaseAmountView->setMinimum(0);
        mPurchaseAmountView->setMaximum(largestPurchase(item, gold));
        mPurchaseAmountView->setAmount(1);
        // Asked for directly, because a new item needs a new total even when the picker already
        // stood at 1.
        updatePriceLabel(mPurchaseAmountView);
    }
    if (mPurchaseButton)
        makeFirstResponder(mPurchaseButton);
}

void ShopOverlayViewController::openSalePanel(Item* item) {
    // largestSale is also 0 when none is held, so the other two tests single out a full purse: at
    // 50 gold a piece and room for 30, 30 / 50 gives 0. An item with a sell price of 0 goes on to
    // the panel, and sell refuses it there.
    if (largestSale(item) == 0 && item->sellPrice() > 0 && heldCount(item) > 0) {
        sayNoRoomInThePurse();
        return;
    }
    showPanel(PanelSale);
    setText(mSellLabel, item->name());
    showItemPicture(mSellView, "sellItemImageView", item);
    if (mSaleAmountView) {
        mSaleAmountView->setMinimum(0);
        mSaleAmountView->setMaximum(largestSale(item));
        mSaleAmountView->setAmount(1);
        updatePriceLabel(mSaleAmountView);
    }
    if (mSellButton)
        makeFirstResponder(mSellButton);
}

KFRef<KFArray> ShopOverlayViewController::wearers(Item* item) const {
    // The result is an array even with no party or item, empty then, so callers can ask for its
    // count without a null check.
    auto found = KFRef<KFArray>::adopt(new KFArray());
    if (!party() || !item)
        return found;
    const KFArray& members = party()->activeCombatants();
    for (u32 i = 0; i < members.count(); i++) {
        Combatant* member = static_cast<Combatant*>(members.objectAtIndex(i));
        if (member->canEquip(item))
            found->addObject(member);
    }
    return found;
}

void ShopOverlayViewController::buy() {
    playSelectSound();
    Item* item = mSelectedItem;
    if (!item || !party())
        return;
    // Without a picker the count is 0 and nothing is bought.
    s32 count = mPurchaseAmountView ? mPurchaseAmountView->amount() : 0;
    s32 gold = partyGold();
    // Checked again at the moment of paying, against the gold as it stands now and the total that
    // the panel shows.
    if (totalPrice(item, count) > gold) {
        sayNotEnoughGold();
        return;
    }
    // The loop below pays for a piece only after the bag has taken it, and stops at the first
    // refusal: from 100 gold at 37 each, two pieces leave 26, but if the second is refused 63
    // remain.
    s32 unit = unitPrice(item);
    // Only what the bag takes is paid for.
    for (s32 i = 0; i < count && party()->inventory()->addItem(item); i++)
        gold -= unit;
    party()->setGold(gold);
    auto names = KFRef<KFArray>::adopt(new KFArray());
    // The script gets an array with one entry, the item's name; the number bought is not passed
    // on.
    names->addObject(item->name());
    // Held for the same reason as in goBack: the cue runs script code, and the panels and the
    // money label are still to be updated after it.
    KFRef<ShopOverlayViewController> self(this);
    if (ScriptCaller* cues = scriptHandler())
        cues->callFunctionForCueWithArgument("onPurchase", names, false, nullptr, false);
    // Nothing bought leaves nothing to put on: the purchase ends as a cancelled one.
    if (count <= 0 || wearers(item)->count() == 0) {
        showList(false, KeepSelection);
    } else {
        showPanel(PanelEquip);
        if (mEquipButton)
            makeFirstResponder(mEquipButton);
    }
    // Comes after the cue and reads the party's gold afresh, so a change made by the script shows
    // as well.
    updateMoneyLabel();
}

void ShopOverlayViewController::sell() {
    playSelectSound();
    Item* item = mSelectedItem;
    if (!item || !party())
        return;
    if (item->sellPrice() == 0) {
        showTextboxWithInterface("You can't sell that, it's too important!", true, true, kTextboxInterface);
        return;
    }
    s32 count = mSaleAmountView ? mSaleAmountView->amount() : 0;
    // Never more pieces than the purse has room to pay for: the rest would go for nothing.
    s32 most = largestSale(item);
    // Tells a purse too full for even one piece apart from a picker left at 0, which simply
    // returns to the list having sold nothing.
    if (count > 0 && most == 0) {
        sayNoRoomInThePurse();
        return;
    }
    // With 5 picked at 30 gold each and room for 100, only 3 pieces leave the bag and 90 gold
    // comes in.
    count = std::min(count, most);
    for (s32 i = 0; i < count; i++)
        party()->inventory()->removeItem(item);
    // The product is 64-bit, and as count is no more than largestSale allows, the purse has room
    // for it.
    party()->addGold(s64(count) * item->sellPrice());
    showList(true, KeepSelection);
    updateMoneyLabel();
}

void ShopOverlayViewController::equip() {
    playSelectSound();
    Item* item = mSelectedItem;
    // Worked out afresh instead of kept from buy, so it reflects the party at the time of the
    // press. One candidate needs no question; two or more lead to the selector.
    KFRef<KFArray> candidates = wearers(item);
    // Worn before the list comes back, so that its comparison measures the new piece.
    if (candidates->count() == 1) {
        putOn(static_cast<Combatant*>(candidates->objectAtIndex(0)), item);
        return;
    }
    // The list comes back before the selector goes up, so every early return below still leaves
    // the player at a usable list.
    showList(false, KeepSelection);
    if (candidates->count() < 2 || mSelector)
        return;
    // The game's own controller is preferred for presenting the selector, with the shop's parent
    // as the fallback; with neither, the item stays unworn in the bag.
    MenuHost* game = MenuHost::currentHost();
    KUViewController* host = game ? game->menuGameController() : nullptr;
    if (!host)
        host = parentViewController();
    if (!host)
        return;
    mSelector = KFRef<CombatantSelectorViewController>::adopt(
        new CombatantSelectorViewController(*candidates, nullptr, true, false));
    // Set before the selector is presented, so that its answer reaches combatantSelected.
    mSelector->setDelegate(this);
    host->presentViewController(mSelector, true);
}

// Worn before the list comes back, so that its comparison measures the new piece. The piece
// taken off goes back into the bag: a bag holding the most it can of it would lose it, so
// nothing changes hands and the player is told.
void ShopOverlayViewController::putOn(Combatant* wearer, Item* item) {
    if (wearer->hasRoomToEquip(item)) {
        wearer->equip(item);
        showList(false, KeepSelection);
        return;
    }
    showList(false, KeepSelection);
    // The message names the piece being worn, as that is the one the bag cannot take back; the new
    // item stands in only when no worn piece is found.
    Item* worn = wearer->wornItemOfType(item->type());
    sayNoRoomInTheBag(worn ? worn : item);
}

bool ShopOverlayViewController::isChoicePanel(Panel panel) {
    return panel == PanelPurchase || panel == PanelSale || panel == PanelEquip;
}

// Each choice panel's "no" ("Cancel", or "Later" to equipping): the cancel key presses it too.
KUButton* ShopOverlayViewController::cancelButton(Panel panel) const {
    return panel == PanelPurchase ? mPurchaseCancelButton
         : panel == PanelSale     ? mSellCancelButton
         : panel == PanelEquip    ? mNotNowButton
                                  : nullptr;
}

// Whichever way the player says no to a panel, the list it was opened from comes back as it was:
// a purchase answered "Later" stays in the bag, unworn.
void ShopOverlayViewController::answerNo() {
    playSelectSound();
    // mPanel still names the panel being refused, as the argument is worked out before showList
    // changes it: a sale goes back to the selling list, a purchase or an equip offer to the buying
    // one.
    showList(mPanel == PanelSale, KeepSelection);
}

void ShopOverlayViewController::updateMoneyLabel() {
    setText(mMoneyLabel, KFString::stringWithFormat("%dG", partyGold()));
}

// --- Input -----------------------------------------------------------------------------------

void ShopOverlayViewController::performAction(KFObject* sender, u32 controlEvents) {
    // The null test matters for the comparisons below: a button absent from the interface is a
    // null pointer, and a null sender would match it.
    if (controlEvents != KUControlEventPerformAction || !sender) {
        ScriptableViewController::performAction(sender, controlEvents);
        return;
    }
    if (sender == mBuyItemsButton || sender == mSellItemsButton) {
        playSelectSound();
        showList(sender == mSellItemsButton, SelectFirst);
    } else if (sender == mPurchaseButton) {
        buy();
    } else if (sender == mSellButton) {
        sell();
    } else if (sender == mEquipButton) {
        equip();
    } else if (sender == cancelButton(mPanel)) {
        // cancelButton gives null for the selector and the lists, and sender is not null here, so
        // only the "no" of the panel now up gets this far.
        answerNo();
    } else if (sender == mDoneButton) {
        // "Done" does nothing during a purchase or an equip offer, which must be answered first;
        // from a sale panel it leads back to the mode selector.
        if (mPanel != PanelPurchase && mPanel != PanelEquip)
            goBack();
    } else {
        ScriptableViewController::performAction(sender, controlEvents);
    }
}

// The cancel key answers a choice panel as its cancel button does, whichever panel is up.
void ShopOverlayViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    // The order of the tests gives the cancel key its meaning: it answers an open choice panel
    // first, and only with none up does it act as "Done".
    bool negative = isNegativeAction(keyCode, false);
    if (negative && isChoicePanel(mPanel)) {
        answerNo();
        return;
    }
    if (mPanel == PanelPurchase || mPanel == PanelSale) {
        AmountView* picker = mPanel == PanelPurchase ? mPurchaseAmountView : mSaleAmountView;
        if (picker && isKeyForAction(keyCode, "up")) {
            picker->changeAmountBy(1);
        } else if (picker && isKeyForAction(keyCode, "down")) {
            picker->changeAmountBy(-1);
        }
        // While an amount is being chosen, all remaining keys end here, used or not, and the base
        // class does not see them.
        return;
    }
    // The key closes or steps back only where the button could: without a "Done" button, or with
    // its input disabled, it goes on to the base class.
    if (negative && mDoneButton && mDoneButton->isUserInputEnabled()) {
        playSelectSound();
        goBack();
        return;
    }
    ScriptableViewController::keyDown(keyCode, modifierFlags);
}

// --- Lifecycle -------------------------------------------------------------------------------

void ShopOverlayViewController::lookUpViews() {
    KUView* root = view();
    // These are plain pointers into the view tree, which they do not keep alive. An ID that is
    // absent leaves its pointer null.
    mListView = find<KUTableView>(root, "itemsView-tableView");
    mMoneyLabel = find<KULabel>(root, "moneyView-label");
    mDescriptionLabel = find<KULabel>(root, "description-label");
    mStatsView = find<KUView>(root, "itemStatsView");
    mStatsLabel = find<KULabel>(root, "itemStatsLabel");
    mDoneButton = find<KUButton>(root, "doneButton");
    mModeSelectorView = find<KUView>(root, "modeSelectorView");
    // Searched for inside the selector view instead of from the root, so without that view both
    // mode buttons are null.
    mBuyItemsButton = mModeSelectorView ? find<KUButton>(mModeSelectorView, "buyItemsButton") : nullptr;
    mSellItemsButton = mModeSelectorView ? find<KUButton>(mModeSelectorView, "sellItemsButton") : nullptr;
    mPurchaseView = find<KUView>(root, "purchaseView");
    mPurchaseLabel = find<KULabel>(root, "purchaseLabel");
    mPurchaseAmountParentView = find<KUView>(root, "purchaseAmountParentView");
    mPurchasePriceLabel = find<KULabel>(root, "purchasePriceLabel");
    mPurchaseButton = find<KUButton>(root, "purchaseButton");
    mPurchaseCancelButton = find<KUButton>(root, "purchaseCancelButton");
    mSellView = find<KUView>(root, "sellView");
    mSellLabel = find<KULabel>(root, "sellLabel");
    mSellAmountParentView = find<KUView>(root, "sellAmountParentView");
    mSellPriceLabel = find<KULabel>(root, "sellPriceLabel");
    mSellButton = find<KUButton>(root, "sellButton");
    mSellCancelButton = find<KUButton>(root, "sellCancelButton");
    mEquipView = find<KUView>(root, "equipView");
    mEquipButton = find<KUButton>(root, "equipButton");
    mNotNowButton = find<KUButton>(root, "notNowButton");
}

void ShopOverlayViewController::makeAmountViews() {
    // Needs lookUpViews to have run, as the parents come from there. A missing parent means no
    // picker for that panel, and buy or sell then counts 0 pieces.
    for (KUView* parent : {mPurchaseAmountParentView, mSellAmountParentView}) {
        if (!parent)
            continue;
        auto picker = KFRef<AmountView>::adopt(new AmountView());
        picker->setSize(parent->size().width, parent->size().height);
        picker->setDelegate(this);
        parent->addSubview(picker);
        // The parent holds the picker; the pointer kept is its child's.
        (parent == mPurchaseAmountParentView ? mPurchaseAmountView : mSaleAmountView) = picker;
    }
}

// The order is fixed: views are looked up first, the tables get their label and stats views next,
// and only then is the list view attached, so a table has somewhere to show its item from the
// start.
void ShopOverlayViewController::viewDidLoad() {
    ScriptableViewController::viewDidLoad();
    lookUpViews();
    if (mStatsView)
        mStatsView->setAlpha(0.0f);
    for (ItemTableController* table : {mBuyTable.get(), mSellTable.get()}) {
        table->setDescriptionLabel(mDescriptionLabel);
        table->setStatsView(mStatsView);
        table->setStatsLabel(mStatsLabel);
    }
    mBuyTable->setTableView(mListView);
    makeAmountViews();
    // The panels' buttons step sideways only: "up" and "down" belong to the picker.
    for (KUButton* button : {mPurchaseButton, mPurchaseCancelButton, mSellButton, mSellCancelButton})
        if (button)
            button->setFocusNavigationEnabled(true, 0xC);
    applyControllerTitleColours({mBuyItemsButton, mSellItemsButton, mPurchaseButton, mPurchaseCancelButton,
                                 mSellButton, mSellCancelButton, mEquipButton, mNotNowButton});
}

void ShopOverlayViewController::viewWillAppear(bool) {
    // Each appearance starts over at the mode selector with the gold read anew, so changes made
    // while the shop was off screen are shown.
    updateMoneyLabel();
    showModeSelector();
}

KFString ShopOverlayViewController::className() const {
    return "ShopOverlayViewController";
}

ShopOverlayViewController::~ShopOverlayViewController() {
    // A selector may outlive this reference while it is on screen; without this step it would
    // answer to a shop that no longer exists.
    if (mSelector) {
        mSelector->setDelegate(nullptr);
        mSelector = nullptr;
    }
    // The tables leave the list view while it still lives, the buying one first.
    mBuyTable = nullptr;
    mSellTable = nullptr;
}
