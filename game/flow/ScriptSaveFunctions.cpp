#include "game/flow/ScriptSaveFunctions.h"

#include <lua.hpp>

#include "foundation/KFString.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameViewController.h"

int ScriptSaveFunctions::die(lua_State* state) {
    lua_settop(state, 0);
    if (GameViewController* game = GameViewController::sharedController()) {
        game->playerDied();
    }
    return 0;
}

int ScriptSaveFunctions::updateSaveData(lua_State* state) {
    bool respawnHere = lua_toboolean(state, 1) != 0;
    const char* text = lua_type(state, 2) == LUA_TSTRING ? lua_tostring(state, 2) : "";
    KFString message(text);
    lua_settop(state, 0);
    if (GameViewController* game = GameViewController::sharedController()) {
        game->updateSaveData(respawnHere ? GameSaveData::kModeSetRespawn : GameSaveData::kModeReturnToRespawn,
                             nullptr, message);
    }
    return 0;
}

int ScriptSaveFunctions::commitSaveData(lua_State* state) {
    lua_settop(state, 0);
    if (GameViewController* game = GameViewController::sharedController()) {
        game->commitSaveData(game);
    }
    return 0;
}

int ScriptSaveFunctions::load(lua_State* state) {
    lua_settop(state, 0);
    if (GameViewController* game = GameViewController::sharedController()) {
        game->reloadSaveData();
    }
    return 0;
}
