// The demo's enemies in real battles: each kind of their commands on the battle screen of a
// running game, fought to the end; the Lantern Wraith's plan and cues from the cavern's battle
// script; a monster caught in a net that joins, walks with the party and is heard by the game;
// the camera's way back to the player after a victory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "foundation/KFTimer.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptOverlayFunctions.h"
#include "game/flow/ScriptWorldTestSupport.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleDefendCommand.h"
#include "game/rules/BattleFightCommand.h"
#include "game/rules/BattleRunCommand.h"
#include "game/rules/BattleUseCommand.h"
#include "game/menus/BattleCommandMenu.h"
#include "game/menus/BattleConsole.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Inventory.h"
#include "game/rules/RuleTables.h"
#include "game/rules/TextboxImageSet.h"
#include "support/BattleTestSupport.h"
#include "game/rules/RandomSource.h"
#include "support/ScriptStateTestSupport.h"

using scriptworldtest::ScriptWorldTest;

namespace {

typedef std::vector<std::string> Lines;
typedef std::function<BattleCommand*(BattleCommandHandler*, Combatant*)> Chooser;

const float kFrame = 1.0f / 60;

// The map's part: the real monster and capture functions, a player, and a chooser for a
// monster's commands that takes the first of the wanted action (and spell), else leaves the
// choice to chance.
const char* const kBattleScript =
    "import('MapObjects.lua') import('Rumble.lua') import('BattleCues.lua')\n"
    "player = spawnActor('Harlo', 3, 3) setPlayerActor(player)\n"
    "function pickWanted(actor, commands)\n"
    "  for _, c in ipairs(commands) do\n"
    "    if c.action == Wanted and (WantedSpell == nil or c.spell == WantedSpell) then return c end\n"
    "  end\n"
    "end\n";

// The text box's look of a running game, written down instead of loaded.
class RecordingImageSet : public TextboxImageSet {
public:
    bool isGameRunning() const override { return true; }
    void showRating(s32 rating) override { shown.push_back(rating); }
    std::vector<s32> shown;
};

class BattleContentTest : public ScriptWorldTest {
protected:
    void SetUp() override {
        ScriptWorldTest::SetUp();
        // The same rolls whatever ran before.
        RandomSource::sharedSource()->setSeed(7);
        // The one battle screen may still stand where an earlier game left it.
        putAwayBattleScreen();
        useChapterOneParty();
        ASSERT_TRUE(run(kBattleScript)) << mSink.joined();
        // The map's opening shutter goes first: no battle starts under a transition.
        for (int i = 0; i < 600 && mGame->transitions()->transition(); i++)
            frame();
        ASSERT_EQ(mGame->transitions()->transition(), nullptr);
        ASSERT_NE(mGame->mapActors()->playerActor(), nullptr);
    }
    void TearDown() override {
        putAwayBattleScreen();
        ScriptWorldTest::TearDown();
    }
    static void putAwayBattleScreen() {
        BattleViewController* screen = BattleViewController::sharedController();
        if (KUViewController* host = screen->parentViewController())
            host->dismissViewController(screen, false);
        if (Battle* battle = screen->battle()) {
            screen->setBattle(nullptr);
            battle->end();
        }
    }

    // The party the first chapter starts with, as the default saves give it.
    void useChapterOneParty() {
        std::string path = std::string(KVX_SOURCE_DIR) + "/resources/game/DefaultSaves.plist";
        KFDictionary* saves = dictionaryWithPropertyListFile(path.c_str(), false);
        ASSERT_NE(saves, nullptr);
        KFDictionary* story = dynamic_cast<KFDictionary*>(saves->objectForKey("Harlo1"));
        KFDictionary* saved = story ? dynamic_cast<KFDictionary*>(story->objectForKey("party")) : nullptr;
        ASSERT_NE(saved, nullptr);
        Party* party = new Party();
        party->restoreState(saved);
        Party::setSharedParty(party);
        party->release();
        saves->release();
    }
    Combatant* leader() const {
        return static_cast<Combatant*>(Party::sharedParty()->activeCombatants().objectAtIndex(0));
    }

    // The enemies of the file names on the battle screen over the test map; the monster actor
    // `foe` (made here) stands for the first and takes its cues.
    Battle* startBattle(const std::string& enemies, const char* wanted = nullptr, const char* spell = nullptr) {
        std::string choice = std::string("Wanted = ") + (wanted ? "'" + std::string(wanted) + "'" : "nil") +
                             " WantedSpell = " + (spell ? "'" + std::string(spell) + "'" : "nil") + "\n";
        EXPECT_TRUE(run(choice + "foe = spawnActor('Slime', 6, 3)\n"
                                 "setActorFunctionForCue(foe, 'pickWanted', 'onSelectBattleCommand')\n"
                                 "screen = showBattle(" +
                        enemies + ", 'Field', foe)"))
            << mSink.joined();
        Battle* battle = BattleViewController::sharedController()->battle();
        EXPECT_NE(battle, nullptr);
        EXPECT_EQ(BattleViewController::sharedController()->parentViewController(), overlayHostController());
        if (battle)
            battle->commandHandler()->setTextListener(&mLog);
        return battle;
    }

    // One frame of the game: the timers, the window, then every live battle.
    void frame() {
        KFTimer::updateTimers(kFrame);
        mWindow->update(kFrame);
        // A second screen's controller, when a game made one, is stepped on its own.
        KUViewController* host = overlayHostController();
        if (host && host != mGame) {
            host->update(kFrame);
            host->view()->update(kFrame);
        }
        KFRef<KFArray> live = Battle::allBattles();
        for (u32 i = 0; i < live->count(); i++)
            static_cast<Battle*>(live->objectAtIndex(i))->update(kFrame);
    }
    // Frames until the battle has left the live list, each member given the chooser's command
    // when the screen asks for it and the player pressing on every frame in between: a press
    // shows the console's line whole, the next one skips. False when it never ends.
    bool playToTheEnd(Battle* battle, const Chooser& choose, int frames = 30000) {
        for (int i = 0; i < frames; i++) {
            if (!Battle::allBattles()->containsObject(battle))
                return true;
            BattleViewController* screen = BattleViewController::sharedController();
            if (battle->state() == BattleStatePartyInput && screen->commandMenu()->currentMember()) {
                BattleCommand* command = choose(battle->commandHandler(), screen->commandMenu()->currentMember());
                screen->commandMenu()->commandChosen(command);
                command->release();
            } else {
                screen->console()->continueOrSkip();
            }
            frame();
        }
        return false;
    }
    bool wasShown(const std::string& prefix) const {
        const Lines lines = shownLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&prefix](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; });
    }
    std::string tail() const {
        std::string all;
        size_t from = mLog.entries.size() > 14 ? mLog.entries.size() - 14 : 0;
        for (size_t i = from; i < mLog.entries.size(); i++)
            all += mLog.entries[i] + "\n";
        return all;
    }
    Lines shownLines() const {
        Lines lines;
        for (const std::string& entry : mLog.entries) {
            if (entry.compare(0, 5, "show:") == 0)
                lines.push_back(entry.substr(5));
        }
        return lines;
    }

    // Members defend, and keep their health, until `ready`; then every enemy is down to its
    // last point and the members strike the first one standing.
    static Chooser holdOutThenStrike(const std::function<bool()>& ready) {
        return [ready](BattleCommandHandler* handler, Combatant* member) -> BattleCommand* {
            member->setHitPoints(member->maximumHitPoints());
            if (!ready())
                return withSource(new BattleDefendCommand(handler, KFString("$sourceName stands guard.")), member);
            KFRef<KFArray> living = handler->battle()->combatants()->livingEnemies();
            for (u32 i = 0; i < living->count(); i++)
                static_cast<Combatant*>(living->objectAtIndex(i))->setHitPoints(1);
            BattleCommand* fight = new BattleFightCommand(handler, KFString("$sourceName strikes."));
            fight->setTargetCombatant(living->count() ? static_cast<Combatant*>(living->objectAtIndex(0)) : nullptr);
            return withSource(fight, member);
        };
    }
    static BattleCommand* withSource(BattleCommand* command, Combatant* member) {
        command->setSourceCombatant(member);
        return command;
    }

    battletest::BattleLog mLog;
};

} // namespace

TEST_F(BattleContentTest, EveryKindOfEnemyCommandRunsInARealBattleToItsEnd) {
    struct {
        const char* enemy;
        const char* action;
        const char* spell;
        const char* line;
    } rows[] = {
        {"Slime", "fight", nullptr, "Green Slime attacks "},
        {"Slime", "defend", nullptr, "Green Slime hardens into a lump."},
        {"Slime", "text", nullptr, "The slime wobbles."},
        {"Bat", "cast", "venom", "Cave Bat bites "},
        {"Bat", "run", nullptr, "Cave Bat flits towards the dark."},
        {"Wolf", "callScript", nullptr, "Grey Wolf howls for the pack!"},
        {"Skeleton", "use", nullptr, "Skeleton pours a Potion over Skeleton."},
        {"LanternWraith", "cast", "quake", "Lantern Wraith shakes the cavern!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.enemy) + " " + row.action);
        mLog.entries.clear();
        Battle* battle = startBattle(std::string("'") + row.enemy + "'", row.action, row.spell);
        ASSERT_NE(battle, nullptr);
        battle->retain();
        u32 enemiesAtStart = battle->combatants()->enemies().count();
        Combatant* first = static_cast<Combatant*>(battle->combatants()->enemies().objectAtIndex(0));
        first->retain();
        bool seen = false;
        u32 mostEnemies = 0;
        EXPECT_TRUE(playToTheEnd(battle, holdOutThenStrike([&]() {
            mostEnemies = std::max(mostEnemies, battle->combatants()->enemies().count());
            return seen = seen || wasShown(row.line);
        }), 6000)) << "the battle ended\n" << tail();
        // A bat may get away on its first turn, before the party chooses again.
        EXPECT_TRUE(wasShown(row.line)) << row.line;
        // The wolf's howl brings one more wolf; the others fight alone.
        EXPECT_EQ(mostEnemies, enemiesAtStart + (std::string(row.action) == "callScript" ? 1 : 0));
        // A victory over an enemy that stayed is rewarded; one that fled keeps its points and
        // leaves nothing to award.
        bool fled = first->hitPoints() > 0;
        EXPECT_EQ(fled, std::string(row.action) == "run" && !wasShown("Cave Bat is hit"));
        EXPECT_EQ(wasShown("The party earned "), !fled) << tail();
        first->release();
        battle->release();
        EXPECT_TRUE(mSink.joined().empty()) << mSink.joined();
    }
}

TEST_F(BattleContentTest, TheWraithFollowsTheCavernsPlanCannotBeEscapedAndItsDismissalStartsThePlanAgain) {
    // The boss as the cavern sets it up: a monster of the map whose values say "boss".
    ASSERT_TRUE(run("wraith = spawnActor('LanternWraith', 6, 3) setEnemy(wraith)\n"
                    "setActorValueForKey(wraith, 'boss', true)\n"
                    "screen = showBattle({'LanternWraith'}, 'Cave', wraith)"))
        << mSink.joined();
    Battle* battle = BattleViewController::sharedController()->battle();
    ASSERT_NE(battle, nullptr);
    battle->commandHandler()->setTextListener(&mLog);
    battle->retain();
    EXPECT_TRUE(battle->isInescapable());
    // The party outlasts the plan: no blow of the wraith fells a member at full health.
    const KFArray& members = Party::sharedParty()->activeCombatants();
    for (u32 i = 0; i < members.count(); i++) {
        Combatant* member = static_cast<Combatant*>(members.objectAtIndex(i));
        KFDictionary* sturdier = scriptworldtest::dictionaryFromJSON("{\"maximumHitPoints\": 999, \"vitality\": 99}");
        member->restoreState(sturdier);
        sturdier->release();
    }
    int rounds = 0;
    // Six rounds of the plan, the party trying to run in the third; then the end.
    EXPECT_TRUE(playToTheEnd(battle, [&](BattleCommandHandler* handler, Combatant* member) -> BattleCommand* {
        if (member == leader())
            rounds++;
        if (rounds == 3)
            return withSource(new BattleRunCommand(handler, KFString("$sourceName runs.")), member);
        return holdOutThenStrike([&]() { return rounds > 6; })(handler, member);
    }));
    // The wraith's own lines in order (a blow at whoever it struck written without the name),
    // without the results between them.
    const Lines plan = {"The Lantern Wraith flickers out of the dark!", "The wraith raises the stolen lantern.",
                        "Lantern Wraith hurls flame!", "Lantern Wraith attacks",
                        "Lantern Wraith shakes the cavern!", "The lantern flares. The walls tremble."};
    Lines followed;
    for (const std::string& line : shownLines()) {
        std::string own = line.compare(0, 23, "Lantern Wraith attacks ") == 0 ? "Lantern Wraith attacks" : line;
        if (std::find(plan.begin(), plan.end(), own) != plan.end())
            followed.push_back(own);
    }
    ASSERT_GE(followed.size(), plan.size());
    EXPECT_EQ(Lines(followed.begin(), followed.begin() + plan.size()), plan);
    EXPECT_TRUE(wasShown("But the enemy won't allow it!") || wasShown("But there was no way out!"));
    EXPECT_TRUE(wasShown("The party found a Ember Blade!"));
    // Its dismissal cue started the plan again; it won, so nothing of a defeat is kept.
    EXPECT_EQ(maptest::luaString("BossTurn"), "0");
    EXPECT_EQ(GameVariables::sharedGameVariables()->variableForKey(KFString("cavern.fellToTheWraith")), nullptr);
    battle->release();
    EXPECT_TRUE(mSink.joined().empty()) << mSink.joined();
}

TEST_F(BattleContentTest, ANettedMonsterJoinsWalksBehindThePlayerAndItsHealthColoursTheTextBox) {
    Item* net = ItemLibrary::sharedLibrary()->itemForKey("captureNet2");
    ASSERT_NE(net, nullptr);
    Party::sharedParty()->inventory()->addItem(net);
    Party::sharedParty()->inventory()->addItem(net);
    Party::sharedParty()->inventory()->addItem(net);
    u32 activeBefore = Party::sharedParty()->activeCombatants().count();
    Battle* battle = startBattle("'Slime'", "defend");
    ASSERT_NE(battle, nullptr);
    battle->retain();
    Combatant* slime = static_cast<Combatant*>(battle->combatants()->enemies().objectAtIndex(0));
    slime->retain();
    // The camera looks elsewhere while the battle runs.
    mGame->camera()->setFollowingActor(nullptr);
    mGame->camera()->setLocation(9, 6, 0);
    // The leader throws nets at the weakened slime until one holds; the others stand guard.
    EXPECT_TRUE(playToTheEnd(battle, [&](BattleCommandHandler* handler, Combatant* member) -> BattleCommand* {
        slime->setHitPoints(1);
        if (member != leader() || Party::sharedParty()->inventory()->countOfItem(net) == 0)
            return withSource(new BattleDefendCommand(handler, KFString("")), member);
        if (Party::sharedParty()->inventory()->countOfItem(net) == 1)
            Party::sharedParty()->inventory()->addItem(net);
        BattleCommand* use = new BattleUseCommand(handler, net, KFString("$sourceName throws a $itemName!"));
        use->setTargetCombatant(slime);
        return withSource(use, member);
    }));
    EXPECT_TRUE(wasShown("The Strong Net broke!"));
    // It joined, under one of its names, and walks on the map behind the player.
    const KFArray& active = Party::sharedParty()->activeCombatants();
    ASSERT_EQ(active.count(), activeBefore + 1);
    EXPECT_EQ(active.lastObject(), slime);
    std::string name = maptest::text(slime->displayName());
    EXPECT_TRUE(name == "Goop" || name == "Jelly") << name;
    ASSERT_EQ(mGame->mapActors()->companions().count(), 1u);
    Actor* companion = static_cast<Actor*>(mGame->mapActors()->companions().objectAtIndex(0));
    EXPECT_EQ(maptest::text(companion->spriteName()), "Slime");
    EXPECT_EQ(companion->combatant(), slime);
    EXPECT_EQ(companion->location().x, 3.0f);
    EXPECT_EQ(companion->location().y, 3.0f);
    // The map heard of the catch and told the player.
    EXPECT_EQ(GameVariables::sharedGameVariables()->variableForKey(KFString("captured.Slime"))->intValue(), 1);
    auto* box = dynamic_cast<TextboxOverlayViewController*>(mGame->topChildViewController());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(maptest::text(box->currentText()), "The Slime is caught in the net!");
    // The camera came back to the player after the victory, eased over a second.
    Actor* player = mGame->mapActors()->playerActor();
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 90; i++)
        frame();
    EXPECT_EQ(mGame->camera()->location().x, player->location().x);
    EXPECT_EQ(mGame->camera()->location().y, player->location().y);
    // The game hears the new member: poisoned on the map, it turns the text box green.
    RecordingImageSet* images = new RecordingImageSet();
    TextboxImageSet::setSharedImageSet(images);
    images->release();
    slime->setHitPoints(slime->maximumHitPoints());
    images->shown.clear();
    slime->addStatus(StatusPoisoned);
    EXPECT_EQ(images->shown, std::vector<s32>{TextboxImageSet::RatingPoisoned});
    slime->removeStatus(StatusPoisoned);
    EXPECT_EQ(images->shown, (std::vector<s32>{TextboxImageSet::RatingPoisoned, TextboxImageSet::RatingNormal}));
    TextboxImageSet::setSharedImageSet(nullptr);
    slime->release();
    battle->release();
    EXPECT_TRUE(mSink.joined().empty()) << mSink.joined();
}
