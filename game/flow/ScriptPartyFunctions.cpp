#include "game/flow/ScriptPartyFunctions.h"

#include "foundation/KFDictionary.h"
#include "game/flow/GameViewController.h"
#include "game/flow/ScriptActorFunctions.h"
#include "game/flow/ScriptArguments.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"

using namespace ScriptArguments;

namespace {

GameViewController* game() {
    return GameViewController::sharedController();
}

int pushIdentifiers(lua_State* state, const KFArray& members) {
    KFArray identifiers;
    for (u32 i = 0; i < members.count(); i++)
        identifiers.addObject(static_cast<Combatant*>(members.objectAtIndex(i))->identifier());
    pushScriptArray(state, &identifiers);
    return 1;
}

// The actor handed in, when it is a live actor of the running game.
Actor* gameActor(lua_State* state, int index) {
    Actor* actor = scriptObjectAt<Actor>(state, index);
    return actor && game() && game()->actors().containsObject(actor) ? actor : nullptr;
}

} // namespace

namespace ScriptPartyFunctions {

int setPlayerActor(lua_State* state) {
    Actor* actor = gameActor(state, 1);
    bool cameraFollows = passed(state, 2) ? boolean(state, 2) : true;
    lua_settop(state, 0);
    if (actor)
        game()->setPlayerActor(actor, cameraFollows);
    return 0;
}

int playerActor(lua_State* state) {
    lua_settop(state, 0);
    return pushObject(state, game() ? game()->playerActor() : nullptr);
}

int activeCombatantIDs(lua_State* state) {
    lua_settop(state, 0);
    Party* party = Party::sharedParty();
    return party ? pushIdentifiers(state, party->activeCombatants()) : pushNil(state);
}

int inactiveCombatantIDs(lua_State* state) {
    lua_settop(state, 0);
    Party* party = Party::sharedParty();
    if (!party)
        return pushNil(state);
    KFArray inactive;
    KFArray keys = party->allCombatants().allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        Combatant* member = dynamic_cast<Combatant*>(party->allCombatants().objectForKey(keys.objectAtIndex(i)));
        if (member && !party->activeCombatants().containsObject(member))
            inactive.addObject(member);
    }
    return pushIdentifiers(state, inactive);
}

int combatantPropertiesForID(lua_State* state) {
    KFString identifier = string(state, 1);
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

} // namespace ScriptPartyFunctions
