#pragma once
// BattleEnding: the end of a battle as the screen sees it. It queues the end once per
// appearance (victory or defeat, as the roster stands), and is the game around the battle
// that the end's commands reach through the screen (BattleScreen::surroundings): the player,
// the camera, the map, a monster that joins, the lost battle's death, answered by the running
// game's menu host where there is one.
#include "foundation/KFObject.h"
#include "game/rules/BattleSurroundings.h"

class BattleViewController;

class BattleEnding : public KFObject, public BattleSurroundings {
public:
    // The screen is not retained: its battle's queue takes the end.
    explicit BattleEnding(BattleViewController* screen);
    BattleEnding(const BattleEnding&) = delete;
    BattleEnding& operator=(const BattleEnding&) = delete;

    // Empties the queue and queues the end of the battle, at most once per appearance.
    virtual void finishBattle();
    virtual bool isFinishQueued() const { return mFinishQueued; }
    // A new appearance may queue its own end.
    virtual void reset() { mFinishQueued = false; }

    bool hasGameViewController() const override;
    Actor* playerActor() const override;
    void moveCameraToActor(Actor* actor, float seconds) override;
    Map* currentMap() const override;
    void addCompanionActor(Actor* actor) override;
    void listenToCapturedMonster(Combatant* monster) override;
    // The game's death handling.
    void killPlayer() override;

    ~BattleEnding() override = default;

private:
    BattleViewController* mScreen;
    bool mFinishQueued;
};
