#pragma once
// ScriptHandler: every script of the game runs in one Lua 5.1 state shared by the whole
// program. The class's static side owns that state and switches it to a map's script file;
// each instance is a small table of cues belonging to one game object (a map, a movable
// object), binding a cue name to a global script function that is called with the owner
// first when the owner fires the cue. Scripts never wait: they name a function for a cue.
// It is the world's ScriptCaller: maps, movable objects and the scriptable screens get theirs
// through WorldScripts, which this file registers (GameWorldScripts). States are made and bounded
// by ScriptSandbox; errors of scripts go to the ScriptErrorSink and change no outcome.
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "game/world/ScriptCaller.h"

class KFArray;
struct lua_State;

class ScriptHandler : public ScriptCaller {
public:
    // The owner is not retained; it is handed to every cue call as the first argument, and
    // scripts may hold it as a handle while the handler lives.
    explicit ScriptHandler(KFObject* owner);
    ScriptHandler(const ScriptHandler&) = delete;
    ScriptHandler& operator=(const ScriptHandler&) = delete;

    // Makes the current state when there is none. False, with a report on the error stream, when
    // there is none after: the state could not be made, or the program never registered the
    // game's world scripts and spells (GameWorldScripts::registerShared).
    static bool createLuaState();
    // Switches the current state to a fresh one running the named script file (the
    // chapter's variant "<story>_<name>" when one exists, else the file, else "Common.lua").
    // The replaced state is closed once no script call runs, so code still running in it (a
    // script function that opened the new map) finishes in a live state.
    static void loadScript(const KFString& fileName);
    // Closes the current state (once no script call runs) and forgets its script: the next
    // script call or switch starts from a fresh state, as at launch.
    static void closeLuaState();
    // The state every script call uses; null before the first map or after a failed switch.
    static lua_State* luaState();
    // The name the current state was built from.
    static KFString currentScriptPath();
    // Calls a game step could not make once its budget was spent (cues, delayed calls, tile
    // code): each waits, with its owner and arguments held, and is made at the start of a later
    // step, in the order asked, before that step's own calls. A call whose result is wanted at
    // once cannot wait and is refused. Closing the state drops them with the game they belong to.
    static u32 waitingCallCount();

    KFObject* owner() const override { return mOwner; }

    // Runs a string of code in the current state (made when missing), with the dictionary's
    // entries set as globals for the length of the run and cleared after it, also after an
    // error. True when the code loaded and ran without error.
    bool runScript(const KFString& code, KFDictionary* temporaryGlobals) override;

    // Calls a global script function with the arguments in order, on the state current when
    // the call begins. The result slot may be null; when given, a result other than nil
    // arrives in it as a new object the caller owns (a list table as an array when asked).
    // True when the function existed and ran without error, or, in a game step that spent its
    // budget, when it exists and waits for a later step (waitingCallCount). Nothing of the
    // handler is touched once the script ran, so the called code may end the handler's owner.
    bool callFunction(const KFString& functionName, KFArray* arguments, KFObject** result,
                      bool resultAsArray) override;
    // Replaces any earlier record of the cue; the arguments (may be null) are retained and
    // follow the owner and the firing's own arguments in every call.
    void setFunctionForCue(const KFString& functionName, const KFString& cue, KFArray* arguments) override;
    void removeFunctionForCue(const KFString& cue) override;
    void removeAllFunctions() override;
    // With removeCue the record goes before the call, so the function may set the cue again.
    // False when the cue has no record or the call failed.
    bool callFunctionForCueWithArguments(const KFString& cue, KFArray* arguments, bool removeCue,
                                         KFObject** result, bool resultAsArray) override;
    bool callFunctionForCue(const KFString& cue, bool removeCue, KFObject** result, bool resultAsArray) override;
    bool callFunctionForCueWithArgument(const KFString& cue, KFObject* argument, bool removeCue,
                                        KFObject** result, bool resultAsArray) override;
    // The record of a cue ({"function", "arguments"}), or null.
    KFDictionary* recordForCue(const KFString& cue) const override;

    // Scripts fill the cue records and the values of movable objects: each kind, over every
    // handler alive, holds at most kHeldBytesCap (measured as the game variables are). A cue
    // that would pass it is not set.
    static constexpr u64 kHeldBytesCap = 8u << 20;
    static u64 heldCueBytes();
    static u64 heldValueBytes();
    // Whether setting the cue so keeps the cue records within their bound.
    bool canHoldFunctionForCue(const KFString& functionName, const KFString& cue, KFArray* arguments) const;
    // Sets the cue for a script function on the caller; false (nothing set) past the bound,
    // which the script function reports with kCueBoundMessage.
    static bool setFunctionForCueWithinBound(ScriptCaller* caller, const KFString& functionName, const KFString& cue,
                                             KFArray* arguments);
    static const char* const kCueBoundMessage;
    // The owner's values change from what held `oldBytes` to what holds `newBytes`: false
    // (nothing counted) when the values of all owners would pass their bound.
    bool holdValueBytes(u64 oldBytes, u64 newBytes);

    ~ScriptHandler() override;

private:
    u64 recordBytes(const KFString& cue) const;

    KFDictionary mCues;
    KFObject* mOwner;
    u64 mCueBytes;
    u64 mValueBytes;
    // The list a one-argument cue hands on, reused from firing to firing (cues fire every step);
    // empty while a firing has it.
    KFRef<KFArray> mCueArguments;
};
