#pragma once
// ScriptSandbox: how a Lua state of the game is made and kept in bounds. Scripts come from
// data (map scripts, tile code, saves), so a state gets only the base library (with
// coroutines), string, table and math; modules load only from the resource folders through
// the shared file system, and only as text. Every engine call into scripts is bounded:
//  - instructions: 10^7 per outermost engine call, counted by a hook every 1000
//    instructions; the library's hidden loops (pattern matching, string.rep, shifting
//    table.insert/remove, sorting, concatenation, compiling text, full garbage collections)
//    and the bytes scripts allocate are charged to the same count, and a second of thread
//    CPU time spent by the scripts ends the call as well, checked by the hook and on return
//    from every engine function; the time the engine functions themselves take is not the
//    script's (they are bounded by their own limits), but each of their calls is charged a
//    fixed count of instructions, whether it returns or ends with an error, and besides it
//    the work it does for the script: the bytes it copies and the screens and objects it
//    makes (never the engine's own drawing or loading, so a battle under load is not refused);
//  - game steps: the calls of one step together get one call's instructions and second, each
//    call charged a fixed count besides its own work; once they are spent, the step's
//    further calls are refused (reported once a step);
//  - memory: 64 MiB per state, through the state's own allocator; after a refused
//    allocation the state collects fully before its next call, and one still full runs no
//    more scripts (reported once);
//  - values handed to the engine: 16 MiB per call, charged as work as well;
//  - nesting: 32 engine→script calls (and imports) inside one another;
//  - patterns: at most 200 recursive pattern items (Lua 5.1's matcher recurses per item).
// An overrun raises a script error, which ends the call and is reported once: from then on
// every hook and every engine function's return raises again, and no error handler of the
// script (xpcall) runs, since Lua runs one raised from the hook with hooks off. Work that
// allocates on a state from the engine side runs through `runProtected`, so a full memory
// cap ends that call instead of reaching Lua's panic. Used by ScriptHandler and the script
// function library.
#include "foundation/KFString.h"

class KFData;
struct lua_State;
typedef int (*lua_CFunction)(lua_State*);

class ScriptSandbox : public KFObject {
public:
    static constexpr u32 kInstructionBudget = 10000000;
    static constexpr u32 kHookInterval = 1000;
    static constexpr u32 kMemoryCap = 64u << 20;
    // A state that a full collection cannot bring below the cap less this runs no scripts.
    static constexpr u32 kMemoryReserve = 4u << 20;
    static constexpr u32 kNestingCap = 32;
    static constexpr u32 kPatternDepthCap = 200;
    // An engine call's fixed charge, and what making a screen (a view controller built from
    // an interface file: a text box, a shop, a list, a battle screen) or an object (an actor,
    // a combatant read from its file) adds to it: about what that work takes against the
    // virtual machine's instructions, so a call makes at most sixty-six screens. As bench
    // ScriptFunctionCharge measures them, rounded up: a call that does next to nothing (a
    // getter) 1,300 to 2,100 instructions' time, most of it the three readings of the thread's
    // CPU clock around the call; an inn, priest, crafting bench, list or the credits 97,000 to
    // 120,000 with the call; an actor made 15,000 to 18,000.
    static constexpr u32 kEngineCallInstructions = 2500;
    // What each call the engine makes into scripts inside a game step is charged besides its
    // own work, so that a pile of small calls cannot hold a step for long.
    static constexpr u32 kStepCallInstructions = 1000;
    static constexpr u32 kMadeScreenInstructions = 150000;
    static constexpr u32 kMadeObjectInstructions = 20000;
    // Each value a script hands the engine (a string, a number, a table, and each key and value
    // inside it): TakeAListFromAScript measures about 30 instructions' time for one read into
    // the engine's objects, and the functions that keep what they are handed (a game or actor
    // value) measure and store it besides, 110 to 130 a value in all; rounded up.
    static constexpr u32 kConvertedValueInstructions = 150;
    // A step queued on an actor's or the camera's path: the bench QueueScriptPathSteps measures
    // about 1,900 instructions' time for one (its node made and queued), rounded up.
    static constexpr u32 kQueuedPathStepInstructions = 2048;
    // What the engine's work for a script costs against the virtual machine's instructions,
    // measured by bench/game/ScriptChargeBench.cpp (the ratio of the two times, rounded up):
    // an entry of an engine value handed to a script (a number, a string, a table slot, with
    // the collection of what it made), and a change of the background music to another piece.
    // The save functions' charges are ScriptSaveFunctions' (ScriptWorkCharge).
    static constexpr u32 kHandedEntryInstructions = 35;
    static constexpr u32 kMusicChangeInstructions = 2100;
    // The look-up of a module an import names (in every resource folder, found or not) and
    // the reading of its file: ImportAModule measures about 4,900 instructions' time for a
    // module found and read, ImportAMissingModuleFromAScript 1,800 for a whole import of a
    // missing one; every import is charged the first, rounded up.
    static constexpr u32 kImportLookupInstructions = 5000;

    // The instruction budget of the calls that start from now (kInstructionBudget unless set).
    static void setInstructionBudget(u32 instructions);
    static u32 instructionBudget();
    // Bracket one game step: the script calls between them share one call's budget.
    static void beginStep();
    static void endStep();
    // Whether a new outermost call would be refused now: inside a game step whose calls have
    // spent its budget. A caller that can make its call later (a cue, a delayed call, a tile's
    // code) keeps it for a later step instead (ScriptHandler), so a spent step defers, never drops.
    static bool stepRefusesCalls();
    // Tells, once a step, that the step's budget is spent and its further calls wait (the
    // waiting cap being full, that this one is dropped).
    static void reportWaitingCalls(const KFString& source, bool dropped);
    // Run at the start of each game step, before anything else of it: the calls an earlier
    // step left waiting go first, in the order they were made.
    typedef void (*StepStart)();
    static void setStepStart(StepStart start);
    // Calls that wait for a later step at most: one more is dropped, with a report.
    static constexpr u32 kWaitingCallCap = 65536;
    // A count as a designer reads it in a report, its thousands grouped ("10,000,000").
    static KFString groupedCount(u64 count);
    // Bracket the opening of a map inside a game step (outside any script call): its scripts
    // (loading its file, its entrance, its spawn cues) share a budget of their own, so the
    // step's earlier calls cannot leave a new map without its script; afterwards the step's
    // own count comes back, and the step's later calls get only what it had left.
    static void beginOwnBudget();
    static void endOwnBudget();
    // The instructions the calls of the running game step (or of the last one) were charged
    // together, each call counted up to what it was allowed and with its fixed charge: a step's
    // work as a count, which stays within one call's budget and one call's charge.
    static double stepWork();
    // The instructions the running outermost call has been charged so far, its scripts' own and
    // the engine's work for them (0 when no call runs): what one engine call costs a script is
    // the difference across it.
    static double callWork();
    // The instructions the running outermost call may still be charged before it is ended (its
    // own budget, or what its step has left); the whole budget outside a call.
    static double callBudgetLeft();
    // The thread CPU clock the time budget reads, in seconds (null: the thread's own).
    typedef double (*CPUClock)();
    static void setCPUClock(CPUClock clock);

    // A new state with the game's libraries and budgets, or null when it cannot be made.
    static lua_State* newState();
    // Closes the state now when no script call runs, else once the outermost call has ended
    // (code of the state may still be running).
    static void retireState(lua_State* state);
    // Bytes the state holds now.
    static u32 memoryInUse(lua_State* state);

    // Brackets one engine→script call (or an import). enterCall is false, with one report,
    // when the nesting cap is reached; then leaveCall must not be called. The outermost
    // call starts a fresh instruction budget. Given the state the call runs on, a state that
    // ran out of memory is first collected fully; one still full refuses the call (reported
    // once, then quietly).
    static bool enterCall(const KFString& source, lua_State* state = nullptr);
    static void leaveCall();
    static u32 callDepth();

    // Runs `work` under lua_cpcall (its first stack slot holds `context` as light userdata);
    // an error it raises is reported under `source`. True when it ended without error.
    static bool runProtected(lua_State* state, lua_CFunction work, void* context, const KFString& source);
    // Calls the function below its `arguments` with the traceback handler; on an error the
    // message is reported under `source` and popped. The results (or nothing) stay.
    static bool callWithTraceback(lua_State* state, int arguments, int results, const KFString& source);
    // What a script file's load compiles (the file and the modules it imports as it runs), in
    // bytes of Lua: a map's dialogue tables are large, and their compiling is bounded by their
    // size instead of charged out of the budget the map's own scripts (its entrance, its
    // spawn cues) need. Compiling costs about 16 instructions' time a byte, so the bound holds
    // a load's compiling to about 1.7 calls' budgets, once for each map change.
    static constexpr u32 kFileLoadCompileBytes = 1u << 20;
    // Bracket the load of a script file: loadText counts its bytes against the bound above.
    static void beginFileLoad();
    static void endFileLoad();
    // Loads a chunk of text; a precompiled chunk is refused. Inside a call its bytes are
    // charged as work (inside a file's load, counted against kFileLoadCompileBytes instead);
    // past the budget or the bound the load fails (LUA_ERRRUN) without raising, its message
    // naming the chunk and its size. 0 or Lua's error code, with the function or the message on
    // the stack.
    static int loadText(lua_State* state, const char* bytes, size_t length, const char* chunkName);
    // The full path of a script resource inside the resource folders, or the null string:
    // absolute names, names climbing out with "..", and names no search path holds are refused.
    static KFString resolveScriptResource(const KFString& name);
    // The bytes of a resolved script file read through the shared file system (caller owns),
    // or null.
    static KFData* readScriptFile(const KFString& path);
    // Hands a report to the error sink, unless this call's budget overrun was reported already,
    // or, inside a call, the call has used its kReportsPerCall reports besides its overrun (the
    // last of them saying that the rest are left out): a loop failing each time (an import of a
    // missing module) makes a few reports, not one a turn.
    static void report(const KFString& source, const char* message);
    static constexpr u32 kReportsPerCall = 4;
    // Adds library work to the running call's count; raises a script error past the budget.
    static void chargeWork(lua_State* state, double units);
    // Charges an engine object made from a script's value (its bytes, plus a share for the
    // object) as work, and to the running call's 16 MiB of values handed to the engine; raises
    // a script error past either.
    static void chargeConversion(lua_State* state, double bytes);
    // Charges what an engine function does for the calling script beyond its fixed count: the
    // bytes it copies (weighed as library work) and the screens and objects it makes. Raises a
    // script error past the budget; nothing outside a script call.
    static void chargeEngineWork(lua_State* state, double bytes, u32 screens = 0, u32 objects = 0);
    // Charges engine work counted in instructions (one of the measured figures above times
    // what was done, or a benchmark's figure for each item); raises a script error past the
    // budget, and does nothing outside a call.
    static void chargeInstructions(lua_State* state, double instructions);
    // Sets the global to an engine function that scripts call through the budget's gate: the
    // CPU time it takes counts against the calling script's second. Each call is charged the
    // fixed count and `instructions` besides (the function's own measured work beyond it).
    static void registerEngineFunction(lua_State* state, const char* name, lua_CFunction function,
                                       u32 instructions = 0);
    // The engine function behind the value at the index (a gated one's own function), or
    // what lua_tocfunction gives.
    static lua_CFunction engineFunctionAt(lua_State* state, int index);
};
