#pragma once
// ScriptSaveFunctions: the script functions that reach the save dictionary and the death of
// the party ("die", "updateSaveData", "commitSaveData", "load"). Each does nothing without a
// running game.
#include "game/flow/ScriptWorkCharge.h"
#include "game/rules/SavedShares.h"

class KFDictionary;
struct lua_State;

namespace ScriptSaveFunctions {

// What each function's work costs, for each call and for each byte of the save (as
// GameVariables::measuredBytes counts it), measured by the main thread's time of UpdateTheSave,
// CommitTheSave (besides the save screen, charged as a screen made) and ReloadASave (the two
// steps of the reload "load" asks for) against an instruction's: the save's printing and
// writing run on workers and hold no game step. "die" opens the respawn map, a load's fixed
// part. A commit's fixed part is also held to the whole call as a script makes it by the
// process's CPU time (ScriptFunctionCharge/commitSaveData: the worker that prints the save
// started, the screen made), which measured up to 267,000 with the screen's 150,000 and the
// call's own. The figures are SavedShares', which holds the shares of the save to them.
// The calling script is charged each call's own part; the work for the save's bytes and objects
// is the engine's, counted against the save functions' own budget of the step
// (GameSaveKeeper::takeSaveWork), which the fullest save within the shares fits.
constexpr ScriptWorkCharge kUpdateSaveCharge{SavedShares::kUpdate.perCall, SavedShares::kUpdate.perByte};
constexpr ScriptWorkCharge kCommitSaveCharge{SavedShares::kCommit.perCall, SavedShares::kCommit.perByte};
constexpr ScriptWorkCharge kLoadCharge{SavedShares::kLoad.perCall, SavedShares::kLoad.perByte};
// Committing and loading also cost for each object of the save (each copied for the worker,
// measured, held), besides its bytes: a save of many small values costs more than one of the same
// bytes in a few large ones. Measured from the same cases, a megabyte in small values against one
// in large ones. An object's cost is the difference of two such differences, so it moves most from
// one recording to the next: each is the largest of several recordings, rounded up. Loading
// costs more an object than committing, so a commit is refused where the load would overrun.
constexpr double kCommitObjectInstructions = SavedShares::kCommit.perObject;
constexpr double kLoadObjectInstructions = SavedShares::kLoad.perObject;

// What committing and what loading a save cost, counted together: the one measure by which a
// commit is refused when the load of the same save would overrun the save functions' budget.
struct SaveCharges {
    double commit;
    double load;
};
SaveCharges saveCharges(KFDictionary* save);
// Whether the reload of a save of these charges stays within the save functions' own budget (a
// save within the shares always does; an older save past them may not).
bool loadFitsItsBudget(const SaveCharges& charges);

int die(lua_State* state);
// (respawn point?, message?): mode 1 with true, else mode 2; no entrance.
int updateSaveData(lua_State* state);
// The save screen; the map script continues in "onSaveCompleted" or "onSaveCancelled".
int commitSaveData(lua_State* state);
int load(lua_State* state);

} // namespace ScriptSaveFunctions
