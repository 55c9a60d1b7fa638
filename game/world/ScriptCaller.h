#pragma once
// ScriptCaller: a game object's table of script cues, as the world's objects (maps, movable
// objects, the scriptable screens) hold it. The scripts themselves live above the world, so
// the world names only what it asks of them; the game's script handler is the one
// implementation, made for each object through WorldScripts.
#include "foundation/KFString.h"

class KFArray;
class KFDictionary;

class ScriptCaller : public KFObject {
public:
    // The object handed to every cue call as the first argument; not retained.
    virtual KFObject* owner() const = 0;
    // Runs a string of code with the dictionary's entries as globals for the length of the run.
    virtual bool runScript(const KFString& code, KFDictionary* temporaryGlobals) = 0;
    // Calls a global script function; a result other than nil arrives as a new object the
    // caller owns. True when the function existed and ran without error.
    virtual bool callFunction(const KFString& functionName, KFArray* arguments, KFObject** result,
                              bool resultAsArray) = 0;
    virtual void setFunctionForCue(const KFString& functionName, const KFString& cue, KFArray* arguments) = 0;
    virtual void removeFunctionForCue(const KFString& cue) = 0;
    virtual void removeAllFunctions() = 0;
    // False when the cue has no record or the call failed.
    virtual bool callFunctionForCueWithArguments(const KFString& cue, KFArray* arguments, bool removeCue,
                                                 KFObject** result, bool resultAsArray) = 0;
    virtual bool callFunctionForCue(const KFString& cue, bool removeCue, KFObject** result, bool resultAsArray) = 0;
    virtual bool callFunctionForCueWithArgument(const KFString& cue, KFObject* argument, bool removeCue,
                                                KFObject** result, bool resultAsArray) = 0;
    // The record of a cue ({"function", "arguments"}), or null.
    virtual KFDictionary* recordForCue(const KFString& cue) const = 0;
};
