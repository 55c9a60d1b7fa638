// What a battle costs per step: a headless round of four members against eight enemies, all
// fighting, with every line skipped as a press would (CPU and allocations per turn); a battle
// stepped while its line waits for the player; and the application's walk of the live
// battles. The last two must allocate nothing in steady state.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFTimer.h"
#include "game/GameBenchScope.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleFightCommand.h"
#include "game/rules/BattleTextCommand.h"
#include "game/rules/Combatant.h"
#include "support/AllocationCount.h"

namespace {

const float kStep = 1.0f / 60.0f;

Combatant* combatantFromText(const std::string& json) {
    KFData data(json.data(), (u32)json.size());
    KFDictionary* state = dictionaryWithPropertyListData(&data);
    Combatant* combatant = new Combatant();
    combatant->restoreState(state);
    state->release();
    return combatant;
}

std::string record(const std::string& name, int agility, const char* more) {
    return "{\"name\": \"" + name + "\", \"agility\": " + std::to_string(agility) +
           ", \"maximumHitPoints\": 30000, \"strength\": 30, \"vitality\": 10" + more + "}";
}

// Off screen, with no audio device needed.
void quietAudio() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

void reportPer(benchmark::State& state, u64 before, double units, const char* name) {
    state.counters[name] = units > 0 ? double(benchEngineAllocationCount() - before) / units : 0;
}

// A fight that never ends: everybody is healed before each round.
class EndlessFight {
public:
    EndlessFight() : mBattle(new Battle()) {
        for (int i = 0; i < 4; i++) {
            mMembers.push_back(combatantFromText(record("Member" + std::to_string(i), 20 + i * 10, "")));
            mBattle->combatants()->addPartyMember(mMembers.back(), nullptr);
        }
        for (int i = 0; i < 8; i++) {
            mEnemies.push_back(combatantFromText(record("Enemy" + std::to_string(i), 5 + i * 10,
                                                        ", \"battleCommands\": [{\"action\": \"fight\"}]")));
            mBattle->combatants()->addEnemy(mEnemies.back(), nullptr);
        }
        mBattle->start();
        mBattle->showIntroduction();
        press();
    }
    ~EndlessFight() {
        mBattle->end();
        mBattle->release();
        for (Combatant* c : mMembers) {
            c->release();
        }
        for (Combatant* c : mEnemies) {
            c->release();
        }
    }

    // One round; the number of turns taken.
    int playRound() {
        for (size_t i = 0; i < mMembers.size(); i++) {
            mMembers[i]->setHitPoints(30000, true);
            BattleFightCommand* fight =
                new BattleFightCommand(mBattle->commandHandler(), KFString("$sourceName attacks."));
            fight->setSourceCombatant(mMembers[i]);
            fight->setTargetCombatant(mEnemies[i * 2]);
            mMembers[i]->setBattleCommand(fight);
            fight->release();
        }
        for (Combatant* enemy : mEnemies) {
            enemy->setHitPoints(30000, true);
        }
        mBattle->partyInputDone();
        step();
        int presses = 0;
        while (mBattle->state() == BattleStateRoundRunning || mBattle->state() == BattleStateRoundOver) {
            press();
            presses++;
        }
        step();
        // Four members and seven of the eight enemies act each round.
        return 11;
    }

    Battle* battle() const { return mBattle; }

private:
    void step() {
        KFTimer::updateTimers(kStep);
        mBattle->update(kStep);
    }
    void press() {
        if (BattleCommand* current = mBattle->commandHandler()->currentCommand()) {
            current->skip();
        }
        step();
    }

    Battle* mBattle;
    std::vector<Combatant*> mMembers;
    std::vector<Combatant*> mEnemies;
};

} // namespace

// Every sound a fight's turns may play.
const char* const kBattleSounds[] = {"sfxPunch1", "sfxPunch2", "sfxPunch3", "sfxMiss1", "sfxMiss2", "sfxMiss3",
                                     "sfxMiss4", "sfxCast", "sfxPlayerDeath", "sfxEnemyDeath", "sfxPoisonDamage",
                                     "sfxRegenerate", "sfxRunAway"};

static void BattleTurnFourMembersAgainstEightEnemies(benchmark::State& state) {
    quietAudio();
    std::srand(1);
    // From the state every game benchmark starts from: the rules' chances (hits, critical
    // blows) drawn from one seed, and the sound engine made, whose sounds a turn plays (alone,
    // the first sound would make it).
    GameBenchScope scope;
    EndlessFight fight;
    fight.playRound();
    // The battle's sounds are the game's aliases, which no application filled here: each is a
    // file the game lacks, named once at its first play. Each is played before the count, so
    // that its naming (an alert, where an earlier benchmark left an application to show one)
    // falls in no measured turn, whichever sounds the warming round happened to play.
    for (const char* name : kBattleSounds) {
        AudioEngine::sharedEngine()->playSound(KFString(name));
    }
    u64 before = benchEngineAllocationCount();
    double turns = 0;
    for (auto _ : state) {
        turns += fight.playRound();
    }
    state.SetItemsProcessed((int64_t)turns);
    state.counters["turnsPerIteration"] = 11;
    reportPer(state, before, turns, "allocationsPerTurn");
}
BENCHMARK(BattleTurnFourMembersAgainstEightEnemies);

static void BattleUpdateWhileALineWaits(benchmark::State& state) {
    quietAudio();
    Battle* battle = new Battle();
    battle->start();
    BattleTextCommand* line =
        new BattleTextCommand(battle->commandHandler(), KFString("Waiting for the player."), 0);
    battle->commandHandler()->addCommand(line);
    line->release();
    // Warm: the timers' first walk sets up what later walks reuse.
    KFTimer::updateTimers(kStep);
    battle->update(kStep);
    u64 before = benchEngineAllocationCount();
    for (auto _ : state) {
        KFTimer::updateTimers(kStep);
        battle->update(kStep);
    }
    reportPer(state, before, (double)state.iterations(), "allocations");
    battle->end();
    battle->release();
}
BENCHMARK(BattleUpdateWhileALineWaits);

static void WalkOfThreeLiveBattles(benchmark::State& state) {
    quietAudio();
    std::vector<Battle*> battles;
    for (int i = 0; i < 3; i++) {
        battles.push_back(new Battle());
        battles.back()->start();
    }
    u64 before = benchEngineAllocationCount();
    for (auto _ : state) {
        KFRef<KFArray> live = Battle::allBattles();
        for (u32 i = 0; i < live->count(); i++) {
            static_cast<Battle*>(live->objectAtIndex(i))->update(kStep);
        }
    }
    reportPer(state, before, (double)state.iterations(), "allocations");
    for (Battle* battle : battles) {
        battle->end();
        battle->release();
    }
}
BENCHMARK(WalkOfThreeLiveBattles);
