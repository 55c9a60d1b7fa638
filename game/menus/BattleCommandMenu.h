#pragma once
// BattleCommandMenu: the party's command input on the battle screen. Each member who can act
// gets the command menu in party order (attack, magic, item, defend, run, and back to an
// earlier member); the pressed button becomes a battle command, the spell list or the
// inventory picks what is cast or used, the target selection picks its target, and the
// finished command is stored on the member. After the last member the battle hears that the
// party's input is done. In message mode the commands are hidden and the skip button takes
// the presses, which go to the console. The battle reaches it through its screen
// (BattleScreen); the spell list and the inventory answer it as their delegate.
#include "foundation/KFObject.h"
#include "game/menus/InventoryViewControllerDelegate.h"
#include "game/menus/SpellListViewControllerDelegate.h"

class BattleCommand;
class BattleConsole;
class BattleStatusStrip;
class BattleTargetSelection;
class BattleViewController;
class KUButton;
class KUView;

class BattleCommandMenu : public KFObject,
                          public SpellListViewControllerDelegate,
                          public InventoryViewControllerDelegate {
public:
    // None is retained: the screen owns them all and presents the menu's lists.
    BattleCommandMenu(BattleViewController* screen, BattleConsole* console, BattleStatusStrip* strip,
                      BattleTargetSelection* targets);
    BattleCommandMenu(const BattleCommandMenu&) = delete;
    BattleCommandMenu& operator=(const BattleCommandMenu&) = delete;

    // The screen's buttons are found once its view is loaded; unloading forgets them.
    virtual void load();
    virtual void unload();
    // Command input is offered only from the end of the screen's appearance to its
    // disappearance; the end forgets the member choosing.
    virtual void setInputReady(bool ready);
    virtual bool isInputReady() const { return mInputReady; }

    virtual Combatant* currentMember() const { return mCurrentMember; }
    virtual void setCurrentMember(Combatant* member) { mCurrentMember = member; }
    // The member becomes the one choosing and is marked in the status strip; null marks nobody.
    virtual void highlightMember(Combatant* member);
    // Offers the command menu to the next member able to act; false when there is none.
    virtual bool beginNextMemberInput();
    virtual void endPartyInput();
    // The back action: the nearest earlier member who can act chooses again.
    virtual void previousMember();
    // The member choosing gets the command menu again (a choice cancelled or refused).
    virtual void offerCommands();
    // A refused choice said in the console with the commands put away, so that it is read:
    // the next confirm or cancel press, or a tap on the console, offers the commands again.
    virtual void showRefusal(const KFString& text);
    virtual bool isShowingRefusal() const { return mShowingRefusal; }
    // The member keeps the command and the next member chooses; after the last the battle
    // hears that the party's input is done.
    virtual void commandChosen(BattleCommand* command);
    virtual void showSpellList();
    virtual void showInventory();
    // Message mode: the commands hidden, the skip button shown and the screen given the keys.
    virtual void showSkipMode();
    // The commands and the back button put away while a target is chosen.
    virtual void hideCommands();

    // A command button's press (action event only); other senders do nothing.
    virtual void performAction(KFObject* sender, u32 controlEvents);
    // "negative" goes back while the back button shows, "positive" skips in message mode.
    virtual void keyDown(u32 keyCode);
    // Where the focus goes when the screen is offered it: the attack button in command mode,
    // else the skip button.
    virtual KUView* focusView() const;

    // The spell list's answers.
    void spellChosen(SpellListViewController* list, Spell* spell, Combatant* target) override;
    void spellListDismissed(SpellListViewController* list) override;
    // The inventory's answers; the battle screen equips nothing.
    void itemEquipped(InventoryViewController*, Item*, Combatant*) override {}
    void itemUsed(InventoryViewController* inventory, Item* item, Combatant* target) override;
    void inventoryDismissed(InventoryViewController* inventory) override;

    ~BattleCommandMenu() override = default;

private:
    void beginCommandInput(Combatant* member);
    bool endRefusal();
    bool canGoBack() const;
    void colourCommandTitles();
    void setViewShown(KUView* view, bool shown);
    void setEnemiesTakeInput(bool takes);
    void queueSimpleCommand(BattleCommand* command, const char* sound);

    BattleViewController* mScreen;
    BattleConsole* mConsole;
    BattleStatusStrip* mStrip;
    BattleTargetSelection* mTargets;
    Combatant* mCurrentMember;
    bool mInputReady;
    bool mShowingRefusal = false;
    KUView* mCommandView;
    KUView* mSkipButton;
    KUView* mBackView;
    KUView* mAttackButton;
    KUButton* mMagicButton;
    KUView* mItemButton;
    KUView* mDefendButton;
    KUView* mRunButton;
    KUView* mBackButton;
};
