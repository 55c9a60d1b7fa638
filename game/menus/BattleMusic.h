#pragma once
// BattleMusic: what the battle screen plays. The battle opens with the "BattleBegin" jingle
// (the map's music stopped) and then plays the first enemy's battle music; a map that already
// plays "Battle.mp3" keeps it through its battles. When the screen has gone, the map's music
// comes back. The screen calls it as it appears and disappears; the victory asks it whether
// the battle brought its own music.
#include "foundation/KFObject.h"

class BattleCombatants;
class Map;

class BattleMusic : public KFObject {
public:
    BattleMusic();
    BattleMusic(const BattleMusic&) = delete;
    BattleMusic& operator=(const BattleMusic&) = delete;

    // False while the map on screen already plays "Battle.mp3".
    virtual bool needsBattleMusic() const;
    // The screen is about to appear: the map's music stops and the jingle plays, unless the map
    // keeps its battle music.
    virtual void playOpening();
    // The screen has appeared: the first enemy's battle music; false without enemies.
    virtual bool playEnemyMusic(BattleCombatants* roster);
    // The screen is going: its sounds stop.
    virtual void stopSounds();
    // The screen has gone: the map's music comes back; a map without music stays silent.
    // Nothing changes outside the game.
    virtual void resumeMapMusic();

    ~BattleMusic() override = default;

private:
    Map* currentMap() const;
};
