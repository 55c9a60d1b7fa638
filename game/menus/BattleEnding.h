#pragma once
// BattleEnding: the end of a battle as the screen sees it. It queues the end once per
// appearance (victory or defeat, as the roster stands), and answers what the end's commands
// ask of the game around the battle (the player, the camera, the map, a monster that joins,
// the lost battle's death) through the running game's menu host where there is one.
#include "foundation/KFObject.h"

class Actor;
class BattleViewController;
class Combatant;
class Map;

class BattleEnding : public KFObject {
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

    virtual bool hasGameViewController() const;
    virtual Actor* playerActor() const;
    virtual void moveCameraToActor(Actor* actor, float seconds);
    // The map on screen; none without a game.
    virtual Map* currentMap() const;
    // A monster that joins walks on the map behind the player, as a companion.
    virtual void addCompanionActor(Actor* actor);
    // The game hears a monster that joined the party: its health changes the text box's look.
    virtual void listenToCapturedMonster(Combatant* monster);
    // The lost battle ends the game's run: the game's death handling.
    virtual void killPlayer();

    ~BattleEnding() override = default;

private:
    BattleViewController* mScreen;
    bool mFinishQueued;
};
