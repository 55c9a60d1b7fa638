#pragma once
// SavedShares: what a save may hold and what its work costs, in one place, so that the shares
// scripts fill and the budget of the functions that update, write and read the save are one
// rule. The stores whose contents go into the save (game variables, quest steps, the respawn
// message) count what scripts put there in values, the unit a designer writes them in, and in
// bytes of text; the save's work for the fullest save within those shares is proven below, at
// compile time, to fit the save functions' own budget. Stores that never reach the save keep
// their own, lighter measure.
#include "foundation/KFTypes.h"

namespace SavedShares {

// One script call's instruction budget, and what comes on top of an engine function's fixed
// charge in it: the call's own count and the few instructions of the script around it, counted a
// hook's interval at a time (the sandbox's figures; it checks that they are these).
constexpr double kCallBudget = 10000000;
constexpr double kBesideTheWork = 2500 + 1000;

// What updating, committing and loading a save cost, in instructions' time: a part for each call,
// each byte of the save (as GameVariables::measuredBytes counts it) and each object of it.
// Measured by bench ScriptFunctionCharge's save cases (see ScriptSaveFunctions).
struct WorkCost {
    double perCall;
    double perByte;
    double perObject;

    constexpr double of(double bytes, double objects) const { return perCall + perByte * bytes + perObject * objects; }
};
constexpr WorkCost kUpdate{26000, 0.11, 0};
constexpr WorkCost kCommit{320000, 0.10, 130};
constexpr WorkCost kLoad{1610000, 0.19, 460};

// A save lands whole in one entry of the store, which keeps a file of kSavedBytes; the parts
// scripts fill have shares of text that fit it together, and kOtherPartsBytes is left for the
// party, the place and the rest.
constexpr u64 kSavedBytes = 16u << 20;
constexpr u64 kVariablesBytes = 8u << 20;
constexpr u64 kQuestStepsBytes = 6u << 20;
constexpr u64 kRespawnMessageBytes = 1u << 20;
constexpr u64 kOtherPartsBytes = 1u << 20;
constexpr u64 kScriptFilledBytes = kVariablesBytes + kQuestStepsBytes + kRespawnMessageBytes;
static_assert(kScriptFilledBytes + kOtherPartsBytes <= kSavedBytes, "the parts scripts fill must fit one save");

// The shares in values. A game variable a script sets counts one value (its key and a number or
// a text), and one more for each item of a list and each entry of a dictionary inside it: a
// designer's flags for chests opened, people met and tiles explored reach tens of thousands.
// Each such value is at most two objects of the save (a key and what it names).
constexpr u64 kVariablesValues = 40000;
constexpr u64 kObjectsPerVariablesValue = 2;
// The quest log counts a value for each step and for each quest's title. A quest of one step
// holds eight objects (the quest, its list of steps, its three keys, the flag, the title and the
// step): four a value at most.
constexpr u64 kQuestLogValues = 10000;
constexpr u64 kObjectsPerQuestLogValue = 4;
static_assert(kVariablesValues >= 40000, "the variables hold tens of thousands of a designer's flags");

// The most objects the rest of a save holds: the largest party the game's content can make
// (every member it has, each with every spell and every slot worn, every item, every recipe),
// the place, the save's own keys and the game's own records. The game's tests build that party
// and hold its save to this, and to kOtherPartsBytes (today it holds about a third of the objects).
constexpr u64 kOtherPartsObjects = 2048;
// What the save's measure counts for an object besides a string's bytes.
constexpr u64 kMeasuredObjectBytes = 32;

// The fullest save within the shares: every share full of text and of its smallest values, the
// rest at its bounds.
constexpr double kFullestSaveBytes = double(kScriptFilledBytes + kOtherPartsBytes);
constexpr double kFullestSaveObjects = double(kVariablesValues * kObjectsPerVariablesValue +
                                              kQuestLogValues * kObjectsPerQuestLogValue + 1 + kOtherPartsObjects);
constexpr double worstCost(const WorkCost& cost) {
    return cost.of(kFullestSaveBytes, kFullestSaveObjects);
}

// The save functions' work is the engine's, bounded by the shares, as a map's opening is: the
// calling script is charged each call's own part, and the work for the save's bytes and objects
// counts against this budget of its own, shared by the save functions of one game step (the
// reload "load" asks for runs at the start of the next step, outside every script's call). The
// fullest save within the shares is updated and committed in one step and loaded in one.
constexpr double kSaveWorkBudget = 64000000;
static_assert(worstCost(kLoad) <= kSaveWorkBudget, "the fullest save within the shares must load within the budget");
static_assert(worstCost(kUpdate) + worstCost(kCommit) <= kSaveWorkBudget,
              "the fullest save within the shares must be updated and committed in one step");
static_assert(kLoad.perCall + kBesideTheWork <= kCallBudget && kCommit.perCall + kBesideTheWork <= kCallBudget,
              "each save function's own part fits one call");

} // namespace SavedShares
