#pragma once
// RulesGame: what the rules ask of the running game: the map being played, where a battle's
// enemies are met; the rules' face of the running game. The game screen's faces are one;
// without one the rules act as with no map.
// Not an engine object: the game screen's faces implement it beside their own base.
#include "game/world/RunningGame.h"

class Map;

class RulesGame : public virtual RunningGame {
public:
    // The running game when it is a rules game, or null.
    static RulesGame* currentGame();
    // Makes the game the running one; not retained; null when the game ends.
    static void setCurrentGame(RulesGame* game);

    // The map being played, or null.
    virtual Map* map() = 0;

    ~RulesGame() override = default;
};
