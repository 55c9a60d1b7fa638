#pragma once
// StatusOverlayViewController: the pause menu of the running game, presented on the second
// screen when the player opens the menu. A party panel (up to four members with name, level,
// points and a walking sprite), the gold and the play time, and a row of mode buttons whose
// pages (equipment, a member's statistics, options, quest log, bestiary...) open inside the
// page view, one mode at a time. Heal all spends the party's healing magic on every member;
// field casts and items used from the pages report their effect in a text box over the map.
// "Save and Quit" leaves the game, saved automatically or (after a second question) not.
#include "foundation/KFString.h"
#include "game/menus/InventoryViewControllerDelegate.h"
#include "game/menus/ListOverlayDelegate.h"
#include "game/menus/SpellListViewControllerDelegate.h"
#include "game/menus/CombatantListOverlayDelegate.h"
#include "ui/KUAlertViewDelegate.h"
#include "ui/KUViewController.h"

class BestiaryViewController;
class Combatant;
class CombatantStatusViewController;
class EquipmentViewController;
class InventoryViewController;
class Item;
class KUButton;
class KULabel;
class ListOverlayViewController;
class OptionsViewController;
class QuestLogViewController;
class Spell;
class SpellListViewController;
class TextboxOverlayViewController;

class StatusOverlayViewController : public KUViewController,
                                    public InventoryViewControllerDelegate,
                                    public SpellListViewControllerDelegate,
                                    public ListOverlayDelegate,
                                    public CombatantListOverlayDelegate,
                                    public KUAlertViewDelegate {
public:
    // "Status.kinterface"; the selected member is the shared party's first active one.
    StatusOverlayViewController();
    StatusOverlayViewController(const StatusOverlayViewController&) = delete;
    StatusOverlayViewController& operator=(const StatusOverlayViewController&) = delete;

    // Plays the mode's animator state and puts its title in the screen label ("main" and any
    // mode without a title leave the label empty).
    virtual void showMode(const char* mode);
    // The play time as hours:minutes:seconds, written only when its text changes.
    virtual void updatePlayTimeLabel();
    // The party panel, the gold and the play time.
    virtual void refreshStatus();

    // The pages. Each returns the open page when it is already the newest; otherwise every
    // page goes and the new one is presented in the page view.
    virtual InventoryViewController* openInventory();
    virtual SpellListViewController* openSpellList(Combatant* combatant);
    virtual EquipmentViewController* openEquipment(Combatant* combatant);
    virtual CombatantStatusViewController* openCombatantStatus(Combatant* combatant);
    virtual OptionsViewController* openOptions();
    virtual QuestLogViewController* openQuestLog();
    virtual BestiaryViewController* openBestiary();
    // With no page up the menu leaves; otherwise every page goes.
    virtual void close();

    // Casts in the field: on the target, or on every active member without one. A spell not
    // usable on the target is refused with "sfxMenuInvalid", and a healing spell on a member
    // with nothing to mend says so ("Harlo is already at full health!"). The result goes into
    // the box given as a further page, or into a new box; the box is returned.
    virtual TextboxOverlayViewController* castSpellInField(Spell* spell, Combatant* caster, Combatant* target,
                                                           TextboxOverlayViewController* textbox);
    // Antidote for the poisoned, then the healing spells, strongest first, on every member.
    virtual void healAll();

    // "Save and Quit": "Quick save" or "Quit without save", the latter asked once more. A quick
    // save that did not land keeps the game and offers "Retry" or "Quit without save".
    virtual void showQuitList();
    void listOverlayDidSelectIndex(ListOverlayViewController* list, s32 entryIndex) override;
    void listOverlayDidCancel(ListOverlayViewController* list) override;
    bool isQuickSaveInFlight() const { return mQuickSaveInFlight; }

    // A spell picked in the spell list: cast at once, or after a member is chosen for it.
    void spellChosen(SpellListViewController* list, Spell* spell, Combatant* target) override;
    void spellListDismissed(SpellListViewController*) override {}
    // A piece put on from the inventory opens the equipment page.
    void itemEquipped(InventoryViewController* inventory, Item* item, Combatant* combatant) override;
    // A consumable used in the field: its spell on the target, reported in a text box.
    void itemUsed(InventoryViewController* inventory, Item* item, Combatant* target) override;
    void inventoryDismissed(InventoryViewController*) override {}

    // The log button's alert: the quest log or the bestiary.
    void willDismissWithButtonIndex(KUAlertView* alert, int index) override;
    // Cancelled, the alert leaves the focus on the log button.
    void didDismissWithButtonIndex(KUAlertView* alert, int index) override;
    // A member chosen for a field spell (the selector's user info holds the spell and caster).
    void combatantSelected(CombatantSelectorViewController* selector, Combatant* combatant) override;

    Combatant* selectedCombatant() const { return mSelectedCombatant; }
    KUButton* currentModeButton() const { return mCurrentModeButton; }
    KUView* pageView() const { return mPageView; }
    ListOverlayViewController* quitList() const { return mQuitList; }
    ListOverlayViewController* confirmList() const { return mConfirmList; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void willDismissViewController(KUViewController* child, bool animated) override;
    // A quit list that goes without ending the game gives the focus back to "Save and Quit".
    void didDismissViewController(KUViewController* child, bool animated) override;
    bool becomeFirstResponder() override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32, u32) override {}
    // Also goes on with a quick save once it has landed (the game ends) or failed.
    void update(float elapsed) override;
    KFString className() const override;

    ~StatusOverlayViewController() override;

private:
    void startQuickSave(ListOverlayViewController* list);
    void finishQuickSaveIfDone();
    template <class Page> Page* topPage() const;
    // Every page goes; the page's mode is shown and the page presented in their place, and the
    // creator's reference released.
    void presentPage(KUViewController* page, const char* mode);
    void refreshMemberSlot(u32 slot);
    void showMemberSprite(KUView* parent, Combatant* member);
    void showLogAlert();
    ListOverlayViewController* presentList(const char* title, const char* first, const char* second);
    void showPageViewOverMainList();
    void chooseTargetForSpell(Spell* spell, Combatant* caster);
    void forgetChildren();
    // Whether the cast took place; the box is replaced by the one the message went to.
    bool castInField(Spell* spell, Combatant* caster, Combatant* target, TextboxOverlayViewController** textbox);
    bool healMember(Combatant* member, TextboxOverlayViewController** textbox);
    void moveFocusBetweenGroups(u32 keyCode);

    Combatant* mSelectedCombatant;
    KULabel* mMoneyLabel;
    KULabel* mTimeLabel;
    KUView* mPageView;
    KUButton* mItemsButton;
    KUButton* mMagicButton;
    KUButton* mEquipmentButton;
    KUButton* mHealAllButton;
    KUButton* mQuitButton;
    KUButton* mOptionsButton;
    KULabel* mScreenLabel;
    KUButton* mCurrentModeButton;
    KUButton* mCombatantButtons[4];
    KUButton* mDismissButton;
    KUButton* mBackButton;
    KUButton* mOpenButton;
    KUButton* mLogButton;
    // The two quit lists while they are up (not retained; cleared when they answer).
    ListOverlayViewController* mQuitList;
    ListOverlayViewController* mConfirmList;
    // The quit list leaving with the game going on, whose going hands the focus back to the
    // quit button (only compared, never used).
    KUViewController* mListLeavingToQuitButton;
    // A quick save in flight, and the list it was chosen from while that is still up (not
    // retained; cleared when it goes).
    bool mQuickSaveInFlight = false;
    ListOverlayViewController* mQuickSaveList = nullptr;
    // The seconds the time label shows; below zero until it shows any.
    long long mShownSeconds;
    // While a new page sends the others away: their going is no return to the main list.
    bool mReplacingPages;
};
