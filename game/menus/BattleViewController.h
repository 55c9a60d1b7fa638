#pragma once
// BattleViewController: the one screen on which battles are fought. It keeps the screen's
// life (load, appear, update, disappear), attaches a battle and hears its roster, and owns the
// script handler that takes the battle's cues. The work is done by its collaborators, each
// reached directly by those who need it:
// - BattleStage: the top controller ("BattleTop": background, enemy row), the enemy field and
//   the layout at each window shape;
// - BattleConsole: the text box of the battle's lines and the skip button's presses;
// - BattleStatusStrip: names and points of up to four members, the one choosing marked;
// - BattleCommandMenu: the command menu per member, spells and items (BattleTargetSelection
//   picks the targets);
// - BattleMusic: the jingle, the battle music and the map's music afterwards;
// - BattleEnding: the end of the battle queued once, and what it asks of the game around it.
// What the rules ask of the screen (BattleScreen) is answered by these.
#include "foundation/KFRef.h"
#include "game/rules/BattleScreen.h"
#include "game/world/ScriptableViewController.h"

class BattleCommandHandler;
class BattleCommandMenu;
class BattleConsole;
class BattleEnding;
class BattleMusic;
class BattleStage;
class BattleStatusStrip;
class BattleTargetSelection;
class KGTexture;
class KUView;
class KUWindow;
class TextboxOverlayViewController;

class BattleViewController : public ScriptableViewController, public BattleScreen {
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

    // The collaborators, owned by the screen for its whole life.
    BattleStage* stage() const { return mStage; }
    BattleConsole* console() const { return mConsole; }
    BattleStatusStrip* statusStrip() const { return mStatusStrip; }
    BattleCommandMenu* commandMenu() const { return mCommandMenu; }
    BattleTargetSelection* targetSelection() const { return mTargetSelection; }
    BattleMusic* music() const { return mMusic; }
    BattleEnding* ending() const { return mEnding; }

    // The view with that object ID in the screen's view; null while the view is not loaded.
    KUView* viewWithObjectID(const char* objectID) const;
    virtual BattleCombatants* battleCombatants() const;
    virtual BattleCommandHandler* commandHandler() const;
    // The console's text box: never presented, its container lives in "consoleView".
    TextboxOverlayViewController* textbox() const;
    // Retained by the stage; shown by the background view once the view is loaded.
    virtual void setBackgroundImage(KGTexture* texture);
    // False while the map on screen already plays "Battle.mp3": the battle then keeps it and
    // neither stops it nor plays "BattleBegin".
    virtual bool needsBattleMusic() const;

    // The roster's changes: the strip, the field, the text box's look and the damage flash.
    void battleCombatantsDidChange(BattleCombatants* roster) override;
    void battleCombatantStatusDidChange(BattleCombatants* roster, Combatant* combatant,
                                        u32 previousStatus) override;
    void battleCombatantHitPointsDidChange(BattleCombatants* roster, Combatant* combatant,
                                           s32 change) override;
    void battleCombatantMagicPointsDidChange(BattleCombatants* roster, Combatant* combatant,
                                             s32 change) override;

    // What the battle and its commands ask of their screen (BattleScreen), each answered by the
    // collaborator that owns it.
    KUViewController* screenController() override { return this; }
    // Not retained; the old battle is detached and the new one attached. A battle without a
    // field is given one (a BattleFieldController), which it keeps.
    void setBattle(Battle* battle) override;
    Battle* battle() const override { return mBattle; }
    ScriptCaller* scriptHandler() const override;
    void dismiss(bool animated) override;
    bool beginNextMemberInput() override;
    void endPartyInput() override;
    void highlightMember(Combatant* member) override;
    void finishBattle() override;
    void showConsoleText(const KFString& text, float letterDuration, float autoAdvanceTime) override;
    bool isConsoleFinished() const override;
    void showSkipMode() override;
    KUViewController* enemyController() override;
    // The ending answers what the end asks of the game around the battle.
    BattleSurroundings* surroundings() override;

    // The command buttons and keys go to the command menu; keys go no further.
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32, u32) override {}
    // Hands the focus on: the last presented child, else the command menu's focus; the screen
    // itself never keeps it.
    bool becomeFirstResponder() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The enemy field moves into the game view while a second window shows this screen, and
    // back when that window goes.
    void secondaryWindowDidAppear(KUWindow* window, bool animated) override;
    void secondaryWindowDidDisappear(KUWindow* window, bool animated) override;
    // Steps the console and the stage too: neither is presented.
    void update(float elapsed) override;
    // Empties and unlocks the roster, detaches the battle and ends it, drops every cue.
    void viewDidDisappear(bool animated) override;
    KFString className() const override;

    ~BattleViewController() override;

private:
    void makeCollaborators();
    void setAutoBattleTimeScale(float scale);
    void markInescapable(BattleCombatants* roster);
    void rosterPointsChanged();
    void endShownBattle();

    Battle* mBattle;
    // Made in this order and ended in the reverse, the members' own.
    KFRef<BattleStage> mStage;
    KFRef<BattleConsole> mConsole;
    KFRef<BattleStatusStrip> mStatusStrip;
    KFRef<BattleTargetSelection> mTargetSelection;
    KFRef<BattleCommandMenu> mCommandMenu;
    KFRef<BattleMusic> mMusic;
    KFRef<BattleEnding> mEnding;
};
