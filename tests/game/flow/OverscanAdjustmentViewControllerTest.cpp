// The overscan screen: the window's margin under held keys, its limits, the reset on opening,
// and what confirming stores, writes and tells.
#include <string>

#include "app/KolvexApplication.h"
#include "foundation/KFSettings.h"
#include "foundation/KFSize.h"
#include "game/flow/MainMenuViewController.h"
#include "game/menus/OverscanAdjustmentViewController.h"
#include "game/menus/OverscanAdjustmentViewControllerDelegate.h"
#include "support/FileTestSupport.h"
#include "support/GameAppTestSupport.h"

namespace {

// Raw key codes, handed straight to the screen's keyDown and keyUp, so the tests need no window
// events.
const u32 kLeft = 123, kRight = 124, kDown = 125, kUp = 126, kReturn = 36;

class FinishCounter : public OverscanAdjustmentViewControllerDelegate {
public:
    // Counts calls rather than noting one, so a confirmation told twice would fail the test as
    // well.
    void overscanAdjustmentDidFinish(OverscanAdjustmentViewController* screen) override {
        finished++;
        last = screen;
    }
    int finished = 0;
    OverscanAdjustmentViewController* last = nullptr;
};

class OverscanAdjustmentViewControllerTest : public GameAppTest {
protected:
    // The stored margin is dropped first, so a value saved earlier cannot colour a test. The
    // presenter keeps its own reference to the view, which is why the one from new is released
    // here.
    void SetUp() override {
        GameAppTest::SetUp();
        KFSettings::sharedSettings()->removeObjectForKey("overscanAdjustment");
        mPresenter = new KUViewController();
        mPresenter->setView(new KUView(0, 0, 240, 160));
        mPresenter->view()->release();
    }
    // The settings and the window are shared and outlive the fixture, so both are put back, and
    // before the base class takes its part down.
    void TearDown() override {
        KFSettings::sharedSettings()->removeObjectForKey("overscanAdjustment");
        window()->setBorder(KFMakeSize(0, 0));
        mPresenter->release();
        GameAppTest::TearDown();
    }

    // Presented the way the options screen does: without animation, its reference let go.
    OverscanAdjustmentViewController* open(KUViewController* presenter) {
        OverscanAdjustmentViewController* screen = new OverscanAdjustmentViewController();
        presenter->presentViewController(screen, false);
        // From here the presenter's reference keeps the screen alive. The pointer returned is
        // borrowed: don't use it once the screen is dismissed, unless retained.
        screen->release();
        return screen;
    }

    // The window the screen works on: the shared application's.
    static KUWindow* window() { return KolvexApplication::sharedApplication()->mainWindow(); }
    KFSize border() const { return window()->border(); }

    KUViewController* mPresenter = nullptr;
};

TEST_F(OverscanAdjustmentViewControllerTest, OpeningResetsTheWindowTo160By80) {
    // A margin unlike 160 by 80, so the checks below can only pass if opening really changes it.
    window()->setBorder(KFMakeSize(16, 8));
    OverscanAdjustmentViewController* screen = open(mPresenter);
    EXPECT_EQ(border().width, 160.0f);
    EXPECT_EQ(border().height, 80.0f);
    EXPECT_EQ(screen->view()->autoresizingMask(), 18u);
    EXPECT_NE(screen->view()->viewWithObjectID("topGuide"), nullptr);
}

TEST_F(OverscanAdjustmentViewControllerTest, HeldKeysMoveTheMarginEightPointsAStepWithinItsLimits) {
    // Every row starts from 160 by 80, and a step takes 8 points: three steps down give 80 - 24 =
    // 56, five right give 160 - 40 = 120. Opposite keys don't cancel out, the one tested first
    // wins, while keys of different axes both count.
    struct Row {
        std::vector<u32> held;
        u32 steps;
        float width, height;
    } rows[] = {
        {{kDown}, 3, 160, 56},         {{kUp, kDown}, 2, 160, 64}, // down is tested first
        {{kRight}, 5, 120, 80},        {{kRight}, 40, 0, 80},      // stops at 0
        {{kLeft}, 10, 160, 80},                                    // already at its largest
        {{kRight, kLeft}, 1, 152, 80},                             // right is tested first
        {{kDown, kRight}, 60, 0, 0}, // one second: 480 points, held at the limits
    };
    for (const Row& row : rows) {
        // A new screen for each row: opening resets the margin and no key is still held from the
        // row before.
        OverscanAdjustmentViewController* screen = open(mPresenter);
        for (u32 key : row.held) {
            screen->keyDown(key, 0);
        }
        // One keyDown holds the key; the margin moves in update, once per step.
        for (u32 i = 0; i < row.steps; i++) {
            screen->update(kGameStep);
        }
        // The screen's value and the window's border must agree, as the margin is shown while it
        // is being adjusted.
        EXPECT_EQ(screen->overscan().width, row.width) << row.steps;
        EXPECT_EQ(screen->overscan().height, row.height) << row.steps;
        EXPECT_EQ(border().width, row.width);
        EXPECT_EQ(border().height, row.height);
        mPresenter->dismissViewController(screen, false);
    }
}

TEST_F(OverscanAdjustmentViewControllerTest, ReleasedKeysStopTheMarginAndLeftGrowsItBackTo160) {
    OverscanAdjustmentViewController* screen = open(mPresenter);
    screen->keyDown(kRight, 0);
    for (int i = 0; i < 4; i++) {
        screen->update(kGameStep);
    }
    screen->keyUp(kRight, 0);
    // Four steps took the width from 160 to 128; this fifth, after the release, must leave it
    // there.
    screen->update(kGameStep);
    EXPECT_EQ(screen->overscan().width, 128.0f);
    screen->keyDown(kLeft, 0);
    // Four steps would be enough to return to 160; the other six press against the limit.
    for (int i = 0; i < 10; i++) {
        screen->update(kGameStep);
    }
    EXPECT_EQ(screen->overscan().width, 160.0f);
}

TEST_F(OverscanAdjustmentViewControllerTest, ConfirmStoresTheSettingDismissesAndTellsTheDelegate) {
    // The pass without a delegate shows that confirming works with none set.
    for (bool withDelegate : {false, true}) {
        FinishCounter counter;
        OverscanAdjustmentViewController* screen = open(mPresenter);
        if (withDelegate) {
            screen->setDelegate(&counter);
        }
        screen->keyDown(kDown, 0);
        screen->update(kGameStep);
        // Confirming dismisses the screen within this call, so the checks below go through the
        // presenter, the settings and the window, and leave the screen pointer alone.
        screen->keyDown(kReturn, 0);
        EXPECT_EQ(mPresenter->topChildViewController(), nullptr);
        KFSize stored = sizeFromDictionary(
            static_cast<KFDictionary*>(KFSettings::sharedSettings()->objectForKey("overscanAdjustment")));
        EXPECT_EQ(stored.width, 160.0f);
        EXPECT_EQ(stored.height, 72.0f);
        // The window keeps the confirmed margin, 80 - 8 = 72, after the screen has gone.
        EXPECT_EQ(border().height, 72.0f);
        EXPECT_EQ(counter.finished, withDelegate ? 1 : 0);
    }
}

TEST_F(OverscanAdjustmentViewControllerTest, ConfirmOverTheMainMenuWritesTheSettingsAtOnce) {
    std::string path = textOf(KFSettings::settingsFilePath());
    for (bool overMenu : {false, true}) {
        // With the file gone before each pass, finding it later proves that this pass wrote it.
        removeTree(path);
        KUViewController* presenter = mPresenter;
        MainMenuViewController* menu = nullptr;
        if (overMenu) {
            menu = new MainMenuViewController();
            menu->view();
            presenter = menu;
        }
        OverscanAdjustmentViewController* screen = open(presenter);
        screen->keyDown(kReturn, 0);
        if (!overMenu) {
            // Left for the settings' own delayed save, which this fixture holds back.
            EXPECT_TRUE(KFSettings::sharedSettings()->hasUnsavedChanges());
            EXPECT_FALSE(pathExists(path));
            continue;
        }
        // The write is awaited by pumping tasks, and the key is searched for in the text, since
        // the file merely existing would not show that the margin is in it.
        EXPECT_TRUE(pumpTasksUntil(
            [&] { return readWholeFile(path).find("overscanAdjustment") != std::string::npos; }));
        menu->release();
    }
    // Leaves no settings file behind for later tests.
    removeTree(path);
}

} // namespace
