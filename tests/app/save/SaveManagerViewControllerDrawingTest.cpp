// The save-manager screen drawn for real from its interface files: the panel, the header, one
// row per slot with a cleared story's title in gold, and the back button.
#include <gtest/gtest.h>

#include "app/save/SaveManagerViewController.h"
#include "app/save/SaveManager_iCloud.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFPropertyList.h"
#include "support/SaveTestSupport.h"
#include "support/AppDrawingTestSupport.h"
#include "ui/KUButton.h"

namespace {

class SaveManagerDrawingTest : public AppDrawingTest {};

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

} // namespace
