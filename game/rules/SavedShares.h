#pragma once
// SavedShares: what a save may hold and what reading it back costs a script, in one place, so
// that the shares scripts fill and the charges of the script functions that write and read the
// save are one rule: whatever the shares let scripts put in a save, one "load" call reads back
// and one "commitSaveData" call writes, each within one call's instruction budget. The stores
// whose contents go into the save (game variables, quest steps, the respawn message) count each
// value and key they hold at kValueBytes at least; the bound that follows is proven below, at
// compile time. Stores that never reach the save keep their own, lighter measure.
#include "foundation/KFTypes.h"

namespace SavedShares {

// One script call's instruction budget, and what comes on top of a save function's work in it:
// the call's own charge and the few instructions of the script around it, counted a hook's
// interval at a time (the sandbox's figures; it checks that they are these).
constexpr double kCallBudget = 10000000;
constexpr double kBesideTheWork = 2500 + 1000;

// What committing and what loading a save charge the calling script, in instructions: a part for
// each call, each byte of the save (as GameVariables::measuredBytes counts it) and each object
// of it. Measured by bench ScriptFunctionCharge's save cases (see ScriptSaveFunctions).
struct WorkCost {
    double perCall;
    double perByte;
    double perObject;

    constexpr double of(double bytes, double objects) const { return perCall + perByte * bytes + perObject * objects; }
};
constexpr WorkCost kCommit{320000, 0.10, 130};
constexpr WorkCost kLoad{1610000, 0.19, 460};

// A save lands whole in one entry of the store, which keeps a file of kSavedBytes; the parts
// scripts fill have shares that fit it together, and kOtherPartsBytes is left for the party,
// the place and the rest.
constexpr u64 kSavedBytes = 16u << 20;
constexpr u64 kVariablesBytes = 8u << 20;
constexpr u64 kQuestStepsBytes = 6u << 20;
constexpr u64 kRespawnMessageBytes = 1u << 20;
constexpr u64 kOtherPartsBytes = 1u << 20;
constexpr u64 kScriptFilledBytes = kVariablesBytes + kQuestStepsBytes + kRespawnMessageBytes;
static_assert(kScriptFilledBytes + kOtherPartsBytes <= kSavedBytes, "the parts scripts fill must fit one save");

// The most objects the rest of a save holds: the largest party the game's content can make
// (every member it has, each with every spell and every slot worn, every item, every recipe),
// the place and the save's own keys. The game's tests build that party and hold its save to
// this, and to kOtherPartsBytes (today it holds about a third of the objects).
constexpr u64 kOtherPartsObjects = 2048;
// What the save's measure counts for an object besides a string's bytes.
constexpr u64 kMeasuredObjectBytes = 32;

// What a value held at `valueBytes` an object costs at most for each byte of a share: a share
// full of the smallest objects, or of one long text's bytes, whichever costs more.
constexpr double costPerShareByte(const WorkCost& cost, double valueBytes) {
    double ofObjects = (cost.perByte * kMeasuredObjectBytes + cost.perObject) / valueBytes;
    return ofObjects > cost.perByte ? ofObjects : cost.perByte;
}

// The most a save within the shares costs: the rest at its bounds, every share full.
constexpr double worstCost(const WorkCost& cost, double valueBytes) {
    return cost.of(double(kOtherPartsBytes), double(kOtherPartsObjects)) +
           costPerShareByte(cost, valueBytes) * double(kScriptFilledBytes);
}

// The least weight of a saved object that keeps the fullest save within one "load" call.
constexpr u64 leastValueBytes() {
    double room = kCallBudget - kBesideTheWork - kLoad.of(double(kOtherPartsBytes), double(kOtherPartsObjects));
    double perObject = kLoad.perByte * kMeasuredObjectBytes + kLoad.perObject;
    return u64(perObject * double(kScriptFilledBytes) / room) + 1;
}

// What each value and key a saved store holds counts toward its share at least (its bytes
// beside): about a kilobyte, so the game variables' share holds about 8,000 small values.
constexpr u64 kValueBytes = leastValueBytes();
static_assert(kValueBytes >= kMeasuredObjectBytes, "a saved value weighs at least what the save's measure counts");
static_assert(worstCost(kLoad, double(kValueBytes)) + kBesideTheWork <= kCallBudget,
              "the fullest save within the shares must load in one call");
static_assert(worstCost(kCommit, double(kValueBytes)) <= worstCost(kLoad, double(kValueBytes)),
              "a save one call loads, one call commits");

} // namespace SavedShares
