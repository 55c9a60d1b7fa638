#include "game/flow/ScriptSaveFunctions.h"

#include <lua.hpp>

#include "foundation/KFJSONPropertyList.h"
#include "foundation/KFString.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/rules/GameVariables.h"

static_assert(SavedShares::kCallBudget == ScriptSandbox::kInstructionBudget &&
                  SavedShares::kBesideTheWork == ScriptSandbox::kEngineCallInstructions + ScriptSandbox::kHookInterval,
              "the save's shares are held to the budget of the calls that save and load");

namespace {

// The bytes of the save dictionary, which updating, writing and loading the game copy whole.
double saveBytes(GameViewController* game) {
    return double(GameVariables::measuredBytes(game->saveKeeper()->saveData()));
}

} // namespace

ScriptSaveFunctions::SaveCharges ScriptSaveFunctions::saveCharges(KFDictionary* save) {
    u64 objects = 0;
    double bytes = double(GameVariables::measuredBytes(save, &objects));
    SaveCharges charges;
    charges.commit = kCommitSaveCharge.instructionsFor(bytes) + kCommitObjectInstructions * double(objects);
    charges.load = kLoadCharge.instructionsFor(bytes) + kLoadObjectInstructions * double(objects);
    return charges;
}

bool ScriptSaveFunctions::loadFitsOneCall(const SaveCharges& charges) {
    // The call's own count and the few instructions of the script around it (counted a hook's
    // interval at a time) come on top of the work.
    double beside = ScriptSandbox::kEngineCallInstructions + ScriptSandbox::kHookInterval;
    return charges.load + beside <= double(ScriptSandbox::instructionBudget());
}

int ScriptSaveFunctions::die(lua_State* state) {
    lua_settop(state, 0);
    if (GameViewController* game = GameViewController::sharedController()) {
        // A death opens the respawn map, at once when a transition is already up: the map's
        // part of a load. It comes at the next step: it ends every screen, and the cue that
        // asked may belong to one of them.
        ScriptSandbox::chargeInstructions(state, kLoadCharge.perCall);
        game->saveKeeper()->playerDiesAfterScripts();
    }
    return 0;
}

int ScriptSaveFunctions::updateSaveData(lua_State* state) {
    bool respawnHere = lua_toboolean(state, 1) != 0;
    KFString message = lua_type(state, 2) == LUA_TSTRING ? scriptStringArgument(state, 2) : KFString("");
    lua_settop(state, 0);
    if (!isKeptByJSONPropertyList(&message))
        return luaL_error(state, "%s", ScriptValueConversion::kUnsavableValueMessage);
    // The message rides in every save from now on: past its share the save would not land.
    u64 printed = jsonPrintedBytesBound(&message, 1);
    u64 weighed = GameVariables::savedBytes(&message);
    if ((printed > weighed ? printed : weighed) > GameSaveData::kRespawnMessageBytesCap)
        return luaL_error(state, "the respawn message would hold more than %d MiB",
                          int(GameSaveData::kRespawnMessageBytesCap >> 20));
    if (GameViewController* game = GameViewController::sharedController()) {
        game->saveKeeper()->updateSaveData(respawnHere ? GameSaveData::kModeSetRespawn
                                                       : GameSaveData::kModeReturnToRespawn,
                                           nullptr, message);
        ScriptSandbox::chargeInstructions(state, kUpdateSaveCharge.instructionsFor(saveBytes(game)));
    }
    return 0;
}

int ScriptSaveFunctions::commitSaveData(lua_State* state) {
    lua_settop(state, 0);
    if (GameViewController* game = GameViewController::sharedController()) {
        SaveCharges charges = saveCharges(game->saveKeeper()->saveData());
        // A save written is a save "load" must take back in one call: refused here, before
        // anything is shown or written, it costs the player nothing already kept.
        if (!loadFitsOneCall(charges))
            return luaL_error(state, "the save holds more values than one load can read back; "
                                     "keep fewer, larger values");
        ScriptSandbox::chargeEngineWork(state, 0, 1);
        ScriptSandbox::chargeInstructions(state, charges.commit);
        game->saveKeeper()->commitSaveData(game->saveKeeper());
    }
    return 0;
}

int ScriptSaveFunctions::load(lua_State* state) {
    lua_settop(state, 0);
    if (GameViewController* game = GameViewController::sharedController()) {
        ScriptSandbox::chargeInstructions(state, saveCharges(game->saveKeeper()->saveData()).load);
        game->saveKeeper()->reloadSaveData();
    }
    return 0;
}
