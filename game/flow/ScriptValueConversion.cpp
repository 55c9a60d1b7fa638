/*
 * Converts values between the engine's objects and the Lua stack by two recursive walks: push and
 * its helpers build Lua values from objects, valueAt and tableAt build objects from Lua values.
 * Each public entry point starts a fresh Walk, whose depth and entry counts end cyclic or huge
 * data. The walks charge the running script call as they go, so a Lua error can leave them midway,
 * and half-built objects are therefore kept in holders. The argument readers at the end build on
 * the same conversions and bring numbers and string lengths into ranges the engine can use.
 */
#include "game/flow/ScriptValueConversion.h"

#include <lua.hpp>

#include <cmath>
#include <limits>

#include "foundation/KFNull.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "foundation/KFValue.h"
#include "game/flow/ScriptObjectRegistry.h"
#include "game/flow/ScriptSandbox.h"

using ScriptValueConversion::kDepthCap;
using ScriptValueConversion::kEntryCap;

namespace {

// Progress of one conversion, passed by reference through all its levels.
struct Walk {
    // Goes up on entering a table and down on leaving it, so it measures nesting only.
    u32 depth;
    // Never goes down: siblings and nested tables draw on one allowance, so the cap bounds the
    // whole conversion and not each table.
    u32 entries;
    // Nested sequences become arrays too, as the outermost does.
    bool nestedArrays;
};

void push(lua_State* state, KFObject* value, Walk& walk);

// Tests the key on top of the stack. Lua raises an error when a table is assigned under nil or
// NaN, so such a key must be dropped before lua_rawset.
bool isUsableKey(lua_State* state) {
    if (lua_isnil(state, -1))
        return false;
    return lua_type(state, -1) != LUA_TNUMBER || !std::isnan(lua_tonumber(state, -1));
}

// Needs three free stack slots, for the table, a key and a value, which the caller has checked. At
// the depth cap the table stays on the stack empty, so the caller still finds exactly one new
// value: 32 levels are filled and a 33rd arrives empty.
void pushDictionary(lua_State* state, KFDictionary* dictionary, Walk& walk) {
    lua_createtable(state, 0, int(dictionary->count()));
    if (walk.depth >= kDepthCap)
        return;
    walk.depth++;
    KFArray keys = dictionary->allKeys();
    for (u32 i = 0; i < keys.count() && walk.entries < kEntryCap; i++, walk.entries++) {
        push(state, keys.objectAtIndex(i), walk);
        if (!isUsableKey(state)) {
            lua_pop(state, 1);
            // The loop's step still runs, so a skipped key uses up an entry.
            continue;
        }
        push(state, dictionary->objectForKey(keys.objectAtIndex(i)), walk);
        lua_rawset(state, -3);
    }
    walk.depth--;
}

// Has the same stack and depth rules as pushDictionary. A null element assigns nil and leaves a
// gap, so later elements keep their places: the object at index 2 is always under key 3.
void pushArray(lua_State* state, KFArray* array, Walk& walk) {
    lua_createtable(state, int(array->count()), 0);
    if (walk.depth >= kDepthCap)
        return;
    walk.depth++;
    for (u32 i = 0; i < array->count() && walk.entries < kEntryCap; i++, walk.entries++) {
        push(state, array->objectAtIndex(i), walk);
        lua_rawseti(state, -2, int(i + 1));
    }
    walk.depth--;
}

void pushNumber(lua_State* state, KFObject* value) {
    const KFValue* number = dynamic_cast<const KFValue*>(value);
    const char* code = number ? number->typeEncoding() : nullptr;
    s64 integer = value->longLongValue();
    // Only 0 and 1 under this type code become Lua booleans; another value under it, such as 5,
    // goes over as a number so that it is not flattened to true.
    if (code && code[0] == 'b' && (integer == 0 || integer == 1))
        lua_pushboolean(state, int(integer));
    else if (code && code[0] == 'b')
        lua_pushnumber(state, lua_Number(integer));
    else
        lua_pushnumber(state, value->doubleValue());
}

// Leaves exactly one value on the stack for any object, calling itself through pushArray and
// pushDictionary. The charge comes first and on each visit, so an array of three numbers is
// charged four times.
void push(lua_State* state, KFObject* value, Walk& walk) {
    // Reading the engine's objects costs more than the memory the script gets for them.
    ScriptSandbox::chargeInstructions(state, ScriptSandbox::kHandedEntryInstructions);
    // A table level takes the table, a key and a value.
    luaL_checkstack(state, 3, "script value nested too deeply");
    if (!value) {
        lua_pushnil(state);
        return;
    }
    switch (value->objectType()) {
    case KFObjectTypeArray:
        pushArray(state, static_cast<KFArray*>(value), walk);
        return;
    case KFObjectTypeDictionary:
        pushDictionary(state, static_cast<KFDictionary*>(value), walk);
        return;
    case KFObjectTypeNull:
        lua_pushnil(state);
        return;
    case KFObjectTypeNumber:
        pushNumber(state, value);
        return;
    case KFObjectTypeString: {
        const KFString* text = static_cast<const KFString*>(value);
        // The explicit length carries zero bytes inside the text across, where a C string would
        // end at the first.
        lua_pushlstring(state, text->cString() ? text->cString() : "", text->byteLength());
        return;
    }
    default:
        pushScriptHandle(state, value);
        return;
    }
}

KFObject* valueAt(lua_State* state, int index, bool asArray, Walk& walk);

// Turns a dictionary keyed 1 to count into a new array the caller owns. Entries that had no engine
// form are missing from the dictionary and are closed up: { 10, a function, 30 } arrives with
// count 3 and gives an array of 10 and 30.
KFObject* arrayOfSequence(KFDictionary* dictionary, u32 count) {
    KFArray* array = new KFArray(count);
    for (u32 i = 1; i <= count; i++) {
        KFNumber key{double(i)};
        KFObject* element = dictionary->objectForKey(&key);
        if (element)
            array->addObject(element);
    }
    return array;
}

// Builds a dictionary first and decides only at the end whether it becomes an array. At the depth
// cap it returns null, and the level above then leaves that entry out. The index has to be
// absolute or a pseudo-index, as valueAt makes it.
KFObject* tableAt(lua_State* state, int index, bool asArray, Walk& walk) {
    if (walk.depth >= kDepthCap)
        return nullptr;
    // The table copy, the walk's key and value, and a key copy.
    luaL_checkstack(state, 4, "script value nested too deeply");
    walk.depth++;
    // Held, so that a Lua error thrown through this frame releases what was converted.
    auto dictionary = KFRef<KFDictionary>::adopt(new KFDictionary());
    KFDictionary* entries = dictionary;
    bool sequence = asArray;
    u32 count = 0;
    // The walk runs on a copy of the table on top of the stack, so that it is at -2 below the key
    // whenever lua_next is called.
    lua_pushvalue(state, index);
    lua_pushnil(state);
    while (lua_next(state, -2)) {
        if (walk.entries >= kEntryCap) {
            // Drops the key and value of the entry that is over the cap; the table copy goes after
            // the loop, as it does when lua_next ends the walk and has popped the key itself.
            lua_pop(state, 2);
            break;
        }
        walk.entries++;
        count++;
        // Converting the key must not disturb the walk, which needs it unchanged.
        lua_pushvalue(state, -2);
        // The table stays a sequence only while the n-th key met is the number n: keys met as 1,
        // 2, 4 end it at the third, where count is 3.
        if (sequence && !(lua_type(state, -1) == LUA_TNUMBER && lua_tonumber(state, -1) == double(count)))
            sequence = false;
        auto key = KFRef<KFObject>::adopt(valueAt(state, -1, false, walk));
        // The key's copy lies on top now, so the value is at -2. Nested tables are tested as
        // sequences only when the walk asks for it.
        auto value = KFRef<KFObject>::adopt(valueAt(state, -2, asArray && walk.nestedArrays, walk));
        if (key && value)
            entries->setObjectForKey(value, key);
        // Pops the key's copy and the value, leaving the original key for lua_next to continue
        // from.
        lua_pop(state, 2);
    }
    lua_pop(state, 1);
    walk.depth--;
    // An empty table, or one in which no entry could be converted, stays a dictionary even when an
    // array was asked for.
    if (sequence && entries->count() > 0)
        return arrayOfSequence(entries, count);
    return dictionary.take();
}

KFObject* valueAt(lua_State* state, int index, bool asArray, Walk& walk) {
    // A relative index would point elsewhere once the walk pushes, so it is made absolute: with
    // five values on the stack, -2 becomes 4. Pseudo-indices, at or below LUA_REGISTRYINDEX, stay
    // as they are.
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
    switch (lua_type(state, index)) {
    case LUA_TBOOLEAN:
        ScriptSandbox::chargeConversion(state, 0);
        return new KFNumber(lua_toboolean(state, index) != 0);
    case LUA_TNUMBER:
        ScriptSandbox::chargeConversion(state, 0);
        return new KFNumber(double(lua_tonumber(state, index)));
    case LUA_TSTRING:
        // Charged by its length inside scriptStringAt, so there is no charge here.
        return scriptStringAt(state, index);
    case LUA_TTABLE:
        ScriptSandbox::chargeConversion(state, 0);
        return tableAt(state, index, asArray, walk);
    default:
        return nullptr;
    }
}

} // namespace

bool pushScriptValue(lua_State* state, KFObject* value) {
    Walk walk{0, 0, false};
    push(state, value, walk);
    return true;
}

void pushScriptDictionary(lua_State* state, KFDictionary* dictionary) {
    Walk walk{0, 0, false};
    // Calling pushDictionary directly bypasses push, so the stack check that push makes is made
    // here.
    luaL_checkstack(state, 3, "script value nested too deeply");
    pushDictionary(state, dictionary, walk);
}

void pushScriptArray(lua_State* state, KFArray* array) {
    Walk walk{0, 0, false};
    luaL_checkstack(state, 3, "script value nested too deeply");
    pushArray(state, array, walk);
}

KFObject* scriptValueAt(lua_State* state, int index, bool asArray) {
    Walk walk{0, 0, false};
    return valueAt(state, index, asArray, walk);
}

KFObject* scriptListValueAt(lua_State* state, int index) {
    Walk walk{0, 0, true};
    return valueAt(state, index, true, walk);
}

// Each argument is converted with its own Walk, so a large table in one place does not use up the
// entries of the next.
KFArray* scriptArgumentArray(lua_State* state, int first, int last) {
    auto values = KFRef<KFArray>::adopt(new KFArray());
    for (int index = first; index <= last; index++) {
        KFRef<KFObject> value;
        if (lua_type(state, index) == LUA_TLIGHTUSERDATA)
            value = scriptObjectAt(state, index);
        else if (lua_type(state, index) != LUA_TUSERDATA)
            value.resetAdopting(scriptValueAt(state, index, false));
        // An unconvertible argument still takes a place: (5, nil, "a") gives three elements with
        // the null object in the middle.
        values->addObject(value ? value.get() : KFNull::null());
    }
    return values.take();
}

KFDictionary scriptDictionaryAt(lua_State* state, int index) {
    KFDictionary result;
    if (!lua_istable(state, index))
        return result;
    auto converted = KFRef<KFObject>::adopt(scriptValueAt(state, index, false));
    if (converted && converted->objectType() == KFObjectTypeDictionary)
        result = *static_cast<KFDictionary*>(converted.get());
    return result;
}

KFArray scriptArrayAt(lua_State* state, int index) {
    KFArray result;
    if (!lua_istable(state, index))
        return result;
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
    luaL_checkstack(state, 1, "script value nested too deeply");
    // Lua may report any border as the length of a table with gaps, so this is only an upper
    // limit; the nil test in the loop finds the real end.
    size_t length = lua_objlen(state, index);
    for (size_t key = 1; key <= length && key <= kEntryCap; key++) {
        lua_rawgeti(state, index, int(key));
        if (lua_isnil(state, -1)) {
            lua_pop(state, 1);
            break;
        }
        auto value = KFRef<KFObject>::adopt(scriptValueAt(state, -1, false));
        lua_pop(state, 1);
        // A value without an engine form ends the list just as a missing key does, so { 1, a
        // function, 3 } gives one element.
        if (!value)
            break;
        result.addObject(value);
    }
    return result;
}

KFString* scriptStringAt(lua_State* state, int index) {
    size_t length = 0;
    // Lua turns a number into its text in place here, so the stack slot holds a string afterwards.
    const char* bytes = lua_tolstring(state, index, &length);
    if (!bytes)
        return nullptr;
    ScriptSandbox::chargeConversion(state, double(length));
    return new KFString(bytes, u32(length), KFStringEncodingDetect);
}

namespace {

// The message names the lengths only: the string itself may be megabytes.
void checkLength(lua_State* state, size_t length, u32 cap, const char* what) {
    // luaL_error does not return, so callers go on only with a length within the cap.
    if (length > cap)
        luaL_error(state, "%s of %d bytes is longer than the %d bytes the engine takes", what, int(length), int(cap));
}

// A string's length at the index without converting a number (whose text is short).
size_t stringLength(lua_State* state, int index) {
    return lua_type(state, index) == LUA_TSTRING ? lua_objlen(state, index) : 0;
}

// A number the engine cannot use as given is read as it says, and the script is told once for
// each kind (kept in the state's registry, so a new state tells again): a loop handing NaN over
// leaves one line, not one a call.
char sNaNSaid;
// Only the addresses of this and the char above are used, as two distinct registry keys; their
// contents are never read.
char sInfinitySaid;

// Looks the mark up under the address of kind; a key never set reads as nil and so as not yet
// said. The stack is left as it was.
void sayReadAs(lua_State* state, char* kind, const char* message) {
    lua_pushlightuserdata(state, kind);
    lua_rawget(state, LUA_REGISTRYINDEX);
    bool said = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    if (said)
        return;
    lua_pushlightuserdata(state, kind);
    lua_pushboolean(state, 1);
    lua_rawset(state, LUA_REGISTRYINDEX);
    ScriptSandbox::report("numbers", message);
}

void sayNaN(lua_State* state) {
    sayReadAs(state, &sNaNSaid,
              "a script handed the engine NaN (not a number) where a number was wanted: read as 0 (said once for "
              "this script)");
}

void sayInfinity(lua_State* state, const char* readAs) {
    sayReadAs(state, &sInfinitySaid, readAs);
}

} // namespace

double scriptNumberArgument(lua_State* state, int index) {
    return double(lua_tonumber(state, index));
}

float scriptMagnitudeArgument(lua_State* state, int index) {
    double value = scriptNumberArgument(state, index);
    // Has to come before the clamp: fmin and fmax ignore a NaN operand and would return the bound
    // instead. A finite 20,000,000 is clamped to 16,777,216.
    if (std::isnan(value)) {
        sayNaN(state);
        return 0.0f;
    }
    if (std::isinf(value)) {
        sayInfinity(state, "a script handed the engine an infinite position, size, speed or distance: read as 0 "
                           "(finite ones are held within +-16,777,216; said once for this script)");
        return 0.0f;
    }
    const double bound = ScriptValueConversion::kMagnitudeBound;
    return float(std::fmax(-bound, std::fmin(bound, value)));
}

int scriptCountArgument(lua_State* state, int index) {
    double value = scriptNumberArgument(state, index);
    if (std::isnan(value)) {
        sayNaN(state);
        return 0;
    }
    if (std::isinf(value))
        sayInfinity(state, "a script handed the engine an infinite count or index: read as the int range's end, "
                           "+-2,147,483,647 (said once for this script)");
    // Clamping comes before the cast because converting a double outside the int range is
    // undefined. 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
    return int(std::trunc(std::fmax(-2147483648.0, std::fmin(2147483647.0, value))));
}

float scriptFloatArgument(lua_State* state, int index) {
    double value = scriptNumberArgument(state, index);
    if (std::isnan(value)) {
        sayNaN(state);
        return 0.0f;
    }
    // Past the float range the plain cast is undefined, so the infinity is chosen explicitly:
    // 1e300 becomes positive infinity. Nothing is reported, as an endless value is a valid answer
    // here.
    if (value > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (value < -double(std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();
    return float(value);
}

KFString scriptNameArgument(lua_State* state, int index) {
    checkLength(state, stringLength(state, index), ScriptValueConversion::kNameCap, "a name");
    return scriptStringArgument(state, index);
}

void checkScriptName(lua_State* state, const KFString& name) {
    checkLength(state, name.byteLength(), ScriptValueConversion::kNameCap, "a name");
}

KFString scriptTextArgument(lua_State* state, int index) {
    checkLength(state, stringLength(state, index), ScriptValueConversion::kTextCap, "a text");
    return scriptStringArgument(state, index);
}

void checkScriptText(lua_State* state, const KFString& text) {
    checkLength(state, text.byteLength(), ScriptValueConversion::kTextCap, "a text");
}

KFString scriptStringArgument(lua_State* state, int index) {
    auto converted = KFRef<KFString>::adopt(scriptStringAt(state, index));
    if (!converted)
        return KFString("");
    return *converted;
}

void pushScriptHandle(lua_State* state, KFObject* object) {
    void* handle = ScriptObjectRegistry::handleForObject(object);
    // An object that never joined the registry travels as its address, which names nothing
    // when it comes back: handles are odd, object addresses even.
    lua_pushlightuserdata(state, handle ? handle : object);
}

KFObject* scriptObjectAt(lua_State* state, int index) {
    // The type is tested first because lua_touserdata would also return the address of a full
    // userdata, which is no handle.
    if (lua_type(state, index) != LUA_TLIGHTUSERDATA)
        return nullptr;
    return ScriptObjectRegistry::objectForHandle(lua_touserdata(state, index));
}
