#pragma once
// Party: the player's side. Every recruited combatant, split into the active list (the
// marching and fighting order, leader first) and the reserve; the inventory its members
// share; the gold; and the crafting recipes it knows. One party is current at a time, and
// most game code reaches it through sharedParty. Saved as a dictionary inside the game's save.
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "game/rules/InventoryDelegate.h"

class Combatant;
class CraftingRecipe;
class Inventory;
class Item;
class Spell;

class Party : public KFObject, public InventoryDelegate {
public:
    // Why canAddCombatant refused.
    enum AddRefusal : u32 { AddAllowed = 0, AddAlreadyMember = 2 };
    // The most gold the party holds: what the save's signed 32-bit number keeps.
    static const u32 kMaximumGold = 0x7fffffff;

    // No members, 100 gold, an empty inventory whose delegate is the party.
    Party();
    Party(const Party&) = delete;
    Party& operator=(const Party&) = delete;

    // Retains the new party and releases the old one; null before the first set.
    static void setSharedParty(Party* party);
    static Party* sharedParty();

    Inventory* inventory() const { return mInventory; }

    // Gold stays within 0 and kMaximumGold. setGold clamps; addGold is the one way every reward,
    // sale and penalty changes it (negative amounts take), saturating at both ends, and says
    // whether the whole amount went in (or came out). A giver that can keep what the purse has
    // no room for asks goldRoom first and gives no more.
    u32 gold() const { return mGold; }
    void setGold(s64 gold);
    bool addGold(s64 amount);
    // How much more gold the purse takes.
    u32 goldRoom() const { return kMaximumGold - mGold; }

    // False, with reason AddAlreadyMember, when a member has the same identifier.
    bool canAddCombatant(Combatant* combatant, u32* reason = nullptr) const;
    // Stores the combatant under its identifier (a member of that identifier leaves both lists)
    // and makes it active or reserve. The caller links it with Combatant::setParty.
    void addCombatant(Combatant* combatant, bool active);
    // Moves a member between the active and reserve lists; nothing for a non-member.
    void setCombatantActive(Combatant* combatant, bool active);
    const KFArray& activeCombatants() const { return mActiveCombatants; }
    const KFArray& reserveCombatants() const { return mReserveCombatants; }
    const KFDictionary& allCombatants() const { return mAllCombatants; }
    // Active members first, then the reserve; null when none has the identifier.
    Combatant* combatantWithIdentifier(const KFString& identifier) const;
    Combatant* activeCombatantWithIdentifier(const KFString& identifier) const;
    Combatant* reserveCombatantWithIdentifier(const KFString& identifier) const;

    // The active member with the most magic points who can cast the spell; never one with none.
    Combatant* bestCasterForSpell(Spell* spell) const;

    // Recipes already known are not added twice.
    void addKnownCraftingRecipe(CraftingRecipe* recipe);
    void removeKnownCraftingRecipe(CraftingRecipe* recipe);
    const KFArray& knownCraftingRecipes() const { return mKnownCraftingRecipes; }
    // A known recipe whose known ingredients the inventory holds, each as often as the recipe
    // names it; a recipe without ingredient keys never.
    bool canCraft(CraftingRecipe* recipe) const;
    // Whether the bag takes one more of the recipe's product once its ingredients are used up.
    bool hasRoomForProduct(CraftingRecipe* recipe) const;
    // Uses the ingredients up and returns the product, or null (also when the bag has no room
    // for it: the ingredients would go for nothing); the caller adds the product.
    Item* craft(CraftingRecipe* recipe);

    // A new item teaches the recipes it names.
    void inventoryDidAddItem(Inventory* inventory, Item* item) override;

    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    // Whether a saved party gives the game a player and loses nothing: at least one member
    // (the members by key, or the older single "combatant"), a marching order (empty or
    // missing: all in reserve) that names only members it holds, and every part of its type
    // and in range.
    static bool isRestorableState(const KFDictionary* state);
    // The member entries of a saved party that its restore makes active, in marching order:
    // those of "allCombatants" that "activeCombatants" names, each once, or, in a party saved
    // with one member alone (no "allCombatants"), its "combatant". Not retained; empty when
    // there is none.
    static KFRef<KFArray> savedActiveMembers(const KFDictionary* state);
    // The first of them, whom the restored party leads with; null when there is none.
    static KFDictionary* savedLeadingMember(const KFDictionary* state);
    // The path of its first damaged part ("allCombatants.Harlo.hitPoints", "gold"); empty when
    // it is sound.
    static KFString damagedPart(const KFDictionary* state);

    ~Party() override;

private:
    static Combatant* combatantIn(const KFArray& list, const KFString& identifier);
    static KFString damagedMembers(const KFDictionary* state, const KFDictionary* members);
    void admit(Combatant* member, const KFString& key);
    void dropAllCombatants();
    void restoreCombatants(KFDictionary* state);
    void addRestoredMember(KFDictionary* entry, KFObject* key, KFArray* entries, KFArray* made);
    void restoreRecipes(KFArray* keys);
    void fillReserveList();
    // The key of allCombatants under which the member is stored; null when it is none of them.
    KFObject* memberKey(const KFArray& keys, KFObject* member) const;

    KFDictionary mAllCombatants;
    KFArray mActiveCombatants;
    KFArray mReserveCombatants;
    KFArray mKnownCraftingRecipes;
    // Keys of known recipes the recipe table lacks, as the save gave them: written back, never
    // offered, known again once the table has them.
    KFArray mUnknownRecipeKeys;
    KFRef<Inventory> mInventory;
    u32 mGold = 100;
};

// Whether the library knows the key and the party's inventory holds that item.
bool partyHasItem(const KFString& key);
// Every active member back to full hit and magic points with no status; the text boxes then
// show the party's condition.
void restParty();
