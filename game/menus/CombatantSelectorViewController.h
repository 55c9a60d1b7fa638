#pragma once
// CombatantSelectorViewController: picks one combatant out of a list: a target in battle, or
// the member who receives an item or a spell. Where every candidate stands on screen (the
// enemies on the battle field) a selector button is laid over each: the first tap focuses,
// a second tap (or the current-combatant button over the text box) chooses. Otherwise a list
// shows one 40-point row per candidate. The answer (null: cancelled) goes to the delegate
// once the selector has gone.
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "game/rules/BattleCombatantsListener.h"
#include "game/world/ScriptableViewController.h"
#include "ui/KUTableView.h"

class BattleViewController;
class Combatant;
class CombatantListOverlayDelegate;
class KUButton;
class KULabel;

class CombatantSelectorViewController : public ScriptableViewController,
                                        public BattleCombatantsListener,
                                        public KUTableViewDataSource,
                                        public KUTableViewDelegate {
public:
    // The candidates are copied; with a battle screen the selector hears its roster.
    CombatantSelectorViewController(const KFArray& candidates, BattleViewController* battleViewController,
                                    bool acceptsPartyMembers, bool acceptsEnemies);
    CombatantSelectorViewController(const CombatantSelectorViewController&) = delete;
    CombatantSelectorViewController& operator=(const CombatantSelectorViewController&) = delete;

    void battleCombatantsDidChange(BattleCombatants* roster) override;
    void battleCombatantStatusDidChange(BattleCombatants*, Combatant*, u32) override {}
    void battleCombatantHitPointsDidChange(BattleCombatants*, Combatant*, s32) override {}
    void battleCombatantMagicPointsDidChange(BattleCombatants*, Combatant*, s32) override {}
    // Not retained.
    virtual void setDelegate(CombatantListOverlayDelegate* delegate);
    virtual CombatantListOverlayDelegate* delegate() const;
    // A copy: the caller may keep it while the selector changes its buttons.
    virtual KFRef<KFDictionary> combatantButtons() const;
    // In the button view's coordinates; unselected buttons whose place lies inside pulse
    // between gold and white. Null clears it.
    virtual void setHighlightRegion(const KFRect* region);
    virtual const KFRect* highlightRegion() const;
    virtual void setHeaderText(const KFString& text);
    virtual KFString headerText() const;
    virtual void setShowsStats(bool shows);
    virtual bool showsStats() const;
    virtual void setIncludesDead(bool includes);
    virtual bool includesDead() const;
    // The buttons whose origin lies in the rectangle (this controller's button view).
    virtual KFRef<KFArray> buttonsInRegion(KFRect region) const;
    // "Name", "Name A" when another candidate shares it, then " (Beat Up, Poison)".
    virtual KFString descriptionForCombatant(Combatant* combatant) const;

    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView*) override { return 1; }
    float heightOfRow(KUTableView*, s32) override { return 40.0f; }
    float widthOfColumn(KUTableView* table, s32) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidDeselectCoordinate(KUTableView*, KUTableCoordinate) override {}

    // Retained.
    void setUserInfo(KFObject* userInfo) override;
    KFObject* userInfo() const override;
    const KFArray& candidates() const { return mCandidates; }
    const KFArray& shownCombatants() const { return mShownCombatants; }
    Combatant* chosenCombatant() const { return mChosenCombatant; }
    KUView* combatantSelectorView() const { return mCombatantSelectorView; }
    KUView* combatantListView() const { return mCombatantListView; }
    KUTableView* combatantTableView() const { return mCombatantTableView; }
    // Whether every shown candidate has a place on screen for a button.
    bool canShowButtons() const;

    // The second screen stays put while a target is being chosen.
    bool canToggleSecondaryScreen() override { return false; }
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32, u32) override {}
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // A display plugged in or taken away while the selector stands: arranged again for the screen
    // it is on now, the candidate kept.
    void secondaryWindowDidAppear(KUWindow* window, bool animated) override;
    void secondaryWindowDidDisappear(KUWindow* window, bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void update(float elapsed) override;
    KFString className() const override;

    ~CombatantSelectorViewController() override;

private:
    void rebuildShownCombatants();
    KFRef<KFArray> allButtons() const;
    bool figureOf(Combatant* combatant, KUView** figure, KFPoint* point) const;
    // In combatantSelectorView's coordinates: where the candidate's arrow stands.
    bool positionForCombatant(Combatant* combatant, KFPoint* position) const;
    void placeButton(KUButton* button, Combatant* combatant, KFPoint position) const;
    void buildButtons();
    void showButtons();
    void placeButtonViewOnField();
    void setFieldTakesTaps(bool takes);
    void returnButtonView();
    void removeButtons();
    void showList();
    void hideList();
    enum Arrangement { Unarranged, ListAlone, ButtonsAlone, ButtonsAndList };
    Arrangement wantedArrangement() const;
    void arrangeForScreen();
    void arrangeAgain();
    Combatant* focusedCandidate() const;
    // Moves a part of the selector so that it lies within the selector, off its edges.
    void keepInsideSelector(KUView* part);
    void focusInitialCandidate();
    void selectRowOf(Combatant* combatant);
    void focusCombatant(Combatant* combatant);
    KFColor buttonColor(KUButton* button, KFPoint position) const;
    void finishWith(Combatant* combatant);
    KUButton* buttonForCombatant(Combatant* combatant) const;
    Combatant* combatantForButton(const KUButton* button) const;
    void deselectAllButtons();
    KFString statusText(Combatant* combatant) const;

    BattleViewController* mBattleViewController;
    // Where the button view stood before it moved onto the field on the main screen.
    KUView* mSavedSelectorParent;
    // Whether the field took input before the button view moved onto it.
    bool mFieldInputWasEnabled;
    bool mFieldTakesTaps;
    KUView* mCombatantSelectorView;
    KUView* mCombatantListView;
    KUTableView* mCombatantTableView;
    KUButton* mCurrentCombatantButton;
    KUButton* mDismissButton;
    KULabel* mHeaderLabel;
    KFArray mCandidates;
    KFArray mShownCombatants;
    KFDictionary mButtons;
    bool mAcceptsPartyMembers;
    bool mAcceptsEnemies;
    bool mIncludesDead;
    bool mShowsStats;
    bool mListShown;
    Arrangement mArrangement;
    KFString mHeaderText;
    KFRect mHighlightRegion;
    bool mHasHighlightRegion;
    Combatant* mChosenCombatant;
    CombatantListOverlayDelegate* mDelegate;
    KFRef<KFObject> mUserInfo;
};
