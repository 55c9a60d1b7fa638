/*
 * Picks the music and sounds around a battle and passes them to the shared AudioEngine. It keeps
 * no state: the map is looked up through the current MenuHost at each call, so the answer follows
 * whichever map is current.
 */
#include "game/menus/BattleMusic.h"

#include "app/audio/AudioEngine.h"
#include "game/menus/MenuHost.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/Combatant.h"
#include "game/world/Map.h"

namespace {
// A map that already plays this keeps it through its battles.
const char* const kBattleScreenMapMusic = "Battle.mp3";
} // namespace

BattleMusic::BattleMusic() : KFObject() {}

Map* BattleMusic::currentMap() const {
    MenuHost* game = MenuHost::currentHost();
    return game ? game->map() : nullptr;
}

bool BattleMusic::needsBattleMusic() const {
    Map* map = currentMap();
    // Without a host or a map there is no music to keep, so the answer is true.
    return !(map && map->backgroundMusic().isEqualToCString(kBattleScreenMapMusic));
}

void BattleMusic::playOpening() {
    if (needsBattleMusic()) {
        AudioEngine::sharedEngine()->stopMusic();
        AudioEngine::sharedEngine()->playSound(KFString("BattleBegin"));
    }
}

bool BattleMusic::playEnemyMusic(BattleCombatants* roster) {
    if (!roster || roster->enemies().count() == 0) {
        return false;
    }
    Combatant* first = static_cast<Combatant*>(roster->enemies().objectAtIndex(0));
    AudioEngine::sharedEngine()->playMusic(first->battleMusic());
    return true;
}

void BattleMusic::stopSounds() {
    AudioEngine::sharedEngine()->stopAllSounds();
}

void BattleMusic::resumeMapMusic() {
    // currentMap gives null both without a host and without a map; this check separates them, so
    // that only a running game has its music stopped below.
    if (!MenuHost::currentHost()) {
        return;
    }
    Map* map = currentMap();
    KFString music = map ? map->backgroundMusic() : KFString("");
    if (music.length() > 0) {
        AudioEngine::sharedEngine()->playMusic(music);
    } else {
        AudioEngine::sharedEngine()->stopMusic();
    }
}
