// The battle screen over a running game, opened by the battle routine on the overlay host: the
// map's music handing over to "BattleBegin" and the enemy's music and coming back, the
// auto-battle cheat's time scale, and the enemy field and the selector while a second window
// shows the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/KolvexApplication.h"
#include "app/audio/AudioEngine.h"
#include "app/input/Controller.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/flow/ScriptBattleFunctions.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/menus/BattleFieldController.h"
#include "game/menus/BattleTargetSelection.h"
#include "game/menus/BattleCommandMenu.h"
#include "game/menus/BattleStage.h"
#include "game/menus/BattleStatusStrip.h"
#include "game/rules/BattleCommand.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Combatant.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/rules/Party.h"
#include "game/world/Map.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "support/GLTestContext.h"
#include "support/MapTestSupport.h"
#include "support/MenuTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "support/RulesTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KUControl.h"
#include "ui/KUInputActions.h"
#include "ui/KUScreen.h"
#include "ui/KUTouch.h"
#include "ui/KUWindow.h"
#include "game/world/Actor.h"

// Named for this file: a unity batch joins it with other tests that use the same short names.
namespace battle_view_controller_game_test {

using namespace gametest;
using gametest::kStep;

namespace {

const KFString kBeginSound = KFString(KVX_FIXTURE_DIR "/world/MenuSelect.wav");
const char* const kAutoBattleKey = "cheatAutoBattle";

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A main window's content at its whole scale, and whether it is a tall window's two framed
// screens, the battle on the lower one and the field on the upper.
struct Shape {
    const char* name;
    float width, height;
    bool framedScreens;
};

class BattleViewControllerGameTest : public GameTest {
protected:
    void SetUp() override {
        // The cheat is set without a save: a save would wait on a timer beyond the test.
        mAutoSave = KFSettings::sharedSettings()->autoSave();
        KFSettings::sharedSettings()->setAutoSave(false);
        mSearchPath = new maptest::ScopedSearchPath(std::string(KVX_FIXTURE_DIR) + "/game/movement");
        GameTest::SetUp();
        mHero = rulestest::combatantFromText(
            R"({"name": "Harlo", "maximumHitPoints": 30, "hitPoints": 30, "agility": 5})");
        Party::sharedParty()->addCombatant(mHero, true);
        Map* map = new Map(KFString((std::string(KVX_FIXTURE_DIR) + "/game/movement/MovementField.ktilemap").c_str()));
        mGame->opening()->openMap(map);
        map->release();
        show();
        if (!mGame->mapActors()->playerActor()) {
            addPlayerAt(1, 1);
        }
        audio()->loadSound(kBeginSound);
        audio()->aliases()->setStringForKey(kBeginSound, KFString("BattleBegin"));
        // The enemies' music by the game's own alias.
        audio()->aliases()->setStringForKey(KFString("Battle.mp3"), KFString("Battle"));
    }
    void TearDown() override {
        closeSecondWindow();
        endBattle();
        audio()->aliases()->removeObjectForKey(KFString("BattleBegin"));
        audio()->aliases()->removeObjectForKey(KFString("Battle"));
        audio()->stopMusic();
        KFSettings::sharedSettings()->removeObjectForKey(KFString(kAutoBattleKey));
        KFSettings::sharedSettings()->setAutoSave(mAutoSave);
        mGame->viewDidDisappear(false);
        mHero->release();
        GameTest::TearDown();
        // The party the game made goes with it.
        Party::setSharedParty(nullptr);
        delete mSearchPath;
    }

    static AudioEngine* audio() { return AudioEngine::sharedEngine(); }
    static BattleViewController* screen() { return BattleViewController::sharedController(); }
    static std::string music() { return worldtest::text(audio()->currentMusic()); }
    // Voices playing "BattleBegin" (they are stopped to be counted).
    static u32 beginSounds() {
        u32 before = audio()->mixer()->activeVoiceCount();
        audio()->stopSound(KFString("BattleBegin"));
        return before - audio()->mixer()->activeVoiceCount();
    }

    // The map plays its music, as opening it does.
    void playMapMusic(const char* name) {
        mGame->mapActors()->map()->setBackgroundMusic(KFString(name));
        audio()->playMusic(KFString(name));
    }
    BattleViewController* open(std::initializer_list<const char*> enemies) {
        KFArray names;
        for (const char* name : enemies) {
            names.addObject(KFString(name));
        }
        return showBattleWithEnemies(names, KFString("Field"));
    }
    // Frames of the game, its second screen and its live battles until the screen has
    // appeared (it offers input from then on).
    void stepUntilAppeared() {
        for (int i = 0; i < 600 && !screen()->commandMenu()->isInputReady(); i++) {
            frame();
        }
        ASSERT_TRUE(screen()->commandMenu()->isInputReady());
    }
    void frame() {
        step();
        mSecondScreen->controller->update(kStep);
        KFRef<KFArray> live = Battle::allBattles();
        for (u32 i = 0; i < live->count(); i++) {
            static_cast<Battle*>(live->objectAtIndex(i))->update(kStep);
        }
    }
    void endBattle() {
        if (KUViewController* host = screen()->parentViewController()) {
            host->dismissViewController(screen(), false);
        }
        if (Battle* battle = screen()->battle()) {
            screen()->setBattle(nullptr);
            battle->end();
        }
    }
    // A second window shows the second screen's controller, as the game's application moves
    // it there; the controller passes the notice on to what it presents.
    void openSecondWindow(float width = 240, float height = 160) {
        mWindow = new KUWindow(0, 0, width, height);
        setSecondaryWindow(mWindow);
        mWindow->addSubview(mSecondScreen->controller->view());
        mSecondScreen->controller->secondaryWindowDidAppear(mWindow, false);
    }
    void closeSecondWindow() {
        if (!mWindow) {
            return;
        }
        mSecondScreen->controller->view()->removeFromSuperview();
        setSecondaryWindow(nullptr);
        mSecondScreen->controller->secondaryWindowDidDisappear(mWindow, false);
        mWindow->release();
        mWindow = nullptr;
    }
    // Inside its window, the given margin off each edge.
    static ::testing::AssertionResult insideItsScreen(KUView* panel, float margin) {
        if (!panel || !panel->window()) {
            return ::testing::AssertionFailure() << "not on a screen";
        }
        KUWindow* window = panel->window();
        KFRect r = panel->convertRectToView(KFMakeRect(0, 0, panel->size().width, panel->size().height), window);
        KFSize screen = window->size();
        if (r.origin.x >= margin && r.origin.y >= margin && r.origin.x + r.size.width <= screen.width - margin &&
            r.origin.y + r.size.height <= screen.height - margin) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "at (" << r.origin.x << ", " << r.origin.y << ", " << r.size.width
                                             << " x " << r.size.height << ") in " << screen.width << " x "
                                             << screen.height << ", " << margin << " off each edge";
    }
    template <typename Shape>
    static void drawForTheRecord(KUView* window, const Shape& shape, bool metOnTheMap, const char* screenName) {
        setClearColor(0, 0, 0, 1);
        clearBuffers(1 | 2 | 4);
        window->updateIfNeeded(true);
        window->draw();
        std::string name = std::string("battle-target-") + std::to_string(int(shape.width)) + "x" +
                           std::to_string(int(shape.height)) + (metOnTheMap ? "-met" : "-random") + "-" + screenName +
                           ".png";
        writeFrame(name.c_str());
    }
    // The main window as the application lays it out: the game and, with one screen, the second
    // screen's controller over it; with two, that controller in its own.
    KUWindow* openWindows(const Shape& shape) {
        screenNamed("mainScreen")->setSize(shape.width, shape.height);
        KUWindow* main = new KUWindow(0, 0, shape.width, shape.height);
        main->openInScreen(screenNamed("mainScreen"));
        main->addSubview(mGame->view());
        mGame->view()->setSize(shape.width, shape.height);
        KUView* secondRoot = mSecondScreen->controller->view();
        if (shape.framedScreens) {
            // The lower screen's pixels, scaled as the application scales its window.
            openSecondWindow();
            KUScreen* lower = screenNamed("secondaryScreen");
            lower->setSize(shape.width * 2, shape.height * 2);
            mWindow->openInScreen(lower);
            mWindow->setLogicalSize(KFMakeSize(240, 160));
            mWindow->setMinimumScale(1.0f);
            mWindow->updateIfNeeded(true);
            EXPECT_FLOAT_EQ(mWindow->size().height, shape.height);
            secondRoot->setSize(shape.width, shape.height);
        } else {
            main->addSubview(secondRoot);
            secondRoot->setSize(shape.width, shape.height);
        }
        return main;
    }
    void closeWindows(KUWindow* main) {
        closeSecondWindow();
        KUView* secondRoot = mSecondScreen->controller->view();
        secondRoot->removeFromSuperview();
        mGame->view()->removeFromSuperview();
        secondRoot->setSize(240.0f, 160.0f);
        mGame->view()->setSize(240.0f, 160.0f);
        main->close();
        main->release();
        removeAllScreens();
    }
    // The display goes as the game's application takes it away: the second screen's view leaves
    // the display's window and lies over the main window again, sized to it, and then hears it.
    void unplugDisplay(KUWindow* main) {
        KUView* secondRoot = mSecondScreen->controller->view();
        secondRoot->removeFromSuperview();
        setSecondaryWindow(nullptr);
        main->addSubview(secondRoot);
        secondRoot->setSize(main->size().width, main->size().height);
        secondRoot->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
        mSecondScreen->controller->secondaryWindowDidDisappear(mWindow, false);
        mWindow->release();
        mWindow = nullptr;
    }
    // A tall window without the display: the main window's content shrinks to the upper framed
    // screen and the second screen takes the lower one, as the next pass lays them out.
    void becomeFramedScreens(KUWindow* main, const Shape& shape) {
        main->setSize(shape.width, shape.height);
        mGame->view()->setSize(shape.width, shape.height);
        openSecondWindow(shape.width, shape.height);
        mSecondScreen->controller->view()->setSize(shape.width, shape.height);
    }
    // Where a finger on the view lands, at a share of its width and height, on its screen.
    static KFPoint spotOf(KUView* view, float across, float down) {
        return view->convertPointToView(KFMakePoint(view->size().width * across, view->size().height * down), nullptr);
    }
    // A finger on that spot, as the application delivers it: the view under that point of the
    // view's own screen takes the touch's start and its end. Null when nothing is there.
    static KUView* tapOnItsScreen(KUView* view, float across, float down) {
        KUScreen* on = nullptr;
        for (KUView* v = view; v && !on; v = v->superview()) {
            on = dynamic_cast<KUScreen*>(v);
        }
        if (!on) {
            return nullptr;
        }
        KFPoint p = spotOf(view, across, down);
        KUView* hit = on->hitTest(on->convertPointFromView(p, nullptr));
        if (hit) {
            KUTouch* touch = new KUTouch(hit, 0, p.x, p.y);
            hit->touchBegan(touch);
            hit->touchEnded(touch);
            touch->release();
        }
        return hit;
    }
    KUView* part(const char* objectID) const { return screen()->view()->viewWithObjectID(objectID); }
    // A battle against these enemies, the first member's Attack pressed: its target selector, held
    // for the caller (null when the battle offers no selector).
    CombatantSelectorViewController* chooseAttackTarget(std::initializer_list<const char*> enemies) {
        return chooseTarget(enemies, true);
    }
    // As chooseAttackTarget, or with a command for the party (a spell or an item that helps): the
    // selector then points at the members.
    CombatantSelectorViewController* chooseTarget(std::initializer_list<const char*> enemies, bool hostile) {
        open(enemies);
        stepUntilAppeared();
        if (!screen()->commandMenu()->isInputReady() || !screen()->beginNextMemberInput()) {
            return nullptr;
        }
        if (hostile) {
            screen()->performAction(part("attackButton"), KUControlEventPerformAction);
        } else {
            BattleCommand* command = new BattleCommand(screen()->battle()->commandHandler());
            command->setSourceCombatant(mHero);
            screen()->targetSelection()->chooseTarget(command, false);
            command->release();
        }
        CombatantSelectorViewController* selector = screen()->targetSelection()->selector();
        if (selector) {
            selector->retain();
        }
        return selector;
    }
    KUView* field() const { return screen()->stage()->topController()->view(); }
    KUView* row() const { return field()->viewWithObjectID("enemyContainer"); }
    // The enemy row hidden or shown again, with the duplicate one screen draws it through.
    void hideEnemyRow(bool hidden) const {
        row()->setAlpha(hidden ? 0.0f : 1.0f);
        if (KUView* floating = part("floatingEnemyViewContainer")) {
            floating->setHidden(hidden);
        }
    }

    maptest::ScopedSearchPath* mSearchPath = nullptr;
    bool mAutoSave = true;
    Combatant* mHero = nullptr;
    KUWindow* mWindow = nullptr;
};

TEST_F(BattleViewControllerGameTest, TheMapsMusicGivesWayToBattleBeginAndTheEnemysMusicThenComesBack) {
    struct Case {
        const char* name;
        const char* mapMusic;
        const char* heard;
        bool handsOver;
    };
    const Case cases[] = {
        {"a village tune", "Village.ogg", "/Village.ogg", true},
        {"the battle's own music", "Battle.mp3", "/Battle.ogg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        playMapMusic(c.mapMusic);
        ASSERT_TRUE(endsWith(music(), c.heard)) << music();
        beginSounds();
        ASSERT_NE(open({"Bat"}), nullptr);
        if (c.handsOver) {
            EXPECT_EQ(music(), "") << "stopped";
            EXPECT_EQ(beginSounds(), 1u);
        } else {
            EXPECT_TRUE(endsWith(music(), c.heard)) << "kept: " << music();
            EXPECT_EQ(beginSounds(), 0u);
        }
        stepUntilAppeared();
        // The bat names no music of its own: the battle's.
        EXPECT_TRUE(endsWith(music(), "/Battle.ogg")) << music();
        endBattle();
        EXPECT_TRUE(endsWith(music(), c.heard)) << "back: " << music();
    }
    // A map without music is silent again after its battle.
    playMapMusic("");
    open({"Bat"});
    stepUntilAppeared();
    endBattle();
    EXPECT_EQ(music(), "");
}

TEST_F(BattleViewControllerGameTest, AutoBattleRunsTheGameFourTimesFasterOnlyWhileTheScreenIsShown) {
    countingApplication();
    KolvexApplication* application = KolvexApplication::sharedApplication();
    struct Case {
        const char* name;
        bool cheat;
        float whileShown;
        float after;
    };
    const Case cases[] = {
        {"without the cheat the scale is left alone", false, 0.5f, 0.5f},
        {"with it", true, 4.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        application->setTimeScale(0.5f);
        KFSettings::sharedSettings()->setBoolForKey(c.cheat, KFString(kAutoBattleKey));
        open({"Bat"});
        EXPECT_FLOAT_EQ(application->timeScale(), c.whileShown);
        endBattle();
        EXPECT_FLOAT_EQ(application->timeScale(), c.after);
    }
    application->setTimeScale(1.0f);
}

TEST_F(BattleViewControllerGameTest, WithASecondWindowTheFieldStandsInTheGameViewAndComesBackWhenItCloses) {
    open({"Bat", "Slime"});
    stepUntilAppeared();
    KUView* container = part("enemyViewContainer");
    KUView* floating = part("floatingEnemyViewContainer");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(field()->superview(), container);
    EXPECT_TRUE(row()->isHidden()) << "drawn through its duplicate";
    EXPECT_EQ(floating->subviews().count(), 1u);

    openSecondWindow();
    EXPECT_EQ(field()->superview(), mGame->view());
    EXPECT_FLOAT_EQ(field()->size().width, mGame->view()->size().width);
    EXPECT_FLOAT_EQ(field()->size().height, mGame->view()->size().height);
    EXPECT_FALSE(row()->isHidden());
    EXPECT_EQ(floating->subviews().count(), 0u);
    KUView* bat = screen()->battle()->combatants()->viewForCombatant(
        static_cast<Combatant*>(screen()->battle()->combatants()->enemies().objectAtIndex(0)));
    EXPECT_EQ(bat->window(), mGame->view()->window()) << "on the main screen";

    closeSecondWindow();
    EXPECT_EQ(field()->superview(), container);
    EXPECT_TRUE(row()->isHidden());
    EXPECT_EQ(floating->subviews().count(), 1u);
}

TEST_F(BattleViewControllerGameTest, TheSelectorOnTheSecondScreenPutsItsButtonsOnTheFieldAndShowsItsList) {
    struct Case {
        const char* name;
        bool secondWindow;
    };
    const Case cases[] = {{"one screen", false}, {"two screens", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.secondWindow) {
            openSecondWindow();
        }
        CombatantSelectorViewController* selector = chooseAttackTarget({"Bat", "Slime"});
        ASSERT_NE(selector, nullptr);
        KUView* buttons = selector->combatantSelectorView();
        EXPECT_EQ(selector->combatantButtons()->count(), 2u);
        EXPECT_EQ(buttons->superview(), c.secondWindow ? field() : selector->view());
        EXPECT_EQ(selector->combatantListView()->isHidden(), !c.secondWindow);
        EXPECT_FALSE(selector->canToggleSecondaryScreen());

        selector->keyDown(keyForAction(KFString("negative"), true, false), 0);
        for (int i = 0; i < 120 && selector->parentViewController(); i++) {
            frame();
        }
        EXPECT_EQ(selector->parentViewController(), nullptr);
        EXPECT_EQ(buttons->superview(), selector->view()) << "back where it was";
        selector->release();
        endBattle();
        closeSecondWindow();
    }
}

TEST_F(BattleViewControllerGameTest, EnemiesFallTheWayTheGameDraws) {
    for (bool sixteenBit : {true, false}) {
        SCOPED_TRACE(sixteenBit ? "16-bit" : "8-bit");
        mGame->faces()->set16BitEnabled(sixteenBit);
        open({"Bat"});
        EXPECT_EQ(screen()->stage()->fieldController()->is16BitEnabled(), sixteenBit);
        endBattle();
    }
    mGame->faces()->set16BitEnabled(true);
}

// What a player sees around the battle: in a window of another shape the screen's content is
// larger than the 240 x 160 design, and with two screens the field moves to the main one. In
// neither may what lies under the battle show through: a bright magenta under it (the map's
// place, the mini map's place on the second screen) must be covered in every pixel.
TEST_F(BattleViewControllerGameTest, NothingUnderTheBattleShowsAroundOrBetweenItsPanels) {
    const Rgba magenta = {255, 0, 255, 255};
    struct Case {
        const char* name;
        float width, height;
        bool secondWindow;
    };
    // The contents of a 4 : 3 window (1024 x 768), of 1000 x 750, of 16 : 9, and the second
    // screen of a tall window.
    const Case cases[] = {{"4 : 3", 256, 192, false},
                          {"1000 x 750", 250, 188, false},
                          {"16 : 9", 320, 180, false},
                          {"second screen", 240, 160, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The main window's content as the application lays it out: the game below and, with
        // one screen, the second screen's view over it, where the battle is presented.
        KUView* main = new KUView(0, 0, c.width, c.height);
        KUView* secondRoot = mSecondScreen->controller->view();
        main->addSubview(mGame->view());
        mGame->view()->setSize(c.width, c.height);
        KFColor rootColour = secondRoot->backgroundColor();
        if (c.secondWindow) {
            openSecondWindow();
            // As the second screen's controller takes a window: its whole size, on black.
            secondRoot->setSize(mWindow->size().width, mWindow->size().height);
            secondRoot->setBackgroundColor(0.0f, 0.0f, 0.0f, 1.0f);
        } else {
            // As the second screen's controller lies over the game in the main window: clear.
            main->addSubview(secondRoot);
            secondRoot->setSize(c.width, c.height);
            secondRoot->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
        }
        KUView* under = c.secondWindow ? secondRoot->viewWithObjectID("miniMapView") : mGame->view();
        ASSERT_NE(under, nullptr);
        under->setBackgroundColor(1.0f, 0.0f, 1.0f, 1.0f);
        // The map draws itself over the game's own background: take it away, so that the
        // magenta stands wherever the map would show.
        mGame->worldView()->setHidden(true);
        open({"Bat", "Slime"});
        stepUntilAppeared();
        for (int i = 0; i < 60; i++) {
            frame();
        }
        KUView* drawn = c.secondWindow ? static_cast<KUView*>(mWindow) : main;
        setClearColor(0, 0, 0, 0);
        clearBuffers(1 | 2 | 4);
        drawn->draw();
        writeFrame((std::string("battle-surroundings-") + std::to_string(int(c.width)) + "x" +
                    std::to_string(int(c.height)) + (c.secondWindow ? "-second" : "") + ".png")
                       .c_str());
        EXPECT_EQ(countPixels(magenta), 0) << "pixels of what lies under the battle";
        EXPECT_EQ(readPixel(int(drawn->size().width) - 1, int(drawn->size().height) - 1).a, 255)
            << "the far corner is drawn";

        endBattle();
        closeSecondWindow();
        under->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
        mGame->worldView()->setHidden(false);
        secondRoot->setBackgroundColor(rootColour.r, rootColour.g, rootColour.b, rootColour.a);
        secondRoot->removeFromSuperview();
        mGame->view()->removeFromSuperview();
        secondRoot->setSize(240.0f, 160.0f);
        mGame->view()->setSize(240.0f, 160.0f);
        main->release();
    }
}

// The battle hides the whole window, so the game under it (the map, its figures, its mini map)
// costs no draw, at the window's 3 : 2 and 16 : 9 shapes; without the battle the game draws.
TEST_F(BattleViewControllerGameTest, TheGameUnderTheBattleIsNotDrawn) {
    const Shape shapes[] = {{"480 x 320", 240, 160, false}, {"1280 x 720", 320, 180, false}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        KUWindow* main = openWindows(shape);
        // As the second screen's controller lies over the game in the main window: clear.
        KUView* secondRoot = mSecondScreen->controller->view();
        KFColor rootColour = secondRoot->backgroundColor();
        secondRoot->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
        auto drawsOfAFrame = [&](KUView* hidden) {
            if (hidden) {
                hidden->setHidden(true);
            }
            main->updateIfNeeded(true);
            u32 before = kcglDrawCallCount();
            main->draw();
            u32 draws = kcglDrawCallCount() - before;
            if (hidden) {
                hidden->setHidden(false);
            }
            return draws;
        };
        drawsOfAFrame(nullptr);
        EXPECT_GT(drawsOfAFrame(nullptr), drawsOfAFrame(mGame->view())) << "the game draws without the battle";
        open({"Bat"});
        stepUntilAppeared();
        for (int i = 0; i < 60; i++) {
            frame();
        }
        drawsOfAFrame(nullptr);
        EXPECT_EQ(drawsOfAFrame(nullptr), drawsOfAFrame(mGame->view())) << "draws of the game under the battle";
        endBattle();
        secondRoot->setBackgroundColor(rootColour.r, rootColour.g, rootColour.b, rootColour.a);
        closeWindows(main);
    }
}

// Where the player sees a target at each window the issue's player tried: the main window's
// content at its whole scale (480 x 320 at 2, 1024 x 768 at 4, 1280 x 720 at 4, 1920 x 1080 at
// 6), and a tall 480 x 800 window, whose two framed screens of 480 x 388 pixels each show 240 x
// 194 at scale 2 with the battle on the lower one and the field on the upper. The slime comes
// from the region's draw or walked into the party on the map, where its actor stays behind the
// battle's picture: either way the arrow stands under its figure, and every panel of the battle
// and of the target list lies inside its screen, off the lines the application draws round a
// framed screen (the screen border's 8 pixels, 4 points at scale 2).
TEST_F(BattleViewControllerGameTest, TheTargetArrowStandsUnderTheFigureAndThePanelsInsideTheirScreenAtEveryWindow) {
    const Shape shapes[] = {{"480 x 320", 240, 160, false},
                            {"480 x 800", 240, 194, true},
                            {"1024 x 768", 256, 192, false},
                            {"1280 x 720", 320, 180, false},
                            {"1920 x 1080", 320, 180, false}};
    const float kFrameLine = 4.0f;
    for (const Shape& shape : shapes) {
        for (bool metOnTheMap : {false, true}) {
            SCOPED_TRACE(std::string(shape.name) + (metOnTheMap ? ", the slime met on the map" : ", a random battle"));
            KUWindow* main = openWindows(shape);
            // The slime stands on the map at the far left of the upper screen, well away
            // from where the battle draws it.
            Actor* slime = new Actor(KFString("Slime"));
            mGame->mapActors()->addActor(slime);
            slime->setLocation(1, 3, 0);
            step(2);
            KFArray names;
            names.addObject(KFString("Slime"));
            ASSERT_NE(showBattleWithEnemies(names, KFString("Field"), metOnTheMap ? slime : nullptr), nullptr);
            stepUntilAppeared();
            ASSERT_TRUE(screen()->beginNextMemberInput());
            std::vector<std::pair<const char*, KUView*>> panels = {
                {"party panel", part("statusView")}, {"Attack", part("attackButton")}, {"Magic", part("magicButton")},
                {"Item", part("itemButton")},        {"Defend", part("defendButton")}, {"Run", part("runButton")}};
            for (const auto& panel : panels) {
                ASSERT_NE(panel.second, nullptr) << panel.first;
                EXPECT_TRUE(insideItsScreen(panel.second, shape.framedScreens ? kFrameLine : 0.0f)) << panel.first;
            }
            screen()->performAction(part("attackButton"), KUControlEventPerformAction);
            CombatantSelectorViewController* selector = screen()->targetSelection()->selector();
            ASSERT_NE(selector, nullptr);
            worldtest::Owned<CombatantSelectorViewController> held(selector);
            selector->retain();
            for (int i = 0; i < 60; i++) {
                frame();
            }
            drawForTheRecord(main, shape, metOnTheMap, "main");
            Combatant* enemy = static_cast<Combatant*>(screen()->battle()->combatants()->enemies().objectAtIndex(0));
            KUView* figure = screen()->battle()->combatants()->viewForCombatant(enemy);
            ASSERT_NE(figure, nullptr);
            KFRef<KFDictionary> buttons = selector->combatantButtons();
            KUView* arrow = static_cast<KUView*>(buttons->objectForKey(enemy));
            ASSERT_NE(arrow, nullptr) << "the enemy has its arrow";
            EXPECT_EQ(arrow->window(), figure->window()) << "on the figure's screen";
            KUView* on = figure->window();
            KFRect drawn = figure->convertRectToView(KFMakeRect(0, 0, figure->size().width, figure->size().height), on);
            KFPoint tip = arrow->superview()->convertPointToView(arrow->origin(), on);
            EXPECT_NEAR(tip.x, drawn.origin.x + drawn.size.width / 2, 1.0f) << "under the figure's middle";
            KUView* enemyRow = figure->superview();
            KFRect rowDrawn = enemyRow->convertRectToView(KFMakeRect(0, 0, enemyRow->size().width, enemyRow->size().height), on);
            EXPECT_GE(tip.y, drawn.origin.y + drawn.size.height / 2) << "below its middle";
            EXPECT_LE(tip.y, rowDrawn.origin.y + rowDrawn.size.height + 0.5f) << "within the enemies' row";
            if (shape.framedScreens) {
                drawForTheRecord(mWindow, shape, metOnTheMap, "lower");
                ASSERT_FALSE(selector->combatantListView()->isHidden()) << "the list on the lower screen";
                EXPECT_TRUE(insideItsScreen(selector->combatantListView(), kFrameLine)) << "target list";
                EXPECT_TRUE(insideItsScreen(selector->view()->viewWithObjectID("dismissButton"), kFrameLine)) << "Back";
            }
            endBattle();
            for (int i = 0; i < 120 && selector->parentViewController(); i++) {
                frame();
            }
            mGame->mapActors()->destroyActor(slime);
            slime->release();
            closeWindows(main);
        }
    }
}

// The battle's arrows cover no member's name, whatever they point at, at every window: an
// attack's arrow under its enemy (the enemies' row ends just above the status strip), and a
// spell's or an item's arrow over a member's name, whose tip stands on the name's top edge in its
// middle (the arrow hung over the name's top, plain to see at 1280 x 720 and 1920 x 1080). Where
// the names are on the other screen than the field's arrows (a tall window's lower screen) the
// list there offers the members and no arrow stands on the field pointing at nothing.
TEST_F(BattleViewControllerGameTest, NoTargetArrowCoversAMembersNameAndAMembersArrowPointsAtItAtEveryWindow) {
    const Shape shapes[] = {{"480 x 320", 240, 160, false},
                            {"480 x 800", 240, 194, true},
                            {"1280 x 720", 320, 180, false},
                            {"1920 x 1080", 320, 180, false}};
    // A full party: the game's party goes with the fixture.
    for (const char* name : {"Mira", "Pelkins", "Gull"}) {
        Combatant* member = rulestest::combatantFromText(std::string(R"({"name": ")") + name +
                                                         R"(", "maximumHitPoints": 30, "hitPoints": 30})");
        Party::sharedParty()->addCombatant(member, true);
        member->release();
    }
    auto frameOf = [](KUView* view) {
        return view->convertRectToView(KFMakeRect(0, 0, view->size().width, view->size().height), nullptr);
    };
    auto apart = [](const KFRect& a, const KFRect& b) {
        return a.origin.x + a.size.width <= b.origin.x || b.origin.x + b.size.width <= a.origin.x ||
               a.origin.y + a.size.height <= b.origin.y || b.origin.y + b.size.height <= a.origin.y;
    };
    for (const Shape& shape : shapes) {
        for (bool hostile : {true, false}) {
            SCOPED_TRACE(std::string(shape.name) + (hostile ? ", an attack" : ", a spell for the party"));
            KUWindow* main = openWindows(shape);
            CombatantSelectorViewController* selector = chooseTarget({"Bat", "Slime", "Bat"}, hostile);
            ASSERT_NE(selector, nullptr);
            worldtest::Owned<CombatantSelectorViewController> held(selector);
            // The windows run their views' animations too: the arrows fade and grow in whole.
            for (int i = 0; i < 60; i++) {
                frame();
                main->update(kStep);
                if (mWindow) {
                    mWindow->update(kStep);
                }
            }
            std::vector<KUView*> names;
            for (u32 slot = 0; slot < BattleStatusStrip::kSlots; slot++) {
                names.push_back(part(("combatant" + std::to_string(slot) + "NameLabel").c_str()));
                ASSERT_NE(names.back(), nullptr);
            }
            BattleCombatants* roster = screen()->battle()->combatants();
            const KFArray& candidates = hostile ? roster->enemies() : roster->partyMembers();
            ASSERT_EQ(candidates.count(), hostile ? 3u : 4u);
            KFRef<KFDictionary> arrows = selector->combatantButtons();
            for (u32 i = 0; i < candidates.count(); i++) {
                Combatant* candidate = static_cast<Combatant*>(candidates.objectAtIndex(i));
                SCOPED_TRACE(worldtest::text(selector->descriptionForCombatant(candidate)));
                KUView* arrow = static_cast<KUView*>(arrows->objectForKey(candidate));
                ASSERT_NE(arrow, nullptr) << "the candidate has an arrow";
                bool drawn = !arrow->isHidden() && arrow->alpha() == 1.0f && arrow->window();
                KFRect tip = frameOf(arrow);
                if (!hostile) {
                    KUView* name = screen()->statusStrip()->placeOfMember(candidate);
                    ASSERT_EQ(name, names[i]);
                    bool sameScreen = arrow->window() == name->window();
                    EXPECT_EQ(drawn, sameScreen) << "an arrow stands only on its member's screen";
                    EXPECT_EQ(sameScreen, !shape.framedScreens);
                    if (drawn) {
                        KFRect own = frameOf(name);
                        EXPECT_NEAR(tip.origin.x + tip.size.width / 2, own.origin.x + own.size.width / 2, 0.5f)
                            << "over the name's middle";
                        EXPECT_NEAR(tip.origin.y + tip.size.height, own.origin.y, 0.5f) << "its tip on the name's top";
                    }
                }
                for (u32 slot = 0; drawn && slot < names.size(); slot++) {
                    if (names[slot]->window() != arrow->window()) {
                        continue;
                    }
                    KFRect other = frameOf(names[slot]);
                    EXPECT_TRUE(apart(tip, other))
                        << "covers the name of slot " << slot << ": arrow (" << tip.origin.x << ", " << tip.origin.y
                        << ", " << tip.size.width << " x " << tip.size.height << "), name (" << other.origin.x << ", "
                        << other.origin.y << ", " << other.size.width << " x " << other.size.height << ")";
                }
            }
            if (shape.framedScreens && !hostile) {
                EXPECT_FALSE(selector->combatantListView()->isHidden()) << "the list offers the members";
            }
            for (KUWindow* window : {main, mWindow}) {
                if (!window) {
                    continue;
                }
                setClearColor(0, 0, 0, 1);
                clearBuffers(1 | 2 | 4);
                window->updateIfNeeded(true);
                window->draw();
                writeFrame((std::string("battle-arrows-") + (hostile ? "enemies-" : "members-") +
                            std::to_string(int(shape.width)) + "x" + std::to_string(int(shape.height)) +
                            (window == main ? "" : "-lower"))
                               .c_str());
            }
            endBattle();
            for (int i = 0; i < 120 && selector->parentViewController(); i++) {
                frame();
            }
            closeWindows(main);
        }
    }
}

// A player taps what is to be hit: the target's figure or its arrow (the first tap on another
// enemy than the focused one moves the focus there, a second chooses it), or the battle's text
// box, which chooses the focused one. So at every window, the field on the upper of two framed
// screens as well, the tap must reach the selector and choose.
TEST_F(BattleViewControllerGameTest, ATapOnTheFigureTheArrowOrTheTextBoxChoosesTheTargetAtEveryWindow) {
    const Shape shapes[] = {{"480 x 320", 240, 160, false}, {"480 x 800", 240, 194, true}, {"1280 x 720", 320, 180, false}};
    enum Part { Figure, Arrow, TextBox };
    struct Place {
        const char* name;
        Part part;
        float down; // where on the part, a share of its height from the top
        int taps;
        u32 chosen; // the enemy chosen: the Bat holds the first focus, the Slime is tapped at
    };
    // The figure's upper part, above where its arrow stands.
    const Place places[] = {{"the slime's figure", Figure, 0.25f, 2, 1},
                            {"the slime's arrow", Arrow, 0.5f, 2, 1},
                            {"the text box", TextBox, 0.5f, 1, 0}};
    // The application updates every view of its windows; the fixture's frame only the game's,
    // and the selector's arrows fade in where it is presented.
    auto frameWithViews = [this](KUWindow* main) {
        frame();
        for (KUView* window : {static_cast<KUView*>(main), static_cast<KUView*>(mWindow)}) {
            KFArray views = window ? window->subviews() : KFArray();
            for (u32 i = 0; i < views.count(); i++) {
                KUView* view = static_cast<KUView*>(views.objectAtIndex(i));
                if (view != mGame->view()) {
                    view->update(kStep);
                }
            }
        }
    };
    for (const Shape& shape : shapes) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(shape.name) + ", " + place.name);
            KUWindow* main = openWindows(shape);
            CombatantSelectorViewController* selector = chooseAttackTarget({"Bat", "Slime"});
            ASSERT_NE(selector, nullptr);
            worldtest::Owned<CombatantSelectorViewController> held(selector);
            for (int i = 0; i < 60; i++) {
                frameWithViews(main);
            }
            const KFArray& enemies = screen()->battle()->combatants()->enemies();
            Combatant* slime = static_cast<Combatant*>(enemies.objectAtIndex(1));
            KUView* arrow = static_cast<KUView*>(selector->combatantButtons()->objectForKey(slime));
            ASSERT_NE(arrow, nullptr);
            KUView* target = place.part == TextBox ? part("consoleView")
                             : place.part == Arrow ? arrow
                                                   : screen()->battle()->combatants()->viewForCombatant(slime);
            ASSERT_NE(target, nullptr);
            if (place.part == Figure) {
                KFPoint spot = spotOf(target, 0.5f, place.down);
                KFRect drawn = arrow->convertRectToView(KFMakeRect(0, 0, arrow->size().width, arrow->size().height), nullptr);
                EXPECT_LT(spot.y, drawn.origin.y) << "the spot lies above the arrow";
            }
            for (int tap = 1; tap <= place.taps; tap++) {
                KUView* hit = tapOnItsScreen(target, 0.5f, place.down);
                ASSERT_NE(hit, nullptr) << "tap " << tap;
                SCOPED_TRACE(std::string("tap ") + std::to_string(tap) + " on " + worldtest::text(hit->className()) +
                             " " + worldtest::text(hit->name()));
                frameWithViews(main);
                if (tap < place.taps) {
                    EXPECT_EQ(selector->chosenCombatant(), nullptr) << "the first tap only focuses";
                    EXPECT_TRUE(static_cast<KUButton*>(arrow)->isSelected()) << "the slime has the focus";
                }
            }
            EXPECT_EQ(selector->chosenCombatant(), enemies.objectAtIndex(place.chosen));
            endBattle();
            for (int i = 0; i < 120 && selector->parentViewController(); i++) {
                frame();
            }
            closeWindows(main);
        }
    }
}

// The display is taken away while the player chooses a target on it. The battle comes back whole
// at once, in the main window: the field with its enemies and their arrows over it (on one
// screen the list and its backdrop go, as they are never shown there; in a tall window the list
// stands on the lower framed screen again), the same enemy chosen, and the choice still answers
// the keys, the pad and a finger. Each window shape the player tried, the main window's content
// with the display and after it (480 x 800 holds one 240 x 400 screen, then two of 240 x 194).
TEST_F(BattleViewControllerGameTest, TheDisplayGoingWhileATargetIsChosenBringsTheBattleBackWholeAtOnce) {
    struct Row {
        const char* name;
        Shape withDisplay;
        Shape after;
    };
    const Row rows[] = {{"480 x 320", {"", 240, 160, false}, {"", 240, 160, false}},
                        {"480 x 800", {"", 240, 400, false}, {"", 240, 194, true}},
                        {"1280 x 720", {"", 320, 180, false}, {"", 320, 180, false}},
                        {"1920 x 1080", {"", 320, 180, false}, {"", 320, 180, false}}};
    enum Way { Keys, Pad, Finger };
    const struct {
        const char* name;
        Way way;
    } ways[] = {{"keys", Keys}, {"pad", Pad}, {"finger", Finger}};
    for (const Row& row : rows) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(row.name) + ", " + way.name);
            menutest::ScopedController* pad = way.way == Pad ? new menutest::ScopedController() : nullptr;
            KUWindow* main = openWindows(row.withDisplay);
            openSecondWindow();
            // As the game's second screen presents its menus: inside its own view, which moves
            // between the windows with them.
            KUView* secondRoot = mSecondScreen->controller->view();
            KFColor rootColour = secondRoot->backgroundColor();
            mSecondScreen->controller->setPresentationView(secondRoot);
            CombatantSelectorViewController* selector = chooseAttackTarget({"Bat", "Slime"});
            ASSERT_NE(selector, nullptr);
            worldtest::Owned<CombatantSelectorViewController> held(selector);
            for (int i = 0; i < 60; i++) {
                frame();
            }
            ASSERT_FALSE(selector->combatantListView()->isHidden()) << "the list on the display";
            const KFArray& enemies = screen()->battle()->combatants()->enemies();
            Combatant* bat = static_cast<Combatant*>(enemies.objectAtIndex(0));
            Combatant* slime = static_cast<Combatant*>(enemies.objectAtIndex(1));
            KUButton* batArrow = static_cast<KUButton*>(selector->combatantButtons()->objectForKey(bat));
            ASSERT_NE(batArrow, nullptr);
            ASSERT_TRUE(batArrow->isSelected()) << "the bat holds the first focus";

            unplugDisplay(main);
            if (row.after.framedScreens) {
                becomeFramedScreens(main, row.after);
            }
            frame();
            KUView* figure = screen()->battle()->combatants()->viewForCombatant(slime);
            KUButton* arrow = static_cast<KUButton*>(selector->combatantButtons()->objectForKey(slime));
            ASSERT_NE(arrow, nullptr);
            EXPECT_TRUE(figure->isDescendantOfView(main)) << "the field on the main window";
            EXPECT_TRUE(arrow->isDescendantOfView(main)) << "the arrows with it";
            EXPECT_FLOAT_EQ(arrow->alpha(), 1.0f) << "at once";
            EXPECT_TRUE(batArrow->isSelected()) << "the same enemy chosen";
            EXPECT_EQ(selector->combatantListView()->isHidden(), !row.after.framedScreens);
            EXPECT_EQ(firstResponder(), row.after.framedScreens ? static_cast<KUResponder*>(selector->combatantTableView())
                                                                : static_cast<KUResponder*>(batArrow))
                << "the focus on what offers the choice";
            // What the player sees in the main window: the field, not the list's backdrop.
            setClearColor(1, 0, 1, 1);
            clearBuffers(1 | 2 | 4);
            main->updateIfNeeded(true);
            main->draw();
            writeFrame((std::string("display-gone-targets-") + std::to_string(int(row.after.width)) + "x" +
                        std::to_string(int(row.after.height)) + (row.after.framedScreens ? "-framed" : "") + "-" +
                        way.name)
                           .c_str());
            // The list's backdrop, the menus' dark blue: on one screen it must cover nothing.
            KFColor dark = selector->view()->viewWithObjectID("combatantListBackdrop")->backgroundColor();
            auto channel = [](float c) { return int(std::lround(c * 255.0f)); };
            int backdropPixels = 0;
            for (int y = 0; y < int(row.after.height); y++) {
                for (int x = 0; x < int(row.after.width); x++) {
                    Rgba p = readPixel(x, y);
                    backdropPixels += std::abs(p.r - channel(dark.r)) <= 2 && std::abs(p.g - channel(dark.g)) <= 2 &&
                                      std::abs(p.b - channel(dark.b)) <= 2;
                }
            }
            EXPECT_LT(backdropPixels, int(row.after.width * row.after.height) / 10) << "the list's backdrop over the battle";
            KFPoint tip = arrow->superview()->convertPointToView(arrow->origin(), nullptr);
            KFRect drawn = figure->convertRectToView(KFMakeRect(0, 0, figure->size().width, figure->size().height), nullptr);
            EXPECT_NEAR(tip.x, drawn.origin.x + drawn.size.width / 2, 1.0f) << "the arrow under its enemy";

            if (way.way == Finger) {
                tapOnItsScreen(arrow, 0.5f, 0.5f);
                frame();
                tapOnItsScreen(arrow, 0.5f, 0.5f);
            } else {
                bool keyboard = way.way == Keys;
                // On one screen the arrow moves to the slime first. In the list the keyboard's
                // first Down frames the first row (a pad's selection already rests on the enemy
                // that kept the focus), which the confirm then takes.
                const char* onward = row.after.framedScreens ? "down" : "right";
                u32 next = keyForAction(KFString(onward), keyboard, !keyboard);
                u32 confirm = keyForAction(KFString("positive"), keyboard, !keyboard);
                if (!row.after.framedScreens || keyboard) {
                    handleKeyDown(next, 0, 0);
                    handleKeyUp(next, 0);
                    frame();
                }
                handleKeyDown(confirm, 0, 0);
                handleKeyUp(confirm, 0);
            }
            frame();
            bool movedOn = way.way == Finger || !row.after.framedScreens;
            EXPECT_EQ(selector->chosenCombatant(), movedOn ? slime : bat) << "the choice answers";
            endBattle();
            for (int i = 0; i < 120 && selector->parentViewController(); i++) {
                frame();
            }
            closeWindows(main);
            mSecondScreen->controller->setPresentationView(nullptr);
            secondRoot->setBackgroundColor(rootColour.r, rootColour.g, rootColour.b, rootColour.a);
            delete pad;
        }
    }
}

// The target list on the display opens with no row framed while a finger drives the game (a
// tap chooses a row there). A player who then takes the keyboard finds no dead key: the first
// Return frames the list's first row, choosing nothing unseen, and the next Return chooses it,
// as in every other list of the game.
TEST_F(BattleViewControllerGameTest, TheFirstReturnOnATargetListWithNothingFramedFramesItsFirstRowAndTheNextChoosesIt) {
    openSecondWindow();
    CombatantSelectorViewController* selector = chooseAttackTarget({"Bat", "Slime"});
    ASSERT_NE(selector, nullptr);
    worldtest::Owned<CombatantSelectorViewController> held(selector);
    for (int i = 0; i < 60; i++) {
        frame();
    }
    KUTableView* list = selector->combatantTableView();
    ASSERT_FALSE(selector->combatantListView()->isHidden()) << "the list on the display";
    ASSERT_EQ(firstResponder(), list);
    ASSERT_EQ(list->numberOfSelectedCoordinates(), 0u) << "opened for a finger";
    Combatant* bat = static_cast<Combatant*>(screen()->battle()->combatants()->enemies().objectAtIndex(0));
    // As a key through the platform's bridge does: the keys drive the game from now on.
    setKeysDriveInterface(true);
    u32 confirm = keyForAction(KFString("positive"), true, false);
    handleKeyDown(confirm, 0, 0);
    handleKeyUp(confirm, 0);
    frame();
    EXPECT_EQ(selector->chosenCombatant(), nullptr) << "nothing chosen unseen";
    ASSERT_EQ(list->numberOfSelectedCoordinates(), 1u) << "a row framed";
    EXPECT_EQ(list->selectedCoordinateAtIndex(0).row, 0);
    handleKeyDown(confirm, 0, 0);
    handleKeyUp(confirm, 0);
    frame();
    EXPECT_EQ(selector->chosenCombatant(), bat) << "the framed row chosen";
    setKeysDriveInterface(false);
    endBattle();
    for (int i = 0; i < 120 && selector->parentViewController(); i++) {
        frame();
    }
}

// The battle's background keeps the picture's proportions at every shape of the field, with a
// display or without: enlarged alike across and down until it covers the field, never stretched
// (a tall field made its clouds tall eggs). A picture of the battle backgrounds' size with a red
// square on blue shows it: the square stays square, and the blue reaches every edge of the field.
TEST_F(BattleViewControllerGameTest, TheBackgroundKeepsItsProportionsAndCoversTheFieldAtEveryWindow) {
    struct Row {
        const char* name;
        Shape main;
        bool display;
    };
    const Row rows[] = {{"480 x 320", {"", 240, 160, false}, false},
                        {"480 x 320, a display", {"", 240, 160, false}, true},
                        {"480 x 800", {"", 240, 194, true}, false},
                        {"480 x 800, a display", {"", 240, 400, false}, true},
                        {"1280 x 720", {"", 320, 180, false}, false},
                        {"1280 x 720, a display", {"", 320, 180, false}, true},
                        {"1920 x 1080, a display", {"", 320, 180, false}, true}};
    const int kWidth = 240;
    const int kHeight = 160;
    const u32 kBlue = 0xffff0000u;
    const u32 kRed = 0xff0000ffu;
    // The square stands high in the middle, where neither the party's panels nor the sides a
    // covering enlargement cuts off reach.
    std::vector<u32> pixels(size_t(kWidth) * kHeight, kBlue);
    for (int y = 20; y < 60; y++) {
        for (int x = 100; x < 140; x++) {
            pixels[size_t(y) * kWidth + x] = kRed;
        }
    }
    KGTexture* picture = KGTexture::textureWithPixels(pixels.data(), kWidth, kHeight, 1.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KUWindow* main = openWindows(row.main);
        if (row.display) {
            openSecondWindow();
        }
        open({"Bat"});
        screen()->setBackgroundImage(picture);
        stepUntilAppeared();
        for (int i = 0; i < 30; i++) {
            frame();
        }
        // Only the picture: the enemy row and its duplicate stand over it.
        hideEnemyRow(true);
        setClearColor(1, 0, 1, 1);
        clearBuffers(1 | 2 | 4);
        main->updateIfNeeded(true);
        main->draw();
        writeFrame((std::string("battle-background-") + std::to_string(int(row.main.width)) + "x" +
                    std::to_string(int(row.main.height)) + (row.display ? "-display" : ""))
                       .c_str());
        KFRect area = field()->convertRectToView(KFMakeRect(0, 0, field()->size().width, field()->size().height), main);
        int left = kWidth * 4, top = kHeight * 4, right = -1, bottom = -1, gaps = 0;
        int endX = std::min(int(area.origin.x + area.size.width), int(GLTestContext::width));
        int endY = std::min(int(area.origin.y + area.size.height), int(GLTestContext::height));
        for (int y = std::max(0, int(area.origin.y)); y < endY; y++) {
            for (int x = std::max(0, int(area.origin.x)); x < endX; x++) {
                Rgba p = readPixel(x, y);
                if (p.r > 200 && p.g < 60 && p.b < 60) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
                gaps += p.r > 200 && p.g < 60 && p.b > 200;
            }
        }
        ASSERT_GE(right, left) << "the square is drawn";
        int across = right + 1 - left;
        int down = bottom + 1 - top;
        EXPECT_NEAR(across, down, 2) << "a square stays square";
        float enlargement = std::max(area.size.width / kWidth, area.size.height / kHeight);
        EXPECT_NEAR(across, 40 * enlargement, 2) << "enlarged just enough to cover the field";
        EXPECT_EQ(gaps, 0) << "pixels of the field the picture leaves bare";
        hideEnemyRow(false);
        endBattle();
        closeWindows(main);
    }
    picture->release();
}

} // namespace

} // namespace battle_view_controller_game_test
