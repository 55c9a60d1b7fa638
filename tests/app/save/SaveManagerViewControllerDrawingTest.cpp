// The save-manager screen drawn for real from its interface files: the panel, the header, one
// row per slot with a cleared story's title in gold, and the back button.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/save/SaveManagerViewController.h"
#include "app/save/SaveManager_iCloud.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFPropertyList.h"
#include "support/SaveTestSupport.h"
#include "support/AppDrawingTestSupport.h"
#include "support/AppTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KUScreen.h"
#include "ui/KUWindow.h"

namespace {

class SaveManagerDrawingTest : public AppDrawingTest {
protected:
    // The cloud save manager's reads and writes run on workers: none is left ending while the
    // program exits, where the leak checker's stop of every thread could meet it.
    void TearDown() override {
        settleTasks();
        AppDrawingTest::TearDown();
    }
};

TEST_F(SaveManagerDrawingTest, PanelHeaderRowsBackButtonAndAClearedTitleInGold) {
    KFDictionary* table = new KFDictionary();
    KFDictionary* cleared = new KFDictionary();
    cleared->setStringForKey("Harlo", "title");
    cleared->setStringForKey("Derwent Village", "subtitle");
    cleared->setBoolForKey(true, "cleared");
    table->setObjectForKey(cleared, "save1.plist");
    cleared->release();
    writePropertyList(table, SaveManager::pathForFileName("saveMetadata.plist"), KFPropertyListFormatDefault, false,
                      nullptr);
    table->release();

    SaveManager_iCloud* manager = new SaveManager_iCloud();
    KUViewController* host = new KUViewController();
    KUView* root = new KUView(0, 0, 240, 160);
    root->setBackgroundColor(0, 0, 0, 1);
    root->setContentSize(240, 160);
    host->setView(root);
    root->release();
    manager->showLoadScreen(host);
    host->update(0.1f);
    KUView* screenView = manager->viewController()->view();
    screenView->layoutIfNeeded();
    manager->viewController()->slotTableView()->layoutIfNeeded();

    clearFrame();
    root->updateIfNeeded(true);
    root->draw();
    writeFrame("save-manager-load");

    Rgba panel = {15, 18, 41, 255};
    EXPECT_GT(countPixelsNear(200, 2, 30, 14, panel, 2), 300) << "the panel behind the header";
    EXPECT_GT(countPixelsNear(8, 4, 60, 14, {255, 255, 255, 255}, 8), 5) << "the header's white text";
    EXPECT_GT(countPixelsNear(48, 20, 120, 14, {255, 191, 0, 255}, 8), 5) << "the cleared title in gold";
    EXPECT_EQ(countPixelsNear(48, 60, 120, 14, {255, 191, 0, 255}, 8), 0) << "the untitled rows stay white";
    EXPECT_GT(countPixelsNear(9, 141, 62, 14, {51, 71, 140, 255}, 2), 300) << "the back button's plate";

    host->dismissAllViewControllers(false);
    host->release();
    manager->release();
    removeTree(libraryFile("saveMetadata.plist"));
}

// The priest's save list over the game hides the map and its people as the other panels do:
// over a magenta stand-in map, no pixel of the screen's rows, header or button reads magenta,
// whole or dimmed.
TEST_F(SaveManagerDrawingTest, TheSaveListIsOpaqueOverTheMap) {
    SaveManager_iCloud* manager = new SaveManager_iCloud();
    KUViewController* host = new KUViewController();
    KUView* root = new KUView(0, 0, 240, 160);
    root->setBackgroundColor(1, 0, 1, 1);
    root->setContentSize(240, 160);
    host->setView(root);
    root->release();
    KFData save("{}", 2);
    KFDictionary* metadata = new KFDictionary();
    manager->showSaveScreen(host, &save, metadata);
    metadata->release();
    host->update(0.5f);
    manager->viewController()->view()->layoutIfNeeded();
    manager->viewController()->slotTableView()->layoutIfNeeded();

    clearFrame();
    root->updateIfNeeded(true);
    root->draw();
    writeFrame("save-manager-save");
    int magenta = 0;
    for (int y = 0; y < 320; y++) {
        for (int x = 0; x < 480; x++) {
            Rgba p = readPixel(x, y);
            if (p.r > 60 && p.b > 60 && p.g < 30 && std::abs(p.r - p.b) < 20)
                magenta++;
        }
    }
    EXPECT_EQ(magenta, 0) << "the map shows through the save list";

    host->dismissAllViewControllers(false);
    host->release();
    manager->release();
}

// A prompt comes up on the window in front of the screen, which it dims, with its title and
// its one button.
TEST_F(SaveManagerDrawingTest, APromptStandsOnTheWindowInFrontOfTheScreen) {
    KUWindow* window = new KUWindow(0, 0, GLTestContext::width, GLTestContext::height);
    screenNamed("mainScreen")->addSubview(window);
    window->release();
    // Laid out before the screen comes, as a window on the screen is: the screen then fills it.
    window->updateIfNeeded(true);
    SaveManager_iCloud* manager = new SaveManager_iCloud();
    KUViewController* host = new KUViewController();
    KUView* root = new KUView(0, 0, GLTestContext::width, GLTestContext::height);
    root->setBackgroundColor(0, 0, 0, 1);
    root->setContentSize(GLTestContext::width, GLTestContext::height);
    host->setView(root);
    window->addSubview(root);
    root->release();
    manager->showLoadScreen(host);
    host->update(0.1f);
    KUTableView* slots = manager->viewController()->slotTableView();
    slots->layoutIfNeeded();
    manager->viewController()->performAction(slots->cellAtCoordinate(KUMakeTableCoordinate(0, 0), true),
                                             KUControlEventPerformAction);
    for (int frame = 0; frame < 12; frame++) {
        window->update(0.05f);
    }
    KUAlertView* prompt = window->alertView();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(textOf(prompt->titleLabel()->text()), "This save slot is empty.");

    clearFrame();
    window->updateIfNeeded(true);
    window->draw();
    writeFrame("save-manager-prompt");
    // The box's own dark fill, which nothing behind reads through.
    Rgba box = {29, 36, 65, 255};
    EXPECT_GT(countPixelsNear(20, 120, 100, 12, box, 3), 1000) << "the alert's box across the middle";
    EXPECT_GT(countPixelsNear(20, 160, 100, 20, {110, 40, 40, 255}, 8), 1000) << "its one button's plate";
    EXPECT_EQ(countPixelsNear(0, 230, 480, 90, box, 3), 0) << "the box ends above the bottom";
    // The screen's design stands in the middle of the window: its header and first row above the box.
    EXPECT_LT(countPixelsNear(120, 80, 240, 30, {0, 0, 0, 255}, 8), 240 * 30) << "the screen's rows show through";
    EXPECT_EQ(countPixelsNear(120, 80, 240, 30, {255, 255, 255, 255}, 8), 0) << "dimmed behind the alert";


    host->dismissAllViewControllers(false);
    host->release();
    manager->release();
    makeFirstResponder(nullptr);
    removeAllScreens();
}

} // namespace
