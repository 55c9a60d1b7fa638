#pragma once
// BattleViewController: the one screen on which battles are fought. It attaches a battle,
// hears its roster and owns the script handler that takes the battle's cues. So far it is
// the frame the battle calls into: the member input, the text box and the message mode
// come later and keep these operations.
#include "game/menus/ScriptableViewController.h"
#include "game/rules/BattleCombatantsListener.h"

class Actor;
class Battle;
class BattleCommandHandler;
class Combatant;
class Map;

class BattleViewController : public ScriptableViewController, public BattleCombatantsListener {
public:
    BattleViewController();
    explicit BattleViewController(const KFString& interfaceFile);
    BattleViewController(const BattleViewController&) = delete;
    BattleViewController& operator=(const BattleViewController&) = delete;

    // The one battle screen, made on first use over "Battle.kinterface"; never destroyed.
    static BattleViewController* sharedController();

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
    virtual void finishBattle();
    // Offers the command menu to the next member able to act; false when there is none.
    virtual bool beginNextMemberInput();
    virtual void endPartyInput();
    virtual void highlightMember(Combatant* member);
    // Message mode: the commands run and the texts show.
    virtual void showSkipMode();

    // What the end of a battle asks of the game around it, answered by the running game view
    // controller where it can.
    virtual bool hasGameViewController() const;
    virtual Actor* playerActor() const;
    virtual void moveCameraToActor(Actor* actor, float seconds);
    // The map on screen; none until the game view controller shows maps to the battle.
    virtual Map* currentMap() const;
    // A monster that joins walks beside the player; until the game view controller takes
    // companions the actor is only made.
    virtual void addCompanionActor(Actor* actor);
    // The game hears a monster that joined the party.
    virtual void listenToCapturedMonster(Combatant* monster);
    // The lost battle ends the game's run: the game view controller's death handling.
    virtual void killPlayer();

    // Not retained; the old battle is detached and the new one attached.
    void setBattle(Battle* battle);
    Battle* battle() const { return mBattle; }
    bool isFinishQueued() const { return mFinishQueued; }
    Combatant* currentMember() const { return mCurrentMember; }

    void viewWillAppear(bool animated) override;
    // Empties and unlocks the roster, detaches the battle and ends it, drops every cue.
    void viewDidDisappear(bool animated) override;
    KFString className() const override;

    ~BattleViewController() override;

private:
    Battle* mBattle;
    Combatant* mCurrentMember;
    bool mFinishQueued;
};
