#include "game/flow/MainMenuViewController.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/KolvexApplication.h"
#include "app/audio/AudioEngine.h"
#include "app/save/SaveManager.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "foundation/KFSettings.h"
#include "foundation/KFTimer.h"
#include "game/flow/ContinueGameViewController.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameStartPreparation.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapReadAheadTask.h"
#include "game/flow/SecondaryViewController.h"
#include "game/rules/GameVariables.h"
#include "game/rules/TextboxImageSet.h"
#include "game/world/Map.h"
#include "game/world/TileDrawingWarmUpView.h"
#include "game/world/TileMap.h"
#include "graphics/KGTexture.h"
#include "ui/KUAnimator.h"
#include "ui/KUButton.h"
#include "ui/KUControl.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUNavigationController.h"
#include "ui/KUWindow.h"

namespace {
const char* const kInterface = "MainMenu.kinterface";
const float kInputDelay = 1.0f;
const float kAttractDelay = 5.0f;
const float kCloudPeriod = 512.0f;
const float kCloudSpeed = 96.0f;
const u32 kControllerConfirm = 0x10000f;
// How long before the idle timer fires the demonstration's preparation starts: time for its
// pieces at one a frame, and short of the second after which the texture budget may unload a
// texture made and not yet drawn.
const float kAttractPreparationLead = 0.75f;

KFString resolvedInterface() {
    return KFEnvironment::sharedEnvironment()->pathForResource(kInterface);
}

KGTexture* textureIfFound(const char* name) {
    return KGTexture::hasPicture(name) ? KGTexture::textureNamed(name) : nullptr;
}

void showImage(KUView* root, const char* objectID, const char* image) {
    KUImageView* view = dynamic_cast<KUImageView*>(root->viewWithObjectID(objectID));
    KGTexture* texture = textureIfFound(image);
    if (view && texture) {
        view->setImage(texture);
    }
}
} // namespace

MainMenuViewController::MainMenuViewController()
    : KUViewController(resolvedInterface()), mContinueGameButton(nullptr), mCloudImageView(nullptr),
      mBlinder(nullptr), mAttractTimer(nullptr), mAttractModeData(nullptr), mTileWarmUp(nullptr),
      mDemoPreparation(nullptr), mPendingTransition(0), mInputDelay(kInputDelay), mConfirmCount(0),
      mContinueGameViewController(
          KFRef<ContinueGameViewController>::adopt(new ContinueGameViewController())) {
    KFString demo = KFEnvironment::sharedEnvironment()->pathForResource("AttractMode.plist");
    if (!demo.isNull() && KFEnvironment::sharedEnvironment()->fileExists(demo, nullptr)) {
        mAttractModeData.resetAdopting(dictionaryWithPropertyListFile(demo, true));
    }
}

KFString MainMenuViewController::interfacePath() {
    return resolvedInterface();
}

KFString MainMenuViewController::className() const {
    return "MainMenuViewController";
}

// Appearing.

void MainMenuViewController::viewWillLoad() {
    setInterfaceName(resolvedInterface());
    KUViewController::viewWillLoad();
}

void MainMenuViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    KUView* root = view();
    mContinueGameButton = dynamic_cast<KUButton*>(root->viewWithObjectID("continueGameButton"));
    mCloudImageView = dynamic_cast<KUImageView*>(root->viewWithObjectID("cloudImageView"));
    mBlinder = root->viewWithObjectID("blinder");
    // Loaded now, so the first confirm does not wait for its interface file, nor for its
    // pictures, which the texture budget would unload before the player confirms.
    mContinueGameViewController->holdPicturesUntilShown();
    animator()->playState(KFSettings::sharedSettings()->boolForKey("16BitEnabled") ? "16bit" : "8bit", false);
}

void MainMenuViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    if ((rand() & 0xff) == 0) {
        showImage(view(), "logoLeftImageView_8bit", "Logo_Rundel.png");
        showImage(view(), "logoLeftImageView_16bit", "Logo_Rundel.png");
        showImage(view(), "logoGlowLeftImageView_16bit", "Logo_RundelGlow.png");
    }
    mInputDelay = kInputDelay;
    updateTextboxImageSet();
    if (mContinueGameButton) {
        mContinueGameButton->setHidden(secondaryWindow() != nullptr);
        chooseButtonImages();
    }
    if (childViewControllers()->count() == 0) {
        AudioEngine::sharedEngine()->playMusic("Opening");
    }
    makeFirstResponder(this);
}

void MainMenuViewController::chooseButtonImages() {
    bool saved = SaveManager::sharedManager()->hasSavedGames();
    KGTexture* normal = textureIfFound(saved ? "ContinueGameButtonNormal.png" : "NewGameButtonNormal.png");
    KGTexture* highlighted =
        textureIfFound(saved ? "ContinueGameButtonHighlighted.png" : "NewGameButtonHighlighted.png");
    mContinueGameButton->setForegroundImage(normal, KUControlStateNormal);
    mContinueGameButton->setForegroundImage(highlighted, KUControlStateHighlighted);
}

void MainMenuViewController::viewDidAppear(bool animated) {
    KUViewController::viewDidAppear(animated);
    // While the title stands, a worker reads what the first map of a new game or of the
    // demonstration will need, and the game's screen and a new game's opening text, so that the
    // frame that starts either finds them ready.
    MapReadAheadTask::readAheadOnce({GameVariables::sharedGameVariables()->defaultSaveForStory(), mAttractModeData},
                                    {"Game", "Monologue"});
    if (secondaryWindow()) {
        showContinueScreen();
    }
    if (childViewControllers()->count() == 0) {
        AudioEngine::sharedEngine()->playMusic("Opening");
        if (!mAttractTimer) {
            scheduleAttractTimer();
        }
    }
}

void MainMenuViewController::viewWillDisappear(bool animated) {
    KUViewController::viewWillDisappear(animated);
    stopAttractTimer();
    dropAttractDemoPreparation();
}

void MainMenuViewController::viewDidDisappear(bool animated) {
    KUViewController::viewDidDisappear(animated);
    // The title's images go with its view; they are loaded again when it comes back.
    setView(nullptr);
    // Gone for the demonstration: the continue screen's pictures go to the budget until the
    // title comes back.
    if (!mContinueGameViewController->parentViewController() && !mContinueGameViewController->navigationController()) {
        mContinueGameViewController->releasePictureHold();
    }
    mContinueGameButton = nullptr;
    mCloudImageView = nullptr;
    mBlinder = nullptr;
    mTileWarmUp = nullptr;
}

void MainMenuViewController::update(float dt) {
    KUViewController::update(dt);
    if (!isViewLoaded()) {
        return;
    }
    mInputDelay -= dt;
    warmUpTileDrawing();
    prepareAttractDemo();
    if (mCloudImageView) {
        KFPoint origin = mCloudImageView->origin();
        float y = std::fmod(origin.y + kCloudPeriod + kCloudSpeed * dt, kCloudPeriod) - kCloudPeriod;
        // fmod of a value just below 0 can round up to the period itself.
        mCloudImageView->setOrigin(origin.x, y < 0.0f ? y : -kCloudPeriod);
    }
}

// The first frame that shows a map would otherwise have the driver build the map's drawing
// programs, a fifth of that frame; the title's frames have time to spare.
void MainMenuViewController::warmUpTileDrawing() {
    static bool started = false;
    if (mTileWarmUp && mTileWarmUp->isFinished()) {
        mTileWarmUp->removeFromSuperview();
        mTileWarmUp = nullptr;
    }
    if (started || !MapReadAheadTask::isSharedDone() || MapReadAheadTask::sharedTileSetEntries().count() == 0) {
        return;
    }
    started = true;
    auto warmUp = KFRef<TileDrawingWarmUpView>::adopt(
        new TileDrawingWarmUpView(0.0f, 0.0f, 16.0f, 16.0f, MapReadAheadTask::sharedTileSetEntries()));
    view()->insertSubviewAtIndex(warmUp, 0);
    // The view holds it; the pointer kept is its child's.
    mTileWarmUp = warmUp;
}

// The frame the timer starts the demonstration in builds its game, and finds the rest made. A
// read-ahead still going then is late: these frames take its jobs with the worker.
void MainMenuViewController::prepareAttractDemo() {
    if (!mAttractTimer || !mAttractModeData || mAttractTimer->remaining() > kAttractPreparationLead ||
        !MapReadAheadTask::stepShared(MapReadAheadTask::kJobsPerFrame)) {
        return;
    }
    if (!mDemoPreparation) {
        mDemoPreparation.resetAdopting(
            GameStartPreparation::preparationFromReadAhead(mAttractModeData, view()));
    }
    if (mDemoPreparation) {
        mDemoPreparation->step();
    }
}

void MainMenuViewController::dropAttractDemoPreparation() {
    mDemoPreparation = nullptr;
}

// Input.

bool MainMenuViewController::confirmsWithButton() {
    return mContinueGameButton && mContinueGameButton->alpha() == 1.0f && !mContinueGameButton->isHidden();
}

void MainMenuViewController::performAction(KFObject* sender, u32 controlEvents) {
    if (!(controlEvents & KUControlEventPerformAction)) {
        KUViewController::performAction(sender, controlEvents);
        return;
    }
    if (sender && sender == mContinueGameButton && confirmsWithButton()) {
        AudioEngine::sharedEngine()->playSound("sfxMenuSelect");
        beginTransition(0);
    }
}

void MainMenuViewController::keyDown(u32 keyCode, u32) {
    if ((keyCode == kControllerConfirm || isKeyForAction(keyCode, "positive")) && confirmsWithButton()) {
        AudioEngine::sharedEngine()->playSound("sfxMenuSelect");
        beginTransition(0);
    }
    // The quit question belongs to desktop computers, which this platform never reports.
}

void MainMenuViewController::keyUp(u32, u32) {}

bool MainMenuViewController::canToggleSecondaryScreen() {
    return false;
}

// Transitions.

void MainMenuViewController::beginTransition(s32 kind) {
    if (mInputDelay > 0.0f || (kind == 1 && !mAttractModeData)) {
        return;
    }
    stopAttractTimer();
    mPendingTransition = kind;
    mConfirmCount++;
    performPendingTransition();
}

void MainMenuViewController::performPendingTransition() {
    if (mPendingTransition == 1) {
        startAttractDemo();
    } else if (mPendingTransition == 0) {
        showContinueScreen();
    }
}

void MainMenuViewController::animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                                    KFObject* userInfo) {
    KUViewController::animatorDidFinishState(animator, stateName, finished, userInfo);
    if (stateName.isEqualToString("_KUView_alpha") && userInfo && userInfo == mBlinder) {
        performPendingTransition();
    }
}

// The continue screen and the attract demo open games; both join with the saves.
// With a second screen the continue screen opens there, over its controller; otherwise it is
// pushed over this menu.
void MainMenuViewController::showContinueScreen() {
    stopAttractTimer();
    SecondaryViewController* second = secondaryWindow() ? SecondaryViewController::sharedController(false) : nullptr;
    KUNavigationController* navigation = navigationController();
    if (!second && !navigation) {
        return;
    }
    // The one screen is shown each time; it cannot be shown twice at once.
    if (mContinueGameViewController->parentViewController() || mContinueGameViewController->navigationController()) {
        return;
    }
    if (second) {
        second->presentViewController(mContinueGameViewController, true);
    } else {
        navigation->pushViewController(mContinueGameViewController, true, KUSlideTransition(0));
    }
}

// The demo is a game with no save dictionary of its own: it takes no pad input, and neither
// its opening nor its end ever touches the automatic save.
void MainMenuViewController::startAttractDemo() {
    KUNavigationController* navigation = navigationController();
    if (!navigation || !mAttractModeData) {
        return;
    }
    // A damaged demonstration is refused like any damaged save, once: the title goes on without it.
    if (GameSaveData(mAttractModeData).isDamaged()) {
        std::fprintf(
            stderr,
            "AttractMode.plist: the demonstration's save is damaged; the title plays no demonstration\n");
        mAttractModeData = nullptr;
        ContinueGameViewController::showCorruptSaveAlert(isViewLoaded() ? view()->window() : nullptr);
        return;
    }
    // What a late read-ahead has read by now is the game's; the rest it reads itself.
    MapReadAheadTask::stepShared(0);
    // Nor does a demonstration start on a map that cannot open: after the alert it would play on a
    // black screen. The title stays, and plays no demonstration for the rest of the run.
    if (!attractMapOpens()) {
        mAttractModeData = nullptr;
        dropAttractDemoPreparation();
        return;
    }
    auto demo = KFRef<GameViewController>::adopt(new GameViewController(nullptr, true, false));
    demo->leaveChancesAsFound();
    demo->faces()->setDemo(true);
    if (mDemoPreparation) {
        mDemoPreparation->handTo(demo);
        dropAttractDemoPreparation();
    }
    GameViewController::setSharedController(demo);
    demo->saveKeeper()->loadSaveData(mAttractModeData, "demo1");
    navigation->pushViewController(demo, true, KUSlideTransition(0));
}

bool MainMenuViewController::attractMapOpens() {
    GameSaveData data(mAttractModeData);
    if (!data.hasMap()) {
        return true;
    }
    KFString mapFile = data.mapFile();
    // The tiles the title read ahead are the file's, kept only when it loaded; else the file is
    // read as the game would.
    KFRef<TileMap> tiles = mDemoPreparation ? mDemoPreparation->tiles() : nullptr;
    if (!tiles || !mDemoPreparation->mapFile().isEqualToString(mapFile)) {
        tiles.resetAdopting(Map::tileMapIfLoads(mapFile));
    }
    // A tile set's file that is damaged is named by its reader as it is read.
    KFString picture = tiles ? Map::damagedTileSetFile(tiles) : KFString();
    bool opens = tiles && picture.isNull();
    tiles = nullptr;
    if (!opens) {
        KFString path = KFEnvironment::sharedEnvironment()->pathForResource(mapFile);
        KFString named = !picture.isNull() ? picture : path.isNull() ? mapFile : path;
        std::fprintf(stderr, "%s: the demonstration's map cannot open; the title plays no demonstration\n",
                     named.cString());
        if (KolvexApplication* application = KolvexApplication::existingSharedApplication()) {
            application->damagedFileAlert(named);
        }
    }
    return opens;
}

void MainMenuViewController::overscanAdjustmentDidFinish(OverscanAdjustmentViewController*) {
    animator()->playState("disappearPop", false);
    animator()->playState("appearPush", true);
    restartMusicAndAttractTimer();
}

void MainMenuViewController::restartMusicAndAttractTimer() {
    AudioEngine::sharedEngine()->playMusic("Opening");
    if (!mAttractTimer) {
        scheduleAttractTimer();
    }
}

void MainMenuViewController::timerFired(KFTimer*) {
    beginTransition(1);
}

void MainMenuViewController::scheduleAttractTimer() {
    if (mAttractModeData) {
        mAttractTimer.resetAdopting(KFTimer::scheduledTimer(false, this, nullptr, kAttractDelay));
    }
}

void MainMenuViewController::stopAttractTimer() {
    if (mAttractTimer) {
        mAttractTimer->invalidate();
        mAttractTimer = nullptr;
    }
}

void MainMenuViewController::restartAttractTimer() {
    dropAttractDemoPreparation();
    if (mAttractModeData && mAttractTimer) {
        stopAttractTimer();
        scheduleAttractTimer();
    }
}

MainMenuViewController::~MainMenuViewController() {
    stopAttractTimer();
    dropAttractDemoPreparation();
    // The continue screen goes before the demonstration's save, in the members' order.
}
