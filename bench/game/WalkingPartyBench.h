#pragma once
// What the walking-frame benchmarks share: a party of three (the map makes the first the player
// and the others its companions), the player's endless square walk, and one frame of the game
// and the second screen (a step of both controllers, their views' update and draw).
#include "foundation/KFDictionary.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/SecondaryViewController.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"
#include "render/KCDrawingFunctions.h"
#include "ui/KUView.h"

namespace walkingbench {

const float kStep = 1.0f / 60;

inline void addParty() {
    for (const char* name : {"Harlo", "Wren", "Bram"}) {
        KFDictionary state;
        state.setStringForKey(KFString(name), KFString("name"));
        state.setStringForKey(KFString("Harlo"), KFString("actor"));
        state.setIntForKey(20, KFString("maximumHitPoints"));
        Combatant* member = new Combatant();
        member->restoreState(&state);
        Party::sharedParty()->addCombatant(member, true);
        member->release();
    }
}

// `side` tiles right, down, left and up, again and again; a step starts when the last ends.
struct SquareWalk {
    int side;
    int leg = 0;
    int stepsOnLeg = 0;

    explicit SquareWalk(int tiles) : side(tiles) {}

    void step(GameViewController* game) {
        static const float directions[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        Actor* player = game->mapActors()->playerActor();
        if (!player || player->isMoving() || player->pathNodes())
            return;
        game->movement()->movePlayer(true, KFMakeVector3(directions[leg][0], directions[leg][1], 0), kStep);
        if (++stepsOnLeg == side) {
            stepsOnLeg = 0;
            leg = (leg + 1) % 4;
        }
    }
};

inline void frame(GameViewController* game, SecondaryViewController* secondary) {
    game->update(kStep);
    secondary->update(kStep);
    game->view()->update(kStep);
    secondary->view()->update(kStep);
    game->view()->draw();
    secondary->view()->draw();
    // The frame ends as the main loop's does before its swap: what the batch still holds is drawn.
    finishPendingDraws();
}

} // namespace walkingbench
