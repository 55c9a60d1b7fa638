/*
 * Checks how a split view shares its length among panes, how dividers keep, limit and follow
 * positions, and how that state passes through archives, the settings and the screen. The tests
 * build a laid-out view with splitView(), change it through setters, drags or touches, and read
 * back positions, frames, dictionaries or pixels. Autosaved positions live in settings shared by
 * the whole process, so the fixture clears their key around each test. The numbers rest on a
 * divider 20 thick: its position is its leading edge, and the next pane starts 20 further on.
 */
#include "ui/KUSplitView.h"

#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFSettings.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUTouch.h"
#include "ui/KUViewClassRegistry.h"

namespace {

// Layout loads the divider images, so every test runs on the GL context. The settings never
// reach the disk, and each test starts without saved positions.
class KUSplitViewTest : public UIDrawingTest {
protected:
    void SetUp() override {
        UIDrawingTest::SetUp();
        KFSettings::sharedSettings()->setAutoSave(false);
        KFSettings::sharedSettings()->removeObjectForKey(KUSplitView::autosaveSettingsKey());
    }
    void TearDown() override {
        // The shared settings outlive the test, so an entry saved by a named view would otherwise
        // still be there for later tests in the process.
        KFSettings::sharedSettings()->removeObjectForKey(KUSplitView::autosaveSettingsKey());
        UIDrawingTest::TearDown();
    }
};

// A split view of the given size holding `panes` plain panes.
KUSplitView* splitView(float width, float height, u32 panes, bool vertical = false) {
    KUSplitView* view = new KUSplitView();
    view->setSize(width, height);
    view->setVertical(vertical);
    for (u32 i = 0; i < panes; i++) {
        KUView* pane = new KUView();
        view->addSubview(pane);
        pane->release();
    }
    view->layoutIfNeeded();
    return view;
}

// Stored in the dictionary, which then holds it alone.
void setOwned(KFDictionary& dictionary, KFObject* object, const char* key) {
    dictionary.setObjectForKey(object, KFString(key));
    object->release();
}

KFArray* numbers(std::initializer_list<double> values) {
    KFArray* array = new KFArray();
    for (double value : values) {
        KFNumber* number = new KFNumber(value);
        array->addObject(number);
        number->release();
    }
    return array;
}

KUView* pane(KUSplitView* view, u32 index) {
    return static_cast<KUView*>(view->subviews().objectAtIndex(index));
}

// Returns null when nothing has been saved or the stored object is no dictionary. The result is
// borrowed from the settings and not retained.
KFDictionary* savedEntry(const char* name) {
    KFObject* all = KFSettings::sharedSettings()->objectForKey(KUSplitView::autosaveSettingsKey());
    if (!all || all->objectType() != KFObjectTypeDictionary) {
        return nullptr;
    }
    return static_cast<KFDictionary*>(static_cast<KFDictionary*>(all)->objectForKey(name));
}

// Shares are taken of the length less one thickness: 620 - 20 = 600, so three panes put the
// dividers at 600 / 3 = 200 and 2 * 600 / 3 = 400. The middle pane is therefore shorter, 180
// against 200.
TEST_F(KUSplitViewTest, PanesStartWithEqualSharesEitherWay) {
    for (bool vertical : {false, true}) {
        KUSplitView* view = splitView(vertical ? 300 : 620, vertical ? 620 : 300, 3, vertical);
        ASSERT_EQ(view->dividerCount(), 2u);
        EXPECT_FLOAT_EQ(view->dividerPosition(0), 200);
        EXPECT_FLOAT_EQ(view->dividerPosition(1), 400);
        EXPECT_EQ(view->dividerPosition(2), -1.0f);
        const float spans[3][2] = {{0, 200}, {220, 400}, {420, 620}};
        for (u32 i = 0; i < 3; i++) {
            KFRect frame = pane(view, i)->frame();
            float start = vertical ? frame.origin.y : frame.origin.x;
            float extent = vertical ? frame.size.height : frame.size.width;
            float across = vertical ? frame.size.width : frame.size.height;
            EXPECT_EQ(start, spans[i][0]) << vertical << " pane " << i;
            EXPECT_EQ(start + extent, spans[i][1]) << vertical << " pane " << i;
            EXPECT_EQ(across, 300.0f);
            EXPECT_TRUE(pane(view, i)->clipsToBounds());
        }
        view->release();
    }
}

// Mode 0 stores a share of the length less the thickness, mode 1 the distance from the start, mode
// 2 the space left after the divider. For a divider at 200 in 620 these are 200 / 600, 200 and 620
// - (200 + 20) = 400. At 820 they give 800 / 3, 200 and 820 - (400 + 20) = 400.
TEST_F(KUSplitViewTest, EachModeKeepsItsMeasureWhenResizedAndAModeChangeKeepsThePlace) {
    // One divider at 200 in a 620-wide view, then the view grows to 820 and shrinks to 320.
    struct Row {
        s32 mode;
        float stored, at820, at320;
    };
    // Mode 2 at 320 gives 320 - (400 + 20) = -100: the reported position is not held inside the
    // view.
    const Row rows[] = {{0, 200.0f / 600.0f, 800.0f / 3.0f, 100}, {1, 200, 200, 200}, {2, 400, 400, -100}};
    for (const Row& row : rows) {
        KUSplitView* view = splitView(620, 100, 2);
        view->setDividerPosition(0, 200);
        // The position is set while the divider is still in its starting mode 0, so the mode
        // change must convert the stored measure for the divider to stay at 200.
        view->setDividerResizingMode(0, row.mode);
        EXPECT_EQ(view->dividerResizingMode(0), row.mode);
        EXPECT_NEAR(view->dividerPosition(0), 200, 1e-3) << row.mode;
        KFDictionary state = view->stateDictionary();
        KFArray* dividers = static_cast<KFArray*>(state.objectForKey("dividers"));
        ASSERT_NE(dividers, nullptr);
        EXPECT_NEAR(static_cast<KFDictionary*>(dividers->objectAtIndex(0))->floatForKey("position"), row.stored,
                    1e-4);
        view->setSize(820, 100);
        EXPECT_NEAR(view->dividerPosition(0), row.at820, 1e-3) << row.mode;
        view->setSize(320, 100);
        EXPECT_NEAR(view->dividerPosition(0), row.at320, 1e-3) << row.mode;
        view->release();
    }
}

TEST_F(KUSplitViewTest, DragsStartWithinTheThicknessAndStopAtTheLimits) {
    KUSplitView* view = splitView(620, 100, 3);
    // A minimum counts from the start but a maximum from the far end, so 250 below means 620 -
    // (250 + 20) = 350. Together they leave divider 1 the range 300 to 350.
    view->setDividerMinimumPosition(1, 300);
    EXPECT_FLOAT_EQ(view->dividerPosition(1), 400);
    // A divider already past a new limit moves at once, here from 400 to 350.
    view->setDividerMaximumPosition(1, 250);
    EXPECT_FLOAT_EQ(view->dividerPosition(1), 620 - (250 + 20));
    EXPECT_EQ(view->dividerMinimumPosition(1), 300.0f);
    EXPECT_EQ(view->dividerMaximumPosition(1), 250.0f);

    struct Row {
        float start;
        s32 picked;
    };
    // The dividers now stand at 200 and 350. A start picks one that is less than 20 away on either
    // side: 181 and 219.9 take divider 0, while 180 and 220, exactly 20 away, take none.
    const Row rows[] = {{200, 0}, {219.9f, 0}, {181, 0}, {220, -1}, {180, -1}, {275, -1}, {360, 1}, {0, -1}};
    for (const Row& row : rows) {
        view->beginDividerDrag(row.start);
        EXPECT_EQ(view->draggedDivider(), row.picked) << row.start;
    }
    view->beginDividerDrag(355);
    view->dragDividerTo(100);
    EXPECT_FLOAT_EQ(view->dividerPosition(1), 300);
    view->dragDividerTo(610);
    EXPECT_FLOAT_EQ(view->dividerPosition(1), 350);
    // The divider goes to the point itself. The 5 between the start at 355 and the divider at 350
    // is not kept as an offset, so its edge lands on 330.
    view->dragDividerTo(330);
    view->layoutIfNeeded();
    EXPECT_EQ(pane(view, 1)->frame().size.width, 330.0f - 220.0f);
    EXPECT_EQ(pane(view, 2)->frame().origin.x, 350.0f);
    // Without a picked divider a move changes nothing.
    view->beginDividerDrag(10);
    view->dragDividerTo(50);
    EXPECT_FLOAT_EQ(view->dividerPosition(0), 200);
    view->release();
}

// Counts the touch events that reach it up the chain.
class TouchCounter : public KUResponder {
public:
    int began = 0, moved = 0, ended = 0;
    void touchBegan(KUTouch*) override { began++; }
    void touchMoved(KUTouch*) override { moved++; }
    void touchEnded(KUTouch*) override { ended++; }
};

TEST_F(KUSplitViewTest, TouchesOnTheSplitViewMoveDividersAndTouchesOnPanesGoUpTheChain) {
    for (bool vertical : {false, true}) {
        KUSplitView* view = splitView(620, 620, 3, vertical);
        TouchCounter above;
        view->setParent(&above);
        // 405 is within 20 of the divider at 400 on both axes, so one touch serves both
        // orientations.
        KUTouch* touch = new KUTouch(view, 0, 405, 405);
        view->touchBegan(touch);
        EXPECT_EQ(view->draggedDivider(), 1) << vertical;
        touch->setLocation(true, 450, 450);
        view->touchMoved(touch);
        EXPECT_FLOAT_EQ(view->dividerPosition(1), 450) << vertical;
        view->touchEnded(touch);
        touch->release();

        // A touch on a pane clears the drag and is passed on; the divider stays.
        touch = new KUTouch(pane(view, 0), 0, 450, 450);
        view->touchBegan(touch);
        EXPECT_EQ(view->draggedDivider(), -1);
        view->touchMoved(touch);
        view->touchEnded(touch);
        EXPECT_FLOAT_EQ(view->dividerPosition(1), 450) << vertical;
        // Counts of one show that the earlier touch on the split view itself was not passed up; it
        // would have made them two.
        EXPECT_EQ(above.began, 1);
        EXPECT_EQ(above.moved, 1);
        EXPECT_EQ(above.ended, 1);
        touch->release();
        view->setParent(nullptr);
        view->release();
    }
}

TEST_F(KUSplitViewTest, ArchiveKeysReplaceTheDividersInTheirOrderAndRoundTrip) {
    KFDictionary state;
    setOwned(state, numbers({0.25}), "dividerPositions");
    state.setBoolForKey(true, "isVertical");
    KUSplitView* view = new KUSplitView(&state);
    // For a vertical view the length is the height: 0.25 * (420 - 20) = 100. Values from the
    // position list are shares, hence mode 0.
    view->setSize(100, 420);
    EXPECT_TRUE(view->isVertical());
    ASSERT_EQ(view->dividerCount(), 1u);
    EXPECT_EQ(view->dividerResizingMode(0), 0);
    EXPECT_FLOAT_EQ(view->dividerPosition(0), 100);

    // "dividers" comes after the position lists and wins.
    KFArray* entries = new KFArray();
    KFDictionary* entry = new KFDictionary();
    entry->setFloatForKey(70, "position");
    entry->setIntForKey(2, "resizingMode");
    entry->setFloatForKey(5, "minimumPosition");
    entries->addObject(entry);
    entry->release();
    // An entry that is no dictionary is skipped, so the restored view has one divider and not two.
    KFString* junk = new KFString("junk");
    entries->addObject(junk);
    junk->release();
    setOwned(state, entries, "dividers");
    state.setStringForKey("KUSplitView", "class");
    KUView* made = createViewFromDictionary(&state);
    ASSERT_NE(made, nullptr);
    KUSplitView* restored = static_cast<KUSplitView*>(made);
    ASSERT_EQ(restored->dividerCount(), 1u);
    EXPECT_EQ(restored->dividerResizingMode(0), 2);
    EXPECT_EQ(restored->dividerMinimumPosition(0), 5.0f);

    KFDictionary written = restored->stateDictionary();
    KUSplitView again(&written);
    again.setSize(50, 400);
    EXPECT_TRUE(again.isVertical());
    EXPECT_EQ(again.dividerResizingMode(0), 2);
    // Mode 2 reads the restored 70 as the space after the divider, which gives 310. The 0.25 from
    // the position list would have given 0.25 * 380 = 95.
    EXPECT_FLOAT_EQ(again.dividerPosition(0), 400 - (70 + 20));
    EXPECT_EQ(again.dividerMinimumPosition(0), 5.0f);
    EXPECT_EQ(written.objectForKey("autosaveName"), nullptr);
    made->release();
    view->release();
}

TEST_F(KUSplitViewTest, PositionsAreSavedUnderTheAutosaveNameOnlyAndComeBack) {
    KUSplitView* unnamed = splitView(620, 100, 2);
    unnamed->setDividerPosition(0, 300);
    EXPECT_EQ(KFSettings::sharedSettings()->objectForKey(KUSplitView::autosaveSettingsKey()), nullptr);
    unnamed->release();

    KUSplitView* named = splitView(620, 100, 3);
    named->setAutosaveName("options");
    named->setDividerResizingMode(1, 2);
    named->setDividerPosition(0, 150);
    // No save is asked for: the setters of a named view have already stored the entry, with 150 /
    // 600 = 0.25 for divider 0.
    KFDictionary* entry = savedEntry("options");
    ASSERT_NE(entry, nullptr);
    KFArray* saved = static_cast<KFArray*>(entry->objectForKey("dividers"));
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->count(), 2u);
    EXPECT_FLOAT_EQ(static_cast<KFDictionary*>(saved->objectAtIndex(0))->floatForKey("position"), 0.25f);
    EXPECT_EQ(static_cast<KFDictionary*>(saved->objectAtIndex(1))->intForKey("resizingMode"), 2);
    named->release();

    // The archive carries 0.5 and 0.75, but the entry saved under its name wins: divider 0 comes
    // back at 0.25 * 600 = 150 instead of 300, and divider 1 in mode 2 at 400 instead of 450.
    KFDictionary state;
    state.setStringForKey("options", "autosaveName");
    setOwned(state, numbers({0.5, 0.75}), "dividerPositions");
    KUSplitView back(&state);
    back.setSize(620, 100);
    EXPECT_STREQ(back.autosaveName().cString(), "options");
    EXPECT_FLOAT_EQ(back.dividerPosition(0), 150);
    EXPECT_EQ(back.dividerResizingMode(1), 2);
    EXPECT_FLOAT_EQ(back.dividerPosition(1), 400);
    KFDictionary written = back.stateDictionary();
    EXPECT_NE(written.objectForKey("autosaveName"), nullptr);
}

TEST_F(KUSplitViewTest, AViewThinnerThanADividerKeepsItsPositionsAndSettings) {
    KUSplitView* view = splitView(620, 100, 2);
    view->setAutosaveName("narrow");
    view->setDividerPosition(0, 150);
    // At width 10 the length less the thickness is -10, and a share of that has no meaning: 5
    // would be stored as -0.5. Position and mode changes therefore have no effect until the view
    // grows again.
    view->setSize(10, 100);
    view->layoutIfNeeded();
    view->setDividerPosition(0, 5);
    view->setDividerResizingMode(0, 1);
    EXPECT_EQ(view->dividerResizingMode(0), 0);
    KFArray* saved = static_cast<KFArray*>(savedEntry("narrow")->objectForKey("dividers"));
    KFDictionary* first = static_cast<KFDictionary*>(saved->objectAtIndex(0));
    EXPECT_FLOAT_EQ(first->floatForKey("position"), 0.25f);
    EXPECT_EQ(first->intForKey("resizingMode"), 0);
    EXPECT_GE(pane(view, 0)->frame().size.width, 0.0f);
    EXPECT_GE(pane(view, 1)->frame().size.width, 0.0f);
    view->setSize(620, 100);
    EXPECT_FLOAT_EQ(view->dividerPosition(0), 150);
    view->release();
}

TEST_F(KUSplitViewTest, DividerImagesCoverTheDividersOnThePixels) {
    KUView* screen = new KUView(0, 0, GLTestContext::width, GLTestContext::height);
    screen->setBackgroundColor(0, 0, 0, 0);
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, horizontal{150, 150, 168, 255},
        vertical{168, 150, 150, 255};
    // A length of 220 puts the divider at (220 - 20) / 2 = 100, covering 100 to 120.
    KUSplitView* across = splitView(220, 60, 2);
    KUSplitView* stacked = splitView(60, 220, 2, true);
    stacked->setOrigin(240, 0);
    for (KUSplitView* view : {across, stacked}) {
        view->removeAllSubviews();
        solidView(view, 0, 0, 1, 1, red);
        solidView(view, 0, 0, 1, 1, blue);
        screen->addSubview(view);
        view->release();
    }
    // The coloured panes were added at 1 x 1 after splitView() did its layout, so an update has to
    // run before the draw.
    screen->updateIfNeeded(true);
    screen->draw();
    writeFrame("split-view");
    // Dividers at 100; the stretch insets keep the image's outline one pixel wide.
    EXPECT_TRUE(rectIs(0, 0, 100, 60, red));
    // The check stays 3 pixels inside the divider's 20 x 60 area, from 103 to 117 and 3 to 57,
    // clear of the outline.
    EXPECT_TRUE(rectIs(103, 3, 14, 54, horizontal));
    EXPECT_TRUE(rectIs(120, 0, 100, 60, blue));
    EXPECT_TRUE(rectIs(240, 0, 60, 100, red));
    EXPECT_TRUE(rectIs(243, 103, 54, 14, vertical));
    EXPECT_TRUE(rectIs(240, 120, 60, 100, blue));
    screen->release();
}

} // namespace
