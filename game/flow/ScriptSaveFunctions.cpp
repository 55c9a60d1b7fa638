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

namespace {

// The bytes of the save dictionary, which updating, writing and loading the game copy whole.
double saveBytes(GameViewController* game) {
    return double(GameVariables::measuredBytes(game->saveKeeper()->saveData()));
}

// What committing or loading the save costs: its bytes and its objects.
double saveCharge(GameViewController* game, const ScriptWorkCharge& charge, double perObject) {
    u64 objects = 0;
    double bytes = double(GameVariables::measuredBytes(game->saveKeeper()->saveData(), &objects));
    return charge.instructionsFor(bytes) + perObject * double(objects);
}

} // namespace

int ScriptSaveFunctions::die(lua_State* state) {
    lua_settop(state, 0);
    if (GameViewController* game = GameViewController::sharedController()) {
        // A death opens the respawn map, at once when a transition is already up: the map's
        // part of a load.
        ScriptSandbox::chargeInstructions(state, kLoadCharge.perCall);
        game->saveKeeper()->playerDied();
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
    if (jsonPrintedBytesBound(&message, 1) > GameSaveData::kRespawnMessageBytesCap)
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
        ScriptSandbox::chargeEngineWork(state, 0, 1);
        ScriptSandbox::chargeInstructions(state, saveCharge(game, kCommitSaveCharge, kCommitObjectInstructions));
        game->saveKeeper()->commitSaveData(game->saveKeeper());
    }
    return 0;
}

int ScriptSaveFunctions::load(lua_State* state) {
    lua_settop(state, 0);
    if (GameViewController* game = GameViewController::sharedController()) {
        ScriptSandbox::chargeInstructions(state, saveCharge(game, kLoadCharge, kLoadObjectInstructions));
        game->saveKeeper()->reloadSaveData();
    }
    return 0;
}
