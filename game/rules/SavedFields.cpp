#include "game/rules/SavedFields.h"

#include <cfloat>

#include "game/rules/Combatant.h"
#include "game/rules/Inventory.h"

namespace {
const double kLargestInteger = 2147483647.0;
const double kStatistic = Combatant::kMaximumStatistic;
const double kPoints = Combatant::kMaximumPoints;

const SavedField kGame[] = {
    {"map", SavedString},
    {"location", SavedDictionary},
    {"entrance", SavedString},
    {"quests", SavedList},
    {"party", SavedDictionary},
    {"gameVariables", SavedDictionary},
    {"introText", SavedList},
    {"respawnMap", SavedString},
    {"respawnLocation", SavedDictionary},
    {"respawnMessage", SavedString},
    {"saveVersion", SavedNumber},
};

// Gold is unsigned and written as a signed 32-bit number: any word of 32 bits is a purse.
const SavedField kParty[] = {
    {"gold", SavedWord},
    {"items", SavedStringList},
    {"inventory", SavedDictionary},
    {"knownCraftingRecipes", SavedStringList},
    {"allCombatants", SavedDictionary},
    {"activeCombatants", SavedStringList},
    {"combatant", SavedDictionary},
};

const SavedField kInventoryEntry[] = {
    {"item", SavedString},
    // As many as the bag counts of one item: what the game writes is what its reader takes.
    {"count", SavedCount, 1.0, Inventory::kMaximumCount},
    {"stealRate", SavedNumber},
    {"dropRate", SavedNumber},
};

// A member as the game keeps it: points within 0 and their maximum, statistics and maximum
// points as far as growth takes them, at least one hit point's maximum, a level of a table.
const SavedField kMember[] = {
    {"combatantID", SavedString},
    {"name", SavedString},
    {"displayName", SavedString},
    {"class", SavedString},
    {"actor", SavedString},
    {"criticalEffectName", SavedString},
    {"introductionText", SavedString},
    {"groupIntroductionText", SavedString},
    {"defeatText", SavedString},
    {"battleMusic", SavedString},
    {"portrait", SavedString},
    {"magicMenuTitle", SavedString},
    {"level", SavedInteger, 1.0, Combatant::kMaximumLevel},
    {"experience", SavedInteger, 0.0, kLargestInteger},
    {"maximumHitPoints", SavedInteger, 1.0, kPoints},
    {"hitPoints", SavedInteger, 0.0, kPoints, "maximumHitPoints"},
    {"maximumMagicPoints", SavedInteger, 0.0, kPoints},
    {"magicPoints", SavedInteger, 0.0, kPoints, "maximumMagicPoints"},
    {"strength", SavedInteger, 0.0, kStatistic},
    {"agility", SavedInteger, 0.0, kStatistic},
    {"intelligence", SavedInteger, 0.0, kStatistic},
    {"vitality", SavedInteger, 0.0, kStatistic},
    {"luck", SavedInteger, 0.0, kStatistic},
    {"experienceReward", SavedInteger, 0.0, kLargestInteger},
    {"goldReward", SavedInteger, 0.0, kLargestInteger},
    {"strongVersus", SavedFlags},
    {"weakVersus", SavedFlags},
    {"status", SavedFlags},
    {"weapon", SavedString},
    {"helmet", SavedString},
    {"shield", SavedString},
    {"armor", SavedString},
    {"items", SavedList},
    {"spells", SavedStringList},
    {"magicImmunity", SavedNumber},
    {"inescapable", SavedNumber},
    {"battleCommands", SavedList},
    {"captureNames", SavedStringList},
};

const SavedField kLootEntry[] = {
    {"item", SavedString},
    {"stealRate", SavedNumber},
    {"dropRate", SavedNumber},
};

// Play time is seconds played: never below 0.
const SavedField kGameVariables[] = {
    {"playTime", SavedNumber, 0.0, DBL_MAX},
};

template <u32 N> SavedFieldTable tableOf(const SavedField (&fields)[N]) {
    return {fields, N};
}
} // namespace

SavedFieldTable savedFieldsOf(u32 form) {
    switch (form) {
    case SavedFormGame:
        return tableOf(kGame);
    case SavedFormParty:
        return tableOf(kParty);
    case SavedFormInventoryEntry:
        return tableOf(kInventoryEntry);
    case SavedFormMember:
        return tableOf(kMember);
    case SavedFormLootEntry:
        return tableOf(kLootEntry);
    case SavedFormGameVariables:
        return tableOf(kGameVariables);
    default:
        return {nullptr, 0};
    }
}

const char* damagedFieldOfForm(const KFDictionary* state, u32 form) {
    SavedFieldTable table = savedFieldsOf(form);
    return damagedSavedField(state, table.fields, table.count);
}
