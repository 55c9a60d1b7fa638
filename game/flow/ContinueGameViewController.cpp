#include "game/flow/ContinueGameViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/KolvexApplication.h"
#include "app/audio/AudioEngine.h"
#include "app/input/Controller.h"
#include "app/save/SaveManager.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEasingFunction.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameStartPreparation.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapReadAheadTask.h"
#include "game/rules/GameVariables.h"
#include "game/rules/RuleTables.h"
#include "game/world/Map.h"
#include "game/world/TileMap.h"
#include "ui/KUAlertView.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUNavigationController.h"
#include "ui/KUTableCell.h"
#include "ui/KUViewTextureHold.h"
#include "ui/KUWindow.h"

namespace {
const char* const kInterface = "ContinueGame.kinterface";
const char* const kStoryCell = "StoryCell";
const float kRowHeight = 30.0f;
const float kStoryRowHeight = 40.0f;
const float kPanelTime = 0.5f;
const float kBackgroundTile = 512.0f;
const float kScrollX = 40.0f;
const float kScrollY = 20.0f;
const float kBlinderSide = 1024.0f;
const double kSaveVersion = 2.1;
const u32 kActionEvent = 0x2000;

KFEasingFunction easeInOut() {
    return easingFunctionNamed("easeInOut");
}

SaveManager* saveManager() {
    return SaveManager::sharedManager();
}

void animatePanel(KUView* panel, float scale, float alpha) {
    panel->animateTransform(matrixWithScale(scale, scale, 1.0f), kPanelTime, 0.0f, easeInOut(), nullptr);
    panel->animateAlpha(alpha, kPanelTime, 0.0f, easeInOut(), nullptr);
}

// The map names of an old save get the current extension, their old names resolved first.
void upgradeMapName(KFDictionary* save, const char* key) {
    if (KFString* name = stringValueForKey(save, key)) {
        KFString file = GameSaveData::mapFileForSavedKey(name->description());
        save->setStringForKey(file.stringByDeletingPathExtension().stringByAppendingPathExtension("ktilemap"),
                              KFString(key));
    }
}

template <typename Kind> Kind* viewIn(KUView* root, const char* objectID) {
    return dynamic_cast<Kind*>(root->viewWithObjectID(objectID));
}
} // namespace

ContinueGameViewController::ContinueGameViewController()
    : KUViewController(interfacePath()), mBackgroundView(nullptr), mBlinder(nullptr), mHeaderView(nullptr),
      mInstructionsLabel(nullptr), mStartView(nullptr), mStartButton(nullptr), mStoryTableView(nullptr),
      mSaveMenuView(nullptr), mContinueGameButton(nullptr), mNewGameButton(nullptr), mLoadGameButton(nullptr),
      mCrossSaveButton(nullptr), mJoinGameButton(nullptr), mBackButton(nullptr), mIsActive(true),
      mStories(*GameVariables::sharedGameVariables()->availableStories()) {}

KFString ContinueGameViewController::interfacePath() {
    return KFEnvironment::sharedEnvironment()->pathForResource(kInterface);
}

KFString ContinueGameViewController::className() const {
    return "ContinueGameViewController";
}

bool ContinueGameViewController::hasSavedGames() {
    return saveManager()->hasSavedGames();
}

// Loading and appearing.

void ContinueGameViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    lookUpViews();
    if (mBlinder) {
        mBlinder->setOrigin(0.0f, 0.0f);
        mBlinder->setSize(kBlinderSide, kBlinderSide);
    }
    layOutSaveMenu();
    colourButtons();
}

void ContinueGameViewController::lookUpViews() {
    KUView* root = view();
    mBackgroundView = root->viewWithObjectID("backgroundView");
    mBlinder = root->viewWithObjectID("blinder");
    mHeaderView = root->viewWithObjectID("headerView");
    mInstructionsLabel = viewIn<KULabel>(root, "instructionsLabel");
    mStartView = root->viewWithObjectID("startView");
    mStartButton = viewIn<KUButton>(root, "startButton");
    mStoryTableView = viewIn<KUTableView>(root, "storyTableView");
    mSaveMenuView = root->viewWithObjectID("saveMenuView");
    mContinueGameButton = viewIn<KUButton>(root, "continueGameButton");
    mNewGameButton = viewIn<KUButton>(root, "newGameButton");
    mLoadGameButton = viewIn<KUButton>(root, "loadGameButton");
    mCrossSaveButton = viewIn<KUButton>(root, "crossSaveButton");
    mJoinGameButton = viewIn<KUButton>(root, "joinGameButton");
    mBackButton = viewIn<KUButton>(root, "backButton");
    if (mStoryTableView) {
        mStoryTableView->setDataSource(this);
        mStoryTableView->setDelegate(static_cast<KUTableViewDelegate*>(this));
    }
}

void ContinueGameViewController::layOutSaveMenu() {
    if (!mSaveMenuView || !mContinueGameButton || !mNewGameButton || !mLoadGameButton || !mCrossSaveButton) {
        return;
    }
    bool hasAutosave = saveManager()->hasAutosave();
    bool crossSave = saveManager()->isCloudSaveAvailable();
    float y0 = hasAutosave ? kRowHeight : 0.0f;
    mContinueGameButton->setOrigin(0.0f, 0.0f);
    mContinueGameButton->setHidden(!hasAutosave);
    mNewGameButton->setOrigin(0.0f, y0);
    mNewGameButton->setHidden(false);
    mLoadGameButton->setOrigin(0.0f, y0 + kRowHeight);
    mLoadGameButton->setHidden(false);
    mCrossSaveButton->setOrigin(0.0f, y0 + 2 * kRowHeight);
    mCrossSaveButton->setAlpha(crossSave ? 1.0f : 0.0f);
    mCrossSaveButton->setTitle(
        KFString::stringWithFormat("Load from %s", saveManager()->cloudServiceName().cString()), 0);
    if (mJoinGameButton) {
        mJoinGameButton->setHidden(true);
    }
    float height = y0 + 2 * kRowHeight + (crossSave ? kRowHeight : 0.0f);
    mSaveMenuView->setSize(mSaveMenuView->size().width, height);
}

void ContinueGameViewController::colourButtons() {
    const KFColor white = KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f);
    const KFColor orange = KFMakeColor(0.976f, 0.686f, 0.078f, 1.0f);
    KUButton* buttons[] = {mStartButton,    mContinueGameButton, mNewGameButton,
                           mLoadGameButton, mCrossSaveButton,    mJoinGameButton};
    for (KUButton* button : buttons) {
        if (button) {
            button->setTitleColor(white, 0);
            button->setTitleColor(orange, 2);
            button->setTitleColor(usesControllerInterface() ? orange : white, 4);
        }
    }
}

void ContinueGameViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    mPanelStack.removeAllObjects();
    mIsActive = true;
}

void ContinueGameViewController::viewDidAppear(bool animated) {
    KUViewController::viewDidAppear(animated);
    // Drawn through the transition in: from now on the budget dates them by their draws.
    releasePictureHold();
    mIsActive = true;
    if (secondaryWindow()) {
        showStartPanel();
    } else {
        showSaveMenu();
    }
}

void ContinueGameViewController::viewWillDisappear(bool animated) {
    KUViewController::viewWillDisappear(animated);
    mIsActive = false;
}

void ContinueGameViewController::viewDidDisappear(bool animated) {
    KUViewController::viewDidDisappear(animated);
    mPanelStack.removeAllObjects();
    releasePictureHold();
    dropNewGamePreparation();
    // Loaded again, with every lookup and the save menu's layout, the next time it is shown.
    setView(nullptr);
}

void ContinueGameViewController::holdPicturesUntilShown() {
    releasePictureHold();
    mPictureHold = KFRef<KUViewTextureHold>::adopt(new KUViewTextureHold(view()));
}

void ContinueGameViewController::releasePictureHold() {
    mPictureHold = nullptr;
}

// Panels.

KUView* ContinueGameViewController::topPanel() const {
    u32 count = mPanelStack.count();
    return count > 0 ? static_cast<KUView*>(mPanelStack.objectAtIndex(count - 1)) : nullptr;
}

void ContinueGameViewController::setInstructions(const char* text) {
    if (mInstructionsLabel) {
        mInstructionsLabel->setText(KFString(text));
    }
}

void ContinueGameViewController::showSaveMenu() {
    setInstructions("Choose");
    if (mHeaderView) {
        mHeaderView->animateAlpha(1.0f, kPanelTime, 0.0f, easeInOut(), nullptr);
    }
    pushPanel(mSaveMenuView);
}

void ContinueGameViewController::showStartPanel() {
    if (mHeaderView) {
        mHeaderView->animateAlpha(0.0f, kPanelTime, 0.0f, easeInOut(), nullptr);
    }
    pushPanel(mStartView);
}

void ContinueGameViewController::pushPanel(KUView* panel) {
    if (!panel) {
        return;
    }
    if (panel->alpha() < 1.0f) {
        panel->setTransform(matrixWithScale(1.25f, 1.25f, 1.0f));
        panel->setAlpha(0.0f);
        animatePanel(panel, 1.0f, 1.0f);
    }
    if (mPanelStack.count() > 0 && mBackButton) {
        mBackButton->animateAlpha(1.0f, kPanelTime, 0.0f, easeInOut(), nullptr);
        mBackButton->bringToFront();
    }
    panel->bringToFront();
    if (mHeaderView) {
        mHeaderView->animateAlpha(1.0f, kPanelTime, 0.0f, easeInOut(), nullptr);
    }
    {
        // The stack may hold the panel's only reference while it moves to the top.
        KFRef<KUView> held(panel);
        mPanelStack.removeObject(panel);
        mPanelStack.addObject(panel);
    }
    focusPanel(panel);
    if (panel == mSaveMenuView) {
        AudioEngine::sharedEngine()->playMusic(KFString("ContinueGameViewController"));
    }
}

void ContinueGameViewController::popPanel() {
    KUView* top = topPanel();
    if (!top) {
        return;
    }
    animatePanel(top, 0.75f, 0.0f);
    mPanelStack.removeObject(top);
    KUView* newTop = topPanel();
    if (newTop) {
        focusPanel(newTop);
    }
    if (mBackButton) {
        if (mPanelStack.count() >= 2) {
            KUView* parent = mBackButton->superview();
            KFRef<KUButton> held(mBackButton);
            mBackButton->removeFromSuperview();
            if (parent) {
                parent->insertSubviewBelow(mBackButton, newTop);
            }
        }
        mBackButton->animateAlpha(mPanelStack.count() < 2 ? 0.0f : 1.0f, kPanelTime, 0.0f, easeInOut(),
                                  nullptr);
    }
    if (mPanelStack.count() >= 2) {
        setInstructions("Back");
    } else if (newTop == mStartView) {
        AudioEngine::sharedEngine()->playMusic(KFString("Opening"));
    } else if (newTop == mSaveMenuView) {
        setInstructions("Choose");
    } else if (newTop == mStoryTableView) {
        setInstructions("Story");
    }
}

void ContinueGameViewController::focusPanel(KUView* panel) {
    if (!panel) {
        return;
    }
    if (panel == mStartView) {
        makeFirstResponder(mStartButton);
        makeFirstResponder(mStartView);
    } else if (panel == mSaveMenuView) {
        bool continueHidden = !mContinueGameButton || mContinueGameButton->isHidden();
        makeFirstResponder(continueHidden ? mNewGameButton : mContinueGameButton);
    } else {
        makeFirstResponder(panel);
    }
}

// The base hands the status to a screen presented over this one (the load list) when there is
// one: the top panel then stays unfocused, or the keys would go to the save menu hidden beneath,
// whose cancel leaves for the title with the list still showing. An alert over the list gives
// the focus back this way when it goes. Otherwise the base gives it back to the button that had
// it ("Load Game" once the load list is left); only when that is not in the top panel does the
// panel's first button take it.
bool ContinueGameViewController::becomeFirstResponder() {
    KUViewController::becomeFirstResponder();
    KUViewController* overlay = topChildViewController();
    KUView* top = topPanel();
    if ((!overlay || !overlay->containsFirstResponder()) && !(top && top->containsFirstResponder())) {
        focusPanel(top);
    }
    return false;
}

// Actions and keys.

void ContinueGameViewController::performAction(KFObject* sender, u32 controlEvents) {
    if (!mIsActive || controlEvents != kActionEvent) {
        KUViewController::performAction(sender, controlEvents);
        return;
    }
    KUView* top = topPanel();
    if (top && top == mStartView) {
        if (sender == mStartButton) {
            AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
            showSaveMenu();
        }
    } else if (top && top == mSaveMenuView) {
        performSaveMenuAction(sender);
    } else if (top && top == mStoryTableView) {
        KUView* cell = dynamic_cast<KUView*>(sender);
        if (cell && cell->superview() &&
            (cell->superview() == mStoryTableView || cell->superview()->superview() == mStoryTableView)) {
            AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
            startStory(u32(std::max(0, cell->tag())));
        } else if (sender == mBackButton) {
            AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
            popPanel();
        }
    }
}

void ContinueGameViewController::performSaveMenuAction(KFObject* sender) {
    // A row the menu does not show (the cloud row without a cloud store, the continue row
    // without an automatic save) takes no action, whoever sends it.
    KUView* row = dynamic_cast<KUView*>(sender);
    if (row && (row->isHidden() || !(row->alpha() > 0.0f))) {
        return;
    }
    AudioEngine* audio = AudioEngine::sharedEngine();
    if (sender == mContinueGameButton) {
        KFData* autosave = saveManager()->autosave();
        auto save = KFRef<KFDictionary>::adopt(autosave ? dictionaryWithPropertyListData(autosave) : nullptr);
        // Listed, but gone or unreadable when chosen: the player is told, and the menu shows
        // what is there now, rather than a Continue that does nothing.
        startGame(save);
        if (!autosave) {
            KFString path = SaveManager::pathForFileName(SaveManager::fileNameForSlot(-1));
            fprintf(stderr, "kolvex: the automatic save could not be read: %s\n",
                    KFFileSystem::sharedFileSystem()->locationOfPath(path).cString());
            layOutSaveMenu();
        }
    } else if (sender == mNewGameButton) {
        audio->playSound(KFString("sfxMenuSelect"));
        newGame();
    } else if (sender == mLoadGameButton) {
        audio->playSound(KFString("sfxMenuSelect"));
        loadGame();
    } else if (sender == mCrossSaveButton) {
        saveManager()->setDelegate(this);
        saveManager()->loadCloudSave();
    }
}

void ContinueGameViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    if (!mIsActive || !isNegativeAction(keyCode, true)) {
        KUViewController::keyDown(keyCode, modifierFlags);
        return;
    }
    if (mPanelStack.count() < 2) {
        leave();
    } else {
        AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
        popPanel();
    }
}

// Releases stop here: the title screen below must not see the release of the key that led here.
void ContinueGameViewController::keyUp(u32, u32) {}

bool ContinueGameViewController::canToggleSecondaryScreen() {
    return false;
}

void ContinueGameViewController::leave() {
    KUWindow* second = secondaryWindow();
    if (second && isViewLoaded() && view()->window() == second) {
        return;
    }
    mIsActive = false;
    if (navigationController()) {
        navigationController()->popViewController(true, KUSlideTransition(0));
    } else {
        dismiss(true);
    }
}

// Starting a game.

void ContinueGameViewController::newGame() {
    if (mStories.count() < 2) {
        startStory(0);
        return;
    }
    setInstructions("Story");
    if (mStoryTableView) {
        KUView* parent = mStoryTableView->superview();
        float most = parent ? parent->size().height : kStoryRowHeight * mStories.count();
        mStoryTableView->setSize(mStoryTableView->size().width,
                                 std::min(kStoryRowHeight * mStories.count(), most));
        mStoryTableView->reloadData(true);
    }
    pushPanel(mStoryTableView);
    if (mStoryTableView && usesControllerInterface()) {
        mStoryTableView->selectCoordinate(KUTableCoordinate{0, 0}, 0);
    }
}

void ContinueGameViewController::startStory(u32 index) {
    GameVariables* variables = GameVariables::sharedGameVariables();
    if (index < mStories.count()) {
        variables->setStory(mStories.objectAtIndex(index)->description());
    }
    mStartingNewGame = true;
    startGame(variables->defaultSaveForStory());
    mStartingNewGame = false;
}

void ContinueGameViewController::loadGame() {
    saveManager()->setDelegate(this);
    saveManager()->showLoadScreen(this);
    if (mHeaderView) {
        mHeaderView->animateAlpha(0.0f, kPanelTime, 0.0f, easeInOut(), nullptr);
    }
}

KFDictionary* ContinueGameViewController::upgradedSave(KFDictionary* save) {
    if (!save) {
        return nullptr;
    }
    KFObject* version = save->objectForKey("saveVersion");
    if (version && save->doubleForKey("saveVersion") >= kSaveVersion) {
        save->retain();
        return save;
    }
    KFDictionary* upgraded = new KFDictionary();
    upgraded->addEntriesFromDictionary(save, false);
    upgradeMapName(upgraded, "map");
    upgradeMapName(upgraded, "respawnMap");
    upgraded->setDoubleForKey(kSaveVersion, KFString("saveVersion"));
    return upgraded;
}

// With a second screen this screen waits there while the title plays its demo on the main
// screen: the game about to start takes the demo's place rather than playing over it.
void ContinueGameViewController::endTitleDemo(KUNavigationController* navigation) {
    GameViewController* top = dynamic_cast<GameViewController*>(navigation->topViewController());
    if (top && !top->saveKeeper()->saveData()) {
        navigation->popViewController(false, KUSlideTransition(0));
    }
}

void ContinueGameViewController::showCorruptSaveAlert(KUWindow* window) {
    // Titled with the game's name and answered "OK" like every other error alert of the game (the
    // queued file alerts among them), so that a player meets one kind of error box.
    auto alert = KFRef<KUAlertView>::adopt(new KUAlertView(KolvexApplication::sharedApplication()->title(),
                                                           KFString("Your Quick Save data is corrupt."),
                                                           nullptr, KFString("OK"), KFString(), false));
    alert->show(true, window);
}

void ContinueGameViewController::startGame(KFDictionary* save) {
    // A new game's save is the game's own file, not the player's: a damaged one is told as such.
    if (mStartingNewGame && (!save || GameSaveData(save).isDamaged())) {
        // Whole but for its map: the map's file is what failed (a link that leads nowhere, gone).
        bool mapFailed = save && !GameSaveData(save).isDamagedBesidesItsMapFile();
        KFString file = mapFailed ? GameSaveData(save).mapFile() : KFString("DefaultSaves.plist");
        if (KolvexApplication* application = KolvexApplication::existingSharedApplication()) {
            application->damagedFileAlert(KFEnvironment::sharedEnvironment()->pathForResource(file));
        }
        return;
    }
    // A save without its map would open nothing: a black screen with no way out; one whose
    // party is damaged would open a map with no player on it, and a part of another type would
    // be lost the moment the game saves again.
    if (!save || GameSaveData(save).isDamaged()) {
        KFString part = GameSaveData(save).damagedPart();
        std::fprintf(stderr, "kolvex: the save is damaged at \"%s\" and is not loaded\n",
                     part.length() > 0 ? part.cString() : "map");
        // On this screen's window (the second screen's when it is shown there), else the focus window.
        showCorruptSaveAlert(isViewLoaded() ? view()->window() : nullptr);
        return;
    }
    auto game = KFRef<KFDictionary>::adopt(upgradedSave(save));
    // What a late read-ahead has read by now is the game's; the rest it reads itself.
    MapReadAheadTask::stepShared(0);
    KolvexApplication* application = KolvexApplication::sharedApplication();
    // A map of the game's own that is there but does not load would open as an empty black map,
    // and the automatic save would be made on it: the game does not start and the player stays.
    KFString mapFile = GameSaveData(game).mapFile();
    KFString mapPath = KFEnvironment::sharedEnvironment()->pathForResource(mapFile);
    bool mapThere = !mapPath.isNull() && KFEnvironment::sharedEnvironment()->fileExists(mapPath, nullptr);
    // Read once: the game opens its first map from what this check read.
    auto tiles = KFRef<TileMap>::adopt(mapThere ? tilesOfMap(mapFile) : nullptr);
    // The map's tile-set picture that does not decode would draw it all black, its property
    // table damaged leave it without walls and doors: named, not the map.
    KFString picture = Map::damagedTileSetFile(tiles);
    if ((mapThere && !tiles) || !picture.isNull()) {
        if (application) {
            application->damagedFileAlert(picture.isNull() ? mapFile : picture);
        }
        return;
    }
    KUWindow* window = application ? application->mainWindow() : nullptr;
    KUNavigationController* navigation =
        window ? dynamic_cast<KUNavigationController*>(window->rootViewController(true)) : nullptr;
    if (navigation) {
        endTitleDemo(navigation);
        {
            auto controller = KFRef<GameViewController>::adopt(new GameViewController(game, false, false));
            controller->saveKeeper()->setReadAheadTiles(mapFile, tiles);
            navigation->pushViewController(controller, true, KUSlideTransition(0));
        }
        if (parentViewController()) {
            dismiss(true);
        }
    }
}

// The load list closed with nothing loaded: the save menu shows again under its header, which
// faded out when the list opened.
void ContinueGameViewController::saveCancelled(SaveManager* manager) {
    manager->setDelegate(nullptr);
    showHeader();
}

void ContinueGameViewController::showHeader() {
    if (mHeaderView) {
        mHeaderView->animateAlpha(1.0f, kPanelTime, 0.0f, easeInOut(), nullptr);
    }
}

void ContinueGameViewController::loadFinished(SaveManager* manager, KFData* data) {
    manager->setDelegate(nullptr);
    if (!data) {
        showHeader();
    }
    if (data) {
        startGame(KFRef<KFDictionary>::adopt(dictionaryWithPropertyListData(data)));
    }
}

// The chapter list.

s32 ContinueGameViewController::numberOfRows(KUTableView* table) {
    return table == mStoryTableView ? s32(mStories.count()) : 0;
}

s32 ContinueGameViewController::numberOfColumns(KUTableView*) {
    return 1;
}

float ContinueGameViewController::heightOfRow(KUTableView*, s32) {
    return kStoryRowHeight;
}

float ContinueGameViewController::widthOfColumn(KUTableView* table, s32) {
    return table->size().width;
}

KUTableCell* ContinueGameViewController::cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    KUTableCell* cell = table->dequeueReusableCellWithIdentifier(KFString(kStoryCell));
    if (!cell) {
        cell = new KUTableCell(KFString(kStoryCell), table,
                               KFEnvironment::sharedEnvironment()->pathForResource("StoryCell.kinterface"));
    }
    KFString title;
    if (coordinate.row >= 0 && u32(coordinate.row) < mStories.count()) {
        title = chapterTitleForStory(mStories.objectAtIndex(u32(coordinate.row))->description());
    }
    KFArray lines = title.componentsSeparatedByString(KFString("\n"));
    KULabel* name = viewIn<KULabel>(cell, "nameLabel");
    KULabel* story = viewIn<KULabel>(cell, "storyLabel");
    KFString first = lines.count() > 0 ? lines.objectAtIndex(0)->description() : KFString("");
    KFString rest = lines.count() > 1 ? title.substringFromIndex(first.length() + 1) : KFString("");
    if (name) {
        name->setText(first);
    }
    if (story) {
        story->setText(rest);
    }
    cell->setTag(coordinate.row);
    return cell;
}

void ContinueGameViewController::tableViewDidSelectCoordinate(KUTableView* table,
                                                              KUTableCoordinate coordinate) {
    if (usesControllerInterface()) {
        return;
    }
    KUTableCell* cell = table->cellAtCoordinate(coordinate, false);
    if (cell) {
        performAction(cell, kActionEvent);
    }
}

void ContinueGameViewController::tableViewDidDeselectCoordinate(KUTableView*, KUTableCoordinate) {}

// The tiles the screen read ahead for a new game, when they are of this map; else read now.
TileMap* ContinueGameViewController::tilesOfMap(const KFString& mapFile) {
    TileMap* tiles = mNewGamePreparation ? mNewGamePreparation->takeTiles(mapFile) : nullptr;
    return tiles ? tiles : Map::tileMapIfLoads(mapFile);
}

// The player takes a second or more to choose "New Game" and a chapter: time enough for the
// pieces of the current chapter's start, whose frame would otherwise carry them all. The title's
// read-ahead still going then is late (a quick player): these frames take its jobs first.
void ContinueGameViewController::prepareNewGame() {
    if (!mIsActive || !isViewLoaded() || !MapReadAheadTask::stepShared(MapReadAheadTask::kJobsPerFrame)) {
        return;
    }
    if (!mNewGamePreparation) {
        mNewGamePreparation.resetAdopting(GameStartPreparation::preparationFromReadAhead(
            GameVariables::sharedGameVariables()->defaultSaveForStory(), view()));
    }
    if (mNewGamePreparation) {
        mNewGamePreparation->step();
    }
}

void ContinueGameViewController::dropNewGamePreparation() {
    mNewGamePreparation = nullptr;
}

// The background drifts diagonally; on phones and tablets it is also enlarged until it covers
// the view however far it has moved.
void ContinueGameViewController::update(float elapsed) {
    prepareNewGame();
    if (mBackgroundView) {
        KFMatrix transform = mBackgroundView->transform();
        matrixDecompose(transform);
        float w = kBackgroundTile * transform.scale.x;
        float h = kBackgroundTile * transform.scale.y;
        float f = w / kBackgroundTile;
        float x = mBackgroundView->origin().x;
        float y = mBackgroundView->origin().y;
        if (w > 0.0f && h > 0.0f) {
            mBackgroundView->setOrigin(std::fmod(x - kScrollX * f * elapsed, w),
                                       std::fmod(y - kScrollY * f * elapsed, h));
        }
        u32 idiom = KFEnvironment::sharedEnvironment()->deviceIdiom();
        if ((idiom == 1 || idiom == 2) && w > 0.0f && h > 0.0f) {
            KFSize viewSize = view()->size();
            while (w < kBackgroundTile * 64.0f &&
                   (w < kBackgroundTile + viewSize.width || h < kBackgroundTile + viewSize.height)) {
                transform = matrixScale(transform, 2.0f, 2.0f, 1.0f);
                w *= 2.0f;
                h *= 2.0f;
            }
            mBackgroundView->setTransform(transform);
        }
    }
    KUViewController::update(elapsed);
}

// The save manager does not hold its delegate: a load still open must not call a screen that
// has gone.
ContinueGameViewController::~ContinueGameViewController() {
    releasePictureHold();
    dropNewGamePreparation();
    if (saveManager()->delegate() == this) {
        saveManager()->setDelegate(nullptr);
    }
}
