/*
 * Runs short Lua snippets through the script handler and checks what they do to the party's items,
 * gold and recipes, the game variables and a combatant's condition. A fixture loads the shipped
 * item and crafting libraries, installs a new party and empties the game variables before a test
 * runs. A snippet leaves its answer in a Lua global, which a later snippet can turn into text and
 * the C++ side then reads. Lua globals, the party and the game variables outlive a single snippet,
 * so the order of snippets and table rows within a test matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/Achievement.h"
#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptRuleFunctions.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/rules/Combatant.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/PropertyListTestSupport.h"
#include "support/RulesTestSupport.h"
#include "support/ScriptTestSupport.h"

using maptest::luaNumber;
using maptest::luaString;

namespace {

std::string resource(const char* name) {
    return std::string(KVX_SOURCE_DIR) + "/resources/game/" + name;
}

} // namespace

class ScriptRuleFunctionsTest : public ::testing::Test {
protected:
    // The search path must point at the temporary folder before any script is loaded, because the
    // empty Common.lua is written there. Clearing the game variables at the end keeps values
    // stored by an earlier test from leaking into this one.
    void SetUp() override {
        mSearchPath = new maptest::ScopedSearchPath(mFolder.path());
        mFolder.write("Common.lua", "");
        ScriptHandler::loadScript("Unused.lua");
        ScriptHandler::loadScript("Common.lua");
        ItemLibrary* items = new ItemLibrary(resource("ItemLibrary.plist").c_str());
        ItemLibrary::setSharedLibrary(items);
        // The creating reference is given up as soon as the library is shared, so from here on the
        // shared slot is what keeps it alive; the recipes below are handled the same way.
        items->release();
        CraftingLibrary* recipes = new CraftingLibrary(resource("CraftingLibrary.plist").c_str());
        CraftingLibrary::setSharedLibrary(recipes);
        recipes->release();
        mParty = new Party();
        Party::setSharedParty(mParty);
        GameVariables::sharedGameVariables()->removeAllVariables();
    }
    // Undoes SetUp: the party leaves the shared slot before the fixture drops its own reference,
    // so the slot does not outlast the object it names. The search path goes while the folder
    // behind it still exists, since mFolder is destroyed only with the fixture.
    void TearDown() override {
        Party::setSharedParty(nullptr);
        mParty->release();
        CraftingLibrary::setSharedLibrary(nullptr);
        ItemLibrary::setSharedLibrary(nullptr);
        GameVariables::sharedGameVariables()->removeAllVariables();
        delete mSearchPath;
    }
    // Uses a new handler for each snippet, yet globals set by one run are visible to the next.
    // Returns false when the script ends in an error, which is how the tests below recognise a
    // refused call.
    bool run(const char* code) {
        ScriptHandler handler(nullptr);
        return handler.runScript(code, nullptr);
    }

    TemporaryFolder mFolder;
    maptest::ScopedSearchPath* mSearchPath = nullptr;
    // Collects the error reports of the scripts. Tests that look for a report empty it before each
    // row, so that an earlier row's report cannot satisfy the check.
    RecordingErrorSink mSink;
    // The fixture holds its own reference until TearDown, so the party stays valid even when a
    // test empties the shared slot.
    Party* mParty = nullptr;
};

TEST_F(ScriptRuleFunctionsTest, ItemsAreGivenTakenAndNamedByTheirKeys) {
    // The achievement has to be loaded before the script runs, since giving 'stick' is expected to
    // unlock the one stored under "chapter1.stick".
    KFObject* configuration = plisttest::dict({{"chapter1.stick", plisttest::dict({{"name", plisttest::str("Stick")}})}});
    Achievement::loadAchievements(static_cast<KFDictionary*>(configuration));
    ASSERT_TRUE(run("giveItem('stick') giveItem('stick') giveItem('no such item')\n"
                    "hasStick = hasItem('stick') hasNothing = hasItem('no such item')\n"
                    "name = itemName('stick') unknown = itemName('no such item')"));
    EXPECT_TRUE(Achievement::achievementNamed("chapter1.stick")->isUnlocked());
    // Three items are given, but the unknown key adds nothing, and the two sticks count
    // separately: 2.
    EXPECT_EQ(mParty->inventory()->count(), 2u);
    EXPECT_EQ(luaString("hasStick"), "<nil>") << "booleans are not strings";
    // Booleans and nil are turned into text inside Lua because luaString answers "<nil>" for them.
    ASSERT_TRUE(run("facts = tostring(hasStick) .. ' ' .. tostring(hasNothing) .. ' ' .. tostring(unknown)"));
    EXPECT_EQ(luaString("facts"), "true false nil");
    EXPECT_EQ(luaString("name"), maptest::text(ItemLibrary::sharedLibrary()->itemForKey("stick")->name()));
    // Two takes match the two gives; after a single take one stick would remain and hasItem would
    // still be true.
    ASSERT_TRUE(run("takeItem('stick') takeItem('stick') left = tostring(hasItem('stick'))"));
    EXPECT_EQ(luaString("left"), "false");
    Achievement::removeAllAchievements();
    configuration->release();
}

// Amounts without a 32-bit integer form change nothing and are never held; others truncate,
// and the party's gold stays within its own range.
TEST_F(ScriptRuleFunctionsTest, GoldIsTruncatedAndHeldInRange) {
    // The rows build on each other, so their order matters. A new party's 100 gold plus 10, cut
    // from 10.9, makes 110; taking 10 gives 100, 0.99 cuts to 0 and changes nothing, and taking 1
    // leaves 99. Later, 99 less 94 is 5, and taking 10 from that stops at 0 instead of wrapping
    // round the unsigned total. The last column is the answer of hasGold(100), true at exactly 100
    // and false at 99.
    const struct {
        const char* code;
        u32 gold;
        const char* has;
    } cases[] = {
        {"giveGold(10.9)", 110, "true"},
        {"takeGold(10)", 100, "true"},
        {"takeGold(0.99)", 100, "true"},
        {"takeGold(1)", 99, "false"},
        {"giveGold(1e300)", 99, "false"},
        {"giveGold(0/0)", 99, "false"},
        {"giveGold(1/0)", 99, "false"},
        {"takeGold(-1/0)", 99, "false"},
        {"giveGold(2147483648)", 99, "false"},
        {"takeGold(-2147483649)", 99, "false"},
        {"takeGold(94)", 5, "false"},
        {"takeGold(10)", 0, "false"},
        {"giveGold(2147483647) giveGold(2147483647)", Party::kMaximumGold, "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(run(c.code));
        EXPECT_EQ(mParty->gold(), c.gold);
        ASSERT_TRUE(run("has = tostring(hasGold(100)) amount = gold()"));
        EXPECT_EQ(luaString("has"), c.has);
        EXPECT_EQ(luaNumber("amount"), double(c.gold));
    }
    // The party is at its maximum after the last row, so -2147483649 would count as held if the
    // amounts were merely compared; it is false because the amount does not fit 32 bits.
    for (const char* unheld : {"1/0", "0/0", "2147483648", "-2147483649"}) {
        std::string code = std::string("held = tostring(hasGold(") + unheld + "))";
        ASSERT_TRUE(run(code.c_str()));
        EXPECT_EQ(luaString("held"), "false") << unheld;
    }
    // With no shared party, gold() is nil and even hasGold(0) is false, which joined together read
    // "nilfalse". The calls must still end without an error.
    Party::setSharedParty(nullptr);
    ASSERT_TRUE(run("giveGold(5) none = tostring(gold()) .. tostring(hasGold(0))"));
    EXPECT_EQ(luaString("none"), "nilfalse");
}

TEST_F(ScriptRuleFunctionsTest, RecipesAreLearnedOnlyWhenTheLibraryKnowsThem) {
    ASSERT_TRUE(run("learnCraftingRecipe('hiPotion') learnCraftingRecipe('no such recipe')\n"
                    "known = tostring(knowsCraftingRecipe('hiPotion')) .. tostring(knowsCraftingRecipe('no such recipe'))"));
    EXPECT_EQ(luaString("known"), "truefalse");
    // The unknown recipe leaves no entry behind, so just the one known recipe is counted.
    EXPECT_EQ(mParty->knownCraftingRecipes().count(), 1u);
    ASSERT_TRUE(run("forgetCraftingRecipe('hiPotion') known = tostring(knowsCraftingRecipe('hiPotion'))"));
    EXPECT_EQ(luaString("known"), "false");
}

TEST_F(ScriptRuleFunctionsTest, GameVariablesTakeValuesAndGiveThemBack) {
    // Storing a function or leaving out the key does not fail the script; the value simply reads
    // back as nil. The variables are not cleared between rows, and the check after the loop relies
    // on that.
    const struct {
        const char* store;
        const char* check;
    } cases[] = {
        {"setValueForKey({'a', 'b'}, 'list')", "local v = valueForKey('list') return v[1] == 'a' and v[2] == 'b' and #v == 2"},
        {"setValueForKey({x = 1}, 'table')", "return valueForKey('table').x == 1"},
        {"setValueForKey(true, 'flag')", "return valueForKey('flag') == true"},
        {"setValueForKey(print, 'function')", "return valueForKey('function') == nil"},
        {"setValueForKey(3)", "return valueForKey('') == nil"},
        {"setValueForKey(4, 'gone') removeValueForKey('gone')", "return valueForKey('gone') == nil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        ASSERT_TRUE(run(c.store));
        // The check is wrapped in a function called on the spot, so that it may declare locals and
        // return its result into the global ok.
        ASSERT_TRUE(run((std::string("ok = (function() ") + c.check + " end)()").c_str()));
        ASSERT_TRUE(run("ok = tostring(ok)"));
        EXPECT_EQ(luaString("ok"), "true");
    }
    // The first row's list is still stored here, and a Lua sequence must be kept as an array, not
    // as a dictionary with number keys. The temporary key lives just until the end of this
    // statement, long enough for the lookup.
    KFObject* list = GameVariables::sharedGameVariables()->valueForKey(&static_cast<const KFString&>(KFString("list")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectType(), u32(KFObjectTypeArray));
}

// Every value a script keeps comes back the same after a save and a Continue, or is refused,
// with a report, when the script sets it.
TEST_F(ScriptRuleFunctionsTest, GameVariablesComeBackFromASaveAsTheyWereSetOrAreRefused) {
    // Compares two values in depth. The second loop looks for keys that only b has; without it {}
    // would equal {1}, and a value that gained entries on its way through the save would pass.
    ASSERT_TRUE(run("function same(a, b)\n"
                    "  if type(a) ~= type(b) then return false end\n"
                    "  if type(a) ~= 'table' then return a == b end\n"
                    "  for k, v in pairs(a) do if not same(v, b[k]) then return false end end\n"
                    "  for k in pairs(b) do if a[k] == nil then return false end end\n"
                    "  return true\n"
                    "end"));
    const struct {
        const char* value;
        bool kept;
    } rows[] = {
        {"3", true},
        {"-0.125", true},
        {"1e300", true},
        {"true", true},
        {"'text'", true},
        {"''", true},
        {"{}", true},
        {"{'a', 'b'}", true},
        {"{{1, 2}, {3, 4}}", true},
        {"{{{'deep'}}, {}}", true},
        {"{x = 1, y = {2, 3}, z = {w = {true}}}", true},
        {"{[1] = 'one', [2] = 'two'}", true},
        // A grid filled by index, holes and keys that are no text.
        {"(function() local g = {} g[2] = {} g[2][1] = 3 return g end)()", false},
        {"{{}, (function() local row = {} row[3] = 1 return row end)()}", false},
        {"{1, nil, 3}", false},
        {"{[1.5] = 'half'}", false},
        {"{[true] = 'yes'}", false},
        {"{x = {[7] = 'seven'}}", false},
        // Texts cut at a zero byte, numbers the save writes as null.
        {"'a\\0b'", false},
        {"{['a\\0b'] = 1}", false},
        {"{'x', 'y\\0'}", false},
        {"0/0", false},
        {"{1, 0/0}", false},
        {"{t = 1/0}", false},
        {"-1/0", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        GameVariables* variables = GameVariables::sharedGameVariables();
        variables->removeAllVariables();
        mSink.reports.clear();
        // The value is built in a run of its own, so a failure in the next run can come only from
        // storing it. The global v also stays as the original to compare with after the save.
        ASSERT_TRUE(run((std::string("v = ") + row.value).c_str()));
        EXPECT_EQ(run("setValueForKey(v, 'v')"), row.kept);
        EXPECT_EQ(mSink.joined().find(ScriptValueConversion::kUnsavableValueMessage) != std::string::npos, !row.kept)
            << mSink.joined();
        if (!row.kept) {
            // A refused value must leave nothing under its key, not even the part converted before
            // the bad entry was met.
            EXPECT_EQ(variables->variableForKey(KFString("v")), nullptr);
            continue;
        }
        // Saved and read back as Continue does.
        KFDictionary state = variables->stateDictionary();
        KFDictionary save;
        save.setObjectForKey(&state, KFString("gameVariables"));
        KFData* data = GameSaveData::serialised(&save);
        ASSERT_NE(data, nullptr);
        KFDictionary* read = dictionaryWithPropertyListData(data);
        data->release();
        ASSERT_NE(read, nullptr);
        // Emptied before restoring, so that the value compared below can come only from the data
        // read back, not from what the script stored.
        variables->removeAllVariables();
        variables->restoreState(static_cast<KFDictionary*>(read->objectForKey("gameVariables")));
        // The dictionary read from the save is released before the comparison, so the restored
        // variables have to live on without it.
        read->release();
        ASSERT_TRUE(run("ok = tostring(same(valueForKey('v'), v))"));
        EXPECT_EQ(luaString("ok"), "true");
    }
}

// The other texts a script keeps in the save: the variable's key, a quest's title and step, the
// respawn message. A zero byte in any is refused with the report, before anything is kept.
TEST_F(ScriptRuleFunctionsTest, EveryTextAScriptKeepsIsRefusedWithAZeroByte) {
    // The doubled backslash passes Lua its own \0 escape, so the zero byte arises inside the Lua
    // string; a real zero byte here would end the C string and cut the snippet short.
    const struct {
        const char* call;
        bool kept;
    } rows[] = {
        {"setValueForKey(1, 'key')", true},
        {"setValueForKey(1, 'k\\0ey')", false},
        {"addQuestStep('Lost ring', 'Ask the smith')", true},
        {"addQuestStep('Lost\\0ring', 'Ask the smith')", false},
        {"addQuestStep('Lost ring', 'Ask\\0the smith')", false},
        {"updateSaveData(true, 'Rest well.')", true},
        {"updateSaveData(true, 'Rest\\0well.')", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        GameVariables::sharedGameVariables()->removeAllVariables();
        mSink.reports.clear();
        EXPECT_EQ(run(row.call), row.kept);
        EXPECT_EQ(mSink.joined().find(ScriptValueConversion::kUnsavableValueMessage) != std::string::npos, !row.kept)
            << mSink.joined();
    }
}

TEST_F(ScriptRuleFunctionsTest, SleepRestoresEveryActiveMember) {
    Combatant* member = rulestest::combatantFromText("{\"name\": \"Harlo\", \"maximumHitPoints\": 50, \"hitPoints\": 20,"
                                          " \"maximumMagicPoints\": 10, \"magicPoints\": 2}");
    // Hit points, magic points and status all start away from their rested values (20 of 50, 2 of
    // 10, status 1), so each check fails if sleep() leaves its value alone.
    member->setStatus(1);
    mParty->addCombatant(member, true);
    ASSERT_TRUE(run("sleep()"));
    EXPECT_EQ(member->hitPoints(), 50);
    EXPECT_EQ(member->magicPoints(), 10);
    EXPECT_EQ(member->status(), 0u);
    member->release();
}
