/*
 * Checks the screen transitions, shutter, fade, flash and damage, from the covering of the screen
 * to its uncovering. A test makes a transition by name, presents it and advances time with step,
 * which updates the controller and then its view. The outcome is read from the calls a recording
 * delegate wrote down, from counters in Lua, from the view's alpha and from drawn pixels. The main
 * fork is the onTransition cue: when a script handles it the screen stays covered until dismiss is
 * called, otherwise the transition goes on to uncover by itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFDictionary.h"
#include "game/flow/ScriptHandler.h"
#include "game/world/FadeTransitionViewController.h"
#include "game/world/ShutterTransitionViewController.h"
#include "game/world/TransitionViewController.h"
#include "game/world/TransitionViewControllerDelegate.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/PropertyListTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUView.h"

using namespace worldtest;
using plisttest::dict;
using plisttest::real;

namespace {

// Writes each delegate call as "willPresent animated" and so on.
class RecordingDelegate : public TransitionViewControllerDelegate {
public:
    void transitionWillPresent(TransitionViewController*, bool animated) override { note("willPresent", animated); }
    void transitionDidPresent(TransitionViewController*, bool animated) override { note("didPresent", animated); }
    void transitionWillDismiss(TransitionViewController*, bool animated) override { note("willDismiss", animated); }
    void transitionDidDismiss(TransitionViewController*, bool animated) override { note("didDismiss", animated); }

    std::vector<std::string> calls;

private:
    // Only a true flag leaves a mark, so "didPresent" alone means the call came with animated
    // false.
    void note(const char* what, bool animated) { calls.push_back(std::string(what) + (animated ? " animated" : "")); }
};

// The script functions the transitions call: one that keeps the screen covered by handling
// the moment, and counters of the moments.
const char* kScript = "covered = 0\n"
                      "uncovered = 0\n"
                      "function onCovered(transition) covered = covered + 1 end\n"
                      "function onUncovered(transition) uncovered = uncovered + 1 end\n";

// Options as a script passes them: the option table read into the transition.
void setOptions(TransitionViewController* transition, KFObject* options) {
    // Takes over the caller's reference: the dictionary is released once the transition has read
    // it, so a test can pass a freshly built one and forget it.
    transition->restoreState(static_cast<KFDictionary*>(options));
    options->release();
}

} // namespace

class TransitionViewControllerTest : public WorldTest {
protected:
    void SetUp() override {
        // The base set-up comes first. Loading the script afterwards sets both counters to 0 for
        // each test, though not for each case inside one.
        WorldTest::SetUp();
        ASSERT_TRUE(maptest::runLua(kScript));
    }

    // The named transition with the recording delegate; with `handled` its script keeps the
    // screen covered until the test dismisses it.
    TransitionViewController* make(const char* name, bool handled) {
        // The caller owns the result and wraps it in Owned. The delegate is a member of the
        // fixture and so outlives every transition a test holds.
        TransitionViewController* transition = transitionNamed(KFString(name));
        transition->setDelegate(&mDelegate);
        if (handled)
            transition->scriptHandler()->setFunctionForCue(KFString("onCovered"), KFString("onTransition"), nullptr);
        // Set in both cases, so the end of uncovering is counted whether or not the covering was
        // handled.
        transition->scriptHandler()->setFunctionForCue(KFString("onUncovered"), KFString("onDismiss"), nullptr);
        return transition;
    }

    // As the application does each step: the controller, then its view tree (which runs the
    // views' own animations).
    // Steps of 1/16 s (exact in binary) unless told.
    static void step(TransitionViewController* transition, float seconds, float dt = 1.0f / 16) {
        // Runs whole steps until at least `seconds` have passed: 0.4375 s is 7 steps of 1/16, and
        // 0.2 s becomes 4 steps, or 0.25 s. The small margin keeps a rounded sum from adding one
        // step too many.
        for (float t = 0; t < seconds - 1e-4f; t += dt) {
            transition->update(dt);
            transition->view()->update(dt);
        }
    }

    static void drawn(TransitionViewController* transition) {
        // Clears to transparent black, so a black panel (alpha 255) can be told from a place where
        // nothing was drawn (alpha 0).
        setClearColor(0, 0, 0, 0);
        clearBuffers(1 | 2 | 4);
        transition->view()->draw();
    }

    RecordingDelegate mDelegate;
};

TEST_F(TransitionViewControllerTest, NamesPickTheKindAnyOtherNameTheShutter) {
    struct Case {
        const char* name;
        const char* kind;
        bool releasesControls, coversSecondaryScreen;
        Rgba colour;
    } cases[] = {
        {"Fade", "FadeTransitionViewController", true, true, {0, 0, 0, 255}},
        {"FLASH", "FlashTransitionViewController", true, false, {255, 255, 255, 255}},
        {"damage", "DamageTransitionViewController", false, false, {255, 0, 0, 255}},
        {"shutter", "ShutterTransitionViewController", true, true, {0, 0, 0, 255}},
        {"wipe", "ShutterTransitionViewController", true, true, {0, 0, 0, 255}},
        {"", "ShutterTransitionViewController", true, true, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        Owned<TransitionViewController> transition(transitionNamed(KFString(c.name)));
        EXPECT_EQ(text(transition->className()), c.kind) << c.name;
        EXPECT_EQ(transition->releasesControls(), c.releasesControls) << c.name;
        EXPECT_EQ(transition->coversSecondaryScreen(), c.coversSecondaryScreen) << c.name;
        KFColor colour = transition->color();
        // The cast cuts off fractions, which is harmless here because each channel is exactly 0 or
        // 1.
        EXPECT_EQ((Rgba{u8(colour.r * 255), u8(colour.g * 255), u8(colour.b * 255), u8(colour.a * 255)}), c.colour);
        EXPECT_EQ(transition->presentTime(), 0.5f);
        EXPECT_EQ(transition->dismissTime(), 0.5f);
        // Without a game the transition covers 320 × 240.
        EXPECT_EQ(transition->view()->size().width, 320.0f);
        EXPECT_EQ(transition->view()->size().height, 240.0f);
    }
}

TEST_F(TransitionViewControllerTest, AShutterPresentedWithoutAnimationCoversAtOnceAndStartsUncoveringInTheSameCall) {
    Owned<TransitionViewController> transition(make("shutter", false));
    transition->present(false);
    // No script handles the covering, so the dismissal begins inside present, and willDismiss is
    // told before didPresent.
    EXPECT_EQ(mDelegate.calls, (std::vector<std::string>{"willPresent", "willDismiss animated", "didPresent"}));
    EXPECT_EQ(transition->state(), u32(TransitionStateDismissing));
    drawn(transition.get());
    EXPECT_TRUE(rectIs(0, 0, 320, 240, Rgba{0, 0, 0, 255}));
    // The panels open over presentTime; as every view animation, the end is told at the
    // first update after it.
    step(transition.get(), 0.4375f);
    EXPECT_EQ(mDelegate.calls.size(), 3u);
    step(transition.get(), 0.125f);
    EXPECT_EQ(mDelegate.calls.back(), "didDismiss animated");
    EXPECT_EQ(transition->state(), u32(TransitionStateIdle));
    EXPECT_EQ(maptest::luaNumber("uncovered"), 1.0);
    // Open: the panels lie above and below the screen.
    drawn(transition.get());
    EXPECT_TRUE(rectIs(0, 0, 320, 240, Rgba{0, 0, 0, 0}));
}

TEST_F(TransitionViewControllerTest, TheFadeUncoversOverDismissTimeTheShutterOverPresentTime) {
    struct Case {
        const char* name;
        float uncovering;
    } cases[] = {{"fade", 2.0f}, {"shutter", 0.5f}};
    for (const Case& c : cases) {
        mDelegate.calls.clear();
        Owned<TransitionViewController> transition(make(c.name, false));
        // Only dismissTime is changed. The shutter still opens in the default presentTime of 0.5
        // s, which shows that it takes no notice of this option.
        setOptions(transition.get(), dict({{"dismissTime", real(2.0)}}));
        EXPECT_EQ(transition->dismissTime(), 2.0f);
        transition->present(false);
        step(transition.get(), c.uncovering - 0.0625f);
        // Checked one step before the expected end, then one step after it: for the fade at 1.9375
        // s and 2.0625 s. Until then didPresent is the last call, because willDismiss came before
        // it.
        EXPECT_EQ(mDelegate.calls.back(), "didPresent") << c.name;
        step(transition.get(), 0.125f);
        EXPECT_EQ(mDelegate.calls.back(), "didDismiss animated") << c.name;
    }
}

TEST_F(TransitionViewControllerTest, EveryKindTellsTheFourMomentsInOrderAndCoversInItsColour) {
    struct Case {
        const char* name;
        Rgba colour;
    } cases[] = {{"shutter", {0, 0, 0, 255}}, {"fade", {0, 0, 0, 255}}, {"flash", {255, 255, 255, 255}},
                 {"damage", {255, 0, 0, 255}}};
    for (const Case& c : cases) {
        mDelegate.calls.clear();
        Owned<TransitionViewController> transition(make(c.name, true));
        transition->present(true);
        // Covered: every pixel of the screen is the panel's colour.
        step(transition.get(), 0.5f + 1.0f / 64, 1.0f / 64);
        EXPECT_EQ(mDelegate.calls, (std::vector<std::string>{"willPresent animated", "didPresent animated"})) << c.name;
        // By now the flash has gone dark again and waits for its dismissal, so there is no colour
        // on the screen to compare.
        if (std::string(c.name) != "flash") {
            drawn(transition.get());
            EXPECT_TRUE(rectIs(0, 0, 320, 240, c.colour)) << c.name;
        }
        transition->dismiss(true);
        step(transition.get(), 1.0f, 1.0f / 64);
        EXPECT_EQ(mDelegate.calls, (std::vector<std::string>{"willPresent animated", "didPresent animated",
                                                             "willDismiss animated", "didDismiss animated"}))
            << c.name;
    }
    // One for each of the four kinds, as the counters run on through the cases.
    EXPECT_EQ(maptest::luaNumber("covered"), 4.0);
    EXPECT_EQ(maptest::luaNumber("uncovered"), 4.0);
}

TEST_F(TransitionViewControllerTest, AFlashHandledByItsScriptStaysDarkUntilDismissedThenBlinksOnce) {
    Owned<TransitionViewController> transition(make("flash", true));
    transition->present(true);
    // Steps of 1/32 s: the blinks last four steps each.
    const float dt = 1.0f / 32;
    std::vector<int> shown;
    for (int i = 0; i < 8; i++) {
        step(transition.get(), dt, dt);
        // The cast turns a partly transparent view into 0, so a 1 here means fully opaque.
        shown.push_back(int(transition->view()->alpha()));
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(maptest::luaNumber("covered"), 1.0);
    // A second of darkness (the script holds it), then the script dismisses it.
    step(transition.get(), 1.0f, dt);
    EXPECT_EQ(transition->view()->alpha(), 0.0f);
    transition->dismiss(true);
    shown.clear();
    for (int i = 0; i < 9; i++) {
        step(transition.get(), dt, dt);
        shown.push_back(int(transition->view()->alpha()));
    }
    // After dismiss the view stays dark for three more updates, is lit for four (4/32 = 0.125 s)
    // and goes dark for good.
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(mDelegate.calls.back(), "didDismiss animated");
    EXPECT_EQ(maptest::luaNumber("uncovered"), 1.0);
}

TEST_F(TransitionViewControllerTest, TheDamageFlashIsRedFor50Milliseconds) {
    Owned<TransitionViewController> transition(make("damage", false));
    transition->present(true);
    // Presenting alone shows nothing; the red appears with the first update.
    EXPECT_EQ(transition->view()->alpha(), 0.0f);
    // Steps of 1/64 s: red from the first update until the first one 0.05 s after it.
    std::vector<int> shown;
    for (int i = 0; i < 6; i++) {
        step(transition.get(), 1.0f / 64, 1.0f / 64);
        shown.push_back(int(transition->view()->alpha()));
        if (i == 0) {
            drawn(transition.get());
            EXPECT_TRUE(rectIs(0, 0, 320, 240, Rgba{255, 0, 0, 255}));
        }
    }
    // Lit at update 1. Update 4 comes 3/64 = 0.047 s later, still under 0.05 s, and update 5 comes
    // 4/64 = 0.0625 s later and turns it off.
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(mDelegate.calls, (std::vector<std::string>{"willPresent animated", "willDismiss animated",
                                                         "didPresent animated", "didDismiss animated"}));
}

TEST_F(TransitionViewControllerTest, ASecondDismissOfAShutterOrFadeChangesNothingAndTellsNobody) {
    for (const char* name : {"shutter", "fade"}) {
        mDelegate.calls.clear();
        Owned<TransitionViewController> transition(make(name, false));
        transition->present(false);
        // Four steps, 0.25 s: halfway through uncovering, where a restarted or skipped animation
        // would show in the panel's origin or alpha.
        step(transition.get(), 0.2f);
        // The shutter has two panels and the fade one, so the number of subviews tells which class
        // the cast may use.
        KUView* panel = transition->view()->subviews().count() > 1
                            ? static_cast<ShutterTransitionViewController*>(transition.get())->bottomShutterView()
                            : static_cast<FadeTransitionViewController*>(transition.get())->blinderView();
        KFPoint origin = panel->origin();
        float alpha = panel->alpha();
        std::vector<std::string> before = mDelegate.calls;
        transition->dismiss(true);
        transition->dismiss(false);
        EXPECT_EQ(mDelegate.calls, before) << name;
        EXPECT_EQ(transition->state(), u32(TransitionStateDismissing)) << name;
        EXPECT_EQ(panel->origin().y, origin.y) << name;
        EXPECT_EQ(panel->alpha(), alpha) << name;
        // Five more steps bring the total to 0.5625 s, just past the original end. An animation
        // started anew by the second dismiss would not be over yet.
        step(transition.get(), 0.3f);
        EXPECT_EQ(mDelegate.calls.back(), "didDismiss animated") << name;
    }
}

TEST_F(TransitionViewControllerTest, TheColourOptionPaintsThePanelsAlsoAfterTheViewExists) {
    Owned<TransitionViewController> white(make("shutter", true));
    setOptions(white.get(), dict({{"color", dict({{"r", real(1)}, {"g", real(1)}, {"b", real(1)}, {"a", real(1)}})},
                                  {"presentTime", real(0.25)}}));
    white->present(true);
    // Five steps of 1/16 s: four for the presentTime of 0.25 s and one for its end to be told. The
    // script handles the covering, so the panels stay shut for both drawings.
    step(white.get(), 0.3125f);
    EXPECT_EQ(mDelegate.calls.back(), "didPresent animated");
    drawn(white.get());
    EXPECT_TRUE(rectIs(0, 0, 320, 240, Rgba{255, 255, 255, 255}));
    // Options that come once the panels are built still recolour them; nonsense times are
    // not taken.
    setOptions(white.get(), dict({{"color", dict({{"r", real(0)}, {"g", real(0)}, {"b", real(1)}, {"a", real(1)}})},
                                  {"dismissTime", real(-3)}}));
    drawn(white.get());
    EXPECT_TRUE(rectIs(0, 0, 320, 240, Rgba{0, 0, 255, 255}));
    // The negative time is dropped and the default stays, while the colour from the same
    // dictionary is applied.
    EXPECT_EQ(white->dismissTime(), 0.5f);
}

TEST_F(TransitionViewControllerTest, ZeroPresentTimeCoversAtOnceInsteadOfWaitingForAnAnimationThatNeverRuns) {
    for (const char* name : {"shutter", "fade"}) {
        mDelegate.calls.clear();
        Owned<TransitionViewController> transition(make(name, true));
        setOptions(transition.get(), dict({{"presentTime", real(0)}}));
        transition->present(true);
        // No update has run, so both calls come from present itself. didPresent is told as not
        // animated although animation was asked for.
        EXPECT_EQ(mDelegate.calls, (std::vector<std::string>{"willPresent animated", "didPresent"})) << name;
    }
}
