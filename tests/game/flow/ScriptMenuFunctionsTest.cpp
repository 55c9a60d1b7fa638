/*
 * Runs Lua snippets that call showList and checks both sides of the result: the overlay presented
 * on the host controller and the values the script left in its globals. Each snippet goes through
 * run, topList then finds the presented list, and maptest::luaNumber reads the outcome back. Lists
 * are dismissed between cases, since they stay on the host until then.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptOverlayFunctions.h"
#include "game/menus/ListOverlayViewController.h"
#include "support/MenuTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "ui/KULabel.h"

using overlaytest::text;

namespace {

class ScriptMenuFunctionsTest : public menutest::GameHostTest {
protected:
    // The handler lives only for this call, yet globals and functions the code defines outlast it:
    // later runs, cues and luaNumber still find them.
    bool run(const std::string& code) {
        ScriptHandler handler(nullptr);
        return handler.runScript(KFString(code.c_str()), nullptr);
    }
    // On the overlay host: the game, or a second screen an earlier test of the program left.
    static ListOverlayViewController* topList() {
        KUViewController* host = overlayHostController();
        return host ? dynamic_cast<ListOverlayViewController*>(host->topChildViewController()) : nullptr;
    }
    static void dismissLists() {
        // The host can be null here, as after a test that cleared the shared controller; there is
        // then nothing to dismiss.
        if (KUViewController* host = overlayHostController()) {
            host->dismissAllViewControllers(false);
        }
    }
    void TearDown() override {
        dismissLists();
        GameHostTest::TearDown();
    }
};

} // namespace

TEST_F(ScriptMenuFunctionsTest, ShowListPresentsTheEntriesOnTheHostAndAnswersThroughOnDismiss) {
    ASSERT_TRUE(run("list = showList('Which way?', {'North', 'South', 'East'})\n"
                    "function picked(owner, number) chosen = number end\n"
                    "setOverlayFunctionForCue(list, 'picked', 'onDismiss')\n"));
    ListOverlayViewController* list = topList();
    ASSERT_TRUE(list);
    EXPECT_EQ(text(list->listTitle()), "Which way?");
    ASSERT_EQ(list->entries().count(), 3u);
    EXPECT_EQ(text(list->entries().objectAtIndex(2)->description()), "East");
    stepFor(0.5f);
    // Entries count from 0 here but from 1 in the script: choosing index 1, 'South', passes 2 to
    // picked.
    list->chooseEntry(1);
    EXPECT_EQ(maptest::luaNumber("chosen"), 2.0);
    ASSERT_TRUE(run("r = isOverlayVisible() and 1 or 0"));
    stepFor(0.5f);
    ASSERT_TRUE(run("r = isOverlayVisible() and 1 or 0"));
    EXPECT_EQ(maptest::luaNumber("r"), 0.0);
}

// The third argument names the interface: one without "listView" shows nothing.
TEST_F(ScriptMenuFunctionsTest, ShowListTakesAnInterfaceFileAndRefusesOneWithoutAList) {
    struct Case {
        const char* call;
        bool shown;
    } cases[] = {
        {"r = showList('T', {'a'}, 'Crafting.kinterface')", true},
        {"r = showList('T', {'a'}, 'Textbox.kinterface')", false},
        {"r = showList('T', {'a'}, 'Missing.kinterface')", false},
    };
    for (const Case& row : cases) {
        // A refused call answers nil, which overwrites r from the row before, so shown becomes 0.
        ASSERT_TRUE(run(std::string(row.call) + "\nshown = (r ~= nil) and 1 or 0")) << row.call;
        EXPECT_EQ(maptest::luaNumber("shown"), row.shown ? 1.0 : 0.0) << row.call;
        EXPECT_EQ(topList() != nullptr, row.shown) << row.call;
        if (row.shown) {
            EXPECT_TRUE(topList()->view()->viewWithObjectID("itemStatsView")) << "the named file was loaded";
        }
        // A list left up would make topList non-null in the next row, which expects none.
        dismissLists();
    }
    // Must precede clearing the shared controller, after which the host can no longer be looked
    // up.
    dismissLists();
    GameViewController::setSharedController(nullptr);
    ASSERT_TRUE(run("shown = (showList('T', {'a'}) ~= nil) and 1 or 0"));
    EXPECT_EQ(maptest::luaNumber("shown"), 0.0) << "no host without a game";
}
