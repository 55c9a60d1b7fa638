// The score-platform screens over the demo's configuration and the local service: the
// achievement view and popup, the score and achievement cells, the leaderboard screen, the
// achievements list and the service screen's flow on the main window. Drawn in the offscreen
// context; frames go to KVX_FRAME_DIR when it is set.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "app/AchievementCell.h"
#include "app/AchievementPopupViewController.h"
#include "app/AchievementView.h"
#include "app/AchievementsViewController.h"
#include "app/Score.h"
#include "app/ScoreCell.h"
#include "app/ScorePlatformViewController_Standard.h"
#include "app/ScorePlatformViewController_iOSGameCenter.h"
#include "app/platform/GameCenterDelegate.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "support/ScorePlatformTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "support/ViewControllerTestSupport.h"
#include "graphics/KGFontLayout.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUScreen.h"
#include "ui/KUTableCell.h"
#include "ui/KUTableView.h"
#include "ui/KUWindow.h"

namespace {

// A dynamic_cast of null gives null, so a view that is absent and a view that is not a label both
// yield "<no label>". That differs from the empty text of a real label, so a check for "" also
// proves that the label exists.
std::string labelText(KUView* root, const char* objectID) {
    KULabel* label = dynamic_cast<KULabel*>(root->viewWithObjectID(objectID));
    return label ? textOf(label->text()) : std::string("<no label>");
}

// A missing button, a button without a title and an empty title all come back as "". Unlike
// labelText, an expected "" here does not prove that the button exists.
std::string buttonTitle(KUView* root, const char* objectID) {
    KUButton* button = dynamic_cast<KUButton*>(root->viewWithObjectID(objectID));
    KFString* title = button ? button->title(KUControlStateNormal) : nullptr;
    return title && title->length() > 0 ? textOf(*title) : std::string();
}

// Sends the button's action straight to its targets, without a touch or a key, so a passing press
// says nothing about whether the button can be reached on screen. The ASSERT leaves just this
// helper: after a missing button the calling test records the failure and goes on.
void press(KUView* root, const char* objectID) {
    KUButton* button = dynamic_cast<KUButton*>(root->viewWithObjectID(objectID));
    ASSERT_NE(button, nullptr) << objectID;
    button->sendActionsForControlEvents(KUControlEventPerformAction);
}

// The drawing tests' device set-up, reached from a fixture of another base.
struct DrawingDevice : GLTest {
    using GLTest::resetDevice;
};

// The demo's configuration on a fresh service platform, a 480 x 320 main window showing the
// game's 240 x 160 picture, the shipped
// key table ("negative" Escape, "up" and "down" the arrows).
class ScorePlatformScreensTest : public ScorePlatformTestBase {
protected:
    // A failed ASSERT in here makes GoogleTest skip the test body but still run TearDown, so
    // TearDown has to cope with members that were never set. That is why the pointers start as
    // null.
    void SetUp() override {
        ScorePlatformTestBase::SetUp();
        ASSERT_TRUE(GLTestContext::ensure()) << GLTestContext::error();
        // With a window and none of them focused, SDL drops pad events; the controller tests
        // of this program run after these in the same process.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        DrawingDevice::resetDevice();
        // The resources folder has to be on the search path before pathForResource looks for the
        // configuration below.
        addSearchPathIfMissing(std::string(KVX_SOURCE_DIR) + "/resources");
        loadActionKeyMappings();
        makePlatform();
        KFString path = KFEnvironment::sharedEnvironment()->pathForResource("ScorePlatform.plist");
        KFDictionary* configuration = dictionaryWithPropertyListFile(path, false);
        ASSERT_NE(configuration, nullptr);
        ScorePlatform::loadConfiguration(configuration);
        // The configuration is this method's own reference and is given up as soon as the platform
        // has loaded it.
        configuration->release();
        settle();
        // The window is 480 x 320 pixels but its content is measured in a 240 x 160 picture. One
        // unit of a view's position is therefore two pixels of a drawn frame, which is where the
        // factor 2 in the pixel checks comes from.
        window = new KUWindow(0, 0, GLTestContext::width, GLTestContext::height);
        // The game's picture at twice its size, as the game shows these screens; overlays take
        // the size of the content they go into.
        window->setLogicalSize(KFMakeSize(GLTestContext::width / 2, GLTestContext::height / 2));
        window->setContentSize(GLTestContext::width / 2, GLTestContext::height / 2);
        screenNamed("mainScreen")->addSubview(window);
        // From here the screen keeps the window alive. `window` and `root` are borrowed pointers,
        // good until removeAllScreens runs, and no test may release them.
        window->release();
        root = window->rootViewController(true);
        // The lambda reads leaderboardScreen when it is called, not now. A test of the service
        // screen has to create that controller before it presents the service, or the maker
        // returns null.
        GameCenterDelegate::setServiceScreenMaker([this] { return leaderboardScreen; });
    }

    // The order matters. The maker goes first because its lambda holds `this`, which is about to
    // die. The first responder is cleared before the screens that hold its view are removed. The
    // leaderboard controller is released after the screens, the textures go once the views are
    // gone, and the base fixture is torn down last.
    void TearDown() override {
        GameCenterDelegate::setServiceScreenMaker(nullptr);
        makeFirstResponder(nullptr);
        removeAllScreens();
        if (leaderboardScreen) {
            leaderboardScreen->release();
        }
        KGTexture::unloadAllTextures();
        KGTexture::removeUnusedTexturesFromCache();
        ScorePlatformTestBase::TearDown();
    }

    // Looked up anew on each call, so no test holds on to a board that removeAllLeaderboards has
    // taken away.
    Leaderboard* board() { return Leaderboard::leaderboardNamed("playtime"); }

    // Scores 100, 200, ... with names "p1", "p2", ... (remote lists too).
    void addScores(int count) {
        // Values rise with the index: addScores(3) adds 100 for "p1", 200 for "p2" and 300 for
        // "p3". The best score is added last, so a list that merely kept the order of adding would
        // show "p1" on top instead of "p3".
        for (int i = 1; i <= count; i++) {
            Score* score = new Score();
            score->setValue(u64(i) * 100);
            score->setName(KFString::stringWithFormat("p%d", i));
            score->setUserName(KFString::stringWithFormat("Player %d", i));
            board()->addScore(score);
            score->release();
        }
        // One settle after the whole batch, so that the uploads are finished before a test looks
        // at the lists.
        settle();
    }

    // The application's leaderboard screen, presented over the root view controller.
    ScorePlatformViewController_Standard* showLeaderboardScreen() {
        // The new controller replaces the member without releasing an earlier one. A test that
        // opens the screen twice has to release the first and set the member to null in between,
        // as the back button test does.
        leaderboardScreen = new ScorePlatformViewController_Standard();
        root->presentViewController(leaderboardScreen, false);
        step(0.1f);
        return leaderboardScreen;
    }

    // The achievements list, opened with the leaderboard screen's "Achievements"; null if not.
    AchievementsViewController* showAchievementsList() {
        // The list is presented by the leaderboard screen, not by the root, so it is read back as
        // that screen's top child. The cast gives null if something else, or nothing, is on top.
        press(showLeaderboardScreen()->view(), "achievementsButton");
        step(0.1f);
        return dynamic_cast<AchievementsViewController*>(leaderboardScreen->topChildViewController());
    }

    // Advances in fixed slices of 0.05 s, rounding up: step(0.1f) makes two updates and
    // step(0.07f) makes two as well. The 1e-4 margin absorbs the rounding error of the repeated
    // additions, which could otherwise add one slice too many and upset the tests that count
    // seconds.
    void step(float seconds) {
        // The window updates its root view controller.
        for (float done = 0; done < seconds - 1e-4f; done += 0.05f) {
            window->update(0.05f);
        }
        // Brings layout up to date after the last slice, so that sizes, offsets and titles can be
        // read without drawing a frame first.
        window->updateIfNeeded(true);
    }

    // Lays out and draws the whole screen after clearing to transparent black. The picture stays
    // in the buffer, so pixelNear and readPixel see the latest drawFrame; call it again after any
    // change whose colours are to be checked.
    void drawFrame(const char* name) {
        setClearColor(0, 0, 0, 0);
        clearBuffers(1 | 2 | 4);
        KUScreen* screen = screenNamed("mainScreen");
        screen->updateIfNeeded(true);
        screen->draw();
        writeFrame(name);
    }

    KUWindow* window = nullptr;
    KUViewController* root = nullptr;
    // An owning reference, unlike the two pointers above. TearDown releases it, so a test that
    // releases it early must also set it to null.
    ScorePlatformViewController_Standard* leaderboardScreen = nullptr;
};

// MARK: AchievementView and the popup

TEST_F(ScorePlatformScreensTest, AchievementViewDimsLockedAndHidesTheirIcon) {
    // One achievement is unlocked and the others stay locked, so the table below covers both
    // looks.
    Achievement::achievementNamed("chapter1.stick")->setUnlocked(true);
    struct Case {
        const char* identifier;
        float alpha;
        bool icon;
        const char* title;
    } cases[] = {
        {"chapter1.stick", 1.0f, true, "A Trusty Stick"},
        {"1craft", 0.5f, false, "First Craft"},
        // The empty title shows the name.
        {"chapter1.complete", 0.5f, false, "Chapter 1"},
        {nullptr, 0.5f, false, ""},
    };
    AchievementView* view = new AchievementView();
    // The same view goes through all the cases, so each one also checks that the state before it
    // is replaced: the second has to drop the icon the first one showed, and the null case has to
    // empty the title "Chapter 1".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier ? c.identifier : "null");
        view->setAchievement(c.identifier ? Achievement::achievementNamed(c.identifier) : nullptr);
        EXPECT_FLOAT_EQ(view->alpha(), c.alpha);
        KUImageView* icon = dynamic_cast<KUImageView*>(view->viewWithObjectID("iconImageView"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->image() != nullptr, c.icon);
        EXPECT_EQ(labelText(view, "titleLabel"), c.title);
    }
    view->release();
}

TEST_F(ScorePlatformScreensTest, PopupDismissesItselfThreeSecondsAfterItAppeared) {
    Achievement* stick = Achievement::achievementNamed("chapter1.stick");
    stick->setUnlocked(true);
    AchievementPopupViewController* popup = new AchievementPopupViewController(stick);
    // A negative elapsed time stands for "not on screen". It is negative again after the popup has
    // gone, as the end of this test checks.
    EXPECT_LT(popup->elapsedTime(), 0.0f);
    root->presentViewController(popup, true);
    step(0.05f);
    EXPECT_EQ(popup->achievementView()->superview(),
              popup->view()->viewWithObjectID("achievementParentView"));
    drawFrame("AchievementPopup");
    // The popup has now been stepped for 0.05 + 2.85 = 2.90 s, just short of its three seconds.
    // The 0.2 s below takes it to 3.10 s, past the limit, and the further second leaves time for
    // the animated dismissal to finish.
    step(2.85f);
    EXPECT_EQ(popup->parentViewController(), root) << "still shown before 3.0 s";
    step(0.2f);
    step(1.0f);
    EXPECT_EQ(popup->parentViewController(), nullptr);
    EXPECT_EQ(root->childViewControllers()->count(), 0u);
    EXPECT_LT(popup->elapsedTime(), 0.0f);
    // The test kept its own reference through the dismissal; without it the popup could not be
    // questioned after the root had let it go.
    popup->release();
}

// MARK: Cells

TEST_F(ScorePlatformScreensTest, ScoreCellShowsPlaceNameAndValue) {
    KUTableView* table = new KUTableView();
    ScoreCell* cell = new ScoreCell("cell", table);
    Score* score = new Score();
    score->setValue(124);
    score->setName("p1");
    score->setUserName("Player One");
    struct Case {
        Score* score;
        u32 place;
        const char* rank;
        const char* name;
        const char* value;
    } cases[] = {
        {score, 3, "3.", "p1", "124"},
        {score, 0, "", "p1", "124"},
        {nullptr, 12, "12.", "", ""},
    };
    // Place 0 means no place and leaves the rank empty, while a null score empties the name and
    // the value but keeps the rank "12.". One cell serves all the cases, so the null case also
    // proves that the texts of the score before it are cleared.
    for (const Case& c : cases) {
        cell->setScore(c.score);
        cell->setPlace(c.place);
        // The cell is in no window here and nothing updates it, so the layout is run by hand
        // before the labels are read.
        cell->layoutSubviews();
        EXPECT_EQ(labelText(cell, "rankLabel"), c.rank);
        EXPECT_EQ(labelText(cell, "nameLabel"), c.name);
        EXPECT_EQ(labelText(cell, "scoreLabel"), c.value);
    }
    // The last case left the cell without a score, so it is set again before the user name is
    // checked.
    cell->setScore(score);
    cell->layoutSubviews();
    EXPECT_EQ(labelText(cell, "userNameLabel"), "Player One");
    score->release();
    table->release();
}

TEST_F(ScorePlatformScreensTest, AchievementCellIsTransparentAndSizedByItsView) {
    KUTableView* table = new KUTableView();
    AchievementCell* cell = new AchievementCell("cell", table);
    // The cell takes its size from the achievement view inside it, so a change to that view's
    // layout changes the height of the list's rows too.
    EXPECT_EQ(cell->size().width, cell->achievementView()->size().width);
    EXPECT_EQ(cell->size().height, cell->achievementView()->size().height);
    EXPECT_EQ(cell->backgroundColor().a, 0.0f);
    cell->setAchievement(Achievement::achievementNamed("1craft"));
    EXPECT_EQ(cell->achievementView()->achievement(), Achievement::achievementNamed("1craft"));
    table->release();
}

// MARK: The leaderboard screen

TEST_F(ScorePlatformScreensTest, LeaderboardScreenListsTheRemoteScoresWithPlaces) {
    addScores(3);
    // The offset counts the places ahead of the first listed score. Row 0 is then place 10 + 0 + 1
    // = 11, shown as "11." below. It is set for the global scope, the one the screen opens with.
    board()->setPlaceOffset(10, Leaderboard::ScopeGlobal);
    ScorePlatformViewController_Standard* screen = showLeaderboardScreen();
    KUView* view = screen->view();
    EXPECT_EQ(screen->leaderboard(), board());
    EXPECT_EQ(labelText(view, "leaderboardNameLabel"), "Fastest Finish");
    EXPECT_EQ(buttonTitle(view, "leaderboardButton"), "Fastest Finish");
    EXPECT_EQ(buttonTitle(view, "leaderboardMaskButton"), "Global");
    KUTableView* table = dynamic_cast<KUTableView*>(view->viewWithObjectID("leaderboardTable"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->numberOfRows(), 3);
    EXPECT_EQ(table->heightOfRow(0), 36.0f);
    EXPECT_EQ(table->pageSize().height, 32.0f);
    ScoreCell* top = dynamic_cast<ScoreCell*>(table->cellAtCoordinate(KUMakeTableCoordinate(0, 0), true));
    ASSERT_NE(top, nullptr);
    top->layoutSubviews();
    EXPECT_EQ(labelText(top, "rankLabel"), "11.");
    EXPECT_EQ(labelText(top, "nameLabel"), "p3");
    EXPECT_EQ(labelText(top, "scoreLabel"), "300");
    // The test has selected nothing itself: the screen selects its first row on opening, which
    // gives the coloured row checked below.
    EXPECT_EQ(table->selectedCoordinateAtIndex(0), KUMakeTableCoordinate(0, 0));
    drawFrame("ScorePlatformLeaderboard");
    // The screen's opaque black, the list's own colour, the selected first row's.
    EXPECT_TRUE(pixelNear(8, 8, {0, 0, 0, 255}, 0));
    // Positions are in frame pixels, twice the picture's units: (200, 200) is the point (100, 100)
    // of the picture, below the selected row, and (200, 96) is (100, 48), inside it.
    EXPECT_TRUE(pixelNear(200, 200, {13, 13, 26, 255}, 2));
    EXPECT_TRUE(pixelNear(200, 96, {64, 77, 140, 255}, 2));
}

// Every button's title on the leaderboard screen stands on one line of its button, the board's
// name ("Fastest Finish") and each scope's name among them.
TEST_F(ScorePlatformScreensTest, EveryLeaderboardButtonTitleFitsOnOneLine) {
    ScorePlatformViewController_Standard* screen = showLeaderboardScreen();
    // Drawing also lays the screen out, so the titles have their final widths before their lines
    // are counted.
    drawFrame("ScorePlatformLeaderboardButtons");
    // Returns 0 when the button, its label or the label's layout is missing. The checks for
    // exactly 1 then fail instead of passing over a button that is not there.
    auto linesOf = [&](const char* objectID) -> u32 {
        KUButton* button = dynamic_cast<KUButton*>(screen->view()->viewWithObjectID(objectID));
        KULabel* title = button ? button->titleLabel() : nullptr;
        KGFontLayout* layout = title ? title->fontLayout() : nullptr;
        return layout ? layout->lineCount() : 0;
    };
    // The titles are checked before each press, so the three rounds see "Global", "Friends" and
    // "User", and the last press brings the screen back to "Global".
    for (int scope = 0; scope < 3; scope++) {
        SCOPED_TRACE(buttonTitle(screen->view(), "leaderboardMaskButton"));
        for (const char* objectID : {"leaderboardButton", "leaderboardMaskButton", "achievementsButton", "backButton"})
            EXPECT_EQ(linesOf(objectID), 1u) << objectID << " \"" << buttonTitle(screen->view(), objectID) << "\"";
        press(screen->view(), "leaderboardMaskButton");
        step(0.1f);
    }
}

// Driven by keys or a pad, the screen shows where its focus is, as the other screens do: Right,
// Right from the board's button reaches "Achievements", and the focused button alone is framed
// in gold (the game highlights focused controls).
TEST_F(ScorePlatformScreensTest, TheFocusedButtonIsFramedInGold) {
    // This switch is shared by all controls and is turned off again on the last line. The checks
    // in between are EXPECTs, which do not leave the body; an ASSERT among them could return early
    // and leave the highlight on for later tests.
    KUControl::setHighlightsFocusedControls(true);
    ScorePlatformViewController_Standard* screen = showLeaderboardScreen();
    const char* const buttons[] = {"leaderboardButton", "leaderboardMaskButton", "achievementsButton", "backButton"};
    KUView* first = screen->view()->viewWithObjectID(buttons[0]);
    makeFirstResponder(first);
    for (int i = 0; i < 2; i++) {
        // The keys go in through the global handlers rather than the screen's own keyDown, so the
        // path from the first responder to the move of focus is tested as well. Each press needs
        // its release and a step before the next one.
        handleKeyDown(KUKeyRightArrow, 0, 0);
        handleKeyUp(KUKeyRightArrow, 0);
        step(0.1f);
    }
    EXPECT_EQ(firstResponder(), screen->view()->viewWithObjectID("achievementsButton")) << "Right, Right";
    const Rgba gold{249, 175, 20, 255};
    for (const char* focused : buttons) {
        SCOPED_TRACE(focused);
        makeFirstResponder(screen->view()->viewWithObjectID(focused));
        step(0.1f);
        drawFrame((std::string("ScorePlatformFocus-") + focused).c_str());
        // All four buttons are sampled for each focused one, 16 checks in all. Besides the focused
        // button having its frame, this shows that the one focused before has lost it.
        for (const char* each : buttons) {
            KUView* button = screen->view()->viewWithObjectID(each);
            // The button's own rectangle is converted to the window, so the check follows the
            // button wherever the interface file puts it. A button at (10, 20) and 30 high is
            // sampled at x = 10 * 2 + 1 = 21 and y = (20 + 15) * 2 = 70.
            KFRect r = button->convertRectToView(KFMakeRect(0, 0, button->size().width, button->size().height), window);
            // The left edge's middle, in the frame's pixels (the picture at twice its size).
            int x = int(r.origin.x * 2) + 1;
            int y = int((r.origin.y + r.size.height / 2) * 2);
            EXPECT_EQ(bool(pixelNear(x, y, gold, 3)), std::string(each) == focused) << each;
        }
    }
    KUControl::setHighlightsFocusedControls(false);
}

TEST_F(ScorePlatformScreensTest, ScopeButtonThreeTimesReturnsToGlobal) {
    ScorePlatformViewController_Standard* screen = showLeaderboardScreen();
    const char* expected[] = {"Friends", "User", "Global"};
    for (u32 i = 0; i < 3; i++) {
        press(screen->view(), "leaderboardMaskButton");
        // Scopes are numbered from 0, the global one. The presses give (0 + 1) % 3 = 1, then 2,
        // then (2 + 1) % 3 = 0 again. No step comes in between, so scope and title have to change
        // within the press itself.
        EXPECT_EQ(screen->scope(), (i + 1) % 3);
        EXPECT_EQ(buttonTitle(screen->view(), "leaderboardMaskButton"), expected[i]);
    }
}

TEST_F(ScorePlatformScreensTest, NoLeaderboardShowsAnEmptyTableAndEmptyTitles) {
    // The boards have to go before the screen is made, because the case under test is opening with
    // none. The next test gets them back when SetUp loads the configuration.
    Leaderboard::removeAllLeaderboards();
    ScorePlatformViewController_Standard* screen = showLeaderboardScreen();
    EXPECT_EQ(screen->leaderboard(), nullptr);
    EXPECT_EQ(screen->scores().count(), 0u);
    EXPECT_EQ(labelText(screen->view(), "leaderboardNameLabel"), "");
    EXPECT_EQ(buttonTitle(screen->view(), "leaderboardButton"), "");
    KUTableView* table = dynamic_cast<KUTableView*>(screen->view()->viewWithObjectID("leaderboardTable"));
    EXPECT_EQ(table->numberOfRows(), 0);
}

TEST_F(ScorePlatformScreensTest, ArrowKeysScrollByARowWithinTheListAndSidewaysIsSwallowed) {
    addScores(12);
    ScorePlatformViewController_Standard* screen = showLeaderboardScreen();
    KUTableView* table = dynamic_cast<KUTableView*>(screen->view()->viewWithObjectID("leaderboardTable"));
    KUView* more = screen->view()->viewWithObjectID("moreScoresImageView");
    // The farthest the list may scroll: twelve rows of 36 are 432 high, less the part that is
    // visible.
    float end = 12 * 36.0f - table->size().height;
    EXPECT_FALSE(more->isHidden()) << "more scores below";
    screen->keyUp(KUKeyUpArrow, 0);
    screen->keyDown(KUKeyUpArrow, 0);
    // Two seconds let a scroll come to rest, so the offset read afterwards is the final one and
    // not a point on the way.
    step(2.0f);
    EXPECT_EQ(table->contentOffset().y, 0.0f) << "not past the top";
    for (int i = 0; i < 12; i++) {
        screen->keyDown(KUKeyDownArrow, 0);
        step(2.0f);
        // Each press moves one row until the end stops it. With a table 120 high, for example, the
        // end is 432 - 120 = 312: the eighth press reaches 288 and the ninth stops at 312 instead
        // of 324. Twelve presses ask for 432, so the limit is met for a table of any height.
        EXPECT_FLOAT_EQ(table->contentOffset().y, std::min(end, 36.0f * float(i + 1)));
    }
    EXPECT_TRUE(more->isHidden()) << "the end reached";
    // A controller's arrow is the same key without its controller number.
    screen->keyDown(KUKeyUpArrow | 0x03000000, 0);
    step(2.0f);
    EXPECT_FLOAT_EQ(table->contentOffset().y, end - 36.0f);
    // The recorder takes the window's place above the root, so it receives just the keys that the
    // screen and the root pass on.
    RecordingResponder above;
    root->setParent(&above);
    screen->keyDown(KUKeyLeftArrow, 0);
    screen->keyUp(KUKeyRightArrow, 0);
    screen->keyDown(KUKeySpace, 0);
    // The real parent is put back before the ASSERT below, which may leave the test, and before
    // the recorder on this stack frame is destroyed.
    root->setParent(window);
    ASSERT_EQ(above.downs.size(), 1u) << "only the other key goes on";
    EXPECT_EQ(above.downs[0].code, u32(KUKeySpace));
    EXPECT_TRUE(above.ups.empty());
}

TEST_F(ScorePlatformScreensTest, ListensWhileShownAndReloadsOnLoads) {
    ScorePlatformViewController_Standard* screen = showLeaderboardScreen();
    // The platform is new for each test, so the single listener is this screen.
    EXPECT_EQ(ScorePlatform::sharedPlatform()->listenerCount(), 1u);
    KUTableView* table = dynamic_cast<KUTableView*>(screen->view()->viewWithObjectID("leaderboardTable"));
    EXPECT_EQ(table->numberOfRows(), 0);
    // The scores arrive while the screen is already open, and the test never asks it to reload;
    // the rows have to appear through the listener.
    addScores(2);
    step(0.1f);
    EXPECT_EQ(table->numberOfRows(), 2) << "the upload's end reloads the list";
    root->dismissViewController(screen, false);
    step(0.1f);
    // The fixture still holds the controller at this point, so it is the dismissal that ends the
    // listening, not the controller's destruction.
    EXPECT_EQ(ScorePlatform::sharedPlatform()->listenerCount(), 0u);
}

TEST_F(ScorePlatformScreensTest, TappedScoreShowsTheGamercardAndGivesKeysBack) {
    addScores(2);
    std::vector<bool> turns;
    ScorePlatform::setKeyInputSwitch([&](bool enabled) { turns.push_back(enabled); });
    ScorePlatformViewController_Standard* screen = showLeaderboardScreen();
    KUTableView* table = dynamic_cast<KUTableView*>(screen->view()->viewWithObjectID("leaderboardTable"));
    KUTableCell* cell = table->cellAtCoordinate(KUMakeTableCoordinate(0, 0), true);
    cell->activate();
    // Keys are switched off for the gamercard and on again, in that order, and both have happened
    // by the time activate returns. The check after settle makes sure that nothing finishing later
    // switches them off again.
    EXPECT_EQ(turns, (std::vector<bool>{false, true}));
    settle();
    EXPECT_TRUE(ScorePlatform::isKeyInputEnabled());
}

TEST_F(ScorePlatformScreensTest, BackButtonAndNegativeKeyLeaveThePresenter) {
    for (int way = 0; way < 2; way++) {
        ScorePlatformViewController_Standard* screen = showLeaderboardScreen();
        EXPECT_TRUE(screen->isShown());
        if (way == 0) {
            press(screen->view(), "backButton");
        } else {
            screen->keyDown(KUKeyEscape, 0);
        }
        // Leaves time for an animated dismissal to finish before the child controllers are
        // counted.
        step(1.0f);
        EXPECT_FALSE(screen->isShown()) << way;
        EXPECT_EQ(root->childViewControllers()->count(), 0u);
        // Gives up the reference and clears the member, so that the second round can open a new
        // screen and TearDown does not release this one twice.
        leaderboardScreen->release();
        leaderboardScreen = nullptr;
    }
}

TEST_F(ScorePlatformScreensTest, DamagedInterfaceFilesGiveEmptyScreensWithoutCrashing) {
    addScores(2);
    TemporaryFolder broken;
    for (const char* name : {"ScorePlatform.kinterface", "ScoreCell.kinterface", "Achievements.kinterface",
                             "Achievement.kinterface"}) {
        // The text breaks off inside an open array, so the file is found but cannot be read to its
        // end. That is a different case from a file that is missing.
        broken.write(name, "<plist><dict><key>view</key><array>");
    }
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFArray saved;
    // A copy of the entries is needed because removeAllSearchPaths empties the environment's own
    // list.
    saved.addObjectsFromArray(environment->searchPaths(), false);
    environment->removeAllSearchPaths();
    // The broken folder is added ahead of the saved paths so that its four files hide the real
    // ones of the same names, while all other resources are still found.
    environment->addSearchPath(KFString(broken.path().c_str()));
    for (u32 i = 0; i < saved.count(); i++) {
        environment->addSearchPath(*static_cast<KFString*>(saved.objectAtIndex(i)));
    }
    ScorePlatformViewController_Standard* screen = showLeaderboardScreen();
    EXPECT_EQ(screen->view()->backgroundColor().a, 1.0f) << "the plain black view";
    EXPECT_EQ(screen->view()->backgroundColor().r, 0.0f);
    // The scores come from the platform and not from the interface, so they are there even though
    // no table shows them.
    EXPECT_EQ(screen->scores().count(), 2u);
    // The next three calls reach for parts that the interface file should have supplied. The test
    // passes by getting through them, so there is nothing to compare afterwards.
    screen->nextScope();
    screen->keyDown(KUKeyDownArrow, 0);
    screen->showAchievements();
    step(0.5f);
    KUTableView table;
    ScoreCell* cell = new ScoreCell("cell", &table);
    cell->setPlace(1);
    cell->layoutSubviews();
    AchievementView* view = new AchievementView();
    view->setAchievement(Achievement::achievementNamed("1craft"));
    view->release();
    root->dismissAllViewControllers(false);
    // The environment is shared by the whole program, so the old paths are put back in their old
    // order. Otherwise later tests would look for their interface files in the temporary folder,
    // which belongs to this test.
    environment->removeAllSearchPaths();
    for (u32 i = 0; i < saved.count(); i++) {
        environment->addSearchPath(*static_cast<KFString*>(saved.objectAtIndex(i)));
    }
}

// MARK: Fitting the picture

// Every part of the leaderboard screen, the achievements list and the popup's banner lies
// inside the game's 240 × 160 picture, and the screens cover it whole.
TEST_F(ScorePlatformScreensTest, TheScreensAreLaidOutInsideTheGamesPicture) {
    const KFRect picture = KFMakeRect(0, 0, GLTestContext::width / 2, GLTestContext::height / 2);
    // Checks the direct subviews of a screen, each converted to the screen's coordinates; parts
    // nested deeper are not visited. The ASSERTs leave just the lambda, so a screen that fails
    // does not keep the next one from being checked. Its `root` parameter hides the fixture's
    // member of that name.
    auto expectInside = [&](KUView* root, const char* screenName) {
        ASSERT_NE(root, nullptr) << screenName;
        EXPECT_EQ(root->size().width, picture.size.width) << screenName;
        EXPECT_EQ(root->size().height, picture.size.height) << screenName;
        KFArray parts = root->subviews();
        ASSERT_GT(parts.count(), 0u) << screenName;
        for (u32 i = 0; i < parts.count(); i++) {
            KUView* part = static_cast<KUView*>(parts.objectAtIndex(i));
            KFRect r = part->convertRectToView(KFMakeRect(0, 0, part->size().width, part->size().height), root);
            EXPECT_GE(r.origin.x, 0.0f) << screenName << " " << textOf(part->name());
            EXPECT_GE(r.origin.y, 0.0f) << screenName << " " << textOf(part->name());
            EXPECT_LE(r.origin.x + r.size.width, picture.size.width) << screenName << " " << textOf(part->name());
            EXPECT_LE(r.origin.y + r.size.height, picture.size.height) << screenName << " " << textOf(part->name());
        }
    };
    ScorePlatformViewController_Standard* screen = showLeaderboardScreen();
    expectInside(screen->view(), "leaderboard");
    press(screen->view(), "achievementsButton");
    step(0.1f);
    KUViewController* list = screen->topChildViewController();
    // A missing list is passed on as null, and the first ASSERT of the lambda reports it under its
    // name.
    expectInside(list ? list->view() : nullptr, "achievements");
    Achievement* stick = Achievement::achievementNamed("chapter1.stick");
    AchievementPopupViewController* popup = new AchievementPopupViewController(stick);
    root->presentViewController(popup, false);
    step(0.05f);
    expectInside(popup->view(), "popup");
    // The banner sits inside achievementParentView, a level deeper than expectInside looks, so its
    // right edge is measured separately.
    KUView* banner = popup->achievementView();
    ASSERT_NE(banner, nullptr);
    KFRect r = banner->convertRectToView(KFMakeRect(0, 0, banner->size().width, banner->size().height),
                                         popup->view());
    EXPECT_LE(r.origin.x + r.size.width, picture.size.width) << "the banner inside the picture";
    popup->release();
}

// MARK: The achievements list

TEST_F(ScorePlatformScreensTest, HiddenLockedAchievementsAreNotListedUntilUnlocked) {
    AchievementsViewController* list = showAchievementsList();
    ASSERT_NE(list, nullptr);
    ScorePlatformViewController_Standard* screen = leaderboardScreen;
    // Every achievement unlocked or not hidden, in the registry's key order.
    auto expected = [] {
        // Works the list out again from the registry with the rule stated in the test, so the
        // comparison covers order as well as content.
        std::vector<std::string> names;
        KFArray identifiers = Achievement::allAchievementIdentifiers();
        for (u32 i = 0; i < identifiers.count(); i++) {
            Achievement* achievement =
                Achievement::achievementNamed(*static_cast<KFString*>(identifiers.objectAtIndex(i)));
            if (achievement->isUnlocked() || !achievement->isHidden()) {
                names.push_back(textOf(achievement->identifier()));
            }
        }
        return names;
    };
    auto listed = [&] {
        std::vector<std::string> names;
        for (u32 i = 0; i < list->shownAchievements().count(); i++) {
            names.push_back(
                textOf(static_cast<Achievement*>(list->shownAchievements().objectAtIndex(i))->identifier()));
        }
        return names;
    };
    // The four hidden ones missing.
    EXPECT_EQ(listed().size(), 5u);
    EXPECT_EQ(listed(), expected());
    KUTableView* table = dynamic_cast<KUTableView*>(list->view()->viewWithObjectID("achievementsTableView"));
    EXPECT_EQ(table->numberOfRows(), 5);
    EXPECT_EQ(table->heightOfRow(0), 64.0f);
    Achievement::achievementNamed("chapter1.stick")->setUnlocked(true);
    Achievement::achievementNamed("game.complete")->setUnlocked(true);
    drawFrame("Achievements-before-reload");
    list->reloadAchievements();
    // Two achievements were unlocked but the count goes from 5 to 6: one of them was hidden until
    // now, the other was already listed.
    EXPECT_EQ(listed().size(), 6u);
    EXPECT_EQ(listed(), expected());
    EXPECT_NE(std::find(listed().begin(), listed().end(), "game.complete"), listed().end());
    step(0.1f);
    drawFrame("Achievements");
    // The key goes to the list, and the list alone closes. The leaderboard screen beneath is
    // checked to be still shown and without a child.
    list->keyDown(KUKeyEscape, 0);
    step(1.0f);
    EXPECT_EQ(screen->topChildViewController(), nullptr);
    EXPECT_TRUE(screen->isShown()) << "the leaderboard screen stays";
}

// The chosen row wears the table cell's own selection over the whole row, as the other lists'
// rows do, not a strip of it under an opaque achievement: the row's four edges show the
// selection's colour and an unchosen row's do not.
TEST_F(ScorePlatformScreensTest, TheChosenAchievementIsFramedLikeTheOtherListsRows) {
    AchievementsViewController* list = showAchievementsList();
    ASSERT_NE(list, nullptr);
    KUTableView* table = dynamic_cast<KUTableView*>(list->view()->viewWithObjectID("achievementsTableView"));
    ASSERT_NE(table, nullptr);
    table->selectCoordinate(KUTableCoordinate{0, 0}, KUTableSelectionReplace);
    step(0.1f);
    drawFrame("Achievements-chosen");
    KUTableCell* chosen = table->cellAtCoordinate(KUTableCoordinate{0, 0}, false);
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(chosen->selectedBackgroundView(), nullptr);
    // The expected colour is read from the cell's own selection view, so the test follows a change
    // of that colour. Adding 0.5 rounds to the nearest byte: a component of 0.25 is 63.75, which
    // becomes 64.
    KFColor fill = chosen->selectedBackgroundView()->backgroundColor();
    const Rgba selection{u8(fill.r * 255 + 0.5f), u8(fill.g * 255 + 0.5f), u8(fill.b * 255 + 0.5f), 255};
    // Row 1 is the counter-check: it must not show the colour at any of the four points, or the
    // match in row 0 would prove nothing.
    for (s32 row : {0, 1}) {
        SCOPED_TRACE(row);
        KUTableCell* cell = table->cellAtCoordinate(KUTableCoordinate{row, 0}, false);
        ASSERT_NE(cell, nullptr);
        KFRect r = cell->convertRectToView(KFMakeRect(0, 0, cell->size().width, cell->size().height), window);
        // In the frame's pixels (the picture at twice its size), two pixels inside each edge.
        int left = int(r.origin.x * 2) + 2, right = int((r.origin.x + r.size.width) * 2) - 3;
        // The far edge is exclusive, hence 3 and not 2. A row at y = 20 and 64 high covers the
        // pixels 40 to 167; top is 42 and bottom is 168 - 3 = 165, each two pixels inside.
        int top = int(r.origin.y * 2) + 2, bottom = int((r.origin.y + r.size.height) * 2) - 3;
        int middleX = (left + right) / 2, middleY = (top + bottom) / 2;
        const std::pair<int, int> edges[] = {{left, middleY}, {right, middleY}, {middleX, top}, {middleX, bottom}};
        for (const auto& point : edges) {
            EXPECT_EQ(bool(pixelNear(point.first, point.second, selection, 3)), row == 0)
                << "at " << point.first << ", " << point.second << ": " << readPixel(point.first, point.second);
        }
    }
}

// The contrast of two colours as the eye weighs them (1 alike, 21 black on white).
double contrast(Rgba a, Rgba b) {
    // The relative luminance used by WCAG: each channel is turned from its sRGB value into linear
    // light, then weighted. The weights add up to 1, so black gives 0 and white 1. Alpha is
    // ignored, so the colours passed in should be opaque.
    auto luminance = [](Rgba c) {
        auto linear = [](u8 v) {
            double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    };
    double la = luminance(a), lb = luminance(b);
    // The lighter colour is put on top, so the order of the arguments does not matter and the
    // result is never below 1. Black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A game that ships a gold selection image for its tables (the demo does) must not lose the
// gold titles of the chosen row in it: every row, locked (dimmed) or not, when chosen, shows
// its title at a contrast of at least 2 to 1 against the row's plate.
TEST_F(ScorePlatformScreensTest, TheChosenAchievementsTitleReadsOnItsPlateWhateverTheGamesSelectionImage) {
    // Declared ahead of the screens so that the gold image is on the search path before any table
    // is built, and it stays there until the test ends.
    SelectionImageOnSearchPath gold;
    AchievementsViewController* list = showAchievementsList();
    ASSERT_NE(list, nullptr);
    KUTableView* table = dynamic_cast<KUTableView*>(list->view()->viewWithObjectID("achievementsTableView"));
    ASSERT_NE(table, nullptr);
    Achievement::achievementNamed("chapter1.stick")->setUnlocked(true);
    // The reload comes after the unlocking so that the rows show the new state before they are
    // measured.
    list->reloadAchievements();
    step(0.1f);
    bool sawLocked = false, sawUnlocked = false;
    for (s32 row = 0; row < table->numberOfRows(); row++) {
        SCOPED_TRACE(row);
        table->selectCoordinate(KUTableCoordinate{row, 0}, KUTableSelectionReplace);
        // The row has to be in view, since its pixels are read back from the frame. Scrolling
        // without animation puts it in place at once.
        table->scrollToCoordinate(KUTableCoordinate{row, 0}, 0, false);
        step(0.1f);
        drawFrame("Achievements-chosen-on-gold");
        KUTableCell* cell = table->cellAtCoordinate(KUTableCoordinate{row, 0}, false);
        ASSERT_NE(cell, nullptr);
        // Rows and shownAchievements run in the same order, so the row number serves as the index.
        Achievement* shown = static_cast<Achievement*>(list->shownAchievements().objectAtIndex(u32(row)));
        (shown->isUnlocked() ? sawUnlocked : sawLocked) = true;
        KUView* title = cell->viewWithObjectID("titleLabel");
        ASSERT_NE(title, nullptr);
        KFRect r = cell->convertRectToView(KFMakeRect(0, 0, cell->size().width, cell->size().height), window);
        KFRect t = title->convertRectToView(KFMakeRect(0, 0, title->size().width, title->size().height), window);
        // In the frame's pixels (the picture at twice its size): the plate two pixels inside the
        // row's left edge, the title's letters somewhere in its label.
        Rgba plate = readPixel(int(r.origin.x * 2) + 2, int((r.origin.y + r.size.height * 0.5f) * 2));
        // Starts at 1, the lowest ratio there is, and keeps the best one found. Most of a label
        // can be bare plate, with a ratio near 1, so it is enough that some pixel of the letters
        // stands out.
        double best = 1.0;
        for (int y = int(t.origin.y * 2); y < int((t.origin.y + t.size.height) * 2); y++)
            for (int x = int(t.origin.x * 2); x < int((t.origin.x + t.size.width) * 2); x++)
                best = std::max(best, contrast(readPixel(x, y), plate));
        EXPECT_GE(best, 2.0) << "the title of " << textOf(shown->identifier()) << " on the plate " << plate;
    }
    // Guards the loop itself: with an empty table, or with rows of one kind, the checks above
    // could pass without having covered both looks.
    EXPECT_TRUE(sawLocked && sawUnlocked) << "both looks of a row were chosen";
}

// MARK: The service screen

TEST_F(ScorePlatformScreensTest, ServiceScreenOpensTheLeaderboardScreenOnTopAndBackClosesBoth) {
    // Created first because the service's maker returns this member when the service screen
    // appears.
    leaderboardScreen = new ScorePlatformViewController_Standard();
    std::vector<std::string> log;
    LoggingController* options = new LoggingController("options", &log, 480, 320);
    root->presentViewController(options, false);
    step(0.1f);
    // The keys start out with the options screen, so finding them with the leaderboard screen
    // later shows that they were moved there.
    makeFirstResponder(options);
    ScorePlatformViewController_iOSGameCenter* service =
        ScorePlatformViewController_iOSGameCenter::sharedController();
    options->presentViewController(service, true);
    step(0.5f);
    EXPECT_EQ(service->parentViewController(), options);
    // The service screen is a child of the options screen, but the leaderboard screen it opens is
    // presented on the root, which puts it above everything else.
    EXPECT_EQ(leaderboardScreen->parentViewController(), root);
    EXPECT_EQ(root->topChildViewController(), leaderboardScreen) << "above every engine screen";
    EXPECT_TRUE(leaderboardScreen->containsFirstResponder()) << "it takes the keys";
    EXPECT_EQ(GameCenterDelegate::sharedGameCenterDelegate()->serviceScreen(), leaderboardScreen);
    drawFrame("ScorePlatformService");
    // Sent through the global handler, the key reaches whoever holds the first responder. That is
    // the leaderboard screen, and closing it has to take the service screen down with it.
    handleKeyDown(KUKeyEscape, 0, 0);
    handleKeyUp(KUKeyEscape, 0);
    step(1.0f);
    EXPECT_EQ(leaderboardScreen->parentViewController(), nullptr);
    EXPECT_EQ(service->parentViewController(), nullptr);
    EXPECT_EQ(options->childViewControllers()->count(), 0u);
    EXPECT_EQ(root->topChildViewController(), options) << "back where it was opened";
    // The delegate must let go of the screen it opened, or it would keep pointing at a controller
    // that is no longer shown.
    EXPECT_EQ(GameCenterDelegate::sharedGameCenterDelegate()->serviceScreen(), nullptr);
    root->dismissViewController(options, false);
    options->release();
}

TEST_F(ScorePlatformScreensTest, ClosingTheServiceScreenTakesTheLeaderboardScreenAway) {
    leaderboardScreen = new ScorePlatformViewController_Standard();
    LoggingController* options = new LoggingController("options", nullptr, 480, 320);
    root->presentViewController(options, false);
    ScorePlatformViewController_iOSGameCenter* service =
        ScorePlatformViewController_iOSGameCenter::sharedController();
    options->presentViewController(service, false);
    step(0.1f);
    ASSERT_EQ(leaderboardScreen->parentViewController(), root);
    // The opposite way round from the test above: the service screen is dismissed by its
    // presenter, and the leaderboard screen on the root has to follow although nobody dismissed it
    // directly.
    options->dismissViewController(service, false);
    step(1.0f);
    EXPECT_EQ(leaderboardScreen->parentViewController(), nullptr);
    EXPECT_EQ(root->topChildViewController(), options);
    EXPECT_EQ(GameCenterDelegate::sharedGameCenterDelegate()->serviceScreen(), nullptr);
    root->dismissViewController(options, false);
    options->release();
}

TEST_F(ScorePlatformScreensTest, ServiceScreenWithoutAMainWindowLogsAndPresentsNothing) {
    leaderboardScreen = new ScorePlatformViewController_Standard();
    // This takes the main window away, so `window` and `root` must not be used from here on.
    // TearDown calls it again, on an empty set of screens.
    removeAllScreens();
    LoggingController* options = new LoggingController("options", nullptr, 480, 320);
    options->view();
    ScorePlatformViewController_iOSGameCenter* service =
        ScorePlatformViewController_iOSGameCenter::sharedController();
    // Without a window the options screen has nowhere to present into, so its own view is named as
    // the place. The service screen can then appear and reach the point where it looks for the
    // main window.
    options->setPresentationView(options->view());
    options->presentViewController(service, false);
    EXPECT_EQ(leaderboardScreen->parentViewController(), nullptr);
    // An ASSERT, because calling back() on an empty log would be undefined.
    ASSERT_FALSE(log().empty());
    EXPECT_EQ(log().back(), "GetSDLViewController error");
    options->dismissViewController(service, false);
    options->release();
}

TEST_F(ScorePlatformScreensTest, ServiceScreenIsSharedAndOpaqueBlack) {
    ScorePlatformViewController_iOSGameCenter* service =
        ScorePlatformViewController_iOSGameCenter::sharedController();
    // Asking twice must give the same object: the tests above present and dismiss this one
    // controller and never release it.
    EXPECT_EQ(service, ScorePlatformViewController_iOSGameCenter::sharedController());
    KFColor colour = service->view()->backgroundColor();
    EXPECT_EQ(colour.r, 0.0f);
    EXPECT_EQ(colour.a, 1.0f);
}

} // namespace
