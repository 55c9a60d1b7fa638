/*
 * Gives the game's Lua scripts their engine calls: a table pairs global names with C functions and
 * an extra instruction charge, and registration walks it for each new state. The functions defined
 * here share one path: arguments are read off the Lua stack into C++ values, the stack is cleared,
 * the work is done, and results are pushed and counted in the return value. Reading has to come
 * first, because clearing the stack drops the arguments. The running game is looked up afresh in
 * each call that needs it and may be null, while sound, story and achievements go through shared
 * objects that do not depend on it. Larger families of calls are defined in their own classes and
 * only listed in the table.
 */
#include "game/flow/ScriptFunctionLibrary.h"

#include <lua.hpp>

#include <cstdio>

#include "app/Achievement.h"
#include "app/audio/AudioEngine.h"
#include "foundation/KFData.h"
#include "foundation/KFJSONPropertyList.h"
#include "foundation/KFRef.h"
#include "game/flow/DelayedScriptCalls.h"
#include "game/flow/QuestLog.h"
#include "game/flow/ScriptActorFunctions.h"
#include "game/flow/ScriptBattleFunctions.h"
#include "game/flow/ScriptGame.h"
#include "game/flow/ScriptMenuFunctions.h"
#include "game/flow/ScriptOverlayFunctions.h"
#include "game/flow/ScriptPartyFunctions.h"
#include "game/flow/ScriptPathFunctions.h"
#include "game/flow/ScriptRuleFunctions.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/ScriptSaveFunctions.h"
#include "game/flow/ScriptShopFunctions.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/rules/GameVariables.h"
#include "game/world/Map.h"

namespace {

// --- Reading arguments ---------------------------------------------------------------------

KFString stringArgument(lua_State* state, int index) {
    return scriptStringArgument(state, index);
}

KFString nameArgument(lua_State* state, int index) {
    return scriptNameArgument(state, index);
}

// A number beyond the range of a float becomes the infinity of its sign (1e300 is as endless
// as math.huge), rather than a conversion the language leaves undefined.
float floatArgument(lua_State* state, int index) {
    return scriptFloatArgument(state, index);
}

// Compares a position with the stack height, so it has to be asked before lua_settop(state, 0)
// empties the stack. With f("a", nil) the height is 2: position 2 counts as passed although it
// holds nil, and position 3 does not.
bool passed(lua_State* state, int index) {
    return lua_gettop(state) >= index;
}

// --- Modules, delays, the map and the story ------------------------------------------------

struct ModuleRun {
    KFData* text;
    const char* chunkName;
};

// Loads and runs another script in the same state. Nothing here records what was imported, so
// importing a name twice loads and runs it twice. A failure is reported instead of raised, and the
// importing script carries on after the call.
int import(lua_State* state) {
    KFString name = nameArgument(state, 1);
    lua_settop(state, 0);
    // Charged before the look-up, found or not: a loop importing a missing name is a loop of
    // file-system look-ups, not of cheap calls.
    ScriptSandbox::chargeInstructions(state, ScriptSandbox::kImportLookupInstructions);
    // A null path means the name did not resolve to a script. The read is then skipped, and an
    // unresolved name and an unreadable file both end in the one report below.
    KFString path = ScriptSandbox::resolveScriptResource(name);
    auto text = KFRef<KFData>::adopt(path.isNull() ? nullptr : ScriptSandbox::readScriptFile(path));
    if (!text) {
        ScriptSandbox::report(KFString::stringWithFormat("import \"%s\"", name.cString()),
                              "not a script in the resource folders");
        // Zero results: the script gets no value back that would tell it the import failed.
        return 0;
    }
    // Lua takes a chunk name starting with "@" as a file name and puts it before the line in its
    // messages, so "@Common.lua" shows up as "Common.lua:12: ...".
    KFString chunkName = KFString::stringWithFormat("@%s", name.cString());
    // The entry can be refused, and then nothing is loaded. leaveCall belongs to a granted entry
    // only, so it stays inside this branch.
    if (ScriptSandbox::enterCall(name)) {
        // A zero status leaves the compiled chunk on top of the stack, ready to be called with no
        // arguments and no results. Any other status leaves the error message there instead, which
        // is what the report reads.
        if (ScriptSandbox::loadText(state, static_cast<const char*>(text->bytes()), text->length(),
                                    chunkName.cString()) == 0)
            ScriptSandbox::callWithTraceback(state, 0, 0, name);
        else
            ScriptSandbox::report(name, lua_tostring(state, -1));
        // Reached after a run and after a failed load alike, so that each granted entry is closed
        // once.
        ScriptSandbox::leaveCall();
    }
    text = nullptr;
    // Clears whatever the load or the call left behind. A module hands nothing back through
    // import; what it defines reaches the importer through the globals they share.
    lua_settop(state, 0);
    return 0;
}

// Takes the function's name, the delay and then any number of values to hand over later. The name
// is passed on as text, and nothing here checks that such a function exists.
int performFunctionAfterDelay(lua_State* state) {
    KFString name = stringArgument(state, 1);
    float delay = floatArgument(state, 2);
    // The values from position 3 to the top become the stored arguments. A call with five values
    // stores positions 3, 4 and 5; with only two the array stays null, which the game accepts as
    // no arguments.
    auto arguments = KFRef<KFArray>::adopt(
        lua_gettop(state) > 2 ? scriptArgumentArray(state, 3, lua_gettop(state)) : nullptr);
    lua_settop(state, 0);
    ScriptGame* game = ScriptGame::currentGame();
    // Without a running game the request counts as scheduled, so the script sees no error. Only a
    // refusal by the game itself raises one.
    bool scheduled = !game || game->performFunctionAfterDelay(name, arguments, delay);
    // Released by hand because luaL_error does not return here, and raising skips the destructor
    // that would otherwise let the array go. The shift in the message turns bytes into MiB:
    // 8388608 >> 20 is 8.
    arguments = nullptr;
    if (!scheduled)
        return luaL_error(state, "delayed calls would wait more than %d at once or hold more than %d MiB",
                          int(DelayedScriptCalls::kPendingCap), int(DelayedScriptCalls::kHeldBytesCap >> 20));
    return 0;
}

// A map change behind a transition: the shutter unless the script names another.
int openMap(lua_State* state) {
    KFString file = nameArgument(state, 1);
    KFString entrance = nameArgument(state, 2);
    // The default applies only when the third place is absent. An explicit nil there is read as a
    // name like any other argument.
    KFString transition = passed(state, 3) ? nameArgument(state, 3) : KFString("shutter");
    lua_settop(state, 0);
    if (ScriptGame* game = ScriptGame::currentGame())
        game->openMapNamed(file, entrance, transition, true);
    return 0;
}

// Answers with exactly one value in both cases: the map's bare name, or nil when there is no game
// or no map.
int mapName(lua_State* state) {
    lua_settop(state, 0);
    ScriptGame* game = ScriptGame::currentGame();
    Map* map = game ? game->map() : nullptr;
    if (!map) {
        lua_pushnil(state);
        return 1;
    }
    // Keeps the last part of the path and drops its extension, so "maps/town.map" would give
    // "town".
    KFString name = map->path().lastComponentSeparatedByString("/").stringByDeletingPathExtension();
    // lua_pushlstring needs a valid pointer even for no bytes, hence the "" in place of a null
    // cString. The explicit length keeps the text whole even if it contains a zero byte.
    lua_pushlstring(state, name.cString() ? name.cString() : "", name.byteLength());
    return 1;
}

// Reads the shared game variables directly, so it answers with a string even when no game is
// running.
int story(lua_State* state) {
    lua_settop(state, 0);
    KFString key = GameVariables::sharedGameVariables()->story();
    lua_pushlstring(state, key.cString() ? key.cString() : "", key.byteLength());
    return 1;
}

int print(lua_State* state) {
    // Script output is not shown anywhere; the argument is still read as a string.
    lua_tolstring(state, 1, nullptr);
    lua_settop(state, 0);
    return 0;
}

// --- Music and sound -----------------------------------------------------------------------

int setBackgroundMusic(lua_State* state) {
    // No argument and an empty name mean the same thing: stop the music.
    KFString name = passed(state, 1) ? nameArgument(state, 1) : KFString("");
    lua_settop(state, 0);
    ScriptGame* game = ScriptGame::currentGame();
    // The map is told the name before the engine is asked to play it, so it gets the name even if
    // playMusic then returns false. Without a game or a map the engine is still driven.
    if (Map* map = game ? game->map() : nullptr)
        map->setBackgroundMusic(name);
    // A change to another piece opens it to play (and reads it, unless it is the one just left).
    if (name.byteLength() > 0 && AudioEngine::sharedEngine()->playMusic(name))
        ScriptSandbox::chargeInstructions(state, ScriptSandbox::kMusicChangeInstructions);
    else if (name.byteLength() == 0)
        AudioEngine::sharedEngine()->stopMusic();
    return 0;
}

// Only the name is required: the loop value defaults to 0 and the volume to full, 1.0.
int playSoundEffect(lua_State* state) {
    KFString name = nameArgument(state, 1);
    s32 loop = passed(state, 2) ? s32(scriptCountArgument(state, 2)) : 0;
    float volume = passed(state, 3) ? floatArgument(state, 3) : 1.0f;
    lua_settop(state, 0);
    ScriptGame* game = ScriptGame::currentGame();
    // Only a game that is running without save data keeps the effect silent. With no game at all
    // the test fails and the sound is played.
    if (game && game->hasNoSaveData())
        return 0;
    AudioEngine::sharedEngine()->playSound(name, loop, volume);
    return 0;
}

int setBackgroundMusicLocked(lua_State* state) {
    // Lua's truth rules apply: nil, false and a missing argument unlock, while any other value
    // locks, including 0 and the empty string.
    bool locked = lua_toboolean(state, 1) != 0;
    lua_settop(state, 0);
    if (ScriptGame* game = ScriptGame::currentGame())
        game->setBackgroundMusicLocked(locked);
    return 0;
}

// --- The game as a whole -------------------------------------------------------------------

int quit(lua_State* state) {
    lua_settop(state, 0);
    // The false means that a script's quit does not ask for a save first; a script that wants one
    // has to call for it itself.
    ScriptFunctionLibrary::quitGame(false);
    return 0;
}

int setShakeMagnitude(lua_State* state) {
    // Both axes are read before the stack is cleared and reach the game in one call, so a script
    // cannot change one and leave the other as it was.
    float x = scriptMagnitudeArgument(state, 1);
    float y = scriptMagnitudeArgument(state, 2);
    lua_settop(state, 0);
    if (ScriptGame* game = ScriptGame::currentGame())
        game->setShakeMagnitude(x, y);
    return 0;
}

int setOverlayLayerHidden(lua_State* state) {
    // The same truth rules as for the music lock: setOverlayLayerHidden(0) hides the layer,
    // because 0 is true in Lua.
    bool hidden = lua_toboolean(state, 1) != 0;
    lua_settop(state, 0);
    if (ScriptGame* game = ScriptGame::currentGame())
        game->setOverlayLayerHidden(hidden);
    return 0;
}

// Can fail in two ways, both raised as Lua errors: a text the save format would not keep, or a
// step the quest log refuses. Success returns nothing.
int addQuestStep(lua_State* state) {
    KFString title = stringArgument(state, 1);
    KFString step = stringArgument(state, 2);
    lua_settop(state, 0);
    // Checked before the game is looked up, so an unsavable title or step is an error even when no
    // game is running.
    if (!isKeptByJSONPropertyList(&title) || !isKeptByJSONPropertyList(&step))
        return luaL_error(state, "%s", ScriptValueConversion::kUnsavableValueMessage);
    ScriptGame* game = ScriptGame::currentGame();
    if (game && !game->addQuestStep(title, step)) {
        // The words leave the call on the stack: raising an error skips the text's destructor.
        char words[256];
        // snprintf cuts the reason to 255 bytes and always ends it with a zero.
        snprintf(words, sizeof words, "%s", game->whyQuestStepRefused(title, step).cString());
        // The reason goes in as an argument and not as the format, so a percent sign in it,
        // perhaps from a quest title, is not taken for a directive.
        return luaL_error(state, "%s", words);
    }
    return 0;
}

int markQuestComplete(lua_State* state) {
    KFString title = stringArgument(state, 1);
    lua_settop(state, 0);
    if (ScriptGame* game = ScriptGame::currentGame())
        game->markQuestComplete(title);
    return 0;
}

int reportAchievement(lua_State* state) {
    KFString name = stringArgument(state, 1);
    lua_settop(state, 0);
    // Shares the C++ entry point, so an achievement reported by a script also triggers the check
    // for the finished game.
    ScriptFunctionLibrary::reportAchievementNamed(name);
    return 0;
}

// An unknown name counts as locked. If a chapter's achievement were missing, "game.complete" would
// therefore never be unlocked by the check that uses this.
bool isUnlocked(const char* name) {
    Achievement* achievement = Achievement::achievementNamed(name);
    return achievement && achievement->isUnlocked();
}

// --- The registration table ----------------------------------------------------------------
// The third column is what a call costs beyond the fixed charge and the units the function
// charges itself (bytes, entries, screens, actors, steps), where bench ScriptFunctionCharge
// measured more (bench/script_function_costs.txt; bench/check_script_charges.py holds each
// function's whole charge against it).

const ScriptFunctionLibrary::Entry kEntries[] = {
    {"import", import},
    {"performFunctionAfterDelay", performFunctionAfterDelay},
    {"openMap", openMap},
    {"mapName", mapName, 500},
    {"setPlayerActor", ScriptPartyFunctions::setPlayerActor},
    {"playerActor", ScriptPartyFunctions::playerActor},
    {"addCombatant", ScriptPartyFunctions::addCombatant, 1000},
    {"removeCombatant", ScriptPartyFunctions::removeCombatant, 2500},
    {"addCompanionActor", ScriptPartyFunctions::addCompanionActor, 1000},
    {"activeCombatantIDs", ScriptPartyFunctions::activeCombatantIDs},
    {"availableInactiveCombatantIDs", ScriptPartyFunctions::inactiveCombatantIDs},
    {"inactiveCombatantIDs", ScriptPartyFunctions::inactiveCombatantIDs},
    {"combatantPropertiesForID", ScriptPartyFunctions::combatantPropertiesForID, 1000},
    {"combatantNameForID", ScriptPartyFunctions::combatantNameForID},
    {"removeCompanionActor", ScriptPartyFunctions::removeCompanionActor},
    {"removeAllCompanionActors", ScriptPartyFunctions::removeAllCompanionActors, 1500},
    {"actorsWithCombatantID", ScriptPartyFunctions::actorsWithCombatantID, 500},
    {"setCameraFollowingActor", ScriptPathFunctions::setCameraFollowingActor},
    {"setBackgroundMusic", setBackgroundMusic, 5000},
    {"playSoundEffect", playSoundEffect, 1500},
    {"setBackgroundMusicLocked", setBackgroundMusicLocked},
    {"startLocationForPath", ScriptPathFunctions::startLocationForPath},
    {"addMovableObjectPath", ScriptPathFunctions::addMovableObjectPath},
    {"addMovableObjectSubpath", ScriptPathFunctions::addMovableObjectSubpath},
    {"movableObjectPathNamed", ScriptPathFunctions::movableObjectPathNamed},
    {"setCameraFollowingActor", ScriptPathFunctions::setCameraFollowingActor},
    {"moveCameraToPosition", ScriptPathFunctions::moveCameraToPosition},
    {"moveCameraToLocation", ScriptPathFunctions::moveCameraToLocation},
    {"moveCameraToActor", ScriptPathFunctions::moveCameraToActor},
    {"setCameraPathLoopCount", ScriptPathFunctions::setCameraPathLoopCount},
    {"addCameraPath", ScriptPathFunctions::addMovableObjectPath},
    {"addCameraSubpath", ScriptPathFunctions::addMovableObjectSubpath},
    {"cameraPathNamed", ScriptPathFunctions::movableObjectPathNamed},
    {"spawnActor", ScriptActorFunctions::spawnActor},
    {"actorWithID", ScriptActorFunctions::actorWithID, 1000},
    {"destroyActor", ScriptActorFunctions::destroyActor, 1000},
    {"setActorID", ScriptActorFunctions::setActorID},
    {"actorID", ScriptActorFunctions::actorID},
    {"setActorLocation", ScriptActorFunctions::setActorLocation},
    {"actorLocation", ScriptActorFunctions::actorLocation},
    {"setActorPosition", ScriptActorFunctions::setActorPosition},
    {"actorPosition", ScriptActorFunctions::actorPosition},
    {"setActorSpeed", ScriptActorFunctions::setActorSpeed},
    {"actorSpeed", ScriptActorFunctions::actorSpeed},
    {"setActorSolid", ScriptActorFunctions::setActorSolid},
    {"setActorHidden", ScriptActorFunctions::setActorHidden},
    {"setActorAnimation", ScriptActorFunctions::setActorAnimation},
    {"actorAnimation", ScriptActorFunctions::actorAnimation},
    {"setActorAnimationLocked", ScriptActorFunctions::setActorAnimationLocked},
    {"setActorDirection", ScriptActorFunctions::setActorDirection},
    {"actorDirection", ScriptActorFunctions::actorDirection},
    {"setActorDirectionLocked", ScriptActorFunctions::setActorDirectionLocked},
    {"isActorMoving", ScriptActorFunctions::isActorMoving},
    {"setActorValueForKey", ScriptActorFunctions::setActorValueForKey},
    {"removeActorValueForKey", ScriptActorFunctions::removeActorValueForKey, 6500},
    {"actorValueForKey", ScriptActorFunctions::actorValueForKey},
    {"setActorFunctionForCue", ScriptActorFunctions::setActorFunctionForCue, 500},
    {"removeActorFunctionForCue", ScriptActorFunctions::removeActorFunctionForCue},
    {"setActorPathLoopCount", ScriptPathFunctions::setActorPathLoopCount},
    {"addActorPath", ScriptPathFunctions::addMovableObjectPath},
    {"addActorSubpath", ScriptPathFunctions::addMovableObjectSubpath},
    {"actorPathNamed", ScriptPathFunctions::movableObjectPathNamed},
    {"addActorPathNode", ScriptPathFunctions::addActorPathNode},
    {"spawnTreasure", ScriptActorFunctions::spawnTreasure},
    {"spawnDoor", ScriptActorFunctions::spawnDoor},
    {"showTextbox", ScriptOverlayFunctions::showTextbox},
    {"showShop", ScriptShopFunctions::showShop, 150000},
    {"setShopPriceMultiplier", ScriptShopFunctions::setShopPriceMultiplier, 2000},
    {"setShopAmountLimit", ScriptShopFunctions::setShopAmountLimit},
    {"showInn", ScriptShopFunctions::showInn},
    {"showPriest", ScriptShopFunctions::showPriest},
    {"showBattle", ScriptBattleFunctions::showBattle, 750000},
    {"showCrafting", ScriptMenuFunctions::showCrafting},
    {"showCredits", ScriptOverlayFunctions::showCredits},
    {"showList", ScriptMenuFunctions::showList},
    {"isOverlayVisible", ScriptOverlayFunctions::isOverlayVisible},
    {"setOverlayFunctionForCue", ScriptOverlayFunctions::setOverlayFunctionForCue, 500},
    {"removeOverlayFunctionForCue", ScriptOverlayFunctions::removeOverlayFunctionForCue, 1500},
    {"showTransition", ScriptOverlayFunctions::showTransition},
    {"dismissTransition", ScriptOverlayFunctions::dismissTransition},
    {"setTransitionFunctionForCue", ScriptOverlayFunctions::setTransitionFunctionForCue, 2000},
    {"removeTransitionFunctionForCue", ScriptOverlayFunctions::removeTransitionFunctionForCue, 1000},
    {"sleep", ScriptRuleFunctions::sleep},
    {"giveItem", ScriptRuleFunctions::giveItem, 1000},
    {"takeItem", ScriptRuleFunctions::takeItem, 500},
    {"hasItem", ScriptRuleFunctions::hasItem},
    {"itemName", ScriptRuleFunctions::itemName},
    {"giveGold", ScriptRuleFunctions::giveGold},
    {"takeGold", ScriptRuleFunctions::takeGold},
    {"hasGold", ScriptRuleFunctions::hasGold},
    {"gold", ScriptRuleFunctions::gold},
    {"learnCraftingRecipe", ScriptRuleFunctions::learnCraftingRecipe},
    {"forgetCraftingRecipe", ScriptRuleFunctions::forgetCraftingRecipe},
    {"knowsCraftingRecipe", ScriptRuleFunctions::knowsCraftingRecipe},
    {"setValueForKey", ScriptRuleFunctions::setValueForKey},
    {"removeValueForKey", ScriptRuleFunctions::removeValueForKey, 1500},
    {"valueForKey", ScriptRuleFunctions::valueForKey},
    {"die", ScriptSaveFunctions::die},
    {"updateSaveData", ScriptSaveFunctions::updateSaveData},
    {"commitSaveData", ScriptSaveFunctions::commitSaveData},
    {"load", ScriptSaveFunctions::load},
    {"quit", quit},
    {"setShakeMagnitude", setShakeMagnitude},
    {"print", print},
    {"story", story},
    {"addQuestStep", addQuestStep, 4000},
    {"markQuestComplete", markQuestComplete},
    {"reportAchievement", reportAchievement},
    {"setOverlayLayerHidden", setOverlayLayerHidden},
};

} // namespace

// ScriptHandler runs this in protected mode while building a state, and gives the state up if it
// fails. A row without a function is skipped, so its name stays undefined for scripts. A name
// listed twice is registered twice; the repeated camera row carries the same function and charge,
// so the order of the two makes no difference.
void ScriptFunctionLibrary::registerFunctions(lua_State* state) {
    for (const Entry& entry : kEntries) {
        if (entry.function)
            ScriptSandbox::registerEngineFunction(state, entry.name, entry.function, entry.charge);
    }
}

// Hands out the static table itself, so the caller must not free it. The count pointer is written
// without a test and has to be valid. The count covers every row, including any that registration
// would skip.
const ScriptFunctionLibrary::Entry* ScriptFunctionLibrary::entries(u32* count) {
    *count = u32(sizeof(kEntries) / sizeof(kEntries[0]));
    return kEntries;
}

void ScriptFunctionLibrary::reportAchievementNamed(const KFString& name) {
    if (Achievement* achievement = Achievement::achievementNamed(name))
        achievement->setUnlocked(true);
    // Tested on each report, whatever name came in, so the order in which chapters are finished
    // does not matter. With chapters 1 and 3 already unlocked, reporting "chapter2.complete"
    // unlocks it above, and this test then unlocks "game.complete" in the same call.
    if (isUnlocked("chapter1.complete") && isUnlocked("chapter2.complete") && isUnlocked("chapter3.complete")) {
        if (Achievement* complete = Achievement::achievementNamed("game.complete"))
            complete->setUnlocked(true);
    }
}

// Only passes the request on, so the calling code goes on running after it returns.
void ScriptFunctionLibrary::quitGame(bool saveFirst) {
    if (ScriptGame* game = ScriptGame::currentGame())
        game->requestQuit(saveFirst);
}
