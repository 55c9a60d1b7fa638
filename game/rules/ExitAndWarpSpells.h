#pragma once
// The exit and warp spells: whether the party may leave the current dungeon or warp to a
// town, and doing it. They belong to the game flow, which knows the running map; spells
// reach them only through these four calls.
class Item;

bool canCastExit();
bool castExit();
bool canCastWarp();
// The item is the one being used to warp, or null for the spell.
bool castWarp(Item* item);
