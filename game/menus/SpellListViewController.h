#pragma once
// SpellListViewController: one combatant's spells with their cost, the highlighted spell's
// description and the member's points. The status menu opens it to cast in the field (the
// member buttons step through the party), the battle screen to cast in a turn. A mask of
// spell-type bits says which spells may be cast here; the others show at half grey. The
// spell picked goes to the owner, who casts it. While it lives the screen listens to its
// member, so a cast that spends points updates the labels at once.
#include "game/rules/CombatantListener.h"
#include "game/menus/CombatantListOverlayDelegate.h"
#include "game/world/ScriptableViewController.h"
#include "ui/KUTableView.h"

class BattleViewController;
class Combatant;
class KUButton;
class KULabel;
class Party;
class SpellListViewControllerDelegate;

class SpellListViewController : public ScriptableViewController,
                                public KUTableViewDataSource,
                                public KUTableViewDelegate,
                                public CombatantListOverlayDelegate,
                                public CombatantListener {
public:
    static constexpr u32 kFieldSpells = 256;
    static constexpr u32 kBattleSpells = 512;

    // Over "SpellList.kinterface", listing the combatant's spells.
    explicit SpellListViewController(Combatant* combatant);
    SpellListViewController(const SpellListViewController&) = delete;
    SpellListViewController& operator=(const SpellListViewController&) = delete;

    // Listens to the new combatant instead of the old; does not refresh.
    virtual void setCombatant(Combatant* combatant);
    void combatantStatusDidChange(Combatant*, u32) override {}
    void combatantHitPointsDidChange(Combatant* combatant, s32 change) override;
    void combatantMagicPointsDidChange(Combatant* combatant, s32 change) override;
    // Not retained.
    virtual void setDelegate(SpellListViewControllerDelegate* delegate);
    virtual SpellListViewControllerDelegate* delegate() const;
    virtual void setUsableSpellTypes(u32 types);
    virtual u32 usableSpellTypes() const;
    // Not retained.
    virtual void setBattleViewController(BattleViewController* controller);
    virtual BattleViewController* battleViewController() const;
    virtual void setAllowsCombatantSwitching(bool allows);
    virtual bool allowsCombatantSwitching() const;
    // Not retained.
    virtual void setParty(Party* party);
    virtual Party* party() const;
    virtual Combatant* combatant() const;
    // Step through the party's active members, wrapping at either end; a member no longer
    // active steps to the first one.
    virtual void previousCombatant();
    virtual void nextCombatant();
    // The member's name and points; with reloadTable the rows too, the first selected.
    virtual void refresh(bool reloadTable);

    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView* table) override;
    float heightOfRow(KUTableView* table, s32 row) override;
    float widthOfColumn(KUTableView* table, s32 column) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidDeselectCoordinate(KUTableView*, KUTableCoordinate) override {}

    // The list gives way to the battle field while a target is picked there.
    void combatantListWillAppear(CombatantSelectorViewController* selector) override;
    void combatantSelected(CombatantSelectorViewController* selector, Combatant* combatant) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool becomeFirstResponder() override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32, u32) override {}
    KFString className() const override;

    KUTableView* listTableView() const { return mListTableView; }
    KUButton* dismissButton() const { return mDismissButton; }
    KUButton* emptyButton() const { return mEmptyButton; }
    KUButton* previousCombatantButton() const { return mPreviousCombatantButton; }
    KUButton* nextCombatantButton() const { return mNextCombatantButton; }
    bool isClosing() const { return mClosing; }

    ~SpellListViewController() override;

private:
    void makeEmptyButton();
    void showMemberButtons();
    void close();
    void castRow(KUTableCell* cell);
    void stepMember(s32 direction);
    KUView* lookUp(const char* objectID) const;
    // Lays the design out in the page, the list as tall as the whole rows its panel holds: a
    // sliver of a further row would show under the rows in sight.
    void layOutPage();

    KUTableView* mListTableView;
    KUButton* mDismissButton;
    KULabel* mDescriptionLabel;
    KULabel* mCombatantNameLabel;
    KULabel* mCombatantStatusLabel;
    KUButton* mEmptyButton;
    KUButton* mPreviousCombatantButton;
    KUButton* mNextCombatantButton;
    bool mAllowsCombatantSwitching;
    u32 mUsableSpellTypes;
    BattleViewController* mBattleViewController;
    Combatant* mCombatant;
    Party* mParty;
    SpellListViewControllerDelegate* mDelegate;
    bool mClosing;
};
