#include "game/flow/ScriptBattleFunctions.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/KolvexApplication.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFRef.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptOverlayFunctions.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/rules/RandomSource.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "graphics/KGTexture.h"

namespace {

bool isExplicitBackground(const KFString& background) {
    return background.length() > 0 && !background.isEqualToCString("automatic");
}

// The tile the battle happens on: the player's, else the camera's, else (0, 0). Anything no
// int holds counts as off the map.
void battleTile(GameViewController* game, int* x, int* y) {
    KFVector3 at = KFMakeVector3(0, 0, 0);
    if (Actor* player = game->mapActors()->playerActor())
        at = player->location();
    else if (Camera* camera = game->camera())
        at = camera->location();
    *x = std::isfinite(at.x) && std::fabs(at.x) < 1.0e9f ? int(at.x) : -1;
    *y = std::isfinite(at.y) && std::fabs(at.y) < 1.0e9f ? int(at.y) : -1;
}

// One group of the region's enemy set, picked with rand: an entry that is a name is one
// enemy, an entry that is a list is a group.
KFRef<KFArray> randomEnemyGroup(GameViewController* game) {
    auto names = KFRef<KFArray>::adopt(new KFArray());
    Map* map = game->mapActors()->map();
    int x = 0;
    int y = 0;
    battleTile(game, &x, &y);
    KFObject* set = map ? map->enemySetAt(x, y) : nullptr;
    if (!set || set->objectType() != KFObjectTypeArray)
        return names;
    KFArray* groups = static_cast<KFArray*>(set);
    if (groups->count() == 0)
        return names;
    KFObject* group = groups->objectAtIndex(RandomSource::pick(groups->count()));
    if (group->objectType() == KFObjectTypeArray)
        names->addObjectsFromArray(*static_cast<KFArray*>(group), false);
    else if (group->objectType() == KFObjectTypeString)
        names->addObject(group);
    return names;
}

KFString automaticBackground(GameViewController* game) {
    int x = 0;
    int y = 0;
    battleTile(game, &x, &y);
    Map* map = game->mapActors()->map();
    KFDictionary properties = map ? map->tilePropertiesAt(x, y) : KFDictionary();
    KFObject* name = properties.objectForKey("battleBackground");
    if (name && name->objectType() == KFObjectTypeString)
        return *static_cast<KFString*>(name);
    return KFString("Field");
}

// The map actor that stands for a party member, if any.
Actor* actorForMember(GameViewController* game, Combatant* member) {
    const KFArray& actors = game->mapActors()->actors();
    for (u32 i = 0; i < actors.count(); i++) {
        Actor* actor = static_cast<Actor*>(actors.objectAtIndex(i));
        if (actor->combatant() == member)
            return actor;
    }
    return nullptr;
}

// The monster on the map, when one started the battle, is the first enemy's actor: its cues
// choose that enemy's commands and hear the battle's end.
// The enemies' records, in order; false, with the damaged-file report for the first record
// that does not load, when one does not: a battle with a generic stand-in would show no enemy
// and leave Attack without a target.
bool loadEnemies(const KFArray& names, KFArray* enemies) {
    for (u32 i = 0; i < names.count(); i++) {
        KFString file = KFString::stringWithFormat("Enemy%s.plist", names.objectAtIndex(i)->description().cString());
        KFString path = KFEnvironment::sharedEnvironment()->pathForResource(file);
        auto enemy = KFRef<Combatant>::adopt(new Combatant(path.isNull() ? file : path));
        bool loaded = enemy->loadedFromFile();
        if (loaded)
            enemies->addObject(enemy);
        enemy = nullptr;
        if (!loaded) {
            if (KolvexApplication* application = KolvexApplication::existingSharedApplication())
                application->damagedFileAlert(path.isNull() ? file : path);
            return false;
        }
    }
    return true;
}

void addEnemies(BattleCombatants* roster, const KFArray& enemies, Actor* monster) {
    for (u32 i = 0; i < enemies.count(); i++)
        roster->addEnemy(static_cast<Combatant*>(enemies.objectAtIndex(i)), i == 0 ? monster : nullptr);
}

// How many more enemies the battle on the screen takes (a whole battle's worth without one).
u32 enemyRoom(BattleViewController* screen) {
    Battle* battle = screen->battle();
    u32 count = battle ? battle->combatants()->enemies().count() : 0;
    return count < BattleCombatants::kEnemyCap ? BattleCombatants::kEnemyCap - count : 0;
}

KFRef<KFArray> firstNames(const KFArray& names, u32 count) {
    if (names.count() <= count)
        return KFRef<KFArray>::adopt(new KFArray(names));
    auto first = KFRef<KFArray>::adopt(new KFArray());
    for (u32 i = 0; i < count; i++)
        first->addObject(names.objectAtIndex(i));
    return first;
}

// A name, "random" (none: the region picks), a list of names, or nothing.
KFRef<KFArray> enemyNamesArgument(lua_State* state) {
    auto names = KFRef<KFArray>::adopt(new KFArray());
    if (lua_gettop(state) < 1 || lua_isnil(state, 1))
        return names;
    if (lua_type(state, 1) == LUA_TSTRING) {
        KFString name = scriptNameArgument(state, 1);
        if (!name.isEqualToCString("random"))
            names->addObject(name);
        return names;
    }
    *names = scriptArrayAt(state, 1);
    for (u32 i = 0; i < names->count(); i++) {
        KFObject* entry = names->objectAtIndex(i);
        // Each name goes into a file name, and a table's text could be megabytes long.
        if (entry->objectType() == KFObjectTypeArray || entry->objectType() == KFObjectTypeDictionary)
            luaL_error(state, "an enemy is named by text, not by a table");
        if (entry->objectType() == KFObjectTypeString)
            checkScriptName(state, *static_cast<KFString*>(entry));
    }
    return names;
}

} // namespace

BattleViewController* showBattleWithEnemies(const KFArray& names, const KFString& background, Actor* monster) {
    GameViewController* game = GameViewController::sharedController();
    KUViewController* host = overlayHostController();
    if (!game || !host || game->transitions()->transition())
        return nullptr;
    bool explicitBackground = isExplicitBackground(background);
    if (!(names.count() > 0 && explicitBackground) && !game->mapActors()->playerActor())
        return nullptr;
    BattleViewController* screen = BattleViewController::sharedController();
    // A battle screen without its interface would stay up empty until the program ends: no
    // battle starts, the player is told which file, and the game goes on where it was.
    if (!KolvexApplication::screenLoads(screen))
        return nullptr;
    // A battle already full takes no more; only as many as it has room for are read.
    u32 room = enemyRoom(screen);
    if (room == 0)
        return nullptr;
    auto enemies = KFRef<KFArray>::adopt(new KFArray());
    KFRef<KFArray> picked = names.count() > 0 ? firstNames(names, room) : firstNames(*randomEnemyGroup(game), room);
    if (!loadEnemies(*picked, enemies))
        return nullptr;
    Battle* battle = screen->battle();
    bool isNew = battle == nullptr;
    // A new battle is held here until it has started, whatever its start does with the screen.
    KFRef<Battle> newBattle;
    if (isNew) {
        newBattle.resetAdopting(new Battle());
        battle = newBattle;
        screen->setBattle(battle);
    }
    KFString backgroundName = explicitBackground ? background : automaticBackground(game);
    KFString image = KFString::stringWithFormat("BattleBackground_%s.png", backgroundName.cString());
    screen->setBackgroundImage(KGTexture::textureNamed(image));
    BattleCombatants* roster = battle->combatants();
    if (Party* party = Party::sharedParty()) {
        const KFArray& members = party->activeCombatants();
        for (u32 i = 0; i < members.count(); i++) {
            Combatant* member = static_cast<Combatant*>(members.objectAtIndex(i));
            roster->addPartyMember(member, actorForMember(game, member));
        }
    }
    addEnemies(roster, *enemies, names.count() > 0 ? monster : nullptr);
    if (!screen->parentViewController())
        host->presentViewController(screen, true);
    if (isNew) {
        battle->start();
        newBattle = nullptr;
    }
    return screen;
}

int ScriptBattleFunctions::showBattle(lua_State* state) {
    KFRef<KFArray> names = enemyNamesArgument(state);
    KFString background("automatic");
    if (lua_gettop(state) >= 2 && lua_type(state, 2) == LUA_TSTRING)
        background = scriptNameArgument(state, 2);
    Actor* monster = lua_gettop(state) >= 3 ? scriptObjectAt<Actor>(state, 3) : nullptr;
    lua_settop(state, 0);
    // The battle screen, when it opens, and each enemy read from its file (as many as the
    // battle has room for; a random battle reads at least one).
    BattleViewController* shared = BattleViewController::sharedController();
    if (!shared->parentViewController())
        ScriptOverlayFunctions::admitScreen(state, overlayHostController());
    else
        ScriptSandbox::chargeEngineWork(state, 0, 1);
    u32 room = enemyRoom(shared);
    ScriptSandbox::chargeEngineWork(state, 0, 0, names->count() > 0 ? std::min(names->count(), room) : 1);
    BattleViewController* screen = showBattleWithEnemies(*names, background, monster);
    if (screen)
        pushScriptValue(state, screen);
    else
        lua_pushnil(state);
    return 1;
}
