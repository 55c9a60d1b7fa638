#pragma once
// RulesGame: what the rules ask of the running game: the map being played, where a battle's
// enemies are met. The script side's game (ScriptGame) is one and makes itself the current
// game with its own; without one the rules act as with no map.
// Not an engine object: the game screen implements it beside its own base.
class Map;

class RulesGame {
public:
    // The running game, or null.
    static RulesGame* currentGame();
    // Not retained; null when the game ends.
    static void setCurrentGame(RulesGame* game);

    // The map being played, or null.
    virtual Map* map() = 0;

    virtual ~RulesGame() = default;
};
