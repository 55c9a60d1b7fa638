// The menus reach the running game only through MenuHost: here a stand-in game of the tests'
// own hosts them, with no game screen behind it.
#include <gtest/gtest.h>

#include "game/menus/MenuHost.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/menus/TextboxPresentation.h"
#include "support/OverlayTestSupport.h"
#include "support/StandInGameTestSupport.h"

using namespace overlaytest;
using menutest::StandInGame;

namespace {

const char* const kInterface = "Textbox.kinterface";

class MenuHostTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        mScreen = openHostWindow();
        mOverlays = new HostController();
        mScreen->presentViewController(mOverlays, false);
        // The screen keeps the presented controller, so the fixture drops its own reference and
        // mOverlays is a borrowed pointer until the window closes.
        mOverlays->release();
        mOverlays->setPresentationView(mOverlays->view());
        mGame = new StandInGame(mScreen, mOverlays);
        RunningGame::setCurrent(mGame);
    }
    void TearDown() override {
        // The current game is cleared before anything is taken down, so no lookup can reach the
        // game while its window closes or after it is deleted.
        RunningGame::setCurrent(nullptr);
        closeWindow();
        delete mGame;
        OverlayTest::TearDown();
    }

    HostController* mScreen = nullptr;
    HostController* mOverlays = nullptr;
    StandInGame* mGame = nullptr;
};

} // namespace

TEST_F(MenuHostTest, ANoticeGoesOnTheHostsPlaceForMenusOrOnItsScreen) {
    struct Row {
        bool onOverlayHost;
        bool centred;
    };
    // Both ways of showing a box are tried on both places, since each takes the same choice of
    // host.
    const Row rows[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "on the menus' place " << row.onOverlayHost << ", centred " << row.centred);
        TextboxOverlayViewController* box =
            row.centred ? showCenteredTextbox("Not enough GP!", false, row.onOverlayHost, kInterface, 160, 32)
                        : showTextboxWithInterface("Not enough gold!", false, row.onOverlayHost, kInterface);
        ASSERT_NE(box, nullptr);
        KUViewController* expected = row.onOverlayHost ? static_cast<KUViewController*>(mOverlays) : mScreen;
        EXPECT_EQ(box->parentViewController(), expected);
        // Dismissed on the controller that holds it, so that the next row starts with no box up.
        expected->dismissViewController(box, false);
    }
    EXPECT_EQ(overlayHostController(), mOverlays);
}

// The game stays the current one throughout and only stops showing. That alone leaves no menu
// host, so the overlay lookup gives null and a request for a box returns null without adding a
// child to the overlay controller.
TEST_F(MenuHostTest, AGameWhoseScreenDoesNotShowHostsNoMenus) {
    mGame->shows = false;
    EXPECT_EQ(MenuHost::currentHost(), nullptr);
    EXPECT_EQ(overlayHostController(), nullptr);
    EXPECT_EQ(showTextboxWithInterface("Nobody sees this", false, true, kInterface), nullptr);
    EXPECT_EQ(mOverlays->childViewControllers()->count(), 0u);
    // Showing again brings the same host back with no new registration, so the answer follows the
    // game's state at each call.
    mGame->shows = true;
    EXPECT_EQ(MenuHost::currentHost(), mGame);
}
