#pragma once
// BattleViewController: the one screen on which battles are fought. It attaches a battle,
// hears its roster and owns the script handler that takes the battle's cues. Its top
// controller ("BattleTop") holds the background and the enemy row, which the screen shows
// through a duplicate above its own views; the status strip names up to four members and
// marks the one choosing; message mode hides the commands and offers the skip button. In
// command mode each member who can act picks a command, its spell or item on the spell list
// or the inventory, and its target on the combatant selector (the input part lives in
// BattleViewControllerInput.cpp).
#include "game/menus/InventoryViewControllerDelegate.h"
#include "game/menus/SpellListViewControllerDelegate.h"
#include "game/rules/BattleScreen.h"
#include "game/menus/CombatantListOverlayDelegate.h"
#include "game/world/ScriptableViewController.h"

class Actor;
class Battle;
class BattleCommand;
class BattleCommandHandler;
class BattleFieldController;
class Combatant;
class CombatantSelectorViewController;
class KUButton;
class TextboxOverlayViewController;
class Item;
class KGTexture;
class KUImageView;
class KULabel;
class KUView;
class KUWindow;
class Map;
class Spell;
class SpellListViewController;

class BattleViewController : public ScriptableViewController,
                             public BattleScreen,
                             public CombatantListOverlayDelegate,
                             public SpellListViewControllerDelegate,
                             public InventoryViewControllerDelegate {
public:
    BattleViewController();
    explicit BattleViewController(const KFString& interfaceFile);
    BattleViewController(const BattleViewController&) = delete;
    BattleViewController& operator=(const BattleViewController&) = delete;

    // The one battle screen, made on first use over "Battle.kinterface".
    static BattleViewController* sharedController();
    // The shared screen if one was made or set, else null (nothing is made).
    static BattleViewController* existingSharedController();
    // Retains the screen and releases the one it replaces; null makes a new one on the next use.
    // Tests put the screen they found back after one laid out under their own window and bundles.
    static void setSharedController(BattleViewController* controller);
    // A button without images of its own is a bare tap area: its image views would otherwise
    // paint it white over what it covers (the console, the text box).
    static void clearImageBackgrounds(KUView* button);

    void battleCombatantsDidChange(BattleCombatants* roster) override;
    void battleCombatantStatusDidChange(BattleCombatants* roster, Combatant* combatant,
                                        u32 previousStatus) override;
    void battleCombatantHitPointsDidChange(BattleCombatants* roster, Combatant* combatant,
                                           s32 change) override;
    void battleCombatantMagicPointsDidChange(BattleCombatants* roster, Combatant* combatant,
                                             s32 change) override;

    virtual BattleCombatants* battleCombatants() const;
    virtual BattleCommandHandler* commandHandler() const;
    // Empties the queue and queues the end of the battle, at most once per appearance.
    void finishBattle() override;
    // Offers the command menu to the next member able to act; false when there is none.
    bool beginNextMemberInput() override;
    void endPartyInput() override;
    // The back action: the nearest earlier member who can act chooses again.
    virtual void previousMember();
    // The member keeps the command and the next member chooses; after the last the battle
    // hears that the party's input is done.
    virtual void commandChosen(BattleCommand* command);
    // The enemy selector for a hostile command, else the party selector; always shown, even
    // for a single candidate. The selector holds the command as its user info.
    virtual void chooseTarget(BattleCommand* command, bool allowsDeadTargets);
    virtual void showSpellList();
    virtual void showInventory();
    // The selector's answers.
    void combatantHighlighted(CombatantSelectorViewController* selector, Combatant* combatant) override;
    void combatantSelected(CombatantSelectorViewController* selector, Combatant* combatant) override;
    // The spell list's answers.
    void spellChosen(SpellListViewController* list, Spell* spell, Combatant* target) override;
    void spellListDismissed(SpellListViewController* list) override;
    // The inventory's answers; the battle screen equips nothing.
    void itemEquipped(InventoryViewController*, Item*, Combatant*) override {}
    void itemUsed(InventoryViewController* inventory, Item* item, Combatant* target) override;
    void inventoryDismissed(InventoryViewController* inventory) override;
    // The command buttons (action event only) and the keys: "negative" goes back, "positive"
    // skips in message mode; keys go no further.
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32, u32) override {}
    // Hands the focus on: the last presented child, else the attack button in command mode,
    // else the skip button; the screen itself never keeps it.
    bool becomeFirstResponder() override;
    void highlightMember(Combatant* member) override;
    // Message mode: the commands run and the texts show.
    void showSkipMode() override;

    // The controller whose view holds the enemy field (loads the view): the top controller,
    // or the screen itself without one.
    KUViewController* enemyController() override;
    // False while the map on screen already plays "Battle.mp3": the battle then keeps it and
    // neither stops it nor plays "BattleBegin".
    virtual bool needsBattleMusic() const;
    // Retained; shown by the background view once the view is loaded.
    virtual void setBackgroundImage(KGTexture* texture);
    KGTexture* backgroundImage() const { return mBackgroundTexture; }
    // A skip press: the current command is skipped when it may be; a second press within
    // 0.2 s is ignored.
    virtual void continueOrSkip();
    // Name and "H:%d\nM:%d" of each member in the four slots; empty slots stay empty.
    virtual void refreshStatusLabels();
    // The name label of the member's slot in the status strip; null for anyone else.
    virtual KUView* statusPlaceOfMember(Combatant* member) const;
    // What the end of a battle asks of the game around it, answered by the running game view
    // controller where it can.
    bool hasGameViewController() const override;
    Actor* playerActor() const override;
    void moveCameraToActor(Actor* actor, float seconds) override;
    // The map on screen; none until the game view controller shows maps to the battle.
    Map* currentMap() const override;
    // A monster that joins walks on the map behind the player, as a companion.
    void addCompanionActor(Actor* actor) override;
    // The game hears a monster that joined the party: its health changes the text box's look.
    void listenToCapturedMonster(Combatant* monster) override;
    // The lost battle ends the game's run: the game view controller's death handling.
    void killPlayer() override;

    // What the battle asks of its screen (BattleScreen) beside the above.
    KUViewController* screenController() override { return this; }
    ScriptCaller* scriptHandler() const override;
    void dismiss(bool animated) override;
    void showConsoleText(const KFString& text, float letterDuration, float autoAdvanceTime) override;

    // Not retained; the old battle is detached and the new one attached. A battle without a
    // field is given one (a BattleFieldController), which it keeps.
    void setBattle(Battle* battle) override;
    Battle* battle() const override { return mBattle; }
    // The shown battle's field; null without a battle or when its field is of another kind.
    BattleFieldController* fieldController() const;
    bool isFinishQueued() const { return mFinishQueued; }
    Combatant* currentMember() const { return mCurrentMember; }
    CombatantSelectorViewController* selector() const { return mSelector; }
    // The console's text box: never presented, its container lives in "consoleView".
    TextboxOverlayViewController* textbox() const { return mTextbox; }
    // The console has shown all of its line: nothing left to reveal, scroll or turn. A screen
    // without a console (its view not loaded, or no "consoleView") has nothing to show.
    bool isConsoleFinished() const override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The enemy field moves into the game view while a second window shows this screen, and
    // back when that window goes.
    void secondaryWindowDidAppear(KUWindow* window, bool animated) override;
    void secondaryWindowDidDisappear(KUWindow* window, bool animated) override;
    // Steps the console's text box and the top controller too: neither is presented.
    void update(float elapsed) override;
    // Empties and unlocks the roster, detaches the battle and ends it, drops every cue.
    void viewDidDisappear(bool animated) override;
    KFString className() const override;

    ~BattleViewController() override;

    ScriptableViewController* topController() const { return mTopController; }
    bool isInputReady() const { return mInputReady; }
    float skipDelay() const { return mSkipDelay; }

private:
    void placeBattleTop(bool attach, bool animated);
    KUView* fieldHost();
    void colourCommandTitles();
    void setAutoBattleTimeScale(float scale);
    void resumeMapMusic();
    void syncFieldGraphicsMode();
    void beginCommandInput(Combatant* member);
    bool canGoBack() const;
    void dropSelector();
    void placeTextbox();
    void answerTarget(BattleCommand* command, Combatant* target);
    void nameBackgroundForEnemies();
    void giveField(Battle* battle);
    void detachField(Battle* battle);
    void attachFieldToView();
    KUView* lookUp(const char* objectID) const;
    bool slotLabels(u32 slot, KULabel** nameLabel, KULabel** statusLabel) const;
    void setViewShown(KUView* view, bool shown);

    Battle* mBattle;
    Combatant* mCurrentMember;
    bool mFinishQueued;
    bool mInputReady;
    float mSkipDelay;
    ScriptableViewController* mTopController;
    KGTexture* mBackgroundTexture;
    KUImageView* mBackgroundView;
    KUView* mEnemyViewContainer;
    KUView* mCommandView;
    KUView* mSkipButton;
    KUView* mBackView;
    KUView* mAttackButton;
    KUButton* mMagicButton;
    KUView* mItemButton;
    KUView* mDefendButton;
    KUView* mRunButton;
    KUView* mBackButton;
    KUView* mTextboxContainer;
    TextboxOverlayViewController* mTextbox;
    CombatantSelectorViewController* mSelector;
};
