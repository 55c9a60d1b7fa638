#pragma once
// ScriptFunctionLibrary: the C functions the game's scripts call, registered as globals of
// every new state in one fixed order (109 entries, 108 names: "setCameraFollowingActor"
// twice). Every function reads its arguments by position with Lua's conversions (an
// explicit nil in an optional place counts as passed), empties the stack, acts, then pushes
// its results. Functions that need the running game reach it through ScriptGame and do
// nothing without one. Entries whose function belongs to a later part of the game stand in
// the table without one and are not registered until it exists.
#include "foundation/KFArray.h"

struct lua_State;
typedef int (*lua_CFunction)(lua_State*);

class ScriptFunctionLibrary : public KFObject {
public:
    struct Entry {
        const char* name;
        lua_CFunction function;
        // Instructions each call is charged besides the engine call's fixed count and the units
        // of work the function charges itself: what bench ScriptFunctionCharge measured its call
        // to cost beyond them, rounded up (bench/script_function_costs.txt holds the measures).
        u32 charge = 0;
    };

    // Registers every entry that has its function, in the table's order.
    static void registerFunctions(lua_State* state);
    // The whole table, in order, with null functions for the entries still to come.
    static const Entry* entries(u32* count);

    // Looks the achievement up and unlocks it; an unknown name does nothing. Then unlocks
    // "game.complete" once the three chapters are complete.
    static void reportAchievementNamed(const KFString& name);
    // Asks the running game to leave at its next update; nothing without one.
    static void quitGame(bool saveFirst);
};
