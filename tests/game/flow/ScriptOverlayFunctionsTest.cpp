#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <lua.hpp>

#include "game/flow/GameOverlays.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptOverlayFunctions.h"
#include "game/flow/SecondScreen.h"
#include "game/menus/ScrollingTextViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/menus/TextboxQueue.h"
#include "game/rules/GameVariables.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "game/world/TransitionViewController.h"
#include "support/FileTestSupport.h"
#include "support/HeapPeakMeter.h"
#include "support/MapTestSupport.h"
#include "support/OverlayTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/ScriptTestSupport.h"
#include "ui/KULabel.h"

using namespace overlaytest;

namespace {

// The game view controller on the world fixtures' map screen as the window's root, current,
// with the script state of an empty "Common.lua".
class ScriptOverlayFunctionsTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        addSearchPathIfMissing(worldtest::fixtureFolder());
        mSearchPath = new maptest::ScopedSearchPath(mFolder.path());
        mFolder.write("Common.lua", "");
        ScriptHandler::loadScript("Common.lua");
        mGame = new GameViewController(KFString("Game"), nullptr, true, false);
        openWindow(mGame);
        mGame->release();
        mGame->setPresentationView(mGame->view());
        mGame->viewWillAppear(false);
        makeFirstResponder(mGame);
    }
    void TearDown() override {
        mGame->dismissAllViewControllers(false);
        mGame->transitions()->setTransition(nullptr);
        GameViewController::setSharedController(nullptr);
        OverlayTest::TearDown();
        delete mSearchPath;
    }
    bool run(const char* code) {
        ScriptHandler handler(nullptr);
        return handler.runScript(KFString(code), nullptr);
    }
    TextboxOverlayViewController* topBox() const {
        return dynamic_cast<TextboxOverlayViewController*>(mGame->topChildViewController());
    }
    // The pages of the top box in order: the one shown, then the queue as it turns.
    std::string readAllPages() {
        std::string pages;
        TextboxOverlayViewController* box = topBox();
        stepFor(0.5f);
        for (int i = 0; i < 20 && box && !box->isClosing(); i++) {
            std::string shown = text(box->currentText()) + "|";
            if (pages.size() < shown.size() || pages.compare(pages.size() - shown.size(), shown.size(), shown) != 0)
                pages += shown;
            press("positive");
            step(12);
        }
        return pages;
    }

    // The first page of each box that comes up, in turn, for at most `most` boxes.
    std::string readBoxes(int most) {
        std::string read;
        for (int i = 0; i < most; i++) {
            stepFor(0.5f);
            TextboxOverlayViewController* box = topBox();
            if (!box || box->isClosing())
                break;
            read += text(box->currentText()) + "|";
            press("positive");
            step(12);
        }
        return read;
    }

    TemporaryFolder mFolder;
    maptest::ScopedSearchPath* mSearchPath = nullptr;
    GameViewController* mGame = nullptr;
};

} // namespace

TEST_F(ScriptOverlayFunctionsTest, ShowTextboxTakesStringsOrAListAsThePagesOfOneBox) {
    for (const char* call : {"box = showTextbox('One', 'Two', 'Three')", "box = showTextbox({'One', 'Two', 'Three'})"}) {
        ASSERT_TRUE(run(call)) << call;
        ASSERT_EQ(mGame->childViewControllers()->count(), 1u) << call;
        ASSERT_TRUE(run("isBox = box ~= nil"));
        EXPECT_EQ(readAllPages(), "One|Two|Three|") << call;
        stepFor(0.5f);
        EXPECT_EQ(mGame->childViewControllers()->count(), 0u) << call;
    }
}

// Boxes asked for while one is up wait, unshown, and come up one after another in the order
// asked; only so many wait, and the call that asks for more ends with one report.
TEST_F(ScriptOverlayFunctionsTest, BoxesOpenedTogetherAreReadOneAfterAnotherInTheOrderAsked) {
    RecordingErrorSink sink;
    const u32 cap = TextboxQueue::kWaitingCap;
    const struct {
        int opened;
        u32 waiting;
        size_t reports;
    } cases[] = {
        {1, 0, 0},
        {3, 2, 0},
        {30, 29, 0},
        {300, cap, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        size_t before = sink.reports.size();
        std::string code = "for i = 1, " + std::to_string(c.opened) + " do showTextbox('Box ' .. i) end";
        run(code.c_str());
        EXPECT_EQ(sink.reports.size() - before, c.reports) << sink.joined();
        // One box up, whatever waits: the frame's cost does not grow with the queue.
        EXPECT_EQ(mGame->childViewControllers()->count(), 1u);
        EXPECT_EQ(TextboxQueue::sharedQueue()->waitingCount(), c.waiting);
        std::string expected;
        for (u32 i = 1; i <= c.waiting + 1 && i <= 4; i++)
            expected += "Box " + std::to_string(i) + "|";
        EXPECT_EQ(readBoxes(4), expected);
        mGame->dismissAllViewControllers(false);
        EXPECT_EQ(TextboxQueue::sharedQueue()->waitingCount(), 0u) << "a cleared screen drops what waits";
        stepFor(0.5f);
        EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
    }
}

// A scene written one box a line asks for all its boxes in one function: the box shown is a
// screen made for the script, and each box that waits only its object and its pages, so the
// boxes the queue takes (with a cue on each) fit one call's budget and all come up in order.
// A call that passes its budget with boxes is told so in boxes.
TEST_F(ScriptOverlayFunctionsTest, AllTheBoxesTheQueueTakesFitOneCall) {
    RecordingErrorSink sink;
    const std::string scene =
        "function scene()\n"
        "  local line = (' w'):rep(20)\n"
        "  for i = 1, " + std::to_string(TextboxQueue::kWaitingCap + 1) + " do\n"
        "    local box = showTextbox('Box ' .. i .. line)\n"
        "    setOverlayFunctionForCue(box, 'read', 'onDismiss', i)\n"
        "  end\n"
        "end\n"
        "function read(box, i) lastRead = i end\n";
    ASSERT_TRUE(run(scene.c_str()));
    ScriptHandler handler(nullptr);
    EXPECT_TRUE(handler.callFunction("scene", nullptr, nullptr, false)) << sink.joined();
    EXPECT_TRUE(sink.reports.empty()) << sink.joined();
    EXPECT_EQ(mGame->childViewControllers()->count(), 1u);
    EXPECT_EQ(TextboxQueue::sharedQueue()->waitingCount(), TextboxQueue::kWaitingCap);
    std::string line;
    for (int i = 0; i < 20; i++)
        line += " w";
    // Each line revealed letter by letter before it is passed.
    std::string read;
    for (int i = 0; i < 3; i++) {
        stepFor(3.0f);
        if (TextboxOverlayViewController* box = topBox())
            read += text(box->currentText()) + "|";
        press("positive");
        step(12);
    }
    EXPECT_EQ(read, "Box 1" + line + "|Box 2" + line + "|Box 3" + line + "|");
    mGame->dismissAllViewControllers(false);
    stepFor(0.5f);

    ScopedInstructionBudget budget(1000000);
    EXPECT_FALSE(handler.callFunction("scene", nullptr, nullptr, false));
    ASSERT_EQ(sink.reports.size(), 1u) << sink.joined();
    EXPECT_NE(sink.reports[0].find("boxes wait already"), std::string::npos) << sink.reports[0];
    EXPECT_NE(sink.reports[0].find("budget of 1,000,000 instructions"), std::string::npos) << sink.reports[0];
    mGame->dismissAllViewControllers(false);
    stepFor(0.5f);
}

// The waiting boxes' pages are weighed, not only counted: a 4 KiB page handed over thousands
// of times, as arguments or as a list, is refused before a page is copied, with one report,
// while a long dialogue's boxes all wait. The queue then holds no more than its bytes.
TEST_F(ScriptOverlayFunctionsTest, WaitingBoxesAreWeighedAndRefusedBeforeTheirPagesAreCopied) {
    RecordingErrorSink sink;
    const char* const prelude = "local function pages(n, bytes) local p, t = ('p'):rep(bytes), {} "
                                "for i = 1, n do t[i] = p end return t end\n"
                                "showTextbox('Up')\n";
    const struct {
        const char* name;
        const char* code;
        u32 waiting;
        size_t reports;
    } cases[] = {
        {"a long dialogue: 40 boxes of 30 lines", "for i = 1, 40 do showTextbox(unpack(pages(30, 200))) end", 40, 0},
        {"a 4 KiB page 2,000 times as arguments", "for i = 1, 64 do showTextbox(unpack(pages(2000, 4096))) end", 0, 1},
        {"a 4 KiB page 2,000 times as a list", "for i = 1, 64 do showTextbox(pages(2000, 4096)) end", 0, 1},
        {"boxes that fit alone but not together", "for i = 1, 64 do showTextbox(unpack(pages(200, 4096))) end", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = sink.reports.size();
        HeapPeakMeter meter;
        run((std::string(prelude) + c.code).c_str());
        EXPECT_EQ(sink.reports.size() - before, c.reports) << sink.joined();
        EXPECT_EQ(TextboxQueue::sharedQueue()->waitingCount(), c.waiting);
        EXPECT_LE(TextboxQueue::sharedQueue()->waitingBytes(), TextboxQueue::kWaitingBytesCap);
        // What the call held at most: the queue's bytes and the script's own pages, not a
        // copy of every page handed over.
        if (HeapPeakMeter::isAvailable())
            EXPECT_LE(meter.peak(), s64(4u << 20));
        mGame->dismissAllViewControllers(false);
        stepFor(0.5f);
    }
}

TEST_F(ScriptOverlayFunctionsTest, AnEmptyListOrNothingGivesNilAndNoBox) {
    ASSERT_TRUE(run("a = showTextbox({}) == nil\nb = showTextbox() == nil\nc = showTextbox(nil) == nil\n"
                    "r = (a and b and c) and 1 or 0"));
    EXPECT_EQ(maptest::luaNumber("r"), 1.0);
    EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
    // Without a running game there is no host.
    GameViewController::setSharedController(nullptr);
    ASSERT_TRUE(run("r = showTextbox('Hi') == nil and 1 or 0"));
    EXPECT_EQ(maptest::luaNumber("r"), 1.0);
}

TEST_F(ScriptOverlayFunctionsTest, ACenteredBoxSitsInTheMiddleOfTheHostWithItsTextAtOnce) {
    mGame->view()->setSize(480, 320);
    TextboxOverlayViewController* box =
        showCenteredTextbox(KFString("Centred"), false, false, KFString("Textbox.kinterface"), 200, 80);
    ASSERT_TRUE(box);
    KUView* container = box->view()->viewWithObjectID("container");
    EXPECT_EQ(container->origin().x, 140.0f);
    EXPECT_EQ(container->origin().y, 120.0f);
    EXPECT_EQ(container->size().width, 200.0f);
    EXPECT_EQ(box->textboxLabel()->textAlignment(), 1u);
    EXPECT_EQ(box->textboxLabel()->letterDuration(), 0.0f) << "shown at once";
    // Left-aligned without a place: where the interface put it, letter by letter.
    mGame->view()->setSize(240, 160);
    TextboxOverlayViewController* plain =
        showTextboxWithInterface(KFString("Plain"), false, false, KFString("Textbox.kinterface"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->view()->viewWithObjectID("container")->origin().y, 108.0f);
    EXPECT_GT(plain->textboxLabel()->letterDuration(), 0.0f);
}

TEST_F(ScriptOverlayFunctionsTest, AnInterfaceWithoutATextLabelPresentsNothing) {
    for (const char* name : {"Monologue.kinterface", "NoSuchFile.kinterface"}) {
        EXPECT_EQ(showTextboxWithInterface(KFString("Hi"), true, false, KFString(name)), nullptr) << name;
        EXPECT_EQ(mGame->childViewControllers()->count(), 0u) << name;
    }
}

TEST_F(ScriptOverlayFunctionsTest, TheDefaultListenerGivesTheFocusBackOnceTheBoxHasGone) {
    KUView* focused = new KUView(0, 0, 10, 10);
    focused->setAcceptsFirstResponder(true);
    mGame->view()->addSubview(focused);
    focused->release();
    ASSERT_TRUE(makeFirstResponder(focused));
    TextboxOverlayViewController* box =
        showTextboxWithInterface(KFString("Hello"), true, false, KFString("Textbox.kinterface"));
    ASSERT_TRUE(box);
    EXPECT_EQ(firstResponder(), box);
    stepFor(0.5f);
    press("positive");
    stepFor(0.5f);
    EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
    EXPECT_EQ(firstResponder(), focused);
    // The responder it remembered has gone meanwhile: nobody is called, the box still goes.
    KUView* doomed = new KUView(0, 0, 10, 10);
    doomed->setAcceptsFirstResponder(true);
    mGame->view()->addSubview(doomed);
    doomed->release();
    ASSERT_TRUE(makeFirstResponder(doomed));
    ASSERT_TRUE(showTextboxWithInterface(KFString("Again"), true, false, KFString("Textbox.kinterface")));
    doomed->removeFromSuperview();
    stepFor(0.5f);
    press("positive");
    stepFor(0.5f);
    EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
    // A box destroyed while shown frees its listener too (the leak check sees it).
    ASSERT_TRUE(showTextboxWithInterface(KFString("Dropped"), true, false, KFString("Textbox.kinterface")));
}

TEST_F(ScriptOverlayFunctionsTest, IsOverlayVisibleWhileABoxIsOverTheMap) {
    ASSERT_TRUE(run("before = isOverlayVisible()\nshowTextbox('Hi')\nafter = isOverlayVisible()\n"
                    "r = ((not before) and after) and 1 or 0"));
    EXPECT_EQ(maptest::luaNumber("r"), 1.0);
}

TEST_F(ScriptOverlayFunctionsTest, ACueFunctionSetOnAnOverlayIsCalledOnceWithItsValues) {
    ASSERT_TRUE(run("calls = 0\n"
                    "function f(box, n, s) calls = calls + 1; got = (box == shown and n == 3 and s == 'x') end\n"
                    "shown = showTextbox('Bye')\n"
                    "setOverlayFunctionForCue(shown, 'f', 'onDismiss', 3, 'x')\n"
                    "other = showTextbox('Kept')\n"
                    "setOverlayFunctionForCue(other, 'f', 'onDismiss')\n"
                    "removeOverlayFunctionForCue(other, 'onDismiss')\n"));
    stepFor(0.5f);
    press("positive");
    stepFor(0.5f);
    EXPECT_EQ(maptest::luaNumber("calls"), 1.0);
    ASSERT_TRUE(run("r = got and 1 or 0"));
    EXPECT_EQ(maptest::luaNumber("r"), 1.0);
    stepFor(0.5f);
    press("positive");
    stepFor(0.5f);
    EXPECT_EQ(maptest::luaNumber("calls"), 1.0) << "the removed cue is not called";
    // The first box is gone: its handle, an actor's or a number is no overlay.
    Actor* actor = new Actor(KFString("Harlo"));
    ASSERT_TRUE(actor->scriptHandler());
    ScriptHandler handler(nullptr);
    KFDictionary globals;
    globals.setObjectForKey(actor, KFString("actor"));
    ASSERT_TRUE(handler.runScript(KFString("setOverlayFunctionForCue(shown, 'f', 'onDismiss')\n"
                                           "setOverlayFunctionForCue(actor, 'f', 'onDismiss')\n"
                                           "setOverlayFunctionForCue(12, 'f', 'onDismiss')\n"
                                           "dismissTransition(actor)\n"),
                                  &globals));
    EXPECT_EQ(actor->scriptHandler()->recordForCue(KFString("onDismiss")), nullptr);
    actor->release();
}

TEST_F(ScriptOverlayFunctionsTest, ATransitionRunsItsOnTransitionCueWhenTheScreenIsCovered) {
    ASSERT_TRUE(run("covered = 0\n"
                    "function changed(t, v) covered = covered + v; dismissTransition(t) end\n"
                    "t = showTransition('fade', {presentTime = 0.2})\n"
                    "setTransitionFunctionForCue(t, 'changed', 'onTransition', 5)\n"));
    TransitionViewController* transition = mGame->transitions()->transition();
    ASSERT_TRUE(transition);
    EXPECT_FLOAT_EQ(transition->presentTime(), 0.2f);
    stepFor(0.1f);
    EXPECT_EQ(maptest::luaNumber("covered"), 0.0);
    stepFor(0.2f);
    EXPECT_EQ(maptest::luaNumber("covered"), 5.0);
    stepFor(1.0f);
    EXPECT_EQ(mGame->transitions()->transition(), nullptr) << "dismissed by the cue";
    // Settings that are no table are ignored.
    ASSERT_TRUE(run("u = showTransition('flash', 7)\nr = u and 1 or 0"));
    EXPECT_EQ(maptest::luaNumber("r"), 1.0);
    EXPECT_FLOAT_EQ(mGame->transitions()->transition()->presentTime(), 0.5f);
    GameViewController::setSharedController(nullptr);
    ASSERT_TRUE(run("r = showTransition('fade') == nil and 1 or 0"));
    EXPECT_EQ(maptest::luaNumber("r"), 1.0) << "no running game";
}

TEST_F(ScriptOverlayFunctionsTest, TheVillageElderWelcomesTheLeaderOnceAndTheStoryGoesOnAfterTheBox) {
    setPartyLeader("Mira");
    GameVariables::sharedGameVariables()->removeAllVariables();
    addSearchPathIfMissing(std::string(KVX_SOURCE_DIR) + "/resources");
    ScriptHandler::loadScript("DerwentVillage.lua");
    ASSERT_TRUE(run("greetNewcomer()"));
    TextboxOverlayViewController* box = topBox();
    ASSERT_TRUE(box);
    stepFor(0.5f);
    EXPECT_EQ(text(box->textboxLabel()->text()), "Welcome, Mira!");
    EXPECT_EQ(box->queuedPageCount(), 1u);
    EXPECT_EQ(readAllPages(), "Elder: Welcome, $name!|Elder: Our lantern in the cavern has gone dark. Will you look into it?|");
    stepFor(0.5f);
    EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
    EXPECT_TRUE(GameVariables::sharedGameVariables()->variableForKey(KFString("quest.cavern.heard")));
    ASSERT_TRUE(run("greetNewcomer()"));
    EXPECT_EQ(mGame->childViewControllers()->count(), 0u) << "once";
    GameVariables::sharedGameVariables()->removeAllVariables();
    setPartyLeader(nullptr);
}

namespace {

// A second screen of the plainest kind: a controller with a view, current while it lives.
class PlainSecondScreen : public SecondScreen {
public:
    PlainSecondScreen() : controller(new KUViewController()) {
        KUView* root = new KUView(0, 0, 240, 160);
        controller->setView(root);
        root->release();
        SecondScreen::setCurrent(this);
    }
    PlainSecondScreen(const PlainSecondScreen&) = delete;
    PlainSecondScreen& operator=(const PlainSecondScreen&) = delete;
    ~PlainSecondScreen() override {
        SecondScreen::setCurrent(nullptr);
        controller->dismissAllViewControllers(false);
        controller->release();
    }
    KUViewController* secondScreenViewController() override { return controller; }
    ControlView* controlView() override { return nullptr; }
    void setMiniMapImageName(const KFString&) override {}
    void showBlinder(bool) override {}
    void hideBlinder(bool) override {}
    void reset() override {}

    KUViewController* controller;
};

} // namespace

TEST_F(ScriptOverlayFunctionsTest, IsOverlayVisibleForAMenuOnTheSecondScreen) {
    PlainSecondScreen second;
    EXPECT_EQ(overlayHostController(), second.controller);
    ASSERT_TRUE(run("r = isOverlayVisible() and 1 or 0"));
    EXPECT_EQ(maptest::luaNumber("r"), 0.0);
    KUViewController* menu = new KUViewController();
    second.controller->presentViewController(menu, false);
    menu->release();
    ASSERT_TRUE(run("r = isOverlayVisible() and 1 or 0"));
    EXPECT_EQ(maptest::luaNumber("r"), 1.0);
    // Text boxes of scripts stay over the map.
    ASSERT_TRUE(run("showTextbox('Here')"));
    EXPECT_EQ(mGame->childViewControllers()->count(), 1u);
    EXPECT_EQ(second.controller->childViewControllers()->count(), 1u);
}

// With a second screen up, the credits still go over the map; they read the whole resource
// text, and once over they are gone and the map takes input again.
TEST_F(ScriptOverlayFunctionsTest, ShowCreditsRisesOverTheMapAndTellsItsCueOnceAtTheEnd) {
    PlainSecondScreen second;
    ASSERT_TRUE(run("ended = 0\nfunction onCreditsEnd() ended = ended + 1 end\n"
                    "credits = showCredits()\nshown = credits ~= nil and 1 or 0\n"
                    "setOverlayFunctionForCue(credits, 'onCreditsEnd', 'onDismiss')\n"
                    "visible = isOverlayVisible() and 1 or 0"));
    EXPECT_EQ(maptest::luaNumber("shown"), 1.0);
    EXPECT_EQ(maptest::luaNumber("visible"), 1.0);
    EXPECT_EQ(second.controller->childViewControllers()->count(), 0u);
    ScrollingTextViewController* credits = dynamic_cast<ScrollingTextViewController*>(mGame->topChildViewController());
    ASSERT_NE(credits, nullptr);
    std::string resource = readWholeFile(std::string(KVX_SOURCE_DIR) + "/resources/game/credits.txt");
    EXPECT_EQ(text(credits->text()), resource);
    EXPECT_EQ(credits->lineCount(), u32(std::count(resource.begin(), resource.end(), '\n')));
    EXPECT_FALSE(mGame->view()->isUserInputEnabled());
    credits->setText(KFString(""));
    step(3);
    EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
    EXPECT_EQ(maptest::luaNumber("ended"), 1.0);
    EXPECT_TRUE(mGame->view()->isUserInputEnabled()) << "the map takes input again";
}

TEST_F(ScriptOverlayFunctionsTest, ShowCreditsWithoutAGameGivesNil) {
    mGame->dismissAllViewControllers(false);
    GameViewController::setSharedController(nullptr);
    ASSERT_TRUE(run("r = showCredits() == nil and 1 or 0"));
    EXPECT_EQ(maptest::luaNumber("r"), 1.0);
    EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
}

TEST_F(ScriptOverlayFunctionsTest, OverTheVillageTheHeaderShowsOnlyWith16BitGraphics) {
    setPartyLeader("Mira");
    addSearchPathIfMissing(std::string(KVX_SOURCE_DIR) + "/resources");
    Map* village = new Map(KFString("DerwentVillage.ktilemap"));
    mGame->opening()->openMap(village);
    village->release();
    // Over the square and its fountain.
    mGame->camera()->setPosition(14 * 16, 10 * 16, 0);
    TextboxOverlayViewController* box =
        showTextboxWithInterface(KFString("Elder: Welcome, $name!"), false, false, KFString("Textbox.kinterface"));
    ASSERT_TRUE(box);
    box->addText(KFString("Elder: Mind the cavern."));
    stepFor(1.0f);
    drawFrame();
    writeFrame("textbox_over_village_16bit");
    // The header's panel over the box's top-left edge; the box's fill below it. Both are deep
    // blue over the village's greens and greys, whichever of them lies beneath.
    auto panel = [](int x, int y) {
        Rgba p = readPixel(x, y);
        return p.b > p.r + 40 && p.b > p.g + 40;
    };
    EXPECT_TRUE(panel(2 * 16, 2 * 100));
    EXPECT_TRUE(panel(2 * 120, 2 * 150));
    EXPECT_EQ(text(box->textboxLabel()->text()), "Welcome, Mira!");

    mGame->faces()->set16BitEnabled(false);
    press("positive");
    // The switch shows the old picture fading out over the map: past it.
    for (int i = 0; i < 600 && mGame->transitions()->transition(); i++)
        step();
    stepFor(1.5f);
    drawFrame();
    writeFrame("textbox_over_village_8bit");
    EXPECT_EQ(text(box->textboxLabel()->text()), "Elder: Mind the cavern.") << "the whole page";
    EXPECT_FALSE(panel(2 * 16, 2 * 100)) << "no header";
    EXPECT_TRUE(panel(2 * 120, 2 * 150));
    setPartyLeader(nullptr);
}

namespace {

// Stands in for the player's controls on the map: a view that takes the focus and notes the
// keys it hears.
class ControlsView : public KUView {
public:
    ControlsView() : KUView(0, 0, 16, 16) { setAcceptsFirstResponder(true); }
    void keyDown(u32 keyCode, u32) override { presses.push_back(keyCode); }
    void keyUp(u32 keyCode, u32) override { releases.push_back(keyCode); }
    std::vector<u32> presses;
    std::vector<u32> releases;
};

} // namespace

TEST_F(ScriptOverlayFunctionsTest, ADirectionHeldThroughABoxReachesTheControlsAsItCloses) {
    ControlsView* controls = new ControlsView();
    mGame->view()->addSubview(controls);
    controls->release();
    for (const char* action : {"left", "right", "up", "down"}) {
        SCOPED_TRACE(action);
        ASSERT_TRUE(firstResponder() == controls || makeFirstResponder(controls));
        ASSERT_TRUE(showTextboxWithInterface(KFString("Hold on."), true, false, KFString("Textbox.kinterface")));
        u32 direction = keyForAction(KFString(action), true, false);
        handleKeyDown(direction, 0, 0);
        controls->presses.clear();
        stepFor(0.5f);
        press("positive");
        step(30);
        EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
        EXPECT_EQ(firstResponder(), controls) << "the box's default listener gave the focus back";
        EXPECT_EQ(controls->presses, std::vector<u32>{direction}) << "sent again, not pressed again";
        handleKeyUp(direction, 0);
    }
}

// Held from before the box, or pressed while it still appears: either way the controls get the
// direction as the box closes, and its release after that, so the player stops again.
TEST_F(ScriptOverlayFunctionsTest, ADirectionHandedToTheControlsAsABoxClosesEndsWithItsRelease) {
    ControlsView* controls = new ControlsView();
    mGame->view()->addSubview(controls);
    controls->release();
    u32 direction = keyForAction(KFString("left"), true, false);
    for (bool heldBefore : {true, false}) {
        SCOPED_TRACE(heldBefore ? "held before the box" : "pressed as it appears");
        ASSERT_TRUE(firstResponder() == controls || makeFirstResponder(controls));
        if (heldBefore)
            handleKeyDown(direction, 0, 0);
        ASSERT_TRUE(showTextboxWithInterface(KFString("Hold on."), true, false, KFString("Textbox.kinterface")));
        if (!heldBefore)
            handleKeyDown(direction, 0, 0);
        controls->presses.clear();
        controls->releases.clear();
        stepFor(0.5f);
        EXPECT_TRUE(controls->presses.empty()) << "the box is in front";
        press("positive");
        step(30);
        ASSERT_EQ(firstResponder(), controls);
        EXPECT_EQ(controls->presses, std::vector<u32>{direction});
        EXPECT_TRUE(controls->releases.empty());
        handleKeyUp(direction, 0);
        EXPECT_EQ(controls->releases, std::vector<u32>{direction});
    }
}

TEST_F(ScriptOverlayFunctionsTest, WhileABoxIsUpActorsStandStillAndThePadIsIgnored) {
    mGame->mapActors()->setPlayerActor(nullptr, false);
    Actor* player = new Actor(KFString("Harlo"));
    mGame->mapActors()->addActor(player);
    mGame->mapActors()->setPlayerActor(player, false);
    player->release();
    ASSERT_TRUE(run("showTextbox('Wait.')"));
    EXPECT_TRUE(mGame->overlays()->hasOverlay());
    EXPECT_FALSE(mGame->movement()->canHandleInput());
    EXPECT_TRUE(static_cast<ScriptableViewController*>(mGame->topChildViewController())->handleContinue(nullptr))
        << "the confirm action goes to the box";
}
