// The key-configuration screen drawn for real from its interface files: the category row, the
// actions with their glyphs, the bindings of the selected action and the buttons; while a
// keyboard walk runs, the selected action's keyboard marker shows.
#include <gtest/gtest.h>

#include "app/input/KeyConfigurationViewController.h"
#include "support/AppDrawingTestSupport.h"
#include "ui/KUInputActions.h"
#include "ui/KUViewController.h"

namespace {

class KeyConfigurationDrawingTest : public AppDrawingTest {};

TEST_F(KeyConfigurationDrawingTest, TablesButtonsAndTheWalksMarker) {
    // The application loads the key names and glyph table at start.
    setKeyCodeConversionEnabled(true);
    KUViewController* host = new KUViewController();
    KUView* root = new KUView(0, 0, 240, 160);
    root->setBackgroundColor(0, 0, 0, 1);
    root->setContentSize(240, 160);
    host->setView(root);
    root->release();
    KeyConfigurationViewController* screen = new KeyConfigurationViewController();
    screen->addAction("-", "positive", "Action");
    screen->addAction("-", "negative", "Cancel");
    screen->addAction("-", "menu", "Menu");
    host->presentViewController(screen, false);
    screen->remapBegin(KeyConfigurationViewController::RemapKeyboard);
    for (int i = 0; i < 30; i++) {
        host->update(1.0f / 60.0f);
    }

    clearFrame();
    root->updateIfNeeded(true);
    root->draw();
    writeFrame("key-configuration-walk");

    // The marker stands two points out on each side of the key's glyph (Return's cap, 43 wide,
    // ending four points before the pad's A at the row's right end); the rows are 16 high.
    Rgba gold = {249, 175, 20, 255};
    const int markerRight = 8 + 108 - 2 - 16 - 4 + 2;
    EXPECT_EQ(countPixelsNear(markerRight - 2, 26, 2, 12, gold, 3), 24) << "the keyboard marker of the first action";
    EXPECT_EQ(countPixelsNear(markerRight - 2, 42, 2, 12, gold, 3), 0) << "no marker on the next action yet";
    EXPECT_GT(countPixelsNear(8, 4, 224, 16, {51, 71, 140, 255}, 2), 1000) << "the selected category";

    screen->remapEnd();
    host->dismissAllViewControllers(false);
    screen->release();
    host->release();
    setKeyCodeConversionEnabled(false);
}

} // namespace
