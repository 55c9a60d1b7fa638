/*
 * Runs a crafting list in which two routes lead to one result: choosing a recipe, or copying an
 * item picked on a presented inventory screen. Both routes check the bag's room before anything is
 * spent, then hand the product, or null for a failed craft, to craftResult. That method adds the
 * item, shows the message, reloads the list and raises the stored craft count that achievements
 * are measured by. Highlighting a row, or reloading, refreshes the recipe details beside the list.
 */
#include "game/menus/CraftingOverlayViewController.h"

#include "app/audio/AudioEngine.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "game/menus/InventoryViewController.h"
#include "game/menus/ItemTableController.h"
#include "game/menus/MenuHost.h"
#include "game/menus/TextboxPresentation.h"
#include "game/rules/CraftingRecipe.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "ui/KULabel.h"

namespace {
const char* const kReplicator = "crafting_replicator";
const char* const kCountKey = "craftedItemCount";

// A free function because its result is needed for the base class constructor, before this
// object's own members exist. A null party gives an empty list.
KFRef<KFArray> knownRecipes(Party* party) {
    auto recipes = KFRef<KFArray>::adopt(new KFArray());
    if (party) {
        recipes->addObjectsFromArray(party->knownCraftingRecipes(), false);
    }
    return recipes;
}
} // namespace

CraftingOverlayViewController::CraftingOverlayViewController(Party* party)
    : ListOverlayViewController(KFString("Select a recipe"), *knownRecipes(party), KFString("Crafting.kinterface")),
      mContentView(nullptr), mDescriptionLabel(nullptr), mItemStatsView(nullptr), mItemStatsLabel(nullptr),
      mParty(party) {}

// The array is handed over even when empty, which is what takes the row away once the last
// replicator is spent.
void CraftingOverlayViewController::refreshExtraItems() {
    auto extras = KFRef<KFArray>::adopt(new KFArray());
    if (partyHasItem(KFString(kReplicator))) {
        extras->addObject(KFString("Use Replicator"));
    }
    setExtraItems(extras);
}

void CraftingOverlayViewController::craftResult(Item* item) {
    if (!item) {
        showTextboxWithInterface(KFString("Can't craft that!"), false, false, KFString("Textbox.kinterface"));
        return;
    }
    // A refused add ends the craft here, before the reload and the count.
    if (mParty && !mParty->inventory()->addItem(item)) {
        sayBagIsFull(item);
        return;
    }
    showTextboxWithInterface(KFString::stringWithFormat("%s crafted!", item->name().cString()), false, false,
                             KFString("Textbox.kinterface"));
    // The craft may have changed what the party can still make, so the rows are configured again
    // and the selected recipe's details rewritten.
    reloadData();
    GameVariables* variables = GameVariables::sharedGameVariables();
    KFObject* stored = variables->variableForKey(KFString(kCountKey));
    // A variable that is missing or isn't a number counts as 0, so the first craft stores 1.
    s32 count = (stored && stored->objectType() == KFObjectTypeNumber ? static_cast<KFNumber*>(stored)->intValue() : 0) + 1;
    auto number = KFRef<KFNumber>::adopt(new KFNumber(int(count)));
    variables->setOwnVariableForKey(number, KFString(kCountKey));
    const struct {
        s32 count;
        const char* name;
    } kAchievements[] = {{1, "1craft"}, {20, "20crafts"}, {50, "50crafts"}, {100, "100crafts"}};
    // Every threshold reached is reported on each craft, not just the one newly passed: a count of
    // 20 reports "1craft" and "20crafts", and so does 21. reportAchievement therefore gets the
    // same name many times.
    for (const auto& achievement : kAchievements) {
        if (count >= achievement.count) {
            reportAchievement(KFString(achievement.name));
        }
    }
}

// A bag holding the most it can of the item would lose the craft: nothing is used up.
void CraftingOverlayViewController::sayBagIsFull(Item* item) {
    showTextboxWithInterface(KFString::stringWithFormat("No room in the bag for %s!", item->name().cString()), false,
                             false, KFString("Textbox.kinterface"));
}

void CraftingOverlayViewController::reportAchievement(const KFString& name) {
    if (MenuHost* game = MenuHost::currentHost())
        game->reportAchievementNamed(name);
}

void CraftingOverlayViewController::clearRecipeDetails(s32, bool) {
    showRecipe(nullptr);
}

// Null stands for an index outside the list or an entry that isn't a recipe. With three entries, 0
// to 2 can give a recipe, while -1 and 3 give null; callers pass that null on or test for it.
CraftingRecipe* CraftingOverlayViewController::recipeAt(s32 index) const {
    return index >= 0 && u32(index) < entries().count() ? dynamic_cast<CraftingRecipe*>(entries().objectAtIndex(u32(index)))
                                                          : nullptr;
}

void CraftingOverlayViewController::showRecipeAtIndex(s32 index, bool) {
    showRecipe(recipeAt(index));
}

void CraftingOverlayViewController::focusList() {
    if (listView()) {
        makeFirstResponder(listView());
    }
}

void CraftingOverlayViewController::showRecipe(CraftingRecipe* recipe) {
    if (!recipe) {
        if (mDescriptionLabel) {
            mDescriptionLabel->setText(KFString(""));
        }
        return;
    }
    ItemTableController::showItemStats(recipe->item(), nullptr, mItemStatsLabel, mItemStatsView, -1);
    if (mDescriptionLabel) {
        mDescriptionLabel->setText(
            KFString::stringWithFormat("Requires %s", recipe->ingredientsDescription().cString()));
    }
}

// The picked item is copied at the cost of one replicator; the inventory screen does nothing
// else with it.
bool CraftingOverlayViewController::canChooseItem(InventoryViewController* inventory, Item* item) {
    // The inventory goes first and the list regains the focus, so that whatever message follows
    // belongs to the bench. Each path returns false.
    dismissViewController(inventory, true);
    focusList();
    Item* replicator = ItemLibrary::sharedLibrary()->itemForKey(KFString(kReplicator));
    // A copy of the replicator would pay back the replicator spent on it: a free craft,
    // again and again. It is refused and the replicator kept.
    if (item && item == replicator) {
        craftResult(nullptr);
        return false;
    }
    // Tested before the replicator is removed, because craftResult would find the bag full only
    // after it had been spent.
    if (item && mParty && !mParty->inventory()->hasRoomFor(item)) {
        sayBagIsFull(item);
        return false;
    }
    if (mParty && replicator) {
        mParty->inventory()->removeItem(replicator);
    }
    craftResult(item);
    // The replicator just used may have been the last, in which case its row has to go.
    refreshExtraItems();
    return false;
}

// The row number isn't needed, since refreshExtraItems offers at most one extra row. As the
// inventory's delegate, this object gets the player's pick back through canChooseItem.
void CraftingOverlayViewController::extraItemChosen(s32) {
    AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
    if (!mParty) {
        return;
    }
    auto inventory = KFRef<InventoryViewController>::adopt(new InventoryViewController(mParty->inventory()));
    inventory->setDelegate(this);
    inventory->setParty(mParty);
    inventory->setUsableItemType(-1);
    presentViewController(inventory, true);
}

void CraftingOverlayViewController::extraItemHighlighted(KUTableCell*, s32 row) {
    clearRecipeDetails(row, true);
}

void CraftingOverlayViewController::configureEntryCell(KUTableCell* cell, s32 entryIndex) {
    KULabel* name = dynamic_cast<KULabel*>(cell->viewWithObjectID("nameLabel"));
    CraftingRecipe* recipe = recipeAt(entryIndex);
    if (!name) {
        return;
    }
    // White marks a recipe that can be crafted now, mid-grey one that can't. The colour doesn't
    // block the row: choosing a grey one leads to "Can't craft that!".
    float grey = recipe && mParty && mParty->canCraft(recipe) ? 1.0f : 0.5f;
    name->setTextColor(grey, grey, grey, 1);
}

void CraftingOverlayViewController::entryHighlighted(KUTableCell*, s32 entryIndex) {
    showRecipeAtIndex(entryIndex, true);
}

// The base class reloads first, so the details are taken from the selection as it stands
// afterwards.
void CraftingOverlayViewController::reloadData() {
    ListOverlayViewController::reloadData();
    showRecipeAtIndex(selectedEntryIndex(), false);
}

void CraftingOverlayViewController::chooseEntry(s32 entryIndex) {
    CraftingRecipe* recipe = recipeAt(entryIndex);
    // Room is asked about only for a recipe that can be crafted, so missing ingredients give the
    // "Can't craft that!" message even when the bag is full too. The test comes before craft() so
    // that a full bag stops the attempt before it starts.
    if (recipe && mParty && mParty->canCraft(recipe) && !mParty->hasRoomForProduct(recipe)) {
        sayBagIsFull(recipe->item());
        return;
    }
    craftResult(recipe && mParty ? mParty->craft(recipe) : nullptr);
}

// Passes the focus on instead of keeping it, hence the false: to the child controller added last,
// such as an open inventory, or else to the list.
bool CraftingOverlayViewController::becomeFirstResponder() {
    KUViewController* child = childViewControllers()->count() > 0
                                  ? static_cast<KUViewController*>(childViewControllers()->lastObject())
                                  : nullptr;
    if (child) {
        makeFirstResponder(child);
    } else {
        focusList();
    }
    return false;
}

void CraftingOverlayViewController::viewDidLoad() {
    ListOverlayViewController::viewDidLoad();
    KUView* root = view();
    mContentView = root->viewWithObjectID("contentView");
    mDescriptionLabel = dynamic_cast<KULabel*>(root->viewWithObjectID("descriptionLabel"));
    mItemStatsView = root->viewWithObjectID("itemStatsView");
    mItemStatsLabel = dynamic_cast<KULabel*>(root->viewWithObjectID("itemStatsLabel"));
}

void CraftingOverlayViewController::viewWillAppear(bool animated) {
    ListOverlayViewController::viewWillAppear(animated);
    // Repeated at each appearance, since the bag's contents may have changed since the last one.
    refreshExtraItems();
}

KFString CraftingOverlayViewController::className() const {
    return KFString("CraftingOverlayViewController");
}
