// The running game's faces (GameFaces): each operation the menus, the world, the rules and the
// scripts ask of the running game lands on the part of the game screen that owns it, and the
// faces that act on the screen answer only while it shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/save/SaveManager.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameFaces.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/GameViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/QuestLog.h"
#include "game/menus/MenuHost.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/rules/RulesGame.h"
#include "game/rules/TextboxImageSet.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/WorldHost.h"
#include "support/RulesTestSupport.h"
#include "support/SaveTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUView.h"

using namespace worldtest;
using namespace gametest;

namespace {

// Runs the faces against a real game screen. The application, settings, save manager and text box
// images are shared by the whole process, so the fixture notes or clears them before a test and
// puts them back afterwards.
class GameFacesTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        mApplication = countingApplication();
        // Read before a test can touch the settings, so that TearDown restores the values found
        // and not a fixed default.
        mAutosaveWas = KFSettings::sharedSettings()->autoSave();
        m16BitWas = KFSettings::sharedSettings()->boolForKey("16BitEnabled");
        // Starts without an automatic save, so one found later can only have been handed over by
        // the operation under test.
        SaveManager::sharedManager()->setAutosave(nullptr);
    }
    void TearDown() override {
        SaveManager::sharedManager()->setAutosave(nullptr);
        KFSettings::sharedSettings()->setBoolForKey(m16BitWas, KFString("16BitEnabled"));
        KFSettings::sharedSettings()->setAutoSave(mAutosaveWas);
        // The operation table installs an image set of its own; it is taken out here so that later
        // tests do not report to it.
        TextboxImageSet::setSharedImageSet(nullptr);
        GameTest::TearDown();
    }
    // A map with the player on it, the game shown.
    void play() {
        // The grid is 12 by 10 and the player stands at 3, 4, inside it. The file name matters
        // too: the updatedSaveData row looks for Town.ktilemap in the save bytes.
        ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
        addPlayerAt(3, 4);
        // Sharing the controller is what makes the menus' and the world's current hosts answer;
        // opening a map is not relied on for that.
        GameViewController::setSharedController(mGame);
    }
    GameFaces* faces() const { return mGame->faces(); }

    // Counts how often the bundles are mounted, which is how the switch test sees the mounting.
    CountingApplication* mApplication = nullptr;
    bool mAutosaveWas = false;
    bool m16BitWas = true;
};

// One MenuHost operation: what it does through the faces, and what its owner must show for it.
struct Routed {
    const char* operation;
    // Gets the game whose parts are inspected and the host the call goes through. An
    // AssertionResult is returned, not a bool, so that a failing row explains itself.
    std::function<testing::AssertionResult(GameViewController* game, MenuHost* host)> check;
};

testing::AssertionResult same(const void* answered, const void* owned, const char* owner) {
    // Two nulls count as a failure: a host answering null for a camera the screen lacks as well
    // would otherwise pass without showing any routing.
    if (answered == owned && owned)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "answered " << answered << ", " << owner << " holds " << owned;
}

testing::AssertionResult holds(bool condition, const char* what) {
    return condition ? testing::AssertionSuccess() : testing::AssertionFailure() << what;
}

// Rows are free to change their game, because the test below makes a new one for each. What they
// change outside the game is cleared between rows or in TearDown.
const Routed kMenuOperations[] = {
    {"menuGameController",
     [](GameViewController* game, MenuHost* host) {
         return same(host->menuGameController(), game, "the screen");
     }},
    {"camera", [](GameViewController* game,
                  MenuHost* host) { return same(host->camera(), game->camera(), "the screen"); }},
    {"tileMap", [](GameViewController* game,
                   MenuHost* host) { return same(host->tileMap(), game->tileMap(), "the screen"); }},
    {"map", [](GameViewController* game,
               MenuHost* host) { return same(host->map(), game->mapActors()->map(), "MapActors"); }},
    {"playerActor",
     [](GameViewController* game, MenuHost* host) {
         return same(host->playerActor(), game->mapActors()->playerActor(), "MapActors");
     }},
    {"addActor",
     [](GameViewController* game, MenuHost* host) {
         worldtest::Owned<Actor> actor(new Actor(KFString("Guest")));
         host->addActor(actor.get());
         // Looks in the owner's own list and not through the host, so the check does not depend on
         // the face it is testing.
         return holds(game->mapActors()->actors().containsObject(actor.get()),
                      "the actor is not among the map's actors");
     }},
    {"addCompanionActor",
     [](GameViewController* game, MenuHost* host) {
         worldtest::Owned<Actor> actor(new Actor(KFString("Friend")));
         host->addCompanionActor(actor.get());
         return holds(game->mapActors()->companions().containsObject(actor.get()),
                      "the actor is no companion");
     }},
    {"listenToCombatant",
     [](GameViewController*, MenuHost* host) {
         // Installed before the monster joins, so a rating shown by the joining itself would be
         // recorded too and would break the exact comparison below.
         CountingImageSet* images = new CountingImageSet();
         TextboxImageSet::setSharedImageSet(images);
         images->release();
         worldtest::Owned<Combatant> monster(rulestest::combatantFromText(
             "{\"name\": \"Slime\", \"maximumHitPoints\": 40, \"hitPoints\": 40}"));
         // A monster captured in battle joins the party: the text box's look follows its wounds.
         Party::sharedParty()->addCombatant(monster.get(), true);
         host->listenToCombatant(monster.get());
         // Going from 40 of 40 hit points to 1 must show the danger rating once and nothing else:
         // the list has to hold exactly that one entry.
         monster->setHitPoints(1);
         return holds(images->shown == std::vector<s32>{TextboxImageSet::RatingInDanger},
                      "the overlays did not hear the member's hit points");
     }},
    {"playerDied",
     [](GameViewController* game, MenuHost* host) {
         host->playerDied();
         // The host returns nothing for a death, so the effect is read from the keeper's state.
         return holds(game->saveKeeper()->isRespawning(), "the keeper is not taking the party back");
     }},
    {"updateSaveData",
     [](GameViewController* game, MenuHost* host) {
         // The key is removed first, so finding it afterwards proves that this call wrote it and
         // not an earlier one. The returned flag alone would not show where the data went.
         game->saveKeeper()->saveData()->removeObjectForKey(KFString("map"));
         bool written = host->updateSaveData(0, "gate", KFString(""));
         return holds(written && game->saveKeeper()->saveData()->objectForKey("map"),
                      "the keeper's save holds no map");
     }},
    {"updatedSaveData",
     [](GameViewController*, MenuHost* host) {
         // The save is taken as raw bytes and searched for the name of the map that play() opened.
         worldtest::Owned<KFData> bytes(host->updatedSaveData(0, "gate", KFString("")));
         return holds(bytes.get() && bytesOf(bytes.get()).find("Town.ktilemap") != std::string::npos,
                      "no save bytes with the map");
     }},
    {"autosave",
     [](GameViewController*, MenuHost* host) {
         host->autosave("gate");
         return holds(SaveManager::sharedManager()->autosave() != nullptr, "no automatic save handed over");
     }},
    {"playTime",
     [](GameViewController* game, MenuHost* host) {
         // Adding time at the keeper and reading it at the host shows they share one count. The
         // 12.5 floor rules out two clocks that agree at zero.
         game->saveKeeper()->addPlayTime(12.5);
         return holds(host->playTime() == game->saveKeeper()->playTime() && host->playTime() >= 12.5,
                      "the play time is not the keeper's");
     }},
    {"saveAndQuitOutcome",
     [](GameViewController*, MenuHost* host) {
         // The keeper fails a save-and-quit that never started; a host that cannot tell lands.
         return holds(host->saveAndQuitOutcome() == MenuHost::SaveAndQuitFailed, "not the keeper's outcome");
     }},
    {"startSaveAndQuit",
     [](GameViewController* game, MenuHost* host) {
         host->startSaveAndQuit();
         // The keeper writes first: nobody is asked to quit before the save has landed.
         s32 outcome = host->saveAndQuitOutcome();
         // A save that has already landed is accepted, and so is one still under way; while it is
         // under way no quit may have been requested. The row therefore does not depend on how
         // fast the save is written.
         return holds(outcome != MenuHost::SaveAndQuitFailed && (outcome == MenuHost::SaveAndQuitLanded ||
                                                                 !game->scriptBridge()->isQuitRequested()),
                      "the keeper started no save");
     }},
    {"quests",
     [](GameViewController* game, MenuHost* host) {
         // The step goes in at the quest log and is counted through the host. A count of exactly 1
         // relies on the new game starting without quests.
         game->scriptBridge()->questLog()->addQuestStep(KFString("Lost ring"), KFString("Ask the smith"));
         return holds(host->quests()->count() == 1 && game->scriptBridge()->questLog()->quests()->count() == 1,
                      "the quests are not the quest log's");
     }},
    {"requestQuit",
     [](GameViewController* game, MenuHost* host) {
         host->requestQuit(true);
         GameScriptBridge* scripts = game->scriptBridge();
         // Both flags are read before the request is cleared, since the clearing on the next line
         // would wipe what is being checked.
         bool asked = scripts->isQuitRequested() && scripts->quitsWithAutosave();
         scripts->clearQuitRequest();
         return holds(asked, "the bridge was not asked to quit with a save");
     }},
    {"set16BitEnabled",
     [](GameViewController*, MenuHost* host) {
         host->set16BitEnabled(false);
         // The off state is noted before switching back on. Going both ways means a switch that
         // does nothing fails one of the two checks, whatever the setting was at the start.
         bool off = !host->is16BitEnabled() && !KFSettings::sharedSettings()->boolForKey("16BitEnabled");
         host->set16BitEnabled(true);
         return holds(off && host->is16BitEnabled() &&
                          KFSettings::sharedSettings()->boolForKey("16BitEnabled"),
                      "the switch and the setting disagree");
     }},
};

} // namespace

TEST_F(GameFacesTest, EachMenuOperationReachesThePartThatOwnsIt) {
    for (const Routed& row : kMenuOperations) {
        SCOPED_TRACE(row.operation);
        // Each operation on a game of its own, shown over the same map.
        GameViewController* played = mGame;
        worldtest::Owned<KFDictionary> save(newSave());
        mGame = new GameViewController(KFString("Game"), save.get(), true, false);
        mGame->view();
        play();
        // The host is found the way the menus find it and then compared with this game's faces, so
        // a host left over from the previous row would be noticed.
        MenuHost* host = MenuHost::currentHost();
        EXPECT_EQ(host, static_cast<MenuHost*>(faces()));
        // Without a host the comparison above has already failed; skipping the row avoids a null
        // call and still lets the cleanup below run.
        if (host)
            EXPECT_TRUE(row.check(mGame, host));
        mGame->scriptBridge()->clearQuitRequest();
        // The screen is taken out of view before its last reference here is dropped, so that the
        // menus and the world no longer find the old game when the next row begins.
        mGame->viewDidDisappear(false);
        mGame->release();
        mGame = played;
        // Keeps the save handed over by the autosave row from being seen by the rows after it.
        SaveManager::sharedManager()->setAutosave(nullptr);
    }
}

// The menus go over the second screen's controller while there is one, else over the screen.
TEST_F(GameFacesTest, MenusGoOverTheSecondScreenWhileThereIsOne) {
    play();
    EXPECT_EQ(faces()->menuOverlayHost(), mSecondScreen->controller);
    // The free function used to find an overlay host must agree with the face's answer.
    EXPECT_EQ(overlayHostController(), mSecondScreen->controller);
    // The second screen is only unset, not destroyed, so the same object can be made current again
    // after the fallback to the game's screen is checked.
    SecondScreen::setCurrent(nullptr);
    EXPECT_EQ(faces()->menuOverlayHost(), mGame);
    SecondScreen::setCurrent(mSecondScreen);
    mGame->viewDidDisappear(false);
}

// The switch is stored in the settings and the bundles are mounted again for the other images
// (the camera mode's state it plays is the opening's test).
TEST_F(GameFacesTest, TheSwitchIsStoredAndMountsTheBundlesAgain) {
    play();
    // Only the difference counts, as bundles may have been mounted before this point. Each switch
    // adds exactly one mounting: 1 after turning off, 2 after turning on again.
    int mounted = mApplication->mountings;
    faces()->set16BitEnabled(false);
    EXPECT_EQ(mApplication->mountings, mounted + 1);
    EXPECT_FALSE(KFSettings::sharedSettings()->boolForKey("16BitEnabled"));
    faces()->set16BitEnabled(true);
    EXPECT_EQ(mApplication->mountings, mounted + 2);
    EXPECT_TRUE(KFSettings::sharedSettings()->boolForKey("16BitEnabled"));
    mGame->viewDidDisappear(false);
}

// Neither a map nor a shown screen is needed here: the mark starts false and follows the setter
// both ways.
TEST_F(GameFacesTest, TheDemonstrationMarkIsTheFacesOwn) {
    EXPECT_FALSE(faces()->isDemo());
    faces()->setDemo(true);
    EXPECT_TRUE(faces()->isDemo());
    faces()->setDemo(false);
    EXPECT_FALSE(faces()->isDemo());
}

// The world's host is the screen, but whether the player takes input is the movement's.
TEST_F(GameFacesTest, TheWorldsHostAnswersWithTheScreenAndTheMovement) {
    play();
    WorldHost* host = WorldHost::currentHost();
    // Stops the test when the host is wrong, because the lines below call through the pointer.
    ASSERT_EQ(host, static_cast<WorldHost*>(faces()));
    EXPECT_EQ(host->hostCamera(), mGame->camera());
    EXPECT_EQ(host->hostAnimator(), mGame->animator());
    EXPECT_EQ(host->hostViewSize().width, mGame->view()->size().width);
    EXPECT_EQ(host->hostViewSize().height, mGame->view()->size().height);
    // Agreement alone would also hold if both sides were stuck at one value, so the plain answer
    // is checked as well: true with a player, false once the player is removed.
    EXPECT_EQ(host->hostTakesInput(), mGame->movement()->canHandleInput());
    EXPECT_TRUE(host->hostTakesInput());
    mGame->mapActors()->replacePlayerActor(nullptr);
    EXPECT_EQ(host->hostTakesInput(), mGame->movement()->canHandleInput());
    EXPECT_FALSE(host->hostTakesInput()) << "no player, no input";
    mGame->viewDidDisappear(false);
}

TEST_F(GameFacesTest, TheRulesSeeTheMapAndTheScriptsTheBridge) {
    play();
    // The rules are answered by the faces themselves, while the scripts are passed on to the
    // bridge: scriptGame() and the current script game must both be that object.
    ASSERT_EQ(RulesGame::currentGame(), static_cast<RulesGame*>(faces()));
    EXPECT_EQ(RulesGame::currentGame()->map(), mGame->mapActors()->map());
    EXPECT_EQ(faces()->scriptGame(), static_cast<ScriptGame*>(mGame->scriptBridge()));
    EXPECT_EQ(ScriptGame::currentGame(), static_cast<ScriptGame*>(mGame->scriptBridge()));
    mGame->viewDidDisappear(false);
}

// The faces are the running game from the controller's making, for its rules and scripts; the
// menus, the world and the shared controller find the game only while its screen shows.
TEST_F(GameFacesTest, TheScreensFacesAnswerOnlyWhileItShows) {
    struct Seen {
        RunningGame* running;
        GameViewController* shared;
        MenuHost* menus;
        WorldHost* world;
        RulesGame* rules;
        ScriptGame* scripts;
    };
    // Reads all six lookups in one go after a step, so the checks below compare answers from the
    // same moment.
    auto seen = [] {
        return Seen{RunningGame::current(),   GameViewController::sharedController(),
                    MenuHost::currentHost(),  WorldHost::currentHost(),
                    RulesGame::currentGame(), ScriptGame::currentGame()};
    };
    // The moments build on one another on the same game, so their order matters. The screen is
    // shown twice by different ways, first by appearing and then by being shared directly, and
    // each time it must stop answering once it has disappeared.
    const struct {
        const char* moment;
        std::function<void(GameViewController*)> step;
        bool shows;
    } moments[] = {
        {"made", [](GameViewController*) {}, false},
        {"appeared", [](GameViewController* game) { game->viewWillAppear(false); }, true},
        {"gone", [](GameViewController* game) { game->viewDidDisappear(false); }, false},
        {"shared again", [](GameViewController* game) { GameViewController::setSharedController(game); },
         true},
        {"gone again", [](GameViewController* game) { game->viewDidDisappear(false); }, false},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.moment);
        moment.step(mGame);
        Seen now = seen();
        EXPECT_EQ(faces()->showsScreen(), moment.shows);
        // These three hold in every row, shown or not; the three after them switch between the
        // game and null with the moment.
        EXPECT_EQ(now.running, static_cast<RunningGame*>(faces()));
        EXPECT_EQ(now.rules, static_cast<RulesGame*>(faces()));
        EXPECT_EQ(now.scripts, static_cast<ScriptGame*>(mGame->scriptBridge()));
        EXPECT_EQ(now.shared, moment.shows ? mGame : nullptr);
        EXPECT_EQ(now.menus, moment.shows ? static_cast<MenuHost*>(faces()) : nullptr);
        EXPECT_EQ(now.world, moment.shows ? static_cast<WorldHost*>(faces()) : nullptr);
    }
    // The screen was already gone, but its faces were still the running game. Sharing null ends
    // that too, as the next check shows.
    GameViewController::setSharedController(nullptr);
    EXPECT_EQ(RunningGame::current(), nullptr);
    EXPECT_EQ(GameViewController::sharedController(), nullptr);
}

// Another game's faces made current (the next game, a stand-in) leave this controller unshared,
// and a controller that goes leaves no faces of its own running.
TEST_F(GameFacesTest, TheSharedControllerIsTheRunningFacesControllerAlone) {
    mGame->viewWillAppear(false);
    // Making a second controller is enough to take over as the running game. The first one has
    // appeared and not gone, yet it is no longer shared.
    GameViewController* next = new GameViewController(KFString("Game"));
    EXPECT_EQ(RunningGame::current(), static_cast<RunningGame*>(next->faces())) << "the latest game runs";
    EXPECT_EQ(GameViewController::sharedController(), nullptr) << "the latest game has not appeared";
    next->viewWillAppear(false);
    EXPECT_EQ(GameViewController::sharedController(), next);
    next->viewDidDisappear(false);
    next->release();
    // Releasing the later game does not bring the earlier one back by itself: nothing runs until a
    // controller is shared again.
    EXPECT_EQ(RunningGame::current(), nullptr);
    // Sharing the first controller makes its faces current again, although they had been displaced
    // in between.
    GameViewController::setSharedController(mGame);
    EXPECT_EQ(GameViewController::sharedController(), mGame);
    mGame->viewDidDisappear(false);
    GameViewController::setSharedController(nullptr);
}
