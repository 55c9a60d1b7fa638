#pragma once
// Battle: one turn-based fight. It owns its two sides, its command queue and the field its
// enemies stand on (given by the screen that first shows it), knows the battle screen that
// shows it (when one does), gathers the rewards of defeated enemies and runs the round cycle:
// party input, every combatant acting once by agility, then the judgement of the round. Every
// started battle sits in one process-wide list of live battles, which the game application
// steps once per update.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"

class BattleCombatants;
class BattleCommand;
class BattleCommandHandler;
class BattleField;
class BattleScreen;
class Combatant;
class Item;

enum BattleState {
    BattleStateIdle,
    BattleStateRoundPending,
    BattleStatePartyInput,
    BattleStateRoundRunning,
    BattleStateRoundOver,
};

class Battle : public KFObject {
public:
    Battle();
    Battle(const Battle&) = delete;
    Battle& operator=(const Battle&) = delete;

    // The live battles as a list the caller holds, so a battle may leave the live list (even be
    // released by it) while the caller walks what it was given. The list handed out is never
    // changed in place (a change publishes a new one), so handing it out costs no allocation.
    static KFRef<KFArray> allBattles();
    // The number that the next started battle takes.
    static u32 nextBattleID();

    virtual void setInescapable(bool inescapable);
    // The flag, or any enemy of the roster that may not be escaped.
    virtual bool isInescapable() const;
    virtual bool hasStarted() const;
    // The rewards are summed wide: however many enemies bring the most each, the tally never
    // wraps; the finish gives what the party takes of it.
    virtual void addExperience(s32 amount);
    virtual void setExperience(s64 amount);
    virtual s64 experience() const;
    virtual void addGold(s32 amount);
    virtual void setGold(s64 amount);
    virtual s64 gold() const;
    // A null item is ignored.
    virtual void addItem(Item* item);
    virtual void removeAllItems();
    // A copy: the caller may keep it while the battle's own list changes.
    virtual KFRef<KFArray> items() const;

    BattleCombatants* combatants() const { return mCombatants; }
    BattleCommandHandler* commandHandler() const { return mCommandHandler; }
    // Null until a screen gives the battle its field.
    BattleField* fieldController() const { return mFieldController; }
    // Retained; a field that is replaced is released.
    void setFieldController(BattleField* field);
    BattleScreen* viewController() const { return mViewController; }
    // Detaches any screen first; null leaves the battle without one.
    void setViewController(BattleScreen* controller);

    u32 battleID() const { return mBattleID; }
    BattleState state() const { return mState; }
    s32 stageTarget() const { return mStageTarget; }
    s32 stageCount() const { return mStageCount; }

    // Takes an ID and joins the live list; a started battle ignores a second start.
    void start();
    // Queues the opening line; the battle screen calls it when it has appeared.
    void showIntroduction();
    // The screen has no member left to choose a command for.
    void partyInputDone();
    void startRound();
    // Queues the next combatant's command, or ends the round; true when a command was queued.
    bool nextTurn();
    // One step: the field, the queue, then the round state.
    void update(float dt);
    // Removes the enemy views and leaves the live list (nothing when not in it).
    void end();

    KFString className() const override;

    ~Battle() override;

private:
    static KFString introductionLine(const KFArray& enemies);
    bool isOnScreen() const;
    void proceedFromRoundPending();
    void proceedFromPartyInput();
    void judgeRound();
    void removeDefendingBits();

    void appendLivingPartyMembersToTurnList();
    void appendShuffledEnemiesToTurnList();
    Combatant* nextActingCombatant() const;
    // A new command of the enemy's choice from its list (the script cue first), or null.
    void takeTurn(Combatant* actor);
    KFRef<BattleCommand> chosenEnemyCommand(Combatant* enemy);
    void aimCommand(BattleCommand* command, Combatant* actor);

    s32 mStageTarget;
    s32 mStageCount;
    KFRef<BattleCombatants> mCombatants;
    KFRef<BattleCommandHandler> mCommandHandler;
    KFRef<BattleField> mFieldController;
    BattleScreen* mViewController;
    u32 mBattleID;
    BattleState mState;
    bool mInescapable;
    s64 mExperience;
    s64 mGold;
    KFArray mItems;
    // The lists each round start walks, kept to be filled again the next round.
    KFRef<KFArray> mRoundMembers;
    KFRef<KFArray> mRoundEnemiesLeft;
    KFRef<KFArray> mRoundEnemiesShuffled;
};
