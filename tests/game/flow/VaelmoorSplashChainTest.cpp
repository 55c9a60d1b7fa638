// The splash chain: from start the maker's splash holds 2 s whatever keys do, then the title
// screen comes at 240 × 160 (scale 2 at least), pushed from inside the splash's going; every
// other step of the chain and where each root view name leads.
#include <algorithm>
#include <string>
#include <vector>

#include "app/SplashScreenViewController.h"
#include "game/flow/MainMenuViewController.h"
#include "graphics/KGPictureReadAheadTask.h"
#include "support/FileTestSupport.h"
#include "support/GameAppTestSupport.h"

namespace {

class VaelmoorSplashChainTest : public GameAppTest {
protected:
    SplashScreenViewController* topSplash() const { return dynamic_cast<SplashScreenViewController*>(topController()); }

    // A splash that ran, its root view named so.
    static SplashScreenViewController* finishedSplash(const char* rootName) {
        SplashScreenViewController* splash = new SplashScreenViewController(
            KFEnvironment::sharedEnvironment()->pathForResource("KolvexSplashScreenView.kinterface"));
        splash->view()->setName(rootName);
        return splash;
    }

    // The game ships only the maker's splash: the notices and the publisher's logo are shown
    // here with its interface under their names.
    static void useNoticeInterfaces(const TemporaryFolder& folder) {
        std::string maker = readWholeFile(
            textOf(KFEnvironment::sharedEnvironment()->pathForResource("KolvexSplashScreenView.kinterface")));
        for (const char* name : {"ESRBSplashScreenView.kinterface", "AutoSaveSplashScreenView.kinterface",
                                 "VenlowSplashScreenView.kinterface"}) {
            folder.write(name, maker);
        }
        KFEnvironment::sharedEnvironment()->addSearchPath(KFString(folder.path().c_str()));
    }

    // A push waits for the one before it to end its slide: a little over half a second.
    void settle() { step(40); }

    void expectGameScaling() {
        KUWindow* window = mApplication->mainWindow();
        EXPECT_EQ(window->logicalSize().width, 240.0f);
        EXPECT_EQ(window->logicalSize().height, 160.0f);
        EXPECT_EQ(window->minimumScale(), 2.0f);
        EXPECT_EQ(window->maximumScale(), 2147483648.0f);
    }
};

} // namespace

TEST_F(VaelmoorSplashChainTest, TheMakerSplashHoldsTwoSecondsThenTheTitleScreenComes) {
    startApplication();
    SplashScreenViewController* splash = topSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(textOf(splash->rootViewName()), "splashScreenView");
    EXPECT_FALSE(splash->isSkippable());
    expectGameScaling();
    EXPECT_FALSE(KGTexture::isFilteringEnabled());
    step(60);
    // Not skippable: a key release changes nothing.
    handleKeyDown(36, 0, 0);
    handleKeyUp(36, 0);
    step(59);
    EXPECT_EQ(topSplash(), splash);
    EXPECT_FALSE(splash->isFinished());
    // 2 s of steps, and the one that finds the time run out.
    step(3);
    EXPECT_TRUE(splash->isFinished());
    // The splash leaves with its pop; its going pushes the title screen.
    for (int i = 0; i < 120 && !dynamic_cast<MainMenuViewController*>(topController()); i++) {
        step(1);
    }
    ASSERT_NE(dynamic_cast<MainMenuViewController*>(topController()), nullptr);
    expectGameScaling();
    step(60);
    EXPECT_TRUE(topController()->isViewLoaded());
}

// While the maker's splash stands, a worker reads the pictures of the title and of the continue
// screen it makes with it, so that the title's first frame does not; the title holds or draws
// them itself once it is there.
TEST_F(VaelmoorSplashChainTest, TheSplashReadsAheadThePicturesOfTheTitleAndTheContinueScreen) {
    startApplication();
    ASSERT_TRUE(pumpTasksUntil(
        [] { return KGPictureReadAheadTask::shared() && KGPictureReadAheadTask::shared()->isFinished(); }));
    const std::vector<std::string>& names = KGPictureReadAheadTask::shared()->names();
    for (const char* picture :
         {"MainMenuSky.png", "MainMenuClouds.png", "Logo_8bit.png", "NewGameButtonNormal.png",
          "ContinueGameBackground.png", "AppButtonSelected.png"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), picture), names.end()) << picture;
    }
    for (int i = 0; i < 300 && !dynamic_cast<MainMenuViewController*>(topController()); i++) {
        step(1);
    }
    ASSERT_NE(dynamic_cast<MainMenuViewController*>(topController()), nullptr);
    EXPECT_EQ(KGPictureReadAheadTask::shared()->heldTextureCount(), 0u) << "let go once the title is there";
}

// The whole chain from the rating notice, entered over the title screen: each splash is
// finished by its hold time and its going pushes the next.
TEST_F(VaelmoorSplashChainTest, TheRatingNoticeLeadsThroughEveryStepToTheTitleScreen) {
    startApplication();
    TemporaryFolder notices;
    useNoticeInterfaces(notices);
    step(200);
    ASSERT_NE(dynamic_cast<MainMenuViewController*>(topController()), nullptr);
    mApplication->showRatingSplash();
    EXPECT_EQ(mApplication->mainWindow()->maximumScale(), 1.0f);
    EXPECT_TRUE(KGTexture::isFilteringEnabled());
    std::vector<std::string> seen;
    KUWindow* window = mApplication->mainWindow();
    // The title screen comes after the last splash (left alone, it later starts its demo).
    bool titleAfterChain = false;
    for (int i = 0; i < 60 * 20; i++) {
        step(1);
        titleAfterChain = titleAfterChain || (seen.size() == 4 && dynamic_cast<MainMenuViewController*>(topController()));
        SplashScreenViewController* splash = topSplash();
        if (!splash || splash->isFinished()) {
            continue;
        }
        std::string entry = textOf(splash->rootViewName()) + (splash->isSkippable() ? " skippable" : "") +
                            " scale " + std::to_string(int(window->minimumScale())) + "-" +
                            std::to_string(int(std::min(9.0f, window->maximumScale())));
        if (seen.empty() || seen.back() != entry) {
            seen.push_back(entry);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"esrbSplashScreenView skippable scale 2-1",
                                              "autoSaveSplashScreenView skippable scale 2-9",
                                              "publisherSplashScreenView scale 1-1", "splashScreenView scale 2-9"}));
    EXPECT_TRUE(titleAfterChain);
    expectGameScaling();
}

// Any root view name not of the chain leads to the title screen.
TEST_F(VaelmoorSplashChainTest, AnyOtherRootViewNameLeadsToTheTitleScreen) {
    startApplication();
    step(200);
    KUViewController* first = topController();
    SplashScreenViewController* finished = finishedSplash("someOtherSplash");
    mApplication->splashScreenDidFinish(finished);
    finished->release();
    settle();
    EXPECT_NE(topController(), first);
    EXPECT_NE(dynamic_cast<MainMenuViewController*>(topController()), nullptr);
}
