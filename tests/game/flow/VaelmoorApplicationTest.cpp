// The game's application: the engine settings and defaults it writes at start, its audio
// aliases, the save indicator, the bundles each graphics and music choice mounts (and the
// files they then serve), and the debug key outside a game.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "app/Achievement.h"
#include "app/MainLoop.h"
#include "app/ScorePlatform.h"
#include "app/ScorePlatform_GameCenter.h"
#include "app/platform/LocalGameService.h"
#include "app/save/ICloudFileSystem.h"
#include "app/save/SaveManager.h"
#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFFileSystemExtension.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MainMenuViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/ScriptFunctionLibrary.h"
#include "game/flow/SecondaryViewController.h"
#include "game/menus/OptionsViewController.h"
#include "game/rules/RandomSource.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "game/world/MovableObject.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "support/BattleTestSupport.h"
#include "support/FileTestSupport.h"
#include "support/GameAppTestSupport.h"
#include "support/HeardFailures.h"
#include "support/UIDrawingTestSupport.h"
#include "support/WriteRefusingStore.h"
#include "graphics/KGFont.h"
#include "ui/KUAlertView.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"
#include "ui/KUWindow.h"

namespace {

class VaelmoorApplicationTest : public GameAppTest {
protected:
    // Waits for the close's save itself (the write lands or fails on its worker), then one step
    // takes its outcome in; whether it has been answered.
    bool exitSaveAnswered() {
        SaveManager::sharedManager()->finishPendingSaves();
        step(1);
        return !mApplication->isExitSaveInFlight();
    }
    // A fresh application whose automatic save holds "older", and the village game running over
    // it (null when the older save could not be written).
    GameViewController* restartWithGameOverOlderSave();
};

std::string resources() {
    return textOf(KFEnvironment::sharedEnvironment()->resourcePath());
}

KFSettings* settings() {
    return KFSettings::sharedSettings();
}

std::vector<std::string> searchPathTexts() {
    std::vector<std::string> texts;
    KFArray paths = KFEnvironment::sharedEnvironment()->searchPaths();
    for (u32 i = 0; i < paths.count(); i++) {
        texts.push_back(textOf(*static_cast<KFString*>(paths.objectAtIndex(i))));
    }
    return texts;
}

std::vector<std::string> bundleNames() {
    std::vector<std::string> names;
    KFArray bundles = mountedBundles();
    for (u32 i = 0; i < bundles.count(); i++) {
        KFString path = static_cast<BundleFileSystem*>(bundles.objectAtIndex(i))->bundleName();
        names.push_back(textOf(path.lastComponentSeparatedByString("/")));
    }
    return names;
}

std::string resolved(const char* name) {
    return textOf(KFEnvironment::sharedEnvironment()->pathForResource(name));
}

// A game application that mounts from a folder of the test's choosing once it is made.
class FolderApplication : public VaelmoorApplication {
public:
    std::string folder;

protected:
    KFString resourceFolder() const override {
        return folder.empty() ? VaelmoorApplication::resourceFolder() : KFString(folder.c_str());
    }
};

// Records the length of every step.
class StepRecordingApplication : public VaelmoorApplication {
public:
    std::vector<float> steps;
    void update(float dt) override {
        steps.push_back(dt);
        VaelmoorApplication::update(dt);
    }
};

} // namespace

// Start-up.

TEST_F(VaelmoorApplicationTest, EmptySettingsGetTheDefaultsAndNoVolumes) {
    AudioEngine* audio = AudioEngine::sharedEngine();
    float sound = audio->soundVolume();
    float music = audio->musicVolume();
    startApplication();
    EXPECT_FLOAT_EQ(settings()->floatForKey("letterDuration"), 0.05f);
    for (const char* key : {"visibleMonstersEnabled", "useFullScreen", "16BitEnabled", "orchestralMusicEnabled"}) {
        ASSERT_NE(settings()->objectForKey(key), nullptr) << key;
        EXPECT_TRUE(settings()->boolForKey(key)) << key;
    }
    EXPECT_EQ(settings()->objectForKey("soundEffectVolume"), nullptr);
    EXPECT_EQ(settings()->objectForKey("musicVolume"), nullptr);
    EXPECT_FLOAT_EQ(audio->soundVolume(), sound);
    EXPECT_FLOAT_EQ(audio->musicVolume(), music);
}

// An achievement earned on the road, before anybody opened the options, is kept.
TEST_F(VaelmoorApplicationTest, TheScorePlatformIsThereFromTheStartForEarlyAchievements) {
    ScorePlatform::setSharedPlatform(nullptr);
    Achievement::removeAllAchievements();
    startApplication();
    ASSERT_NE(Achievement::achievementNamed("1craft"), nullptr) << "the platform's list is loaded";
    ScriptFunctionLibrary::reportAchievementNamed("1craft");
    EXPECT_TRUE(Achievement::achievementNamed("1craft")->isUnlocked());
    Achievement::achievementNamed("1craft")->setUnlocked(false);
}

// Lets a held service's answers go from another thread once the test has stepped the given
// number of times, or when it goes out of scope, whichever comes first.
class LateAnswers {
public:
    LateAnswers(LocalGameService* service, int steps)
        : mWorker([this, service, steps] {
              while (mSteps.load() < steps && !mOver.load()) {
                  std::this_thread::yield();
              }
              service->releaseAnswers();
          }) {}
    ~LateAnswers() {
        mOver = true;
        mWorker.join();
    }
    // Counts a step; whether the sign-in's outcome has reached the game.
    bool stepped() {
        mSteps++;
        return ScorePlatform_GameCenter::isOutcomeKnown();
    }

private:
    std::atomic<int> mSteps{0};
    std::atomic<bool> mOver{false};
    std::thread mWorker;
};

// The sign-in starts with the application, so by the time the player first opens the options
// the service has answered and the achievements can be shown.
TEST_F(VaelmoorApplicationTest, TheAchievementsButtonIsEnabledOnTheFirstVisitOfTheOptions) {
    TemporaryFolder folder;
    LocalGameService* service = new LocalGameService(KFString(folder.file("LocalGameService.plist").c_str()));
    LocalGameService::setSharedService(service);
    service->release();
    ScorePlatform_GameCenter::resetSignIn();
    ScorePlatform::setSharedPlatform(nullptr);
    // The service answers only what was asked before the options open: a sign-in first asked
    // for by the options page could otherwise win its race with the page by chance.
    service->setHoldsAnswers(true);
    startApplication();
    // The answer comes on the service's worker and reaches the main thread through the main
    // queue, however long the worker takes: here it is let go only after more steps than a
    // loaded machine's worker was seen to need (or as the block ends), as a slow worker
    // answers. A test that stopped waiting earlier would open the page before the answer.
    {
        LateAnswers late(service, 700);
        ASSERT_TRUE(stepsUntilAnswered([&] { return late.stepped(); }));
        OptionsViewController* page = new OptionsViewController();
        page->view();
        page->refresh();
        auto* button = dynamic_cast<KUButton*>(page->view()->viewWithObjectID("achievementsButton"));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
        page->release();
    }
    service->setHoldsAnswers(false);
    // The service answers what it still holds and waits for its workers as it goes.
    ScorePlatform_GameCenter::resetSignIn();
    ScorePlatform::setSharedPlatform(nullptr);
    LocalGameService::setSharedService(nullptr);
}

TEST_F(VaelmoorApplicationTest, StoredValuesAreKeptAndTheVolumesApplied) {
    settings()->setBoolForKey(false, "useFullScreen");
    settings()->setFloatForKey(0.1f, "letterDuration");
    settings()->setBoolForKey(false, "16BitEnabled");
    settings()->setFloatForKey(0.25f, "soundEffectVolume");
    settings()->setFloatForKey(0.5f, "musicVolume");
    startApplication();
    EXPECT_FALSE(settings()->boolForKey("useFullScreen"));
    EXPECT_FLOAT_EQ(settings()->floatForKey("letterDuration"), 0.1f);
    EXPECT_FALSE(settings()->boolForKey("16BitEnabled"));
    EXPECT_FLOAT_EQ(AudioEngine::sharedEngine()->soundVolume(), 0.25f);
    EXPECT_FLOAT_EQ(AudioEngine::sharedEngine()->musicVolume(), 0.5f);
    AudioEngine::sharedEngine()->setSoundVolume(1.0f);
    AudioEngine::sharedEngine()->setMusicVolume(1.0f);
}

// Start-up gives the C library's generator the run's seed once the application and its window
// exist, then has the application seed its own: the rules' dice and the walkers' paths follow
// that seed, one seed one game, and never what the generator held while the window was made.
TEST_F(VaelmoorApplicationTest, TheDiceAndThePathsFollowTheSeedStartUpGives) {
    startApplication();
    auto drawsAfterSeeding = [this](unsigned seed) {
        std::srand(seed);
        mApplication->seedRandomSources();
        std::vector<u32> draws;
        for (int i = 0; i < 3; i++) {
            draws.push_back(RandomSource::sharedSource()->nextValue());
            draws.push_back(MovableObject::nextRandomValue());
        }
        return draws;
    };
    std::vector<u32> first = drawsAfterSeeding(4049);
    EXPECT_EQ(drawsAfterSeeding(4049), first);
    EXPECT_NE(drawsAfterSeeding(77), first);
    // Two seeds, not one twice: the paths do not walk in step with the dice.
    EXPECT_NE(first[0], first[1]);
}

TEST_F(VaelmoorApplicationTest, FixesTheStepTheTitleAndTheTextureSettings) {
    StepRecordingApplication* application = new StepRecordingApplication();
    mApplication = application;
    EXPECT_EQ(textOf(mApplication->title()), "Vaelmoor - Marrowen Chronicle");
    EXPECT_EQ(textOf(KFEnvironment::sharedEnvironment()->applicationName()), "Vaelmoor");
    EXPECT_EQ(KGTexture::memoryLimit(), 4u * 1024 * 1024);
    EXPECT_FALSE(KGTexture::isFilteringEnabled());
    for (const char* name : {"ButtonHighlighted.png", "ButtonSelected.png", "KUTableCellSelectedBackgroundImage.png"}) {
        KGTexture* image = KGTexture::textureNamed(name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->resizeRegion().left, 2.0f) << name;
        EXPECT_EQ(image->resizeRegion().bottom, 2.0f) << name;
        EXPECT_EQ(image->size().width, 8.0f) << name;
    }
    // Every step is exactly 1/60 s: 0.05 s and a hair make three of them.
    mApplication->setPaused(true);
    mApplication->tick(500.0, false);
    mApplication->setPaused(false);
    mApplication->tick(500.05 + 1e-6, false);
    EXPECT_EQ(application->steps, (std::vector<float>{kGameStep, kGameStep, kGameStep}));
}

TEST_F(VaelmoorApplicationTest, FillsTheFiftySixAliases) {
    KFDictionary* aliases = AudioEngine::sharedEngine()->aliases();
    aliases->removeAllObjects();
    startApplication();
    EXPECT_EQ(aliases->count(), u32(VaelmoorApplication::kAliasCount));
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {{"sfxMenuInvalid", "sfx_miss.wav"}, {"AttractMode", "Opening.mp3"},
                 {"ContinueGameViewController", "Opening.mp3"}, {"sfxThunder", "sfx_blast1.wav"},
                 {"sfxStaffHit4", "sfx_attack2.wav"}, {"sfxMenuSelect", "sfx_btn_click.wav"},
                 {"BattleWonLevelUp", "sfx_level_up.wav"}};
    for (const Case& c : cases) {
        KFObject* file = aliases->objectForKey(KFString(c.name));
        ASSERT_NE(file, nullptr) << c.name;
        EXPECT_EQ(textOf(*static_cast<KFString*>(file)), c.file) << c.name;
    }
}

TEST_F(VaelmoorApplicationTest, AliasedNamesPlayTheBundledAndLooseFiles) {
    settings()->setBoolForKey(false, "orchestralMusicEnabled");
    startApplication();
    AudioEngine* audio = AudioEngine::sharedEngine();
    audio->stopMusic();
    // "Opening.mp3" is played from "Opening.ogg".
    EXPECT_TRUE(audio->playMusic("AttractMode"));
    EXPECT_EQ(textOf(audio->currentMusic()), resources() + "/game/Opening.ogg");
    // The same file under another alias goes on playing.
    EXPECT_FALSE(audio->playMusic("ContinueGameViewController"));
    // The effects are in the main bundle.
    EXPECT_EQ(resolved("sfx_miss.wav"), resources() + "/sfx_miss.wav");
    EXPECT_TRUE(audio->playSound("sfxMenuInvalid"));
}

TEST_F(VaelmoorApplicationTest, TheSaveIndicatorIsTheEightFrameStrip) {
    startApplication();
    KUImageView* indicator = dynamic_cast<KUImageView*>(mApplication->saveIndicator());
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->size().width, 64.0f);
    EXPECT_EQ(indicator->size().height, 32.0f);
    EXPECT_EQ(indicator->animationCellSize().width, 64.0f);
    EXPECT_EQ(indicator->animationFrames().location, 0u);
    EXPECT_EQ(indicator->animationFrames().length, 8u);
    EXPECT_FLOAT_EQ(indicator->animationDuration(), 0.5f);
    EXPECT_EQ(indicator->animationRepeatCount(), -1);
}

TEST_F(VaelmoorApplicationTest, WithoutTheImageThereIsNoSaveIndicator) {
    startApplication();
    mApplication->setSaveIndicator(nullptr);
    TemporaryFolder empty;
    KFEnvironment::sharedEnvironment()->removeAllSearchPaths();
    KFEnvironment::sharedEnvironment()->addSearchPath(KFString(empty.path().c_str()));
    mApplication->windowCreated();
    EXPECT_EQ(mApplication->saveIndicator(), nullptr);
}

// Bundles.

TEST_F(VaelmoorApplicationTest, TwoMountsLeaveThreeBundlesAndTheCloudStore) {
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    KFFileSystemExtension* cloud = ICloudFileSystem::sharedFileSystem();
    bool added = fileSystem->extensions().indexOfObject(cloud) == KFNotFound;
    if (added) {
        fileSystem->addExtension(cloud);
    }
    startApplication();
    mApplication->mountBundles();
    EXPECT_EQ(bundleNames(), (std::vector<std::string>{"bundleMain.kbundle", "bundleGraphicsEnhanced.kbundle",
                                                       "bundleMusicOrchestral.kbundle"}));
    EXPECT_NE(fileSystem->extensions().indexOfObject(cloud), KFNotFound);
    EXPECT_EQ(mApplication->mainBundle(), mountedBundles().objectAtIndex(0));
    if (added) {
        fileSystem->removeExtension(cloud);
    }
}

TEST_F(VaelmoorApplicationTest, EachChoiceMountsItsBundlesAndSearchesItsFolders) {
    startApplication();
    std::string bundle = resources() + "/game/Bundle";
    struct Case {
        bool enhanced;
        bool orchestral;
        std::vector<std::string> bundles;
        std::vector<std::string> paths;
    } cases[] = {
        {true, true, {"bundleMain.kbundle", "bundleGraphicsEnhanced.kbundle", "bundleMusicOrchestral.kbundle"},
         {bundle + "/Resources_EnhancedGraphics", bundle + "/Resources_Orchestral", resources(), bundle}},
        {true, false, {"bundleMain.kbundle", "bundleGraphicsEnhanced.kbundle", "bundleMusicNormal.kbundle"},
         {bundle + "/Resources_EnhancedGraphics", resources(), bundle}},
        {false, true, {"bundleMain.kbundle", "bundleGraphicsNormal.kbundle", "bundleMusicOrchestral.kbundle"},
         {bundle + "/Resources_Orchestral", resources(), bundle}},
        {false, false, {"bundleMain.kbundle", "bundleGraphicsNormal.kbundle", "bundleMusicNormal.kbundle"},
         {resources(), bundle}},
    };
    for (const Case& c : cases) {
        settings()->setBoolForKey(c.enhanced, "16BitEnabled");
        settings()->setBoolForKey(c.orchestral, "orchestralMusicEnabled");
        mApplication->mountBundles();
        EXPECT_EQ(bundleNames(), c.bundles) << c.enhanced << c.orchestral;
        EXPECT_EQ(searchPathTexts(), c.paths) << c.enhanced << c.orchestral;
        // The marker file each graphics and music bundle holds tells which one answers.
        KFDictionary* graphics = dictionaryWithPropertyListFile(KFEnvironment::sharedEnvironment()->pathForResource("GraphicsSet.plist"), false);
        ASSERT_NE(graphics, nullptr);
        EXPECT_EQ(textOf(*static_cast<KFString*>(graphics->objectForKey("graphics"))), c.enhanced ? "16-bit" : "8-bit");
        graphics->release();
    }
}

TEST_F(VaelmoorApplicationTest, AMissingBundleIsSkippedAndAFolderNamedBundleIsTheBundleFolder) {
    TemporaryFolder folder;
    std::string bundleFolder = folder.makeFolder("Bundle");
    std::filesystem::copy_file(resources() + "/game/Bundle/bundleMain.kbundle", bundleFolder + "/bundleMain.kbundle");
    mApplication = new FolderApplication();
    static_cast<FolderApplication*>(mApplication)->folder = bundleFolder;
    mApplication->mountBundles();
    EXPECT_EQ(bundleNames(), (std::vector<std::string>{"bundleMain.kbundle"}));
    EXPECT_EQ(searchPathTexts(), (std::vector<std::string>{bundleFolder + "/Resources_EnhancedGraphics",
                                                           bundleFolder + "/Resources_Orchestral", bundleFolder,
                                                           bundleFolder}));
}

// With the game's bundle an alert is the game's own box: the dialogue font, centred inside
// the picture with its frame whole. The alert's look is read once a process, hence a process
// of its own; the exit code names the first broken rule.
TEST_F(VaelmoorApplicationTest, AnAlertIsAFramedBoxInThePixelFontInsideThePicture) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            startApplication();
            mApplication->mountBundles();
            KUWindow* window = mApplication->mainWindow();
            KUAlertView* alert = new KUAlertView(mApplication->title(), "File is corrupted.", nullptr, "OK", "", false);
            alert->show(false, window);
            window->update(0);
            KGFont* pixel = KGFont::fontNamed("pixChicago", 8);
            bool font = alert->titleLabel()->font() == pixel && alert->messageLabel()->font() == pixel;
            // The box in the alert's coordinates, which are the window's logical ones.
            KUView* content = alert->contentView();
            KFRect box = KFMakeRect(content->origin().x - content->anchor().x * content->size().width,
                                    content->origin().y - content->anchor().y * content->size().height,
                                    content->size().width, content->size().height);
            KFSize picture = window->logicalContentSize();
            bool inside = alert->origin().x == 0 && alert->origin().y == 0 && box.origin.x >= 2 &&
                          box.origin.y >= 2 && box.origin.x + box.size.width <= picture.width - 2 &&
                          box.origin.y + box.size.height <= picture.height - 2 &&
                          std::fabs(box.origin.x + box.size.width / 2 - picture.width / 2) <= 1 &&
                          std::fabs(box.origin.y + box.size.height / 2 - picture.height / 2) <= 1;
            // The frame image spans the whole box.
            KUView* frame = alert->backgroundView();
            bool framed = frame && frame->size().width == box.size.width && frame->size().height == box.size.height;
            alert->dismissWithButtonIndex(0, false, 0, 0);
            alert->release();
            exit(!font ? 1 : !inside ? 2 : !framed ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// An alert made before the game's bundle is mounted (a file error while the settings are read
// at start-up) is shown in the game's look all the same, and so is every alert made after it.
TEST_F(VaelmoorApplicationTest, AnAlertMadeBeforeTheBundleIsMountedIsShownInTheGamesLook) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            KUAlertView* early = new KUAlertView("Vaelmoor", "File read error.", nullptr, "OK", "", false);
            KGFont* pixel = KGFont::fontNamed("pixChicago", 8);
            bool builtInCode = early->messageLabel()->font() != pixel;
            startApplication();
            KUWindow* window = mApplication->mainWindow();
            KUAlertView* later = new KUAlertView(mApplication->title(), "File is corrupted.", nullptr, "OK", "", false);
            bool laterLook = later->titleLabel()->font() == pixel && later->messageLabel()->font() == pixel;
            early->show(false, window);
            window->update(0);
            bool earlyLook = early->titleLabel()->font() == pixel && early->messageLabel()->font() == pixel &&
                             early->buttonAtIndex(0) && early->buttonCount() == 1;
            KUView* content = early->contentView();
            KFSize picture = window->logicalContentSize();
            bool boxed = content->size().width < picture.width && content->size().height < picture.height;
            bool answered = early->buttonAtIndex(0) &&
                            textOf(early->buttonAtIndex(0)->titleLabel()->text()) == "OK" &&
                            textOf(early->messageLabel()->text()) == "File read error.";
            early->dismissWithButtonIndex(0, false, 0, 0);
            early->release();
            later->release();
            exit(!builtInCode ? 1 : !laterLook ? 2 : !earlyLook ? 3 : !boxed ? 4 : !answered ? 5 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(VaelmoorApplicationTest, SixteenBitGraphicsChangeADrawnPixel) {
    startApplication();
    KUImageView* sky = new KUImageView(0, 0, 240, 160);
    sky->setImage(KGTexture::textureNamed("MainMenuSky.png"));
    mApplication->mainWindow()->addSubview(sky);
    sky->release();
    auto drawnSky = [this]() {
        setClearColor(0, 0, 0, 0);
        clearBuffers(7);
        mApplication->drawScreen(0);
        return readPixel(8, 40);
    };
    // Logical row 20: the 8-bit sky's first flat band, and a step into the 16-bit gradient.
    Rgba enhanced = drawnSky();
    EXPECT_TRUE(pixelNear(8, 40, {36, 39, 95, 255}, 2));
    settings()->setBoolForKey(false, "16BitEnabled");
    mApplication->mountBundles();
    Rgba normal = drawnSky();
    EXPECT_TRUE(pixelNear(8, 40, {24, 32, 88, 255}, 2)) << testing::PrintToString(normal);
    EXPECT_NE(enhanced, normal);
}

TEST_F(VaelmoorApplicationTest, SwitchingOrchestralMusicRestartsTheSamePieceFromTheOtherFile) {
    startApplication();
    AudioEngine* audio = AudioEngine::sharedEngine();
    audio->playMusic("Opening");
    EXPECT_EQ(textOf(audio->currentMusic()), resources() + "/game/Bundle/Resources_Orchestral/Opening.ogg");
    settings()->setBoolForKey(false, "orchestralMusicEnabled");
    mApplication->mountBundles();
    EXPECT_EQ(textOf(audio->currentMusic()), resources() + "/game/Opening.ogg");
    // Silent: nothing starts.
    audio->stopMusic();
    settings()->setBoolForKey(true, "orchestralMusicEnabled");
    mApplication->mountBundles();
    EXPECT_EQ(audio->currentMusic().length(), 0u);
}

// The update.

TEST_F(VaelmoorApplicationTest, EveryStepDrivesEachLiveBattle) {
    startApplication();
    battletest::BattleLog log;
    Combatant* harlo = rulestest::combatantFromText(R"({"name": "Harlo", "maximumHitPoints": 30})");
    Combatant* bat = rulestest::combatantFromText(R"({"name": "Bat", "maximumHitPoints": 10, "introductionText": "$sourceName flaps!"})");
    Battle* battle = new Battle();
    battle->commandHandler()->setTextListener(&log);
    battle->combatants()->addPartyMember(harlo, nullptr);
    battle->combatants()->addEnemy(bat, nullptr);
    battle->start();
    battle->showIntroduction();
    // The opening line holds for 4 s of steps (a step or two more, as the float steps add up),
    // then the party chooses.
    step(234);
    EXPECT_EQ(battle->state(), BattleStateRoundPending);
    step(8);
    EXPECT_EQ(battle->state(), BattleStatePartyInput);
    battle->end();
    battle->release();
    harlo->release();
    bat->release();
}

// Counts its steps.
class SteppedController : public KUViewController {
public:
    int steps = 0;
    void update(float dt) override {
        steps++;
        KUViewController::update(dt);
    }
};

TEST_F(VaelmoorApplicationTest, TheSecondScreenIsSteppedOncePerStepInEitherWindow) {
    startApplication();
    SecondaryViewController* second = SecondaryViewController::sharedController(false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->view()->superview(), mApplication->mainWindow());
    SteppedController* overlay = new SteppedController();
    second->presentViewController(overlay, false);
    step(10);
    EXPECT_EQ(overlay->steps, 10);

    mApplication->openSecondaryWindow();
    KUWindow* window = secondaryWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->logicalSize().width, 240.0f);
    EXPECT_EQ(window->logicalSize().height, 160.0f);
    EXPECT_EQ(window->minimumScale(), 1.0f);
    EXPECT_EQ(second->view()->window(), window);
    step(10);
    EXPECT_EQ(overlay->steps, 20);

    mApplication->closeSecondaryWindow();
    // Back over the shared application's main window (in the program, this one's).
    ASSERT_NE(second->view()->superview(), nullptr);
    EXPECT_NE(second->view()->window(), window);
    step(10);
    EXPECT_EQ(overlay->steps, 30);
    second->dismissViewController(overlay, false);
    overlay->release();
}

TEST_F(VaelmoorApplicationTest, OnTheTitleScreenTheSecondScreenCannotBeToggled) {
    startApplication();
    mApplication->setDualScreenEnabled(true, false);
    step(200);
    // On the title screen: the menu refuses.
    EXPECT_FALSE(mApplication->canToggleSecondaryScreen());
    mApplication->setDualScreenEnabled(false, false);
}

// The debug key.

TEST_F(VaelmoorApplicationTest, TheDebugKeyFlipsTheLookOfARunningGameOnlyWithTheCheatSetting) {
    // The game asks the shared application to mount the bundles again: here a counting one,
    // the same whichever of these tests makes it first.
    gametest::CountingApplication* shared = gametest::countingApplication();
    ASSERT_NE(shared, nullptr);
    startApplication();
    GameViewController* game = new GameViewController(KFString("Game"), nullptr, true, false);
    game->view();
    game->viewWillAppear(false);
    ASSERT_EQ(GameViewController::sharedController(), game);
    bool before = game->faces()->is16BitEnabled();
    mApplication->keyDown(28, 0);
    EXPECT_EQ(game->faces()->is16BitEnabled(), before);
    settings()->setBoolForKey(true, "cheatMenuEnabled");
    mApplication->keyDown(27, 0);
    EXPECT_EQ(game->faces()->is16BitEnabled(), before);
    int mountings = shared->mountings;
    mApplication->keyDown(28, 0);
    EXPECT_EQ(game->faces()->is16BitEnabled(), !before);
    EXPECT_EQ(settings()->boolForKey("16BitEnabled"), !before);
    EXPECT_EQ(shared->mountings, mountings + 1);
    mApplication->keyDown(28, 0);
    EXPECT_EQ(game->faces()->is16BitEnabled(), before);
    game->viewWillDisappear(false);
    game->viewDidDisappear(false);
    game->release();
}

TEST_F(VaelmoorApplicationTest, TheDebugKeyOnTheMenuChangesNothing) {
    settings()->setBoolForKey(true, "cheatMenuEnabled");
    gametest::CountingApplication* shared = gametest::countingApplication();
    ASSERT_NE(shared, nullptr);
    int mountings = shared->mountings;
    startApplication();
    mApplication->keyDown(28, 0);
    EXPECT_TRUE(settings()->boolForKey("16BitEnabled"));
    EXPECT_EQ(shared->mountings, mountings);
    EXPECT_EQ(bundleNames()[1], "bundleGraphicsEnhanced.kbundle");
}

// The replay hook's dump.

// The automatic save is written on a worker; a dump taken while it is in flight lists it landed,
// so two runs of one replay dump the same saves however fast their disks were.
TEST_F(VaelmoorApplicationTest, TheReplayDumpListsTheAutomaticSaveStillInFlight) {
    startApplication();
    SaveManager* manager = SaveManager::sharedManager();
    manager->setAutosave(nullptr);
    KFDictionary game;
    game.setStringForKey(KFString("WorldMap.ktilemap"), KFString("map"));
    KFData* data = dataWithPropertyList(&game, KFPropertyListFormatXML);
    ASSERT_NE(data, nullptr);
    manager->setAutosaveInBackground(data);
    data->release();
    KFDictionary* state = mApplication->replayState();
    EXPECT_EQ(manager->pendingSaveCount(), 0u) << "the dump waits for the save the game started";
    KFDictionary* saves = dynamic_cast<KFDictionary*>(state->objectForKey("saves"));
    ASSERT_NE(saves, nullptr);
    KFDictionary* autosave = dynamic_cast<KFDictionary*>(saves->objectForKey("save-1.plist"));
    ASSERT_NE(autosave, nullptr) << "the automatic save is listed";
    KFDictionary* saved = dynamic_cast<KFDictionary*>(autosave->objectForKey("save"));
    ASSERT_NE(saved, nullptr);
    KFString* map = dynamic_cast<KFString*>(saved->objectForKey("map"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(textOf(*map), "WorldMap.ktilemap");
    state->release();
    manager->setAutosave(nullptr);
}

// A dump looks on: a damaged save it lists reaches no listener (the application would raise an
// alert the replay's next key answers), and an alert the player sees is in the dump.
TEST_F(VaelmoorApplicationTest, TheReplayDumpReadsSavesQuietlyAndGivesTheAlertShown) {
    startApplication();
    SaveManager::sharedManager()->setAutosave(nullptr);
    std::string path = textOf(SaveManager::pathForFileName(SaveManager::fileNameForSlot(-1)));
    removeTree(path);
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    {
        HeardFailures heard;
        KFDictionary* state = mApplication->replayState();
        EXPECT_EQ(heard.paths.size(), 0u) << heard.paths.front();
        EXPECT_EQ(state->objectForKey("alert"), nullptr);
        state->release();
    }
    removeTree(path);
    KUAlertView* alert = new KUAlertView(KFString("Title"), KFString("Message"), nullptr, KFString("OK"), KFString(), false);
    alert->setName(KFString("damagedFile"));
    alert->show(false, mApplication->mainWindow());
    KFDictionary* state = mApplication->replayState();
    KFObject* shown = state->objectForKey("alert");
    EXPECT_EQ(shown ? textOf(shown->description()) : std::string("<no alert>"), "damagedFile");
    state->release();
    alert->dismissWithButtonIndex(0, false, 0.0f, 0.0f);
    alert->release();
}

namespace {

// A running game: Harlo in the village.
GameViewController* startVillageGame() {
    KFDictionary save;
    save.setStringForKey(KFString("DerwentVillage.ktilemap"), KFString("map"));
    GameViewController* game = new GameViewController(KFString("Game"), &save, true, false);
    game->view();
    game->viewWillAppear(false);
    Map* map = new Map(KFString("DerwentVillage"));
    game->opening()->openMap(map);
    map->release();
    Actor* player = new Actor(KFString("Harlo"));
    player->setLocation(3, 4, 0);
    game->mapActors()->addActor(player);
    game->mapActors()->setPlayerActor(player, true);
    player->release();
    return game;
}

void endGame(GameViewController* game) {
    game->mapActors()->setPlayerActor(nullptr, false);
    game->mapActors()->removeAllActors();
    game->viewWillDisappear(false);
    game->viewDidDisappear(false);
    game->release();
}

} // namespace

GameViewController* VaelmoorApplicationTest::restartWithGameOverOlderSave() {
    if (mApplication) {
        disposeApplication(mApplication);
    }
    startApplication();
    KFData* older = new KFData("older", 5);
    bool written = SaveManager::sharedManager()->setAutosave(older);
    older->release();
    return written ? startVillageGame() : nullptr;
}

namespace {

std::string alertButton(KUAlertView* alert, int index) {
    KUButton* button = alert->buttonAtIndex(index);
    KFString* title = button ? button->title(KUControlStateNormal) : nullptr;
    return title ? textOf(*title) : "<none>";
}

std::string autosaveBytes() {
    KFData* data = KFData::dataWithContentsOfFile(SaveManager::pathForFileName(SaveManager::fileNameForSlot(-1)));
    std::string bytes = data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : "<none>";
    if (data) {
        data->release();
    }
    return bytes;
}

} // namespace

// Termination.

TEST_F(VaelmoorApplicationTest, TerminationSavesARunningGameAutomaticallyAndNothingOnTheMenu) {
    gametest::CountingApplication* shared = gametest::countingApplication();
    ASSERT_NE(shared, nullptr);
    startApplication();
    SaveManager::sharedManager()->setAutosave(nullptr);
    mApplication->applicationWillTerminate();
    EXPECT_EQ(SaveManager::sharedManager()->autosave(), nullptr) << "no game, no save";
    GameViewController* game = startVillageGame();
    ASSERT_EQ(GameViewController::sharedController(), game);
    mApplication->applicationWillTerminate();
    KFData* written = SaveManager::sharedManager()->autosave();
    ASSERT_NE(written, nullptr);
    std::string bytes(static_cast<const char*>(written->bytes()), written->length());
    EXPECT_NE(bytes.find("DerwentVillage"), std::string::npos);
    endGame(game);
    SaveManager::sharedManager()->setAutosave(nullptr);
}

// Closing the window asks the game first. A save the store refuses keeps the program running
// with an alert that says so; the older save stays whole whatever the player then chooses, and
// the program ends only on "Quit", on a second close, or once "Retry" has saved.
TEST_F(VaelmoorApplicationTest, ClosingTheWindowWhenTheSaveIsRefusedKeepsTheProgramAndAsks) {
    gametest::CountingApplication* shared = gametest::countingApplication();
    ASSERT_NE(shared, nullptr);
    const struct {
        const char* ending;
        bool storeTakesWrites;
        bool saved;
    } endings[] = {
        {"Quit", false, false},
        {"window closed again", false, false},
        {"Retry", true, true},
    };
    for (const auto& row : endings) {
        SCOPED_TRACE(row.ending);
        GameViewController* game = restartWithGameOverOlderSave();
        ASSERT_NE(game, nullptr);
        RefusedWrites refusing("save-1.plist");
        EXPECT_FALSE(mApplication->applicationShouldQuit());
        ASSERT_TRUE(exitSaveAnswered());
        KUAlertView* alert = mApplication->exitAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->window(), mApplication->mainWindow());
        EXPECT_EQ(textOf(alert->messageLabel()->text()), "The game could not be saved. Quit without saving?");
        EXPECT_EQ(alertButton(alert, 0), "Keep playing");
        EXPECT_EQ(alertButton(alert, 1), "Retry");
        EXPECT_EQ(alertButton(alert, 2), "Quit");
        // "Keep playing": the game goes on; the next close asks again. One failure, one alert:
        // the file system's own report of the refused save (the worker's, reaching the main
        // thread later) shows no second alert to take the next key.
        alert->dismissWithButtonIndex(0, false, 0, 0);
        EXPECT_EQ(mApplication->exitAlert(), nullptr);
        EXPECT_FALSE(mApplication->quitRequested());
        step(240);
        KUAlertView* second = mApplication->mainWindow()->alertView();
        EXPECT_EQ(second, nullptr) << (second ? textOf(second->messageLabel()->text()) : std::string());
        EXPECT_EQ(mApplication->alertQueue().count(), 0u);
        EXPECT_FALSE(mApplication->applicationShouldQuit());
        ASSERT_TRUE(exitSaveAnswered());
        ASSERT_NE(mApplication->exitAlert(), nullptr);
        EXPECT_EQ(autosaveBytes(), "older");
        u32 tried = refusing.refused();
        if (row.storeTakesWrites) {
            refusing.end();
        }
        if (std::string(row.ending) == "window closed again") {
            EXPECT_TRUE(mApplication->applicationShouldQuit());
        } else {
            mApplication->exitAlert()->dismissWithButtonIndex(std::string(row.ending) == "Retry" ? 1 : 2, false, 0, 0);
            ASSERT_TRUE(exitSaveAnswered());
            EXPECT_TRUE(mApplication->quitRequested());
        }
        // The program ends: the game is not saved again on the way out.
        mApplication->applicationWillTerminate();
        SaveManager::sharedManager()->finishPendingSaves();
        if (!row.storeTakesWrites) {
            EXPECT_EQ(refusing.refused(), tried);
        }
        std::string bytes = autosaveBytes();
        if (row.saved) {
            EXPECT_NE(bytes.find("DerwentVillage"), std::string::npos) << bytes;
        } else {
            EXPECT_EQ(bytes, "older");
        }
        refusing.end();
        endGame(game);
    }
    SaveManager::sharedManager()->setAutosave(nullptr);
}

// A slow disk freezes nothing: closing the window starts the save and comes back at once while
// the store holds the write; once it lands the program ends, once it is refused the alert asks.
TEST_F(VaelmoorApplicationTest, ClosingTheWindowOnASlowDiskGoesOnUntilTheSaveLandsOrFails) {
    gametest::CountingApplication* shared = gametest::countingApplication();
    ASSERT_NE(shared, nullptr);
    for (bool lands : {true, false}) {
        SCOPED_TRACE(lands ? "lands" : "refused");
        GameViewController* game = restartWithGameOverOlderSave();
        ASSERT_NE(game, nullptr);
        WriteHoldingStore* store = new WriteHoldingStore("save-1.plist");
        RefusedWrites holding(store);
        EXPECT_FALSE(mApplication->applicationShouldQuit());
        ASSERT_TRUE(store->waitForWrite()) << "the save was started";
        EXPECT_EQ(store->outlasted(), 0u) << "the close did not wait for the disk";
        step(10);
        EXPECT_TRUE(mApplication->isExitSaveInFlight());
        EXPECT_FALSE(mApplication->quitRequested());
        EXPECT_EQ(mApplication->exitAlert(), nullptr);
        store->letGo(lands);
        ASSERT_TRUE(exitSaveAnswered());
        EXPECT_EQ(mApplication->quitRequested(), lands);
        EXPECT_EQ(mApplication->exitAlert() != nullptr, !lands);
        std::string bytes = autosaveBytes();
        if (lands) {
            EXPECT_NE(bytes.find("DerwentVillage"), std::string::npos) << bytes;
        } else {
            EXPECT_EQ(bytes, "older");
            mApplication->exitAlert()->dismissWithButtonIndex(0, false, 0, 0);
        }
        holding.end();
        endGame(game);
        if (HasFailure()) {
            break;
        }
    }
    SaveManager::sharedManager()->setAutosave(nullptr);
}

// Without a game closing the window ends the program at once; with one, once its save has landed;
// the way out writes nothing more.
TEST_F(VaelmoorApplicationTest, ClosingTheWindowEndsWhenNothingIsLost) {
    gametest::CountingApplication* shared = gametest::countingApplication();
    ASSERT_NE(shared, nullptr);
    startApplication();
    SaveManager::sharedManager()->setAutosave(nullptr);
    EXPECT_TRUE(mApplication->applicationShouldQuit());
    EXPECT_EQ(mApplication->exitAlert(), nullptr);
    EXPECT_EQ(autosaveBytes(), "<none>");
    GameViewController* game = startVillageGame();
    EXPECT_FALSE(mApplication->applicationShouldQuit()) << "not before the save has landed";
    ASSERT_TRUE(exitSaveAnswered());
    EXPECT_TRUE(mApplication->quitRequested());
    EXPECT_EQ(mApplication->exitAlert(), nullptr);
    std::string bytes = autosaveBytes();
    EXPECT_NE(bytes.find("DerwentVillage"), std::string::npos) << bytes;
    RefusedWrites refusing("save-1.plist");
    mApplication->applicationWillTerminate();
    SaveManager::sharedManager()->finishPendingSaves();
    EXPECT_EQ(refusing.refused(), 0u) << "saved once, as the window closed";
    refusing.end();
    endGame(game);
    SaveManager::sharedManager()->setAutosave(nullptr);
}
