#pragma once
// ContinueGameViewController: the screen between the title screen and a running game. Its save
// menu continues from the automatic save, starts a new game (through the chapter list when
// several chapters are offered) or opens the save manager's load screen; on the second screen
// a start panel comes first. Whatever is chosen ends in one save dictionary, which startGame
// checks, brings up to the current version and hands to a new game view controller on the main
// window. Panels stack (start panel, save menu, chapter list); "negative" steps back.
#include "app/save/SaveManagerDelegate.h"
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "ui/KUTableView.h"
#include "ui/KUViewController.h"

class GameStartPreparation;
class KUButton;
class KULabel;
class KUNavigationController;
class KUViewTextureHold;
class KUWindow;
class TileMap;

class ContinueGameViewController : public KUViewController,
                                   public KUTableViewDataSource,
                                   public KUTableViewDelegate,
                                   public SaveManagerDelegate {
public:
    ContinueGameViewController();
    ContinueGameViewController(const ContinueGameViewController&) = delete;
    ContinueGameViewController& operator=(const ContinueGameViewController&) = delete;
    // The screen's interface file.
    static KFString interfacePath();

    // The shared save manager's answer.
    static bool hasSavedGames();
    // A save as it is after the version check: 2.1 and later unchanged (retained), an older one
    // copied with its map names given the ".ktilemap" extension (old names resolved first) and
    // "saveVersion" 2.1. The caller releases it; null for null.
    static KFDictionary* upgradedSave(KFDictionary* save);
    // The one alert for a save that cannot be loaded, on the window given (else the focus window).
    static void showCorruptSaveAlert(KUWindow* window);

    // Loads the view now and keeps its pictures loaded until the screen has come on (its
    // viewDidAppear) or the hold is released: a screen made ahead of its showing would
    // otherwise have its large pictures unloaded by the texture budget before its first frame.
    virtual void holdPicturesUntilShown();
    virtual void releasePictureHold();
    bool holdsPictures() const { return mPictureHold.get() != nullptr; }
    // What a new game of the current chapter reads and uploads first, made a piece a frame while
    // the screen stands (once the title's read-ahead is done); null before and after.
    GameStartPreparation* newGamePreparation() const { return mNewGamePreparation; }

    virtual void leave();
    // Null (a file that is no dictionary), or a damaged save (GameSaveData::isDamaged), shows
    // the corrupt-save alert and nothing else.
    virtual void startGame(KFDictionary* save);
    virtual void showSaveMenu();
    virtual void showStartPanel();
    virtual void newGame();
    virtual void loadGame();
    virtual void pushPanel(KUView* panel);
    virtual void popPanel();
    virtual void focusPanel(KUView* panel);

    // KUTableViewDataSource and KUTableViewDelegate: the chapter list.
    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView* table) override;
    float heightOfRow(KUTableView* table, s32 row) override;
    float widthOfColumn(KUTableView* table, s32 column) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidDeselectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;

    // SaveManagerDelegate.
    void saveCancelled(SaveManager* manager) override;
    void loadFinished(SaveManager* manager, KFData* data) override;

    KFString className() const override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Scrolls the background 40 and 20 points a second, wrapping within its 512-point tile.
    void update(float elapsed) override;
    bool canToggleSecondaryScreen() override;
    bool becomeFirstResponder() override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;

    const KFArray& panelStack() const { return mPanelStack; }
    const KFArray& stories() const { return mStories; }
    bool isActive() const { return mIsActive; }
    KUView* topPanel() const;

    ~ContinueGameViewController() override;

private:
    void lookUpViews();
    void layOutSaveMenu();
    // Fades the header ("Choose" and its plate) back in.
    void showHeader();
    void colourButtons();
    void setInstructions(const char* text);
    void startStory(u32 index);
    void performSaveMenuAction(KFObject* sender);
    void endTitleDemo(KUNavigationController* navigation);
    void prepareNewGame();
    void dropNewGamePreparation();
    TileMap* tilesOfMap(const KFString& mapFile);

    KUView* mBackgroundView;
    KUView* mBlinder;
    KUView* mHeaderView;
    KULabel* mInstructionsLabel;
    KUView* mStartView;
    KUButton* mStartButton;
    KUTableView* mStoryTableView;
    KUView* mSaveMenuView;
    KUButton* mContinueGameButton;
    KUButton* mNewGameButton;
    KUButton* mLoadGameButton;
    KUButton* mCrossSaveButton;
    KUButton* mJoinGameButton;
    KUButton* mBackButton;
    KFArray mPanelStack;
    bool mIsActive;
    // Set while a chapter's default save (the game's own file) is being started.
    bool mStartingNewGame = false;
    KFRef<KUViewTextureHold> mPictureHold;
    KFRef<GameStartPreparation> mNewGamePreparation;

protected:
    // The story keys offered, taken once when the screen is made.
    KFArray mStories;
};
