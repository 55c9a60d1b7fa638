#pragma once
// BattleSurroundings: what the end of a battle asks of the game around its screen: whether a
// game runs, the player's actor, the camera, the map, a monster that joins as a companion and
// is listened to, and the player's death after a lost battle. The battle screen hands it out
// (BattleScreen::surroundings); the victory, the escape and the dismissal call it. The rules
// name only this; the screen's part that implements it is an engine object.
class Actor;
class Combatant;
class Map;

class BattleSurroundings {
public:
    virtual bool hasGameViewController() const = 0;
    virtual Actor* playerActor() const = 0;
    virtual void moveCameraToActor(Actor* actor, float seconds) = 0;
    // The map on screen; none without a game.
    virtual Map* currentMap() const = 0;
    // A monster that joins walks on the map behind the player, as a companion.
    virtual void addCompanionActor(Actor* actor) = 0;
    // The game hears a monster that joined the party: its health changes the text box's look.
    virtual void listenToCapturedMonster(Combatant* monster) = 0;
    // The lost battle ends the game's run.
    virtual void killPlayer() = 0;

    virtual ~BattleSurroundings() = default;
};
