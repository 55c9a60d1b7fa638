#pragma once
// What the sweeps of the script table share: the names of the engine functions every new
// state registers, read from the table itself (so a function added to it is swept without
// being listed), and a chunk of Lua that calls one of them with hostile arguments again and
// again inside a single call. Each argument list is tried inside pcall, so a function that
// refuses with an error does not end the loop; only the call's budget does.
#include <string>
#include <vector>

#include "game/flow/ScriptFunctionLibrary.h"

namespace sweeptest {

// The registered names in table order, each once (an entry without its function is left out,
// as the states leave it out).
inline std::vector<std::string> registeredScriptFunctions() {
    u32 count = 0;
    const ScriptFunctionLibrary::Entry* entries = ScriptFunctionLibrary::entries(&count);
    std::vector<std::string> names;
    for (u32 i = 0; i < count; i++) {
        if (!entries[i].function)
            continue;
        bool seen = false;
        for (const std::string& name : names)
            seen = seen || name == entries[i].name;
        if (!seen)
            names.push_back(entries[i].name);
    }
    return names;
}

// Lua that calls the global `name` `rounds` times with each of the argument lists the chunk
// finds in the global table `sweepArguments` (a list of lists; the sweep fills it with handles
// and hostile values first), each call under pcall, and counts the calls in `sweepCalls`.
inline std::string sweepChunk(const std::string& name, u32 rounds) {
    return "local f = _G['" + name + "'] sweepCalls = 0 if type(f) ~= 'function' then return end\n"
           "local lists = sweepArguments or {{}}\n"
           "for round = 1, " +
           std::to_string(rounds) +
           " do\n"
           "  for _, list in ipairs(lists) do\n"
           "    pcall(f, unpack(list, 1, list.n or #list)) sweepCalls = sweepCalls + 1\n"
           "  end\n"
           "end\n";
}

} // namespace sweeptest
