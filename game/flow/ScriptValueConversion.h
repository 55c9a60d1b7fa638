#pragma once
// Script value conversion: engine value objects (numbers, strings, arrays, dictionaries, the
// null object) become Lua values and back; every other engine object travels as a handle, a
// light userdata the ScriptObjectRegistry issued for it, which comes back as that object only
// while it lives and never as another object made later at its address. Conversions stop at
// a nesting depth of 32 (a table that holds itself ends there) and after 65536 entries, check
// the Lua stack before each level and leave out entries without a form on the other side.
// Values from scripts are charged to the running script call by their size, and values handed
// to scripts by the entries the conversion visits, either of which may raise a script error. Pushing may raise a Lua memory or stack error, so the engine pushes from
// inside a protected call (ScriptSandbox).
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"

struct lua_State;

namespace ScriptValueConversion {
const u32 kDepthCap = 32;
const u32 kEntryCap = 65536;
// The report of a value a script keeps (a game variable, a quest step, a respawn message) that
// the save would not give back as it is.
const char* const kUnsavableValueMessage =
    "a save cannot keep this value as it is: a key that is no text, a text holding a zero byte or a number that is not finite";
// The longest name of a file or resource a script may hand the engine, in bytes: the longest
// file name the platforms allow. A longer one is refused before any lookup, so it reaches no
// log line or alert.
const u32 kNameCap = 255;
// The longest text a script may have the engine lay out and show at once (a text box's page, a
// list's title or entry), in bytes: some forty times the demo's longest line.
const u32 kTextCap = 4096;
// The largest position, size, speed or distance a script may hand the engine, of either sign:
// far past any map, exact in a float and inside an int, so no later conversion to a tile
// index or a pixel is undefined.
const double kMagnitudeBound = 16777216.0;
} // namespace ScriptValueConversion

// Pushes exactly one value; always true.
bool pushScriptValue(lua_State* state, KFObject* value);
void pushScriptDictionary(lua_State* state, KFDictionary* dictionary);
void pushScriptArray(lua_State* state, KFArray* array);

// A new object the caller owns, or null for nil and values without an engine form. With
// asArray a table whose keys are exactly 1..n becomes an array; nested tables always become
// dictionaries. The stack is left as it was.
KFObject* scriptValueAt(lua_State* state, int index, bool asArray);
// The same with asArray at every level: a list of lists stays one (what a save keeps).
KFObject* scriptListValueAt(lua_State* state, int index);
// The values at first..last: a handle as its live object (retained), a value converted
// without the array test; anything else (nil, a function, a dead handle, a full userdata)
// as the null object, so later values keep their places. Caller owns the array.
KFArray* scriptArgumentArray(lua_State* state, int first, int last);
KFDictionary scriptDictionaryAt(lua_State* state, int index);
// The values under 1, 2, 3 ... up to the first missing key.
KFArray scriptArrayAt(lua_State* state, int index);

// A new string of the value at the index (a string, or a number's text), or null. Like every
// conversion from a script's value, it is charged to the running call (ScriptSandbox).
KFString* scriptStringAt(lua_State* state, int index);
// The same as a script function's string argument: anything else reads as the empty string.
KFString scriptStringArgument(lua_State* state, int index);
// A script function's argument that names a file or resource (a map, an actor's sprite, a
// piece of music, an interface): read as scriptStringArgument, but a string longer than
// kNameCap is refused with a script error before it is copied.
KFString scriptNameArgument(lua_State* state, int index);
// Raises the same error for a name read another way (from a table), and nothing otherwise.
void checkScriptName(lua_State* state, const KFString& name);
// Every number a script function reads passes here: the value at the index as Lua reads it
// (0 for what is no number). The readers below hold it within what the engine can keep, and a
// NaN or an infinity they read otherwise is reported, once a script for each kind.
double scriptNumberArgument(lua_State* state, int index);
// A position, size, speed or distance: what is not finite (NaN, an infinity) is no place and
// reads as 0; a finite value is held within ±kMagnitudeBound.
float scriptMagnitudeArgument(lua_State* state, int index);
// A count or an index: truncated and held within the int range; NaN reads as 0.
int scriptCountArgument(lua_State* state, int index);
// A time or a factor, where an endless value means something (a delay never reached): NaN
// reads as 0, and a number past the float range as the infinity of its sign.
float scriptFloatArgument(lua_State* state, int index);
// The same for a text to show: past kTextCap bytes refused before it is copied.
KFString scriptTextArgument(lua_State* state, int index);
void checkScriptText(lua_State* state, const KFString& text);
// Pushes the handle of an engine object that is no value (an actor, an overlay, the camera).
void pushScriptHandle(lua_State* state, KFObject* object);
// The live engine object a handle stands for, or null.
KFObject* scriptObjectAt(lua_State* state, int index);
// The same, only when the object is of the class the caller expects.
template <class T>
T* scriptObjectAt(lua_State* state, int index) {
    return dynamic_cast<T*>(scriptObjectAt(state, index));
}
