// Popovers, menus, drop-downs and the navigation bar drawn for real on the offscreen context:
// the panel's frame and arrow, the reduced screen behind the content, check marks, the bar.
#include "ui/KUPopoverController.h"

#include <algorithm>
#include <vector>

#include "support/ContainerTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUDropDown.h"
#include "ui/KUImageView.h"
#include "ui/KUMenu.h"
#include "ui/KUMenuCell.h"
#include "ui/KUNavigationController.h"
#include "ui/KUScreen.h"
#include "ui/KUWindow.h"

namespace {

const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kGreen{0, 255, 0, 255};
// The colours our images are drawn in.
const Rgba kPanelFrame{236, 236, 240, 255};
const Rgba kCheckMark{20, 110, 40, 255};
const Rgba kNavigationBar{40, 60, 110, 255};
const Rgba kBackButton{70, 96, 160, 255};

// A controller whose view is made in code, clear unless a colour is given.
class PlainController : public KUViewController {
public:
    PlainController(float width, float height, const Rgba* colour = nullptr)
        : mWidth(width), mHeight(height), mColour(colour) {}
    void loadView() override {
        // With no parent given, solidView hands its reference to the caller just as new does, so
        // the one release after setView fits both branches.
        KUView* view = mColour ? solidView(nullptr, 0, 0, mWidth, mHeight, *mColour) : new KUView(0, 0, mWidth, mHeight);
        if (!mColour) {
            // A clear view lets the panel's backdrop show through the content, which the popover
            // test samples.
            view->setBackgroundColor(0, 0, 0, 0);
        }
        setView(view);
        view->release();
    }

private:
    float mWidth;
    float mHeight;
    // Kept as a pointer, so the colour must still exist when loadView runs; the tests pass a
    // constant of this namespace.
    const Rgba* mColour;
};

// Sets up a main screen with one window in two colours, which the tests cover with popovers, menus
// or bars and then read back pixel by pixel. The screen holds the window after SetUp, so the
// window pointer is good until TearDown removes the screens.
class KUPopoverControllerDrawingTest : public UIDrawingTest {
protected:
    void SetUp() override {
        UIDrawingTest::SetUp();
        // Images that tests without a context loaded come back onto this one.
        KGTexture::unloadAllTextures();
        screen = screenNamed("mainScreen");
        window = new KUWindow(0, 0, GLTestContext::width, GLTestContext::height);
        screen->addSubview(window);
        window->release();
        // Red on the left half, blue on the right: a sharp edge at x = 240.
        solidView(window, 0, 0, 240, 320, kRed);
        solidView(window, 240, 0, 240, 320, kBlue);
    }
    void TearDown() override {
        removeAllScreens();
        UIDrawingTest::TearDown();
    }
    void drawScreen(const char* frameName) {
        clearFrame();
        // Pending changes are brought into the views before they are drawn. The frame stays in
        // place afterwards, and the tests read their pixels from it.
        screen->updateIfNeeded(true);
        screen->draw();
        writeFrame(frameName);
    }
    // How many pixels of the rectangle lie within the tolerance of the colour.
    static int countNear(KFRect rect, Rgba colour, int tolerance = 24) {
        int count = 0;
        // Fractions of the rectangle are cut off, and the right and bottom edges are not included.
        for (int y = int(rect.origin.y); y < int(rect.origin.y + rect.size.height); y++) {
            for (int x = int(rect.origin.x); x < int(rect.origin.x + rect.size.width); x++) {
                Rgba p = readPixel(x, y);
                // Each channel is compared by itself and the limit is inclusive; alpha is left
                // out. With the default of 24, the check mark's green of 110 matches from 86 to
                // 134.
                if (std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
                    std::abs(p.b - colour.b) <= tolerance) {
                    count++;
                }
            }
        }
        return count;
    }

    KUScreen* screen = nullptr;
    KUWindow* window = nullptr;
};

TEST_F(KUPopoverControllerDrawingTest, ThePanelItsArrowAndTheBlurredBackdropShow) {
    PlainController* content = new PlainController(200, 100);
    KUPopoverController* popover = new KUPopoverController(content);
    // The anchor lies on the edge between red and blue, so the panel covers some of both. Without
    // animation the snapshot exists as soon as the call returns.
    popover->presentFromPoint(KFMakePoint(240, 60), window, KUPopoverArrowDirectionUp, false);
    ASSERT_NE(popover->snapshotView(), nullptr);
    // 480 / 16 = 30 and 320 / 16 = 20.
    KFSize reduced = popover->snapshotView()->image()->size();
    EXPECT_EQ(reduced.width, 30.0f) << "the screen at 1/16";
    EXPECT_EQ(reduced.height, 20.0f);
    drawScreen("popover");
    // The panel: 220 × 120 at (130, 72), its frame 10 wide; the arrow from (228, 60) to the panel.
    EXPECT_TRUE(pixelNear(135, 130, kPanelFrame, 2)) << "the frame on the left";
    EXPECT_TRUE(pixelNear(240, 76, kPanelFrame, 2)) << "the frame on top";
    EXPECT_TRUE(pixelNear(240, 66, kPanelFrame, 2)) << "the arrow";
    EXPECT_TRUE(rectIs(200, 30, 8, 8, kRed)) << "above the shadow: the window";
    // Behind the content the reduced screen, stretched, tints the pale middle: the sharp edge
    // at x = 240 is blurred, so blue shows on the red side of it and red on the blue side.
    Rgba left = readPixel(234, 130);
    Rgba right = readPixel(246, 130);
    // The far samples lie 70 pixels from the edge and the near ones 6, less than one 16-pixel cell
    // of the reduced screen.
    Rgba farLeft = readPixel(170, 130);
    Rgba farRight = readPixel(310, 130);
    // Red minus blue: a grey or white laid over the backdrop adds the same to both and cancels
    // out, so the sign tells which side of the window shows through.
    auto redness = [](Rgba p) { return int(p.r) - int(p.b); };
    EXPECT_GT(redness(farLeft), 16) << farLeft;
    // The four values must fall strictly from left to right. An unblurred backdrop would give the
    // same value at both samples of a side and fail here.
    EXPECT_GT(redness(farLeft), redness(left)) << farLeft << left;
    EXPECT_GT(redness(left), redness(right)) << left << right;
    EXPECT_GT(redness(right), redness(farRight)) << right << farRight;
    EXPECT_LT(redness(farRight), -16) << farRight;
    EXPECT_TRUE(rectIs(226, 240, 8, 8, kRed)) << "below the panel's shadow the window is untouched";
    // The panel ends at y = 72 + 120 = 192, so this point is 8 pixels below it, where the plain
    // window would have a red of 255.
    Rgba shade = readPixel(226, 200);
    EXPECT_LT(shade.r, 250) << "the shadow darkens the window under the panel's lower edge";
    popover->dismiss(false);
    popover->release();
    content->release();
}

TEST_F(KUPopoverControllerDrawingTest, AColumnMenuShowsACheckMarkOnlyOnTheCheckedItem) {
    KUMenu* menu = new KUMenu();
    for (const char* title : {"First", "Second", "Third"}) {
        menu->addItemWithTitle(title, title, nullptr, nullptr, nullptr);
    }
    menu->setItemCheckedAtIndex(1, true, "g");
    KUView* anchor = solidView(window, 200, 20, 80, 20, kGreen);
    menu->popUp(anchor, nullptr);
    ASSERT_NE(menu->popoverController(), nullptr);
    drawScreen("menu");
    KUTableView* table = menu->tableView();
    for (s32 row = 0; row < 3; row++) {
        KUMenuCell* cell = static_cast<KUMenuCell*>(table->cellAtCoordinate(KUMakeTableCoordinate(row, 0), false));
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->checkMarkView(), nullptr) << "a column menu shows its marks";
        // The mark's own bounds are converted to the outermost coordinates, the ones readPixel is
        // used with.
        KFRect mark = cell->checkMarkView()->convertRectToView(
            KFMakeRect(0, 0, cell->checkMarkView()->size().width, cell->checkMarkView()->size().height), nullptr);
        // Unchecked rows have a mark view too, so it is the pixels that tell whether a mark is
        // shown.
        int ticks = countNear(mark, kCheckMark);
        if (row == 1) {
            EXPECT_GT(ticks, 12) << "the checked item's mark";
        } else {
            EXPECT_EQ(ticks, 0) << "row " << row;
        }
    }
    menu->dismiss();
    // 13 steps of 1/60 s make about 0.217 s, enough for a closing fade of 0.2 s to end before the
    // menu is released.
    for (int i = 0; i < 13; i++) {
        window->update(1.0f / 60.0f);
    }
    menu->release();
}

// Over the game's dark screens: the items' black text and the check mark stand out from the
// panel, and the panel opens past its anchor button instead of over it.
TEST_F(KUPopoverControllerDrawingTest, AMenuOverADarkScreenReadsAndLeavesItsAnchorWhole) {
    const Rgba night{12, 12, 36, 255};
    // Covers the red and blue halves, so the light pixels found below must come from the menu.
    solidView(window, 0, 0, 480, 320, night);
    KUMenu* menu = new KUMenu();
    for (const char* title : {"Window", "Fullscreen"}) {
        menu->addItemWithTitle(title, title, nullptr, nullptr, nullptr);
    }
    menu->setItemCheckedAtIndex(0, true, "g");
    KUView* anchor = solidView(window, 200, 40, 80, 20, kGreen);
    menu->popUp(anchor, nullptr);
    ASSERT_NE(menu->popoverController(), nullptr);
    drawScreen("menu-dark");
    EXPECT_TRUE(rectIs(200, 40, 80, 20, kGreen)) << "the anchor button stays whole";
    // Weighted 3 : 6 : 1 in whole numbers. White gives 255 and the night colour (36 + 72 + 36) /
    // 10 = 14.
    auto luminance = [](Rgba p) { return (p.r * 3 + p.g * 6 + p.b) / 10; };
    for (u32 index = 0; index < 2; index++) {
        KUView* item = menu->viewAtIndex(index);
        ASSERT_NE(item, nullptr);
        KFRect box = item->convertRectToView(KFMakeRect(0, 0, item->size().width, item->size().height), nullptr);
        std::vector<int> levels;
        for (int y = int(box.origin.y); y < int(box.origin.y + box.size.height); y++) {
            for (int x = int(box.origin.x); x < int(box.origin.x + box.size.width); x++) {
                levels.push_back(luminance(readPixel(x, y)));
            }
        }
        // The median and the darkest level below need at least one pixel; an item with an empty
        // box stops the test here.
        ASSERT_FALSE(levels.empty());
        // Once sorted, the middle entry is the median, so a value above 180 means at least half of
        // the row is light, however dark the letters are. The first entry is the darkest pixel.
        std::sort(levels.begin(), levels.end());
        EXPECT_GT(levels[levels.size() / 2], 180) << "item " << index << ": most of the row is a light ground";
        EXPECT_LT(levels.front(), 60) << "item " << index << ": black letters on it";
    }
    KUTableView* table = menu->tableView();
    KUMenuCell* cell = static_cast<KUMenuCell*>(table->cellAtCoordinate(KUMakeTableCoordinate(0, 0), false));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->checkMarkView(), nullptr);
    KFRect mark = cell->checkMarkView()->convertRectToView(
        KFMakeRect(0, 0, cell->checkMarkView()->size().width, cell->checkMarkView()->size().height), nullptr);
    int ticks = countNear(mark, kCheckMark);
    int light = 0;
    for (int y = int(mark.origin.y); y < int(mark.origin.y + mark.size.height); y++) {
        for (int x = int(mark.origin.x); x < int(mark.origin.x + mark.size.width); x++) {
            // The comparison adds 1 or 0. The mark's green has a luminance of 76, and even at the
            // edge of the tolerance about 100, so no pixel is counted both as mark and as light
            // ground.
            light += luminance(readPixel(x, y)) > 180;
        }
    }
    EXPECT_GT(ticks, 12) << "the mark's green";
    EXPECT_GT(light, ticks) << "on a light ground, so that it shows";
    menu->dismiss();
    for (int i = 0; i < 13; i++) {
        window->update(1.0f / 60.0f);
    }
    menu->release();
}

TEST_F(KUPopoverControllerDrawingTest, ADropDownShowsAViewOptionAsAPicture) {
    KUDropDown* dropDown = new KUDropDown(nullptr);
    KFArray options;
    KUView* swatch = solidView(nullptr, 0, 0, 20, 10, kGreen);
    options.addObject(swatch);
    swatch->release();
    options.addObject(KFString("Text"));
    dropDown->setOptions(&options);
    // Nothing has been selected yet: setting the options picks the first one.
    EXPECT_EQ(dropDown->selectedIndex(), 0u);
    ASSERT_NE(dropDown->title(KUControlStateNormal), nullptr);
    // An option that is a view gives an empty title, not a null one, and its picture keeps the
    // view's width of 20.
    EXPECT_EQ(dropDown->title(KUControlStateNormal)->length(), 0u);
    KGTexture* picture = dropDown->foregroundImage(KUControlStateNormal);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size().width, 20.0f);
    dropDown->setSelectedIndex(1);
    EXPECT_EQ(textOf(*dropDown->title(KUControlStateNormal)), "Text");
    // Going on to a text option must also take the earlier picture away.
    EXPECT_EQ(dropDown->foregroundImage(KUControlStateNormal), nullptr);
    dropDown->release();
}

TEST_F(KUPopoverControllerDrawingTest, TheNavigationBarShowsAboveTheContent) {
    KUNavigationController* navigation = new KUNavigationController();
    navigation->view()->setSize(GLTestContext::width, GLTestContext::height);
    window->addSubview(navigation->view());
    PlainController* top = new PlainController(100, 100, &kGreen);
    navigation->pushViewController(top, false, nullptr);
    navigation->setNavigationBarVisible(true, false);
    navigation->update(0.0f);
    drawScreen("navigation");
    // The controller's view was made 100 × 100, but green is expected as far as (400, 245), so the
    // navigation controller must have stretched it.
    EXPECT_TRUE(rectIs(100, 45, 300, 200, kGreen)) << "the content below the bar";
    EXPECT_TRUE(pixelNear(300, 20, kNavigationBar, 2)) << "the bar";
    EXPECT_TRUE(pixelNear(6, 20, kBackButton, 2)) << "the back button's body";
    // The controller is popped and the navigation view taken out of the window before either is
    // released; the test's own reference keeps the popped controller until the last line.
    navigation->popViewController(false, nullptr);
    navigation->view()->removeFromSuperview();
    navigation->release();
    top->release();
}

} // namespace
