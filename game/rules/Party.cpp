/*
 * Holds the party's members, gold, inventory and known recipes, and turns them into a saved
 * dictionary and back. Members sit in one dictionary by key, while the active and reserve lists
 * divide the same objects; a combatant has to be in the dictionary before setCombatantActive will
 * list it. A restore fills the dictionary, then the active list, and puts whoever remains in
 * reserve. damagedPart judges a saved form beforehand without touching the party. The party is
 * also its inventory's delegate, which is how added items teach recipes.
 */
#include "game/rules/Party.h"

#include <cmath>

#include "foundation/KFRef.h"
#include "game/rules/Combatant.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/CraftingRecipe.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/RuleValues.h"
#include "game/rules/SavedFields.h"
#include "game/rules/TextboxImageSet.h"
#include "game/world/SharedInstance.h"

namespace {

KFRef<Party>& sharedPartySlot() {
    return sharedInstanceSlot<Party>();
}

// The comparisons run in 64 bits before the narrowing, so a sum of -5 becomes 0 instead of
// wrapping to a huge unsigned purse.
u32 clampedGold(s64 gold) {
    return gold < 0 ? 0 : (gold > (s64)Party::kMaximumGold ? Party::kMaximumGold : (u32)gold);
}

// Lists from saves and recipes may hold objects that are not strings. Those give null just as
// unknown keys do, so a caller that must tell the two apart checks the type again, as restoreState
// does.
Item* itemForKeyObject(const KFObject* key) {
    const KFString* string = dynamic_cast<const KFString*>(key);
    return string ? ItemLibrary::sharedLibrary()->itemForKey(*string) : nullptr;
}

} // namespace

Party::Party()
    : mAllCombatants(8), mActiveCombatants(), mReserveCombatants(), mKnownCraftingRecipes(),
      mInventory(KFRef<Inventory>::adopt(new Inventory())) {
    mInventory->setDelegate(this);
}

// The slot is a counted reference: it keeps the given party alive and lets go of the one before.
// Null leaves no shared party.
void Party::setSharedParty(Party* party) {
    sharedPartySlot() = party;
}

// Unlike the item library, a party is not made on demand: this gives null until one is set, which
// partyHasItem and restParty check for.
Party* Party::sharedParty() {
    return sharedPartySlot();
}

// Gold.

void Party::setGold(s64 gold) {
    mGold = clampedGold(gold);
}

// Returns true only if the whole amount went in or out. With 50 gold, adding -50 leaves 0 and
// gives true, while adding -80 also leaves 0 but gives false; the purse is changed in both cases.
bool Party::addGold(s64 amount) {
    // An amount beyond the whole range of gold saturates just the same, and the sum of two
    // figures that small cannot overflow 64 bits.
    const s64 reach = (s64)kMaximumGold + 1;
    // The reach is one past the maximum, so an amount cut down to it still lands outside the valid
    // range whatever the purse holds, and the result is reported as clamped.
    s64 bounded = amount > reach ? reach : (amount < -reach ? -reach : amount);
    const s64 wanted = (s64)mGold + bounded;
    setGold(wanted);
    return bounded == amount && (s64)mGold == wanted;
}

// Members.

bool Party::canAddCombatant(Combatant* combatant, u32* reason) const {
    // The test goes by identifier, so a different object with a member's identifier is turned down
    // too. addCombatant does not ask this question; it replaces the member instead.
    bool known = combatant && mAllCombatants.objectForKey(combatant->identifier());
    if (reason) {
        *reason = known ? AddAlreadyMember : AddAllowed;
    }
    return !known;
}

// Joining goes by identifier: another object under the same identifier takes the member's place,
// while the same object is admitted again and merely moved to the list asked for.
void Party::addCombatant(Combatant* combatant, bool active) {
    if (!combatant) {
        return;
    }
    KFString identifier = combatant->identifier();
    // A replaced member must not stay listed beside its successor.
    if (Combatant* replaced = dynamic_cast<Combatant*>(mAllCombatants.objectForKey(identifier))) {
        if (replaced != combatant) {
            mActiveCombatants.removeObject(replaced);
            mReserveCombatants.removeObject(replaced);
            // It may live on elsewhere (a battle, a script); its link must not outlast the party.
            if (replaced->party() == this) {
                replaced->setParty(nullptr);
            }
        }
    }
    // Until this call the dictionary still holds the replaced member, which keeps it alive while
    // the lines above take it off the lists and clear its link.
    admit(combatant, identifier);
    setCombatantActive(combatant, active);
}

// Every member comes in here, from a battle, a script or a save: what joins is held within what
// its save holds, so the party never writes a save its own reader refuses.
void Party::admit(Combatant* member, const KFString& key) {
    member->holdWithinSavedRanges();
    mAllCombatants.setObjectForKey(member, key);
}

void Party::setCombatantActive(Combatant* combatant, bool active) {
    if (!combatant || !mAllCombatants.objectForKey(combatant->identifier())) {
        return;
    }
    // These are references, so the calls below change the party's own lists. With active true a
    // member moves from reserve to active, with false the other way.
    KFArray& joining = active ? mActiveCombatants : mReserveCombatants;
    KFArray& leaving = active ? mReserveCombatants : mActiveCombatants;
    // Without this test, asking twice for the same state would list the member twice.
    if (!joining.containsObject(combatant)) {
        joining.addObject(combatant);
    }
    leaving.removeObject(combatant);
    updateTextboxImageSet();
}

// The unchecked cast relies on both lists holding nothing but combatants, so whatever adds to them
// must keep to that. The first match in list order is returned, or null.
Combatant* Party::combatantIn(const KFArray& list, const KFString& identifier) {
    for (u32 i = 0; i < list.count(); i++) {
        Combatant* member = static_cast<Combatant*>(list.objectAtIndex(i));
        if (member->identifier().isEqual(&identifier)) {
            return member;
        }
    }
    return nullptr;
}

// Searches the two lists rather than the dictionary, because a restored member may be stored under
// a key that differs from its identifier.
Combatant* Party::combatantWithIdentifier(const KFString& identifier) const {
    Combatant* active = activeCombatantWithIdentifier(identifier);
    return active ? active : reserveCombatantWithIdentifier(identifier);
}

Combatant* Party::activeCombatantWithIdentifier(const KFString& identifier) const {
    return combatantIn(mActiveCombatants, identifier);
}

Combatant* Party::reserveCombatantWithIdentifier(const KFString& identifier) const {
    return combatantIn(mReserveCombatants, identifier);
}

// Picks among active members only. Starting at 0 with a strict comparison passes over a caster
// without magic points and lets the earlier of two equals win: with 12, 30 and 30 points the
// second member is returned. A null spell gives null.
Combatant* Party::bestCasterForSpell(Spell* spell) const {
    Combatant* best = nullptr;
    s32 mostMagicPoints = 0;
    for (u32 i = 0; spell && i < mActiveCombatants.count(); i++) {
        Combatant* member = static_cast<Combatant*>(mActiveCombatants.objectAtIndex(i));
        if (member->canCastSpell(spell) && member->magicPoints() > mostMagicPoints) {
            best = member;
            mostMagicPoints = member->magicPoints();
        }
    }
    return best;
}

// Crafting.

void Party::addKnownCraftingRecipe(CraftingRecipe* recipe) {
    // Callers may pass on the result of a failed lookup, so null is ignored. The second test keeps
    // a recipe from being listed, and later saved, twice.
    if (recipe && !mKnownCraftingRecipes.containsObject(recipe)) {
        mKnownCraftingRecipes.addObject(recipe);
    }
}

void Party::removeKnownCraftingRecipe(CraftingRecipe* recipe) {
    if (recipe) {
        mKnownCraftingRecipes.removeObject(recipe);
    }
}

bool Party::canCraft(CraftingRecipe* recipe) const {
    // A recipe without an ingredient list is refused, whereas an empty list passes the loop below
    // and asks for nothing.
    if (!recipe || !mKnownCraftingRecipes.containsObject(recipe) || !recipe->ingredientKeys()) {
        return false;
    }
    KFArray* keys = recipe->ingredientKeys();
    for (u32 i = 0; i < keys->count(); i++) {
        // An ingredient the item library lacks is never held: a misspelt key, or one that is
        // no string at all, makes the recipe uncraftable rather than cheaper.
        const KFString* key = dynamic_cast<const KFString*>(keys->objectAtIndex(i));
        Item* ingredient = key ? ItemLibrary::sharedLibrary()->itemForKey(*key) : nullptr;
        // The whole required count must be held: with two in the inventory and three needed, 2 < 3
        // refuses the recipe.
        if (!ingredient || mInventory->countOfItem(ingredient) < recipe->countOfIngredient(*key)) {
            return false;
        }
    }
    return true;
}

bool Party::hasRoomForProduct(CraftingRecipe* recipe) const {
    Item* product = recipe ? recipe->item() : nullptr;
    if (!product) {
        return false;
    }
    // A product that is also an ingredient makes its own room.
    s64 left = (s64)mInventory->countOfItem(product) - recipe->countOfIngredient(product->key());
    // The comparison is strict because one more product is still to come. At the maximum count, a
    // recipe that uses up one of its own product leaves one place free and passes; a recipe that
    // uses none does not. The signed 64-bit figure lets the difference fall below zero without
    // wrapping.
    return left < Inventory::kMaximumCount;
}

// Takes the ingredients out and returns the product without adding it to the inventory, which is
// left to the caller. Every check comes before the first removal, so a refused craft costs no
// ingredients.
Item* Party::craft(CraftingRecipe* recipe) {
    Item* product = recipe ? recipe->item() : nullptr;
    if (!product || !canCraft(recipe) || !hasRoomForProduct(recipe)) {
        return nullptr;
    }
    // canCraft counts by ingredientKeys and countOfIngredient, while the removal makes one call
    // for each entry here; the recipe's lists must agree, or the cost would differ from what was
    // checked.
    KFArray* keys = recipe->recipeItemKeys();
    for (u32 i = 0; i < keys->count(); i++) {
        if (Item* ingredient = itemForKeyObject(keys->objectAtIndex(i))) {
            mInventory->removeItem(ingredient);
        }
    }
    return product;
}

// The inventory's report to its delegate: the party learns the recipes the item names. A key
// without a recipe needs no check here, since addKnownCraftingRecipe ignores null.
void Party::inventoryDidAddItem(Inventory*, Item* item) {
    KFArray* keys = item ? item->recipes() : nullptr;
    for (u32 i = 0; keys && i < keys->count(); i++) {
        if (const KFString* key = dynamic_cast<const KFString*>(keys->objectAtIndex(i))) {
            addKnownCraftingRecipe(CraftingLibrary::sharedLibrary()->recipeForKey(*key));
        }
    }
}

// Saved form.

void Party::restoreState(KFDictionary* state) {
    // Each part is replaced only if the state has it, so a partial state leaves the rest of the
    // party as it was. Nothing here asks isRestorableState; a caller that wants damaged saves
    // refused must ask first.
    if (!state) {
        return;
    }
    if (KFObject* gold = state->objectForKey("gold")) {
        // Gold is unsigned and written as a signed 32-bit number: below 0 is a purse of 2^31 or
        // more, which the game holds as its most.
        double value = gold->doubleValue();
        // Adding 2^32 undoes the signed writing: -1 becomes 4294967295 and -2147483648 becomes
        // 2147483648. A figure below -2^32 stays negative and ends as 0.
        double purse = value < 0.0 ? value + 4294967296.0 : value;
        // Converting NaN or a double beyond the integer's range is undefined in C++, so both are
        // settled before the cast.
        setGold(std::isnan(purse) || purse < 0.0 ? 0 : (purse > (double)kMaximumGold ? (s64)kMaximumGold : (s64)purse));
    }
    if (KFArray* keys = arrayValueForKey(state, "items")) {
        // The list is the whole content of the inventory, not an addition to what was held.
        mInventory->removeAllItems();
        for (u32 i = 0; i < keys->count(); i++) {
            if (Item* item = itemForKeyObject(keys->objectAtIndex(i))) {
                mInventory->addItem(item);
            } else if (const KFString* key = dynamic_cast<const KFString*>(keys->objectAtIndex(i))) {
                // A key the item library lacks is handed to the inventory instead of being
                // dropped; an entry that is not a string is skipped.
                mInventory->keepUnknownItem(*key);
            }
        }
    }
    if (KFDictionary* inventory = dynamic_cast<KFDictionary*>(state->objectForKey("inventory"))) {
        mInventory->restoreState(inventory);
        mInventory->assignStealRatesFromPrices();
    }
    // This follows the items because adding them can teach recipes through inventoryDidAddItem.
    // restoreRecipes clears that list first, so the saved one has the last word.
    if (KFArray* keys = arrayValueForKey(state, "knownCraftingRecipes")) {
        restoreRecipes(keys);
    }
    restoreCombatants(state);
    fillReserveList();
}

bool Party::isRestorableState(const KFDictionary* state) {
    return state && damagedPart(state).length() == 0;
}

// Gives the dotted path of the first damage found, or an empty text if there is none. The party's
// own fields are checked first, then the inventory, then the members, each inner path getting its
// container's name in front.
KFString Party::damagedPart(const KFDictionary* state) {
    if (const char* field = damagedFieldOfForm(state, SavedFormParty)) {
        return KFString(field);
    }
    KFDictionary* inventory = dynamic_cast<KFDictionary*>(state->objectForKey("inventory"));
    KFString part = inventory ? Inventory::damagedPart(inventory) : KFString("");
    if (part.length() > 0) {
        return KFString("inventory.").stringByAppendingString(part);
    }
    KFDictionary* members = dynamic_cast<KFDictionary*>(state->objectForKey("allCombatants"));
    KFDictionary* older = dynamic_cast<KFDictionary*>(state->objectForKey("combatant"));
    if (!members) {
        // A lone "combatant" entry stands for the whole party when there is no dictionary of
        // members, as in restoreCombatants. With neither, the missing dictionary is what gets
        // named.
        part = older ? Combatant::damagedPart(older) : KFString("");
        return older ? (part.length() > 0 ? KFString("combatant.").stringByAppendingString(part) : part)
                     : KFString("allCombatants");
    }
    return damagedMembers(state, members);
}

// A member of another type or damaged, or a marching order that names a member the party does
// not hold. An empty or missing order is the party a cut-scene leaves between taking its last
// member out and bringing the next in: every member waits in reserve, as the restore puts them.
KFString Party::damagedMembers(const KFDictionary* state, const KFDictionary* members) {
    KFArray keys = members->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        const KFString* key = dynamic_cast<const KFString*>(keys.objectAtIndex(i));
        KFDictionary* member = dynamic_cast<KFDictionary*>(members->objectForKey(keys.objectAtIndex(i)));
        if (!key || !member) {
            // A key that is not a string cannot be put into the path, so only the container is
            // named.
            return key ? KFString::stringWithFormat("allCombatants.%s", key->cString()) : KFString("allCombatants");
        }
        KFString part = Combatant::damagedPart(member);
        if (part.length() > 0) {
            return KFString::stringWithFormat("allCombatants.%s.%s", key->cString(), part.cString());
        }
    }
    KFArray* order = arrayValueForKey(state, "activeCombatants");
    for (u32 i = 0; order && i < order->count(); i++) {
        // The index counts from 0: if the third name in the order has no member, the answer is
        // "activeCombatants.2". A name given twice is not damage, since savedActiveMembers drops
        // the repeat.
        if (!members->objectForKey(order->objectAtIndex(i))) {
            return KFString::stringWithFormat("activeCombatants.%u", i);
        }
    }
    // A dictionary without members passes both checks above when the order is empty, yet a party
    // of nobody counts as damaged.
    return keys.count() == 0 ? KFString("allCombatants") : KFString("");
}

// Keys the crafting library lacks are set aside as they are, and stateDictionary writes them back
// after the known ones, so loading and saving does not lose them.
void Party::restoreRecipes(KFArray* keys) {
    mKnownCraftingRecipes.removeAllObjects();
    mUnknownRecipeKeys.removeAllObjects();
    for (u32 i = 0; i < keys->count(); i++) {
        const KFString* key = dynamic_cast<const KFString*>(keys->objectAtIndex(i));
        CraftingRecipe* recipe = key ? CraftingLibrary::sharedLibrary()->recipeForKey(*key) : nullptr;
        if (recipe) {
            addKnownCraftingRecipe(recipe);
        } else if (key && !mUnknownRecipeKeys.containsObject(key)) {
            mUnknownRecipeKeys.addObject(keys->objectAtIndex(i));
        }
    }
}

// Links are cleared while the dictionary still holds the members; once it and the lists are
// emptied, the last reference to a member may be gone.
void Party::dropAllCombatants() {
    KFArray keys = mAllCombatants.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        static_cast<Combatant*>(mAllCombatants.objectForKey(keys.objectAtIndex(i)))->setParty(nullptr);
    }
    mAllCombatants.removeAllObjects();
    mActiveCombatants.removeAllObjects();
    mReserveCombatants.removeAllObjects();
}

void Party::restoreCombatants(KFDictionary* state) {
    KFDictionary* saved = dictionaryValueForKey(state, "allCombatants");
    KFDictionary* older = dictionaryValueForKey(state, "combatant");
    // A state without members in either form keeps the present ones; they are dropped only when
    // there is something to take their place.
    if (!saved && !older) {
        return;
    }
    dropAllCombatants();
    // Each saved member's entry beside the member made from it: the marching order is made of
    // the entries savedActiveMembers gives.
    auto entries = KFRef<KFArray>::adopt(new KFArray());
    auto made = KFRef<KFArray>::adopt(new KFArray());
    if (!saved) {
        // The lone entry has no key, so addRestoredMember files it under the member's own
        // identifier.
        addRestoredMember(older, nullptr, entries, made);
    }
    KFArray keys = saved ? saved->allKeys() : KFArray();
    for (u32 i = 0; i < keys.count(); i++) {
        KFDictionary* entry = dictionaryValueForKey(saved, keys.objectAtIndex(i));
        if (entry && keys.objectAtIndex(i)->objectType() == KFObjectTypeString) {
            addRestoredMember(entry, keys.objectAtIndex(i), entries, made);
        }
    }
    KFRef<KFArray> active = savedActiveMembers(state);
    // The outer loop follows the marching order, not the dictionary's. With entries for a and b
    // and the order b, a, the active list gets made[1] and then made[0].
    for (u32 i = 0; i < active->count(); i++) {
        for (u32 j = 0; j < entries->count(); j++) {
            // Compares pointers: savedActiveMembers must hand out the very dictionaries of this
            // state, not copies, or no member would become active.
            if (entries->objectAtIndex(j) == active->objectAtIndex(i)) {
                mActiveCombatants.addObject(made->objectAtIndex(j));
            }
        }
    }
}

void Party::addRestoredMember(KFDictionary* entry, KFObject* key, KFArray* entries, KFArray* made) {
    auto member = KFRef<Combatant>::adopt(new Combatant());
    // The restore comes before admit, which holds the restored figures within their ranges, and
    // before the identifier is read as a substitute for a missing key.
    member->restoreState(entry);
    member->setParty(this);
    const KFString* name = dynamic_cast<const KFString*>(key);
    admit(member, name ? *name : member->identifier());
    // Both arrays grow together, because restoreCombatants takes the same index to mean the same
    // member in each.
    entries->addObject(entry);
    made->addObject(member);
}

// The rule of the restore above, on the saved form alone: the slot summaries and the title's
// read-ahead find the members a loaded game would lead with, whichever form the save has.
KFRef<KFArray> Party::savedActiveMembers(const KFDictionary* state) {
    auto members = KFRef<KFArray>::adopt(new KFArray());
    KFDictionary* all = dictionaryValueForKey(state, "allCombatants");
    if (!all) {
        if (KFDictionary* older = dictionaryValueForKey(state, "combatant")) {
            members->addObject(older);
        }
        return members;
    }
    // A damaged save may name a member twice, or one it does not hold; the order lists each
    // member held once.
    KFArray* order = arrayValueForKey(state, "activeCombatants");
    auto named = KFRef<KFArray>::adopt(new KFArray());
    for (u32 i = 0; order && i < order->count(); i++) {
        KFObject* key = order->objectAtIndex(i);
        KFDictionary* member = key->objectType() == KFObjectTypeString ? dictionaryValueForKey(all, key) : nullptr;
        // Repeats are recognised by key, so an order of a, b, a gives a, b.
        if (member && !named->containsObject(key)) {
            named->addObject(key);
            members->addObject(member);
        }
    }
    return members;
}

// Null when nobody is active. The dictionary returned is held by the state, not by the caller, so
// it is good only as long as the state is.
KFDictionary* Party::savedLeadingMember(const KFDictionary* state) {
    KFRef<KFArray> members = savedActiveMembers(state);
    return members->count() > 0 ? static_cast<KFDictionary*>(members->objectAtIndex(0)) : nullptr;
}

// Makes the reserve whatever the active list leaves over, so the active list must be final first.
// The order comes from the dictionary's keys, and any earlier reserve order is lost.
void Party::fillReserveList() {
    mReserveCombatants.removeAllObjects();
    KFArray keys = mAllCombatants.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* member = mAllCombatants.objectForKey(keys.objectAtIndex(i));
        if (!mActiveCombatants.containsObject(member)) {
            mReserveCombatants.addObject(member);
        }
    }
}

KFDictionary Party::stateDictionary() const {
    KFDictionary state(8);
    state.setIntForKey((s32)mGold, "gold");
    state.setObjectForKey(KFRef<KFDictionary>::adopt(new KFDictionary(mInventory->stateDictionary())),
                          "inventory");
    // Recipes are saved as keys alone; restoreRecipes finds the objects again in the crafting
    // library.
    auto recipes = KFRef<KFArray>::adopt(new KFArray(mKnownCraftingRecipes.count()));
    for (u32 i = 0; i < mKnownCraftingRecipes.count(); i++) {
        recipes->addObject(static_cast<CraftingRecipe*>(mKnownCraftingRecipes.objectAtIndex(i))->key());
    }
    recipes->addObjectsFromArray(mUnknownRecipeKeys, false);
    state.setObjectForKey(recipes, "knownCraftingRecipes");
    auto members = KFRef<KFDictionary>::adopt(new KFDictionary(mAllCombatants.count()));
    KFArray keys = mAllCombatants.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        Combatant* member = static_cast<Combatant*>(mAllCombatants.objectForKey(keys.objectAtIndex(i)));
        members->setObjectForKey(KFRef<KFDictionary>::adopt(new KFDictionary(member->stateDictionary())),
                                 keys.objectAtIndex(i));
    }
    state.setObjectForKey(members, "allCombatants");
    // The active list names members by the keys they are saved under, which the restore looks
    // up: the identifier, unless an older or hand-made save keyed a member otherwise.
    auto active = KFRef<KFArray>::adopt(new KFArray(mActiveCombatants.count()));
    for (u32 i = 0; i < mActiveCombatants.count(); i++) {
        Combatant* member = static_cast<Combatant*>(mActiveCombatants.objectAtIndex(i));
        KFObject* key = memberKey(keys, member);
        if (key) {
            active->addObject(key);
        } else {
            // Reached only if the dictionary does not hold this active member, so that there is no
            // stored key to name it by.
            active->addObject(member->identifier());
        }
    }
    state.setObjectForKey(active, "activeCombatants");
    return state;
}

// Looks from object to key by comparing pointers, so two members with equal contents are not
// confused. The keys passed in must be those of mAllCombatants.
KFObject* Party::memberKey(const KFArray& keys, KFObject* member) const {
    for (u32 i = 0; i < keys.count(); i++) {
        if (mAllCombatants.objectForKey(keys.objectAtIndex(i)) == member) {
            return keys.objectAtIndex(i);
        }
    }
    return nullptr;
}

Party::~Party() {
    // Members may outlive the party (a battle or a script holds them): their link must not dangle.
    dropAllCombatants();
    mKnownCraftingRecipes.removeAllObjects();
    // The inventory is reference counted and may have other holders; it must not go on reporting
    // to a party that is gone.
    mInventory->setDelegate(nullptr);
}

// False if there is no party or the library has no such item. Only the shared inventory is
// searched, not what members may carry themselves.
bool partyHasItem(const KFString& key) {
    ItemLibrary* library = ItemLibrary::sharedLibrary();
    Item* item = library ? library->itemForKey(key) : nullptr;
    Party* party = Party::sharedParty();
    return item && party && party->inventory()->items().containsObject(item);
}

// Restores the active members alone; those in reserve keep their hit points, magic points and
// status.
void restParty() {
    Party* party = Party::sharedParty();
    if (!party)
        return;
    const KFArray& members = party->activeCombatants();
    for (u32 i = 0; i < members.count(); i++) {
        Combatant* member = static_cast<Combatant*>(members.objectAtIndex(i));
        member->setHitPoints(member->maximumHitPoints());
        member->setMagicPoints(member->maximumMagicPoints());
        member->clearStatus();
    }
    updateTextboxImageSet();
}
