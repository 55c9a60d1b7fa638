/*
 * Joins two sides of a party for scripts: Party holds who is a member and who is active, and
 * MapActors holds the actors that walk for them. Adding or removing a combatant changes both
 * sides, while the player and companion functions touch the map side alone. Each function reads
 * its arguments first, clears the Lua stack, then acts, so an argument needed later must be copied
 * out before the clearing. The party and the game can each be absent, and both are tested before
 * use.
 */
#include "game/flow/ScriptPartyFunctions.h"

#include "foundation/KFDictionary.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/ScriptActorFunctions.h"
#include "game/flow/ScriptArguments.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"

using namespace ScriptArguments;

namespace {

GameViewController* game() {
    return GameViewController::sharedController();
}

// Every element must be a Combatant, since the cast is unchecked. The identifiers keep the order
// of the members.
int pushIdentifiers(lua_State* state, const KFArray& members) {
    auto identifiers = KFRef<KFArray>::adopt(new KFArray());
    for (u32 i = 0; i < members.count(); i++)
        identifiers->addObject(static_cast<Combatant*>(members.objectAtIndex(i))->identifier());
    pushScriptArray(state, identifiers);
    return 1;
}

// The actor handed in, when it is a live actor of the running game.
Actor* gameActor(lua_State* state, int index) {
    // The handle's type is not enough: the actor must also be in the current map's list. A result
    // that is not null therefore proves that game() exists, and callers go on to use it without
    // testing again.
    Actor* actor = scriptObjectAt<Actor>(state, index);
    return actor && game() && game()->mapActors()->actors().containsObject(actor) ? actor : nullptr;
}

// The actor joins the companions; with the game's cap of them following already, the call ends
// with an error instead.
int follow(lua_State* state, Actor* actor) {
    game()->mapActors()->addCompanionActor(actor);
    // Whether the actor was taken is read back from the companion list.
    if (game()->mapActors()->companions().indexOfObject(actor) == KFNotFound)
        return luaL_error(state, "more than %d companions would follow the player", int(MapActors::kCompanionCap));
    return 0;
}

} // namespace

namespace ScriptPartyFunctions {

int setPlayerActor(lua_State* state) {
    Actor* actor = gameActor(state, 1);
    bool cameraFollows = passed(state, 2) ? boolean(state, 2) : true;
    lua_settop(state, 0);
    if (actor)
        game()->mapActors()->setPlayerActor(actor, cameraFollows);
    return 0;
}

int playerActor(lua_State* state) {
    lua_settop(state, 0);
    return pushObject(state, game() ? game()->mapActors()->playerActor() : nullptr);
}

int activeCombatantIDs(lua_State* state) {
    lua_settop(state, 0);
    Party* party = Party::sharedParty();
    // Without a party the script gets nil, which it can tell from the array of a party with nobody
    // active.
    return party ? pushIdentifiers(state, party->activeCombatants()) : pushNil(state);
}

int inactiveCombatantIDs(lua_State* state) {
    lua_settop(state, 0);
    Party* party = Party::sharedParty();
    if (!party)
        return pushNil(state);
    auto inactive = KFRef<KFArray>::adopt(new KFArray());
    KFArray keys = party->allCombatants().allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        // The checked cast drops any entry that is not a Combatant, which pushIdentifiers relies
        // on. With A, B and C in the party and A active, B and C are collected.
        Combatant* member = dynamic_cast<Combatant*>(party->allCombatants().objectForKey(keys.objectAtIndex(i)));
        if (member && !party->activeCombatants().containsObject(member))
            inactive->addObject(member);
    }
    return pushIdentifiers(state, *inactive);
}

int combatantPropertiesForID(lua_State* state) {
    KFString identifier = string(state, 1);
    // An omitted flag means the reserve. Only the chosen list is searched, with no fallback to the
    // other.
    bool active = passed(state, 2) && boolean(state, 2);
    lua_settop(state, 0);
    Party* party = Party::sharedParty();
    Combatant* member = !party ? nullptr
                        : active ? party->activeCombatantWithIdentifier(identifier)
                                 : party->reserveCombatantWithIdentifier(identifier);
    if (!member)
        return pushNil(state);
    KFDictionary properties = member->stateDictionary();
    pushScriptDictionary(state, &properties);
    return 1;
}

int combatantNameForID(lua_State* state) {
    KFString identifier = string(state, 1);
    lua_settop(state, 0);
    Party* party = Party::sharedParty();
    Combatant* member = party ? party->combatantWithIdentifier(identifier) : nullptr;
    return member ? pushString(state, member->displayName()) : pushNil(state);
}

// Activates the member; a member without an actor of the script's gets a companion spawned at
// the player's tile from its own sprite.
int addCombatant(lua_State* state) {
    KFString identifier = string(state, 1);
    // Kept apart from the actor itself: a script that passes an unusable handle gets its member
    // activated, but no companion is spawned in its place.
    bool hasActor = passed(state, 2);
    Actor* actor = hasActor ? gameActor(state, 2) : nullptr;
    lua_settop(state, 0);
    Party* party = Party::sharedParty();
    Combatant* member = party ? dynamic_cast<Combatant*>(party->allCombatants().objectForKey(identifier)) : nullptr;
    if (!member)
        return 0;
    party->setCombatantActive(member, true);
    Actor* player = game() ? game()->mapActors()->playerActor() : nullptr;
    if (!hasActor && player) {
        // The companion it makes is an actor made for the script, as spawnActor's is.
        ScriptSandbox::chargeEngineWork(state, 0, 0, 1);
        actor = spawnActorAt(member->actor(), player->location());
    }
    if (actor && game())
        return follow(state, actor);
    return 0;
}

// The member's companion ("companion<position>") stays on the map for the script to move or
// destroy, and is handed back.
int removeCombatant(lua_State* state) {
    KFString identifier = string(state, 1);
    lua_settop(state, 0);
    Party* party = Party::sharedParty();
    Combatant* member = party ? dynamic_cast<Combatant*>(party->allCombatants().objectForKey(identifier)) : nullptr;
    if (!member)
        return pushNil(state);
    // The position must be read before the member is deactivated below, because it names the
    // companion: the second active member has position 1 and so "companion1". A member who is not
    // active fails the count test and has no companion looked up.
    u32 position = party->activeCombatants().indexOfObject(member);
    bool active = position < party->activeCombatants().count();
    Actor* companion = active && game() ? game()->mapActors()->actorWithID(KFString::stringWithFormat("companion%u", position)) : nullptr;
    if (companion)
        game()->mapActors()->removeCompanionActor(companion);
    party->setCombatantActive(member, false);
    return pushObject(state, companion);
}

int addCompanionActor(lua_State* state) {
    Actor* actor = gameActor(state, 1);
    lua_settop(state, 0);
    if (actor)
        return follow(state, actor);
    return 0;
}

int removeCompanionActor(lua_State* state) {
    Actor* actor = gameActor(state, 1);
    lua_settop(state, 0);
    if (actor)
        game()->mapActors()->removeCompanionActor(actor);
    return 0;
}

int removeAllCompanionActors(lua_State* state) {
    lua_settop(state, 0);
    if (game())
        game()->mapActors()->removeAllCompanionActors();
    return 0;
}

int actorsWithCombatantID(lua_State* state) {
    KFString identifier = string(state, 1);
    // Unless the script passes false, only companions are searched.
    bool companionsOnly = passed(state, 2) ? boolean(state, 2) : true;
    lua_settop(state, 0);
    if (!game())
        return pushNil(state);
    KFRef<KFArray> actors = game()->mapActors()->actorsWithCombatantID(identifier, companionsOnly);
    lua_createtable(state, int(actors->count()), 0);
    for (u32 i = 0; i < actors->count(); i++) {
        pushScriptHandle(state, actors->objectAtIndex(i));
        // Lua arrays start at 1, so element 0 goes to slot 1. Storing pops the handle, which
        // leaves the table on top for the next round and as the result.
        lua_rawseti(state, -2, int(i + 1));
    }
    return 1;
}

} // namespace ScriptPartyFunctions
