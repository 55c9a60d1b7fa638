/*
 * Turns the end of a battle into a list of commands, with the reward lines first and the dismissal
 * last, and hands it to finish. The spoils travel through running totals on the Battle:
 * defeatRemainingEnemies adds to them, then appendRewards reads them, pays them out and clears
 * them, so the two must keep that order. A defeat, or a command without a battle, yields the
 * dismissal alone.
 */
#include "game/rules/BattleFinishCommand.h"

#include "app/audio/AudioEngine.h"
#include "foundation/KFRef.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleDismissCommand.h"
#include "game/rules/BattleScreen.h"
#include "game/rules/BattleSurroundings.h"
#include "game/rules/Combatant.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/LevelUpResult.h"
#include "game/rules/Party.h"
#include "game/rules/Spell.h"
#include "game/world/Map.h"

namespace {

// Reward lines wait for the player.
const float kRewardSeconds = 0.0f;
const float kCameraSeconds = 1.0f;

// Pairs a line's format with the LevelUpResult field it prints, so that one loop can announce all
// the gains. The field is an s32, so the format must hold exactly one %d.
struct Gain {
    const char* format;
    s32 LevelUpResult::*amount;
};

// The order of the rows is the order in which the player reads the gains.
const Gain kGains[] = {
    {"Strength up %d", &LevelUpResult::strengthGain},
    {"Agility up %d", &LevelUpResult::agilityGain},
    {"Intelligence up %d", &LevelUpResult::intelligenceGain},
    {"Vitality up %d", &LevelUpResult::vitalityGain},
    {"Luck up %d", &LevelUpResult::luckGain},
    {"Hit Points up %d", &LevelUpResult::maximumHitPointsGain},
    {"Magic Points up %d", &LevelUpResult::maximumMagicPointsGain},
};

} // namespace

BattleFinishCommand::BattleFinishCommand(BattleCommandHandler* handler, s32 partyDefeated)
    : BattleCommand(handler), mPartyDefeated(partyDefeated), mSmash(false) {}

void BattleFinishCommand::setSmash(bool smash) {
    mSmash = smash;
}

bool BattleFinishCommand::smash() const {
    return mSmash;
}

void BattleFinishCommand::execute() {
    auto lines = KFRef<KFArray>::adopt(new KFArray());
    Battle* battle = handler() ? handler()->battle() : nullptr;
    if (mPartyDefeated == 0 && battle) {
        if (mSmash) {
            showLine("SMAAAASH!!");
        }
        defeatRemainingEnemies(battle);
        appendRewards(lines, battle);
    }
    // Added last, so that the screen goes only after the reward lines. A value other than 0 is
    // cast unchanged, so it has to be a valid BattleOutcome.
    lines->addObject(KFRef<BattleCommand>::adopt(new BattleDismissCommand(
        handler(), mPartyDefeated == 0 ? BattleOutcomeWon : (BattleOutcome)mPartyDefeated)));
    finish(lines, false, false);
}

void BattleFinishCommand::defeatRemainingEnemies(Battle* battle) {
    // Captured and fled enemies have left the list; fallen ones are still on it.
    const KFArray& enemies = battle->combatants()->enemies();
    // Enemies already at 0 hit points and those still standing are rewarded alike, as this is
    // where the list's experience, gold and drops are added to the battle.
    for (u32 i = 0; i < enemies.count(); i++) {
        Combatant* enemy = static_cast<Combatant*>(enemies.objectAtIndex(i));
        enemy->setHitPoints(0);
        enemy->incrementDefeatCount();
        battle->addExperience(enemy->experienceReward());
        battle->addGold(enemy->goldReward());
        battle->addItem(enemy->itemToDrop());
    }
}

void BattleFinishCommand::appendRewards(KFArray* lines, Battle* battle) {
    moveCameraToPlayer();
    s64 experience = battle->experience();
    s64 gold = battle->gold();
    KFRef<KFArray> items = battle->items();
    // With no spoils at all there are no lines and no jingle, and the music plays on; the camera
    // has already been sent to the player.
    if (experience <= 0 && gold <= 0 && items->count() == 0) {
        return;
    }
    Party* party = Party::sharedParty();
    appendLine(lines,
               KFString::stringWithFormat("The party earned %lld experience and %lld gold pieces!", (long long)experience,
                                          (long long)gold),
               kRewardSeconds);
    // The spoils cannot wait for room: what the purse has none for is left behind, and said.
    s64 left = party && gold > (s64)party->goldRoom() ? gold - (s64)party->goldRoom() : 0;
    // Example: 500 gold with room for 300 leaves 200 behind and adds 300; with room for 500 or
    // more nothing is left. The earned line above still names the full 500.
    if (party) {
        party->addGold(gold - left);
    }
    if (left > 0) {
        appendLine(lines,
                   KFString::stringWithFormat("The purse is full: %lld gold pieces were left behind!", (long long)left),
                   kRewardSeconds);
    }
    // Comes before the loop over the items, so the level-up lines show ahead of the finds. The
    // result only chooses the jingle.
    bool levelledUp = shareExperience(lines, experience);
    for (u32 i = 0; i < items->count(); i++) {
        appendFoundItem(lines, party, static_cast<Item*>(items->objectAtIndex(i)));
    }
    // Cleared only once everything is paid out, so that the same spoils cannot be paid a second
    // time from this battle.
    battle->setExperience(0);
    battle->setGold(0);
    battle->removeAllItems();
    playJingle(levelledUp);
}

void BattleFinishCommand::appendFoundItem(KFArray* lines, Party* party, Item* item) {
    // addItem does the storing as well as the test: its false picks the line about the full bag.
    // Without a party it is not called and the plain line shows.
    const char* format = !party || party->inventory()->addItem(item) ? "The party found a %s!"
                                                                     : "The party found a %s, but the bag is full!";
    appendLine(lines, KFString::stringWithFormat(format, textOf(item->name())), kRewardSeconds);
}

// Gathers the eligible members first, because the size of a share depends on how many there are.
// The fallen and those without a next level take no part, which leaves larger shares for the
// others.
bool BattleFinishCommand::shareExperience(KFArray* lines, s64 experience) {
    BattleCombatants* roster = combatants();
    auto eligible = KFRef<KFArray>::adopt(new KFArray());
    const KFArray& members = roster->partyMembers();
    for (u32 i = 0; i < members.count(); i++) {
        Combatant* member = static_cast<Combatant*>(members.objectAtIndex(i));
        if (member->isAlive() && member->hasNextLevel()) {
            eligible->addObject(member);
        }
    }
    // Nobody to share with, or nothing (a negative reward would wrap to a huge share).
    if (experience <= 0 || eligible->count() == 0) {
        return false;
    }
    // A share past what experience counts would only saturate there.
    s64 whole = experience / (s64)eligible->count();
    // The division drops the remainder: 100 points among 3 members give 33 each, and 1 is lost. A
    // single member due 3000000000 gets 2147483647, the most an s32 holds.
    s32 share = whole > 0x7fffffff ? 0x7fffffff : (s32)whole;
    bool levelledUp = false;
    for (u32 i = 0; i < eligible->count(); i++) {
        Combatant* member = static_cast<Combatant*>(eligible->objectAtIndex(i));
        // What the member knew before: a level may teach a spell again, which is no news.
        auto known = KFRef<KFArray>::adopt(new KFArray());
        // Copied before addExperience runs, since afterwards the member's own list could no longer
        // tell old spells from new ones.
        if (member->spells()) {
            known->addObjectsFromArray(*member->spells(), false);
        }
        LevelUpResult result = member->addExperience(share);
        // The member's experience already includes the share here. Reaching the threshold carried
        // by the result counts as a level-up; below it the member gets no lines.
        if ((u32)member->experience() >= result.experienceForNextLevel) {
            levelledUp = true;
            appendLevelUpLines(lines, member, result, *known);
        }
    }
    return levelledUp;
}

void BattleFinishCommand::appendLevelUpLines(KFArray* lines, Combatant* member, const LevelUpResult& result,
                                             KFArray& known) {
    appendLine(lines,
               KFString::stringWithFormat("%s has reached level %d!", textOf(member->displayName()), member->level()),
               kRewardSeconds);
    for (const Gain& gain : kGains) {
        s32 amount = result.*gain.amount;
        // Attributes that did not grow get no line.
        if (amount > 0) {
            appendLine(lines, KFString::stringWithFormat(gain.format, amount), kRewardSeconds);
        }
    }
    for (u32 i = 0; i < result.learnedSpells.count(); i++) {
        Spell* spell = static_cast<Spell*>(result.learnedSpells.objectAtIndex(i));
        if (known.containsObject(spell)) {
            continue;
        }
        // Remembering the spell as it is announced keeps one that appears twice in learnedSpells
        // from being announced twice.
        known.addObject(spell);
        appendLine(lines, KFString::stringWithFormat("Learned %s", textOf(spell->name())), kRewardSeconds);
    }
}

void BattleFinishCommand::playJingle(bool levelledUp) {
    BattleSurroundings* game = surroundings();
    Map* map = game ? game->currentMap() : nullptr;
    // A map whose own music is the battle's keeps it playing.
    if (map && map->backgroundMusic().isEqualToString("Battle.mp3")) {
        return;
    }
    // The music stops first, so that the jingle is not played over it. One member's level-up is
    // enough for the level-up jingle.
    AudioEngine::sharedEngine()->stopMusic();
    AudioEngine::sharedEngine()->playSound(levelledUp ? "BattleWonLevelUp" : "BattleWon");
}

void BattleFinishCommand::moveCameraToPlayer() {
    BattleSurroundings* game = surroundings();
    Actor* player = game ? game->playerActor() : nullptr;
    // A player is found only through a game, so this check covers both pointers.
    if (player) {
        game->moveCameraToActor(player, kCameraSeconds);
    }
}

KFString BattleFinishCommand::className() const {
    return KFString("BattleFinishCommand");
}

BattleFinishCommand::~BattleFinishCommand() {}
