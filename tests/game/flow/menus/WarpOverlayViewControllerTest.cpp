#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptWorldTestSupport.h"
#include "game/menus/WarpOverlayViewController.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/RuleTables.h"
#include "foundation/KFNumber.h"
#include "support/KeyboardTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KULabel.h"

using scriptworldtest::ScriptWorldTest;

namespace {

class WarpOverlayViewControllerTest : public ScriptWorldTest {
protected:
    void TearDown() override {
        mGame->dismissAllViewControllers(false);
        ScriptWorldTest::TearDown();
    }
    Item* feather() { return ItemLibrary::sharedLibrary()->itemForKey("warpFeather"); }
    s32 feathers() { return Party::sharedParty()->inventory()->countOfItem(feather()); }
    void visit(const char* key, bool value = true) {
        KFNumber* flag = new KFNumber(value);
        GameVariables::sharedGameVariables()->setVariableForKey(flag, KFString(key));
        flag->release();
    }
    // Presented on the game with animation, holding the item, and given the focus.
    WarpOverlayViewController* present(Item* item) {
        WarpOverlayViewController* warp = new WarpOverlayViewController();
        warp->setItem(item);
        mGame->presentViewController(warp, true);
        makeFirstResponder(warp);
        warp->release();
        stepFor(0.5f);
        return warp;
    }
    std::string listed(WarpOverlayViewController* warp) {
        std::string keys;
        for (u32 i = 0; i < warp->destinations()->count(); i++)
            keys += (i ? "," : "") + maptest::text(warp->destinations()->objectAtIndex(i)->description());
        return keys;
    }
    // Near-white pixels in a rectangle of logical points.
    static int whitePixels(int x, int y, int width, int height) {
        int count = 0;
        for (int py = y * 2; py < (y + height) * 2; py++) {
            for (int px = x * 2; px < (x + width) * 2; px++) {
                Rgba p = readPixel(px, py);
                count += p.r > 200 && p.g > 200 && p.b > 200;
            }
        }
        return count;
    }
    // Pixels of the selected row's plate in a rectangle of logical points: the menus' half
    // amber over the panel's blue, as the other lists show their selected row.
    static int highlightPixels(int x, int y, int width, int height) {
        int count = 0;
        for (int py = y * 2; py < (y + height) * 2; py++) {
            for (int px = x * 2; px < (x + width) * 2; px++) {
                Rgba p = readPixel(px, py);
                count += std::abs(p.r - 136) < 12 && std::abs(p.g - 107) < 12 && std::abs(p.b - 61) < 12;
            }
        }
        return count;
    }
    void choose(WarpOverlayViewController* warp, s32 row) {
        KUTableCell* cell = warp->tableView()->cellAtCoordinate(KUTableCoordinate{row, 0}, true);
        ASSERT_TRUE(cell);
        warp->performAction(cell, KUTableCellActivatedEvent);
    }
};

} // namespace

TEST_F(WarpOverlayViewControllerTest, TheListHoldsEachVisitedTownOnceInTableOrder) {
    const struct {
        std::vector<const char*> visited;
        const char* expected;
    } cases[] = {
        {{}, ""},
        {{"visitedTown03"}, "Marrow"},
        {{"visitedTown03", "visitedMarrow"}, "Marrow"},
        {{"visitedSandheim", "visitedDerwentVillage", "visitedTown02"}, "DerwentVillage,Lakehaven,Sandheim"},
        {{"visitedTown08", "visitedNowhere"}, ""},
    };
    for (const auto& c : cases) {
        GameVariables::sharedGameVariables()->removeAllVariables();
        for (const char* key : c.visited)
            visit(key);
        WarpOverlayViewController* warp = present(nullptr);
        EXPECT_EQ(listed(warp), c.expected);
        EXPECT_EQ(warp->tableView()->numberOfRows(), s32(warp->destinations()->count()));
        mGame->dismissAllViewControllers(false);
    }
    // A flag set to false is no visit.
    GameVariables::sharedGameVariables()->removeAllVariables();
    visit("visitedMarrow", false);
    EXPECT_EQ(listed(present(nullptr)), "");
}

// However the list goes without a choice, the item comes back exactly once; "onDismiss" fires
// only when the player leaves.
TEST_F(WarpOverlayViewControllerTest, LeavingGivesTheItemBackOnceByAnyRoute) {
    const struct {
        const char* name;
        int route;
        double dismissals;
    } cases[] = {
        {"the done button", 0, 1}, {"negative twice during the fade", 1, 1}, {"taken down by the game", 2, 0},
    };
    ASSERT_TRUE(run("function left(overlay) dismissals = dismissals + 1 end"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run("dismissals = 0"));
        WarpOverlayViewController* warp = present(feather());
        ASSERT_TRUE(warp->doneButton());
        warp->scriptHandler()->setFunctionForCue("left", "onDismiss", nullptr);
        if (c.route == 0) {
            warp->performAction(warp->doneButton(), KUTableCellActivatedEvent);
            warp->performAction(warp->doneButton(), KUTableCellActivatedEvent);
        } else if (c.route == 1) {
            press("negative");
            step(2);
            press("negative");
        } else {
            mGame->dismissAllViewControllers(true);
        }
        stepFor(0.5f);
        EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
        EXPECT_EQ(feathers(), 1);
        EXPECT_EQ(maptest::luaNumber("dismissals"), c.dismissals);
        Party::sharedParty()->inventory()->removeAllItems();
    }
}

TEST_F(WarpOverlayViewControllerTest, ChoosingWithoutAMapStaysAndKeepsTheItem) {
    visit("visitedDerwentVillage");
    mGame->opening()->openMap(nullptr);
    WarpOverlayViewController* warp = present(feather());
    choose(warp, 0);
    stepFor(0.5f);
    EXPECT_EQ(mGame->topChildViewController(), warp);
    EXPECT_EQ(warp->item(), feather());
    EXPECT_EQ(feathers(), 0);
}

TEST_F(WarpOverlayViewControllerTest, ChoosingATownOpensTheWorldMapThereAndKeepsTheItemSpent) {
    visit("visitedDerwentVillage");
    visit("isOnShip");
    ASSERT_TRUE(run("p = spawnActor('Harlo', 2, 2) setPlayerActor(p)"));
    WarpOverlayViewController* warp = present(feather());
    choose(warp, 0);
    EXPECT_EQ(mGame->childViewControllers()->count(), 0u) << "gone at once, without animation";
    EXPECT_FALSE(GameVariables::sharedGameVariables()->variableForKey(KFString("isOnShip")));
    EXPECT_TRUE(mGame->transitions()->transition()) << "the map changes behind the shutter";
    for (int i = 0; i < 600 && mGame->transitions()->transition(); i++)
        step();
    ASSERT_TRUE(mGame->mapActors()->map());
    EXPECT_EQ(maptest::text(mGame->mapActors()->map()->path().lastComponentSeparatedByString("/")),
              "WorldMap.ktilemap");
    EXPECT_EQ(feathers(), 0);
}

// The list takes the keys: Down moves to the second town and Return warps there.
TEST_F(WarpOverlayViewControllerTest, KeysMoveOverTheTownsAndReturnWarps) {
    visit("visitedDerwentVillage");
    visit("visitedTown03");
    ASSERT_TRUE(run("p = spawnActor('Harlo', 2, 2) setPlayerActor(p)"));
    keytest::KeyboardInHand keyboard;
    keytest::typeKey(SDLK_UP);
    WarpOverlayViewController* warp = present(feather());
    EXPECT_EQ(firstResponder(), warp->tableView());
    keytest::typeKey(SDLK_DOWN);
    EXPECT_TRUE(warp->tableView()->isCoordinateSelected(KUTableCoordinate{1, 0}));
    keytest::typeKey(SDLK_RETURN);
    EXPECT_EQ(mGame->childViewControllers()->count(), 0u) << "the choice is made";
    for (int i = 0; i < 600 && mGame->transitions()->transition(); i++)
        step();
    ASSERT_TRUE(mGame->mapActors()->map());
    EXPECT_EQ(maptest::text(mGame->mapActors()->map()->path().lastComponentSeparatedByString("/")),
              "WorldMap.ktilemap");
}

// Rows of 20 points as wide as the table, each a white name with a shadow, on the left and in
// the middle of the row's height (so that it stands inside the row's highlight); the list drawn
// over the map.
TEST_F(WarpOverlayViewControllerTest, CellsShowTheTownsDisplayNames) {
    visit("visitedDerwentVillage");
    visit("visitedTown03");
    WarpOverlayViewController* warp = present(nullptr);
    float width = warp->tableView()->size().width;
    for (s32 row = 0; row < 2; row++) {
        KUTableCell* cell = warp->tableView()->cellAtCoordinate(KUTableCoordinate{row, 0}, true);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->tag(), row);
        EXPECT_EQ(cell->size().width, width);
        EXPECT_EQ(cell->size().height, 20.0f);
        auto* label = dynamic_cast<KULabel*>(cell->viewWithTag(WarpOverlayViewController::kLabelTag));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->origin().x, 8.0f);
        EXPECT_EQ(label->size().width, width - 16);
        EXPECT_EQ(label->textAlignment(), 0x10u);
        EXPECT_EQ(maptest::text(label->text()), maptest::text(mapDisplayName(warp->destinations()->objectAtIndex(u32(row))->description())));
    }
    drawFrame();
    writeFrame("warp_list");
    // White letters on the two rows' labels (the table at (48, 36), scale 2), none on the third.
    EXPECT_GT(whitePixels(56, 36, 120, 20), 10);
    EXPECT_GT(whitePixels(56, 56, 120, 20), 10);
    EXPECT_EQ(whitePixels(56, 76, 120, 20), 0);
}

// The highlight stands on the selected row alone: the table's other rows, and the panel below
// it, keep no trace of it.
TEST_F(WarpOverlayViewControllerTest, TheHighlightCoversExactlyTheSelectedRow) {
    visit("visitedDerwentVillage");
    visit("visitedTown02");
    visit("visitedTown03");
    keytest::KeyboardInHand keyboard;
    keytest::typeKey(SDLK_UP);
    WarpOverlayViewController* warp = present(nullptr);
    keytest::typeKey(SDLK_DOWN);
    ASSERT_TRUE(warp->tableView()->isCoordinateSelected(KUTableCoordinate{1, 0}));
    stepFor(0.5f);
    drawFrame();
    writeFrame("warp_highlight");
    // Rows of 20 points from the table's top at y 36, and the band under the three rows.
    const int rowWidth = int(warp->tableView()->size().width);
    const struct {
        int y;
        int height;
        bool lit;
    } bands[] = {{36, 20, false}, {56, 20, true}, {76, 20, false}, {96, 20, false}};
    for (const auto& band : bands) {
        SCOPED_TRACE(band.y);
        int lit = highlightPixels(48, band.y, rowWidth, band.height);
        if (band.lit)
            EXPECT_GT(lit, rowWidth * band.height * 4 / 2) << "most of the row is lit";
        else
            EXPECT_EQ(lit, 0);
    }
}
