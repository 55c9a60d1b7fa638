// The title screen: its views and look, its button images, the second of input delay, the
// cloud layer's wrap, the music it starts and what it keeps from the rest of the program.
#include <cmath>

#include "app/save/SaveManager.h"
#include "game/flow/ContinueGameViewController.h"
#include "game/flow/MainMenuViewController.h"
#include "graphics/KGTexture.h"
#include "support/FileTestSupport.h"
#include "support/GameAppTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"

namespace {

const u32 kReturn = 36;

class MainMenuViewControllerTest : public GameAppTest {
protected:
    void SetUp() override {
        GameAppTest::SetUp();
        KFEnvironment::sharedEnvironment()->addSearchPath(KFEnvironment::sharedEnvironment()->resourcePath());
        KFString* opening = new KFString("Opening.mp3");
        AudioEngine::sharedEngine()->aliases()->setObjectForKey(opening, KFString("Opening"));
        opening->release();
        mMenu = new MainMenuViewController();
    }
    void TearDown() override {
        makeFirstResponder(nullptr);
        mMenu->release();
        GameAppTest::TearDown();
    }

    // The menu as its navigation controller shows it.
    void appear() {
        mMenu->view();
        mMenu->viewWillAppear(false);
        mMenu->viewDidAppear(false);
    }

    void steps(u32 count, float dt = kGameStep) {
        for (u32 i = 0; i < count; i++) {
            mMenu->update(dt);
        }
    }

    float alphaOf(const char* objectID) { return mMenu->view()->viewWithObjectID(objectID)->alpha(); }

    MainMenuViewController* mMenu = nullptr;
};

std::string imageName(KGTexture* texture) {
    return texture ? textOf(texture->name()) : "<none>";
}

} // namespace

TEST_F(MainMenuViewControllerTest, FindsItsViewsAndShowsTheLookTheSettingChooses) {
    for (bool sixteen : {true, false}) {
        KFSettings::sharedSettings()->setBoolForKey(sixteen, "16BitEnabled");
        mMenu->setView(nullptr);
        mMenu->view();
        ASSERT_NE(mMenu->continueGameButton(), nullptr);
        ASSERT_NE(mMenu->cloudImageView(), nullptr);
        ASSERT_NE(mMenu->view()->viewWithObjectID("blinder"), nullptr);
        EXPECT_EQ(alphaOf("logoLeftImageView_16bit"), sixteen ? 1.0f : 0.0f);
        EXPECT_EQ(alphaOf("logoGlowLeftImageView_16bit"), sixteen ? 1.0f : 0.0f);
        EXPECT_EQ(alphaOf("logoLeftImageView_8bit"), sixteen ? 0.0f : 1.0f);
    }
}

TEST_F(MainMenuViewControllerTest, TheButtonShowsNewGameWithoutSavesAndContinueWithOne) {
    appear();
    KUButton* button = mMenu->continueGameButton();
    EXPECT_EQ(imageName(button->foregroundImage(KUControlStateNormal)), "NewGameButtonNormal.png");
    EXPECT_EQ(imageName(button->foregroundImage(KUControlStateHighlighted)), "NewGameButtonHighlighted.png");
    mMenu->viewWillDisappear(false);
    mMenu->viewDidDisappear(false);

    std::string slot = textOf(SaveManager::pathForFileName(SaveManager::fileNameForSlot(1)));
    ASSERT_TRUE(writeWholeFile(slot, "{}"));
    appear();
    button = mMenu->continueGameButton();
    EXPECT_EQ(imageName(button->foregroundImage(KUControlStateNormal)), "ContinueGameButtonNormal.png");
    EXPECT_EQ(imageName(button->foregroundImage(KUControlStateHighlighted)), "ContinueGameButtonHighlighted.png");
    KFFileSystem::sharedFileSystem()->removeFile(KFString(slot.c_str()));
}

TEST_F(MainMenuViewControllerTest, AConfirmCountsOnlyAfterTheFirstSecondAndOnlyWhileTheButtonIsFullyShown) {
    appear();
    EXPECT_EQ(mMenu->inputDelay(), 1.0f);
    mMenu->keyDown(kReturn, 0);
    EXPECT_EQ(mMenu->confirmCount(), 0u);
    steps(61);
    mMenu->keyDown(kReturn, 0);
    EXPECT_EQ(mMenu->confirmCount(), 1u);
    // The button as the action's sender, or the controller's confirm button, alike.
    mMenu->performAction(mMenu->continueGameButton(), KUControlEventPerformAction);
    mMenu->keyDown(0x10000f, 0);
    EXPECT_EQ(mMenu->confirmCount(), 3u);
    // Fading, or hidden: ignored.
    mMenu->continueGameButton()->setAlpha(0.5f);
    mMenu->keyDown(kReturn, 0);
    mMenu->continueGameButton()->setAlpha(1.0f);
    mMenu->continueGameButton()->setHidden(true);
    mMenu->keyDown(kReturn, 0);
    EXPECT_EQ(mMenu->confirmCount(), 3u);
}

TEST_F(MainMenuViewControllerTest, TheCloudsWrapWithinTheirPeriodForAnyStep) {
    appear();
    KUImageView* clouds = mMenu->cloudImageView();
    EXPECT_EQ(clouds->origin().y, -512.0f);
    steps(60);
    EXPECT_NEAR(clouds->origin().y, -512.0f + 96.0f, 0.01f);
    for (float dt : {0.0f, 1.0f / 60.0f, 0.5f, 5.3333333f, 100.0f, 1.0e-7f}) {
        steps(7, dt);
        EXPECT_GE(clouds->origin().y, -512.0f) << dt;
        EXPECT_LT(clouds->origin().y, 0.0f) << dt;
    }
    clouds->setOrigin(0, -1.0e-6f);
    steps(1, 0.0f);
    EXPECT_LT(clouds->origin().y, 0.0f);
}

TEST_F(MainMenuViewControllerTest, PlaysTheOpeningAndKeepsTheSecondScreenFixed) {
    AudioEngine::sharedEngine()->stopMusic();
    appear();
    EXPECT_TRUE(textOf(AudioEngine::sharedEngine()->currentMusic()).find("/Opening.ogg") != std::string::npos);
    EXPECT_FALSE(mMenu->canToggleSecondaryScreen());
    // The game ships its demo: the five-second timer runs from the first appearance.
    EXPECT_TRUE(mMenu->hasAttractTimer());
}

TEST_F(MainMenuViewControllerTest, LeavingDropsTheViewAndComingBackMakesItAgain) {
    appear();
    mMenu->viewWillDisappear(false);
    mMenu->viewDidDisappear(false);
    EXPECT_FALSE(mMenu->isViewLoaded());
    EXPECT_EQ(mMenu->continueGameButton(), nullptr);
    appear();
    EXPECT_NE(mMenu->continueGameButton(), nullptr);
    EXPECT_EQ(mMenu->inputDelay(), 1.0f);
}

namespace {
double gTextureNow = 1000.0;
double textureClock() {
    return gTextureNow;
}

KGTexture* continueScreenBackground(MainMenuViewController* menu) {
    KUImageView* background =
        dynamic_cast<KUImageView*>(menu->continueGameViewController()->view()->viewWithObjectID("starTile1"));
    return background ? background->image() : nullptr;
}
} // namespace

// The continue screen's views are made with the title's; their large picture stands undrawn
// until the player confirms, through the texture budget's purges (the screen's first frame
// would otherwise read and upload it again), and goes to the budget when the title goes
// elsewhere.
TEST_F(MainMenuViewControllerTest, TheContinueScreensPicturesStayLoadedWhileTheTitleStands) {
    KGTexture::setClock(textureClock);
    // A texture of its own, whatever titles of earlier tests still hold.
    KGTexture::textureNamed("ContinueGameBackground.png")->removeFromCache();
    appear();
    KGTexture* background = continueScreenBackground(mMenu);
    ASSERT_NE(background, nullptr);
    ASSERT_EQ(imageName(background), "ContinueGameBackground.png");
    // Loaded as its views made it (an earlier test may have left the cached texture unloaded).
    background->bind();
    for (int second = 0; second < 4; second++) {
        gTextureNow += 2.0;
        steps(60);
        KGTexture::purgeUnusedTextures();
        EXPECT_TRUE(background->isLoaded()) << second;
    }
    // Gone without showing the continue screen (the demonstration): a second later the budget
    // has the picture.
    mMenu->viewWillDisappear(false);
    mMenu->viewDidDisappear(false);
    EXPECT_FALSE(mMenu->continueGameViewController()->holdsPictures());
    gTextureNow += 1.0;
    KGTexture::purgeUnusedTextures();
    EXPECT_FALSE(background->isLoaded());

    appear(); // the title back: held again, as loaded as its views found it
    background = continueScreenBackground(mMenu);
    ASSERT_NE(background, nullptr);
    background->bind();
    gTextureNow += 2.0;
    KGTexture::purgeUnusedTextures();
    EXPECT_TRUE(background->isLoaded());
    KGTexture::setClock(nullptr);
}
