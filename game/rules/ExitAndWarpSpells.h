#pragma once
// ExitAndWarpSpells: the exit and warp spells: whether the party may leave the current dungeon
// or warp to a town, and doing it. They belong to the game flow, which knows the running map
// and registers the one instance as the program starts; spells reach them only through the
// four calls below, which answer false in a program without it.
#include "foundation/KFString.h"

class Item;

class ExitAndWarpSpells : public KFObject {
public:
    // The registered instance, or null.
    static ExitAndWarpSpells* shared();
    // Retained; null forgets the one registered.
    static void setShared(ExitAndWarpSpells* spells);

    virtual bool canCastExit() = 0;
    virtual bool castExit() = 0;
    virtual bool canCastWarp() = 0;
    // The item is the one being used to warp, or null for the spell.
    virtual bool castWarp(Item* item) = 0;
};

bool canCastExit();
bool castExit();
bool canCastWarp();
bool castWarp(Item* item);
