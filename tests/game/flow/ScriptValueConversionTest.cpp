/*
 * Checks the passage of values between Lua and the engine, both ways, with a new sandboxed Lua
 * state for each test. Engine values are pushed with pushScriptValue and judged by a Lua
 * expression; Lua values are read back with scriptValueAt and its relatives and judged by the
 * canonical text that describe makes of them. Objects that come back as pointers belong to the
 * test, which releases them. The number test goes through a C function registered in Lua, which
 * leaves what it read in variables shared with the test body.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <lua.hpp>
#include <string>
#include <vector>

#include "foundation/KFNull.h"
#include "foundation/KFNumber.h"
#include "foundation/KFValue.h"
#include "game/flow/ScriptObjectRegistry.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/world/Map.h"
#include "support/PropertyListTestSupport.h"
#include "support/ScriptTestSupport.h"

using plisttest::arr;
using plisttest::boolean;
using plisttest::dict;
using plisttest::integer;
using plisttest::real;
using plisttest::str;

namespace {

// A canonical text of an engine value: [a,b] arrays, {k=v} dictionaries with sorted keys.
std::string describe(KFObject* value) {
    // A null pointer reads "none" and a KFNull reads "null", so a value with no engine form cannot
    // pass for an engine null.
    if (!value)
        return "none";
    switch (value->objectType()) {
    case KFObjectTypeArray: {
        KFArray* array = static_cast<KFArray*>(value);
        std::string text = "[";
        for (u32 i = 0; i < array->count(); i++)
            text += (i ? "," : "") + describe(array->objectAtIndex(i));
        return text + "]";
    }
    case KFObjectTypeDictionary: {
        KFDictionary* dictionary = static_cast<KFDictionary*>(value);
        KFArray keys = dictionary->allKeys();
        std::vector<std::string> entries;
        for (u32 i = 0; i < keys.count(); i++)
            entries.push_back(describe(keys.objectAtIndex(i)) + "=" +
                              describe(dictionary->objectForKey(keys.objectAtIndex(i))));
        // Sorting makes the text independent of the dictionary's own order. Whole entries are
        // compared as characters, and a quote (39) comes before the digit 1 (49), so {'a', k =
        // 'b'} reads {'k'='b',1='a'}.
        std::sort(entries.begin(), entries.end());
        std::string text = "{";
        for (size_t i = 0; i < entries.size(); i++)
            text += (i ? "," : "") + entries[i];
        return text + "}";
    }
    case KFObjectTypeNull:
        return "null";
    case KFObjectTypeNumber: {
        // Booleans arrive under the number type too, so the encoding's first letter decides: 'b'
        // gives true or false, anything else goes on to be printed as a number.
        const KFValue* number = dynamic_cast<const KFValue*>(value);
        if (number && number->typeEncoding()[0] == 'b')
            return value->boolValue() ? "true" : "false";
        char text[32];
        // %g drops trailing zeros, so a 3 held as a double reads "3" and matches an integer. Its
        // longest texts, such as -1.79769e+308, fit easily in 32 characters.
        snprintf(text, sizeof text, "%g", value->doubleValue());
        return text;
    }
    case KFObjectTypeString:
        return "'" + std::string(static_cast<KFString*>(value)->cString()) + "'";
    default:
        return "object";
    }
}

} // namespace

class ScriptValueConversionTest : public ::testing::Test {
protected:
    void SetUp() override { mState = ScriptSandbox::newState(); }
    void TearDown() override { ScriptSandbox::retireState(mState); }

    // Evaluates a Lua expression onto the stack.
    void evaluate(const std::string& expression) {
        // The leading "return " turns a bare expression into a chunk with a result. The call asks
        // for exactly one, so even nil leaves a slot on the stack to read.
        ASSERT_EQ(luaL_loadstring(mState, ("return " + expression).c_str()), 0);
        ASSERT_EQ(lua_pcall(mState, 0, 1, 0), 0) << lua_tostring(mState, -1);
    }
    // Pushes the value as global "v" and evaluates the Lua check.
    bool holds(KFObject* value, const char* check) {
        // Setting the global pops the pushed value, and the check can then name it as often as it
        // likes. A global set to nil is the same as one not defined, which is why an engine null
        // satisfies "v == nil".
        pushScriptValue(mState, value);
        lua_setglobal(mState, "v");
        evaluate(check);
        bool held = lua_toboolean(mState, -1) != 0;
        // Empties the whole stack, not just the check's result, so nothing a caller left there
        // survives this call.
        lua_settop(mState, 0);
        return held;
    }

    lua_State* mState = nullptr;
};

TEST_F(ScriptValueConversionTest, LuaValuesBecomeEngineValues) {
    // asArray concerns the outermost table alone: {'x', {'y'}} keeps its inner table as {1='y'}.
    // Even there it is a wish: an empty table, a gap as in {1, nil, 3} or a string key gives a
    // dictionary instead. Entries whose value has no engine form, such as a function, are dropped.
    const struct {
        const char* lua;
        bool asArray;
        const char* engine;
    } cases[] = {
        {"{'a', 'b', 'c'}", true, "['a','b','c']"},
        {"{'a', 'b', 'c'}", false, "{1='a',2='b',3='c'}"},
        {"{}", true, "{}"},
        {"{}", false, "{}"},
        {"{'x', {'y'}}", true, "['x',{1='y'}]"},
        {"{'x', {k = 'y'}}", true, "['x',{'k'='y'}]"},
        {"{1, nil, 3}", true, "{1=1,3=3}"},
        {"{'a', k = 'b'}", true, "{'k'='b',1='a'}"},
        {"{f = print, n = 1}", false, "{'n'=1}"},
        {"{[true] = 'yes'}", false, "{true='yes'}"},
        {"true", false, "true"},
        {"false", false, "false"},
        {"2.5", false, "2.5"},
        {"'text'", false, "'text'"},
        {"nil", false, "none"},
        {"print", false, "none"},
        {"coroutine.create(function() end)", false, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lua);
        evaluate(c.lua);
        KFObject* value = scriptValueAt(mState, -1, c.asArray);
        EXPECT_EQ(describe(value), c.engine);
        // The table walk must leave the Lua stack as it found it, with just the evaluated value on
        // it.
        EXPECT_EQ(lua_gettop(mState), 1);
        if (value)
            value->release();
        lua_settop(mState, 0);
    }
}

TEST_F(ScriptValueConversionTest, EngineValuesBecomeLuaValues) {
    // The helpers make these objects with a reference for the test, given up at the end of each
    // pass. In the last row the null leaves a hole, so "c" stays at index 3; the check goes by
    // index because # is not dependable on a table with holes.
    const struct {
        KFObject* value;
        const char* check;
    } cases[] = {
        {arr({str("a"), str("b")}), "v[1] == 'a' and v[2] == 'b' and #v == 2"},
        {dict({{"k", integer(3)}, {"t", arr({})}}), "v.k == 3 and next(v.t) == nil"},
        {boolean(true), "v == true"},
        {boolean(false), "v == false"},
        {integer(7), "v == 7"},
        {real(0.25), "v == 0.25"},
        {str("text"), "v == 'text'"},
        {plisttest::null(), "v == nil"},
        {arr({str("a"), plisttest::null(), str("c")}), "v[1] == 'a' and v[2] == nil and v[3] == 'c'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        EXPECT_TRUE(holds(c.value, c.check));
        c.value->release();
    }
}

TEST_F(ScriptValueConversionTest, AnArrayMakesTheRoundTrip) {
    KFObject* array = arr({str("x"), integer(2), dict({{"k", str("v")}})});
    pushScriptValue(mState, array);
    // The inner dictionary has a string key, so it returns as a dictionary although an array is
    // asked for at the top.
    KFObject* back = scriptValueAt(mState, -1, true);
    EXPECT_EQ(describe(back), describe(array));
    back->release();
    array->release();
}

TEST_F(ScriptValueConversionTest, DictionaryKeysWithoutALuaFormAreLeftOut) {
    KFNumber nan(std::nan(""));
    KFDictionary dictionary;
    // Lua raises an error when a table is given a NaN or nil key, so these two entries have to be
    // skipped during the push. The check's nested next asks for the key after the first; nil means
    // that one entry is left.
    dictionary.setStringForKey("dropped", &nan);
    dictionary.setStringForKey("dropped", KFNull::null());
    dictionary.setStringForKey("kept", KFString("k"));
    EXPECT_TRUE(holds(&dictionary, "v.k == 'kept' and next(v, next(v)) == nil"));
}

TEST_F(ScriptValueConversionTest, NestingStopsAtTheDepthCapBothWays) {
    using ScriptValueConversion::kDepthCap;
    // An engine dictionary holding itself.
    KFDictionary* cycle = new KFDictionary();
    cycle->setObjectForKey(cycle, KFString("self"));
    // Counts steps down from v, so v itself is not in the count. The loop over engine dictionaries
    // further down counts the outermost one as well.
    std::string check = "local d = 0 local t = v while t.self do d = d + 1 t = t.self end return d";
    pushScriptValue(mState, cycle);
    lua_setglobal(mState, "v");
    ASSERT_EQ(luaL_dostring(mState, check.c_str()), 0);
    EXPECT_EQ(lua_tointeger(mState, -1), lua_Integer(kDepthCap));
    lua_settop(mState, 0);
    // The dictionary must let go of itself first; while it holds its own reference, the release
    // below would not end it.
    cycle->removeAllObjects();
    cycle->release();
    // A Lua table holding itself, and one nested far deeper than the cap.
    for (const char* lua : {"(function() local t = {} t.self = t return t end)()",
                            "(function() local t = {} for i = 1, 1e5 do t = {self = t} end return t end)()"}) {
        SCOPED_TRACE(lua);
        evaluate(lua);
        KFObject* value = scriptValueAt(mState, -1, true);
        u32 depth = 0;
        for (KFObject* level = value; level && level->objectType() == KFObjectTypeDictionary; depth++)
            level = static_cast<KFDictionary*>(level)->objectForKey("self");
        EXPECT_EQ(depth, kDepthCap);
        value->release();
        lua_settop(mState, 0);
    }
}

TEST_F(ScriptValueConversionTest, HandlesComeBackOnlyAsLiveObjectsOfTheExpectedClass) {
    StandingActor* actor = new StandingActor();
    KFString notAnActor("text");
    pushScriptValue(mState, actor);
    EXPECT_EQ(lua_type(mState, -1), LUA_TLIGHTUSERDATA);
    EXPECT_EQ(ScriptObjectRegistry::objectForHandle(lua_touserdata(mState, -1)), static_cast<KFObject*>(actor));
    // Fills slots 2 to 5 behind the actor in slot 1: a pointer the registry does not know, a full
    // userdata, the number 5 and nil. The checks below address them by these indices.
    lua_pushlightuserdata(mState, &notAnActor);
    lua_newuserdata(mState, 16);
    lua_pushnumber(mState, 5);
    lua_pushnil(mState);
    EXPECT_EQ(scriptObjectAt<MovableObject>(mState, 1), actor);
    EXPECT_EQ(scriptObjectAt<Map>(mState, 1), nullptr);
    EXPECT_EQ(scriptObjectAt(mState, 2), nullptr) << "never handed over as a live object";
    EXPECT_EQ(scriptObjectAt(mState, 3), nullptr) << "a full userdata is no engine object";

    KFArray* arguments = scriptArgumentArray(mState, 1, 5);
    // Both ends of the range are included. Slots that give no engine value become nulls, so the
    // later arguments keep their positions.
    EXPECT_EQ(describe(arguments), "[object,null,null,5,null]");
    EXPECT_EQ(arguments->objectAtIndex(0), actor);
    // One reference is the test's and one the array's; giving up both ends the actor while its
    // handle still lies in slot 1.
    EXPECT_EQ(actor->retainCount(), 2);
    arguments->release();
    actor->release();
    EXPECT_EQ(scriptObjectAt(mState, 1), nullptr) << "the actor has ended";
    KFArray* afterwards = scriptArgumentArray(mState, 1, 1);
    EXPECT_EQ(describe(afterwards), "[null]");
    afterwards->release();
    // A range whose last index lies before its first, as in a call without arguments, gives an
    // empty array and not a null pointer.
    KFArray* empty = scriptArgumentArray(mState, 3, 2);
    EXPECT_EQ(empty->count(), 0u);
    empty->release();
}

TEST_F(ScriptValueConversionTest, ArraysAndDictionariesByValue) {
    evaluate("{'x', 'y', nil, 'z'}");
    KFArray array = scriptArrayAt(mState, -1);
    // The array stops at the first gap and loses 'z', while the dictionary made from the same
    // table keeps it under 4.
    EXPECT_EQ(describe(&array), "['x','y']");
    KFDictionary dictionary = scriptDictionaryAt(mState, -1);
    EXPECT_EQ(describe(&dictionary), "{1='x',2='y',4='z'}");
    evaluate("'not a table'");
    EXPECT_EQ(scriptArrayAt(mState, -1).count(), 0u);
    EXPECT_EQ(scriptDictionaryAt(mState, -1).count(), 0u);
}

namespace {

// Lua fixes the signature of a C function, so the three numbers read reach the test through these
// variables, overwritten by each call.
double sMagnitude = 0;
double sCount = 0;
double sFloat = 0;

int readNumbers(lua_State* state) {
    sMagnitude = scriptMagnitudeArgument(state, 1);
    sCount = scriptCountArgument(state, 2);
    sFloat = scriptFloatArgument(state, 3);
    return 0;
}

} // namespace

// A NaN or an infinity a script hands over is still read as the engine can use it, and the
// script is told so once a state for each kind, however many calls hand one over; an endless
// time (a delay never reached) is no fault and is not told.
TEST_F(ScriptValueConversionTest, NumbersReadOtherwiseThanGivenAreToldOnceAKind) {
    RecordingErrorSink sink;
    lua_register(mState, "readNumbers", readNumbers);
    // In the first row two NaNs make one report, and 2.5 counts as 2. An infinite magnitude is
    // told and read as 0, but -1e9 is silently held at -16777216 and a count of minus infinity at
    // the lowest 32-bit integer.
    const struct {
        const char* arguments;
        double magnitude;
        double count;
        double time;
        const char* told;
    } cases[] = {
        {"0/0, 2.5, 0/0", 0, 2, 0, "NaN (not a number)"},
        {"1/0, 3, 1/0", 0, 3, HUGE_VAL, "infinite position, size, speed or distance: read as 0"},
        {"-1e9, -1/0, 2", -16777216, -2147483648.0, 2, nullptr},
        {"1, 1, -1/0", 1, 1, -HUGE_VAL, nullptr},
    };
    // The state lives through the three rounds, so the second and third must add no report.
    for (int round = 0; round < 3; round++) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.arguments);
            size_t before = sink.reports.size();
            ASSERT_EQ(luaL_dostring(mState, (std::string("readNumbers(") + c.arguments + ")").c_str()), 0)
                << lua_tostring(mState, -1);
            EXPECT_EQ(sMagnitude, c.magnitude);
            EXPECT_EQ(sCount, c.count);
            EXPECT_EQ(sFloat, c.time);
            if (round == 0 && c.told) {
                ASSERT_EQ(sink.reports.size() - before, 1u) << sink.joined();
                EXPECT_NE(sink.reports.back().find(c.told), std::string::npos) << sink.reports.back();
            } else {
                EXPECT_EQ(sink.reports.size(), before) << sink.joined();
            }
        }
    }
    // A new state is a new script: it is told again.
    ScriptSandbox::retireState(mState);
    // Stored in the member so that TearDown retires this state and not the one already retired.
    // The function has to be registered again, since globals go with their state.
    mState = ScriptSandbox::newState();
    lua_register(mState, "readNumbers", readNumbers);
    size_t before = sink.reports.size();
    ASSERT_EQ(luaL_dostring(mState, "readNumbers(0/0, 1, 1)"), 0);
    EXPECT_EQ(sink.reports.size() - before, 1u) << sink.joined();
}
