#include "game/flow/ScriptSaveFunctions.h"

#include <lua.hpp>

#include <cstdio>

#include "foundation/KFJSONPropertyList.h"
#include "foundation/KFString.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/GameViewController.h"
#include "game/flow/QuestLog.h"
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

const char* const kSaveWorkSpent = "the save functions' work of this step is spent (a save within the shares is "
                                   "updated and committed once a step); call again in a later step";

} // namespace

ScriptSaveFunctions::SaveCharges ScriptSaveFunctions::saveCharges(KFDictionary* save) {
    u64 objects = 0;
    double bytes = double(GameVariables::measuredBytes(save, &objects));
    SaveCharges charges;
    charges.commit = kCommitSaveCharge.instructionsFor(bytes) + kCommitObjectInstructions * double(objects);
    charges.load = kLoadCharge.instructionsFor(bytes) + kLoadObjectInstructions * double(objects);
    return charges;
}

bool ScriptSaveFunctions::loadFitsItsBudget(const SaveCharges& charges) {
    return charges.load <= SavedShares::kSaveWorkBudget;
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
    u64 weighed = GameVariables::measuredBytes(&message);
    if ((printed > weighed ? printed : weighed) > GameSaveData::kRespawnMessageBytesCap)
        return luaL_error(state, "the respawn message would hold more than %d MiB",
                          int(GameSaveData::kRespawnMessageBytesCap >> 20));
    if (GameViewController* game = GameViewController::sharedController()) {
        // The work is the save's bytes, as they stand before the update and about as after.
        if (!game->saveKeeper()->takeSaveWork(kUpdateSaveCharge.perUnit * saveBytes(game)))
            return luaL_error(state, "%s", kSaveWorkSpent);
        game->saveKeeper()->updateSaveData(respawnHere ? GameSaveData::kModeSetRespawn
                                                       : GameSaveData::kModeReturnToRespawn,
                                           nullptr, message);
        ScriptSandbox::chargeInstructions(state, kUpdateSaveCharge.perCall);
    }
    return 0;
}

int ScriptSaveFunctions::commitSaveData(lua_State* state) {
    lua_settop(state, 0);
    if (GameViewController* game = GameViewController::sharedController()) {
        GameSaveKeeper* keeper = game->saveKeeper();
        SaveCharges charges = saveCharges(keeper->saveData());
        // A save written is a save "load" must take back: refused here, before anything is shown
        // or written, it costs the player nothing already kept. Only an older save past the
        // shares can be refused so; the words say what to remove.
        if (!loadFitsItsBudget(charges)) {
            // Lua's own format takes no 64-bit counts: the words are made here.
            char words[320];
            snprintf(words, sizeof words,
                     "the save holds more than one load may read back: game variables hold %llu values "
                     "(%llu at most), quest steps %llu (%llu at most); remove some",
                     (unsigned long long)GameVariables::sharedGameVariables()->heldValues(),
                     (unsigned long long)GameVariables::kHeldValuesCap,
                     (unsigned long long)game->scriptBridge()->questLog()->heldValues(),
                     (unsigned long long)QuestLog::kHeldValuesCap);
            return luaL_error(state, "%s", words);
        }
        if (!keeper->takeSaveWork(charges.commit - kCommitSaveCharge.perCall))
            return luaL_error(state, "%s", kSaveWorkSpent);
        ScriptSandbox::chargeEngineWork(state, 0, 1);
        ScriptSandbox::chargeInstructions(state, kCommitSaveCharge.perCall);
        keeper->commitSaveData(keeper);
    }
    return 0;
}

int ScriptSaveFunctions::load(lua_State* state) {
    lua_settop(state, 0);
    if (GameViewController* game = GameViewController::sharedController()) {
        // The reload runs at the start of the next step, once however often it was asked, as
        // the engine's work that the shares bound: the script pays for the map it opens.
        ScriptSandbox::chargeInstructions(state, kLoadCharge.perCall);
        game->saveKeeper()->reloadSaveData();
    }
    return 0;
}
