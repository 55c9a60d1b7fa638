// The navigation controller: pushes and pops with their exact order of hooks, messages and
// first-responder changes, stepped at 1/60 s; input blocking; slides and their reverse; the bar.
#include "ui/KUNavigationController.h"

#include "support/ViewControllerTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"

namespace {

typedef std::vector<std::string> Log;
// At this step a state of 0.25 s takes 15 frames, which is the base for the frame counts expected
// below.
const float kStep = 1.0f / 60.0f;

// The part of a controller's name after "->": the objectID of its view.
std::string shortName(KFObject* object) {
    // Giving up the focus leaves no first responder, so null is an ordinary input here and gets a
    // word of its own in the log.
    if (!object) {
        return "nobody";
    }
    std::string name = textOf(object->name());
    size_t arrow = name.find("->");
    std::string view = arrow == std::string::npos ? name : name.substr(arrow + 2);
    // For a name such as "X->B(123)" the arrow cut leaves "B(123)" and this leaves "B". A name
    // without an arrow is kept from its start, and one without a bracket is kept to its end,
    // because find then returns npos.
    return view.substr(0, view.find('(')); // without an address

}

// Logs the four navigation messages with their senders and every change of first responder,
// into the same list as the controllers' hooks.
class NavigationProbe : public KFObject {
public:
    explicit NavigationProbe(Log* log) : mLog(log) {
        for (const char* name :
             {KFMessageNavigationControllerWillPush, KFMessageNavigationControllerDidPush,
              KFMessageNavigationControllerWillPop, KFMessageNavigationControllerDidPop, KFMessageResponderChanged}) {
            KFMessageDispatcher::sharedDispatcher()->addObserver(this, 0, nullptr, KFString(name));
        }
    }
    void handleMessage(s32, KFObject* sender, const KFString& name) override {
        // The entry comes from the global first responder at the time of the message, not from the
        // sender, so it names whoever holds the focus at that point of the sequence.
        if (name.isEqualToCString(KFMessageResponderChanged)) {
            mLog->push_back("first " + shortName(firstResponder()));
            return;
        }
        // Cuts the shared prefix, so a will-push message from B is logged as "WillPush(B)". Every
        // observed name except the responder one must start with this prefix: substr throws if the
        // name is shorter, and cuts in the wrong place if the prefix differs.
        std::string text = textOf(name).substr(std::string("KFMessageNavigationController").size());
        mLog->push_back(text + "(" + shortName(sender) + ")");
    }
    // Separate from the destructor so that TearDown can end the logging first, before its own
    // focus change and releases send more messages.
    void stop() { KFMessageDispatcher::sharedDispatcher()->removeObserver(this); }

private:
    // Borrowed from the fixture, which must keep the log alive for as long as the probe is
    // registered.
    Log* mLog;
};

// Gives each test a window with an empty navigation controller and one log shared by the probe and
// the controllers, so hooks, messages and focus changes can be compared as a single sequence. Time
// moves only when a test calls step().
class KUNavigationControllerTest : public ViewControllerTest {
protected:
    void warm() override {
        ViewControllerTest::warm();
        useSearchPaths({fixturePath("interfaces"), std::string(KVX_SOURCE_DIR) + "/resources"});
        // The bar's images and fonts live in shared caches.
        KUNavigationController* navigation = new KUNavigationController();
        navigation->setNavigationBarVisible(true, false);
        navigation->release();
    }
    void SetUp() override {
        ViewControllerTest::SetUp();
        navigation = makeNavigationWindow(&window);
        probe = new NavigationProbe(&log);
        // Nobody holds the focus: a push hands it to the new top.
        makeFirstResponder(nullptr);
        // The probe is already listening when the focus is dropped above, so the log is emptied
        // last and a test starts with a blank one.
        log.clear();
    }
    void TearDown() override {
        // The probe goes first so that nothing below is logged. The controllers go last: the
        // fixture holds the reference from their creation, which keeps them alive until the
        // navigation controller and the window have been released.
        probe->stop();
        probe->release();
        makeFirstResponder(nullptr);
        navigation->release();
        window->release();
        for (LoggingController* controller : controllers) {
            controller->release();
        }
        controllers.clear();
        ViewControllerTest::TearDown();
    }

    // A loaded controller named for its view, released by the fixture.
    LoggingController* make(const char* name) {
        LoggingController* controller = new LoggingController(name, &log);
        // Asking for the view now makes loading happen here and not in the middle of a push.
        // Whatever that logs is removed by the log.clear() that the order tests call after making
        // their controllers.
        controller->view();
        controllers.push_back(controller);
        return controller;
    }

    // Gives the controller's animator a named state that brings its view to the given alpha. The
    // final alpha then shows which state ran, and the duration keeps a transition open long enough
    // to look at it halfway.
    static void addState(KUViewController* controller, const char* state, float alpha, float duration = 0.25f) {
        KUAnimator* animator = controller->animator();
        animator->setDuration(state, duration);
        animator->setAlpha(state, controller->view(), alpha);
    }

    // One frame: the controllers' animators, then the views' own (the slides).
    void step() {
        navigation->update(kStep);
        window->update(kStep);
    }
    // Returns the number of frames needed, 0 if nothing was moving. The limit of 600 frames, 10 s
    // of stepped time, turns a transition that does not end into a failed expectation instead of a
    // hang.
    int stepUntilIdle() {
        int frames = 0;
        while (navigation->isTransitioning() && frames < 600) {
            step();
            frames++;
        }
        return frames;
    }
    // Only the hooks, messages and focus changes that the navigation order is about.
    Log withoutSecondaryWindow() const {
        Log kept;
        for (const std::string& entry : log) {
            // Matches the text anywhere in an entry, so "B.secondaryWindowWillDisappear" is
            // dropped whatever the controller is called. The log itself is left as it was.
            if (entry.find("secondaryWindow") == std::string::npos) {
                kept.push_back(entry);
            }
        }
        return kept;
    }

    Log log;
    KUWindow* window = nullptr;
    KUNavigationController* navigation = nullptr;
    NavigationProbe* probe = nullptr;
    std::vector<LoggingController*> controllers;
};

TEST_F(KUNavigationControllerTest, APushOntoAnEmptyStackWithoutAnimationRunsWithinTheCall) {
    LoggingController* b = make("B");
    log.clear();
    navigation->pushViewController(b, false, nullptr);
    // No step() is needed: with nothing going out and no animation the whole order is finished on
    // return. The focus moves between viewWillAppear and viewDidAppear, and DidPush comes last.
    EXPECT_EQ(log, Log({"WillPush(B)", "B.viewWillAppear", "B.secondaryWindowWillDisappear",
                        "B.secondaryWindowDidDisappear", "first B", "B.viewDidAppear", "DidPush(B)"}));
    EXPECT_EQ(navigation->topViewController(), b);
    EXPECT_EQ(navigation->viewControllers().count(), 1u);
    EXPECT_EQ(b->navigationController(), navigation);
    EXPECT_EQ(b->parent(), navigation);
    EXPECT_EQ(b->view()->superview(), navigation->contentView());
    // Two chains are checked here: the view hangs in the content view for drawing, while its
    // parent is its own controller, whose parent is the navigation controller.
    EXPECT_EQ(b->view()->parent(), b);
    EXPECT_FALSE(navigation->isTransitioning());
    EXPECT_TRUE(window->isUserInputEnabled());
}

// The order of an animated push without a slide, and the window refusing input until DidPush.
TEST_F(KUNavigationControllerTest, AnAnimatedPushRunsTheOutgoingStateThenTheIncomingOne) {
    LoggingController* a = make("A");
    LoggingController* b = make("B");
    addState(a, "disappear", 0.0f);
    addState(b, "appear", 1.0f);
    // A decoy: b must use "appear" when it comes in. The final alpha of 1 rather than 0.5 shows
    // that this state was not run.
    addState(b, "disappear", 0.5f);
    navigation->pushViewController(a, false, nullptr);
    log.clear();
    navigation->pushViewController(b, true, nullptr);
    // On return only the outgoing half has begun. B already belongs to the navigation controller,
    // but its own hooks wait until A's state is over.
    EXPECT_EQ(log, Log({"first KUNavigationView", "WillPush(B)", "A.viewWillDisappear(animated)"}))
        << "the navigation controller keeps the focus while it moves";
    EXPECT_FALSE(window->isUserInputEnabled());
    EXPECT_EQ(b->navigationController(), navigation);
    int frames = stepUntilIdle();
    EXPECT_EQ(withoutSecondaryWindow(),
              Log({"first KUNavigationView", "WillPush(B)", "A.viewWillDisappear(animated)",
                   "A.viewDidDisappear(animated)", "B.viewWillAppear(animated)", "first B",
                   "B.viewDidAppear(animated)", "DidPush(B)"}));
    // Each state takes 15 frames, so running them in sequence needs at least 30, where running
    // them side by side would need about 15. The upper bound leaves four frames for the changes
    // between states.
    EXPECT_GE(frames, 30) << "two states of 0.25 s one after the other";
    EXPECT_LE(frames, 34);
    EXPECT_TRUE(window->isUserInputEnabled());
    EXPECT_EQ(a->view()->superview(), nullptr);
    EXPECT_EQ(navigation->contentView()->subviews().count(), 1u);
    EXPECT_EQ(b->view()->alpha(), 1.0f);
    EXPECT_EQ(firstResponder(), b);
}

// "disappearPush" else "disappear" for the outgoing controller, "appearPush" else "appear" for
// the incoming one: what each view ends at tells which state ran.
TEST_F(KUNavigationControllerTest, APushUsesThePushStatesOrTheirFallbacks) {
    struct Row {
        const char* what;
        bool pushStates;
        float outgoingAlpha, incomingAlpha;
    };
    // In the first row both kinds of state exist, so 0.3 and 0.9 show that the push states win
    // over 0.7 and 0.6. In the second row only the plain states exist and must be used.
    const Row rows[] = {{"push states", true, 0.3f, 0.9f}, {"fallbacks", false, 0.7f, 0.6f}};
    for (const Row& row : rows) {
        LoggingController* a = make("A");
        LoggingController* b = make("B");
        addState(a, "disappear", 0.7f);
        addState(b, "appear", 0.6f);
        if (row.pushStates) {
            addState(a, "disappearPush", 0.3f);
            addState(b, "appearPush", 0.9f);
        }
        navigation->pushViewController(a, false, nullptr);
        navigation->pushViewController(b, true, nullptr);
        stepUntilIdle();
        EXPECT_FLOAT_EQ(a->view()->alpha(), row.outgoingAlpha) << row.what;
        EXPECT_FLOAT_EQ(b->view()->alpha(), row.incomingAlpha) << row.what;
        // Two pops empty the stack for the next row: the first goes from B to the root A, the
        // second removes A itself.
        navigation->popToRootViewController(false, nullptr);
        navigation->popViewController(false, nullptr);
    }
}

// With a slide the incoming controller comes in at once; the outgoing one leaves last. The pop
// without a transition of its own slides back the other way.
TEST_F(KUNavigationControllerTest, ASlidePushRunsBothSidesTogetherAndItsPopSlidesBack) {
    LoggingController* a = make("A");
    LoggingController* b = make("B");
    addState(a, "disappear", 0.5f, 0.5f);
    addState(b, "appear", 1.0f, 0.5f);
    navigation->pushViewController(a, false, nullptr);
    log.clear();
    navigation->pushViewController(b, true, slideTransitionLeftToRight);
    EXPECT_EQ(b->view()->origin().x, -400.0f) << "the incoming view starts one navigation width to the left";
    // Both views are in the content view at once, unlike a push without a slide, where the
    // outgoing one leaves before the incoming one appears.
    EXPECT_EQ(a->view()->superview(), navigation->contentView());
    stepUntilIdle();
    Log order = withoutSecondaryWindow();
    // Gives the position of an entry, or the size of the log if it is missing. A missing hook of B
    // would therefore fail the comparisons below, and a missing last hook of A is caught by the
    // check of order.back().
    auto at = [&](const char* entry) { return std::find(order.begin(), order.end(), entry) - order.begin(); };
    EXPECT_LT(at("B.viewWillAppear(animated)"), at("A.viewDidDisappear(animated)"));
    EXPECT_LT(at("B.viewDidAppear(animated)"), at("A.viewDidDisappear(animated)"));
    EXPECT_EQ(order.back(), "A.viewDidDisappear(animated)");
    EXPECT_EQ(b->view()->origin().x, 0.0f);

    navigation->popViewController(true, nullptr);
    EXPECT_EQ(a->view()->origin().x, 400.0f) << "right to left: A comes back from the right";
    stepUntilIdle();
    // The extra 40 frames, about 0.67 s, give the views' own slide time to come to rest, since the
    // loop above watches only the controller's transition flag.
    for (int i = 0; i < 40; i++) {
        step();
    }
    EXPECT_EQ(a->view()->origin().x, 0.0f);
    EXPECT_EQ(navigation->topViewController(), a);
    EXPECT_EQ(b->navigationController(), nullptr);
}

TEST_F(KUNavigationControllerTest, PopToRootGoesStraightFromTheTopToTheBottom) {
    LoggingController* stack[] = {make("A"), make("B"), make("C"), make("D")};
    for (LoggingController* controller : stack) {
        navigation->pushViewController(controller, false, nullptr);
    }
    log.clear();
    navigation->popToRootViewController(false, nullptr);
    // B and C get no hooks although they leave the stack as well. WillPop names the controller
    // that goes and DidPop the one that is shown again, and D's viewDidDisappear comes after both.
    EXPECT_EQ(withoutSecondaryWindow(),
              Log({"first KUNavigationView", "WillPop(D)", "D.viewWillDisappear", "A.viewWillAppear", "first A",
                   "A.viewDidAppear", "DidPop(A)", "D.viewDidDisappear"}));
    EXPECT_EQ(navigation->viewControllers().count(), 1u);
    EXPECT_EQ(navigation->topViewController(), stack[0]);
    for (LoggingController* passed : {stack[1], stack[2], stack[3]}) {
        EXPECT_EQ(passed->navigationController(), nullptr);
    }
}

TEST_F(KUNavigationControllerTest, PoppingTheOnlyControllerEndsItsTransition) {
    for (bool animated : {false, true}) {
        LoggingController* a = make("A");
        // Gives the animated round a state to play. The round without animation is finished within
        // the call, so stepUntilIdle() returns at once there.
        addState(a, "disappear", 0.0f);
        navigation->pushViewController(a, false, nullptr);
        log.clear();
        navigation->popViewController(animated, nullptr);
        stepUntilIdle();
        const char* hidden = animated ? "A.viewDidDisappear(animated)" : "A.viewDidDisappear";
        EXPECT_EQ(withoutSecondaryWindow().back(), hidden) << animated;
        EXPECT_EQ(std::count(log.begin(), log.end(), "WillPop(A)"), 1) << animated;
        for (const std::string& entry : log) {
            EXPECT_EQ(entry.find("DidPop"), std::string::npos) << "nothing is on top to be told";
        }
        EXPECT_FALSE(navigation->isTransitioning());
        EXPECT_TRUE(window->isUserInputEnabled());
        EXPECT_EQ(navigation->topViewController(), nullptr);
        EXPECT_EQ(a->navigationController(), nullptr);
        EXPECT_EQ(a->view()->superview(), nullptr);
    }
}

TEST_F(KUNavigationControllerTest, DismissPopsTheTopControllerOnly) {
    LoggingController* a = make("A");
    LoggingController* b = make("B");
    navigation->pushViewController(a, false, nullptr);
    navigation->pushViewController(b, false, nullptr);
    // A is dismissed while B covers it, so the stack must stay as it is. Only the same call on B,
    // which is on top, turns into a pop.
    a->dismiss(false);
    EXPECT_EQ(navigation->viewControllers().count(), 2u) << "A is not on top";
    b->dismiss(false);
    EXPECT_EQ(navigation->topViewController(), a);
    EXPECT_EQ(b->navigationController(), nullptr);
}

// Overlays of a controller on the stack go into the navigation controller's window.
TEST_F(KUNavigationControllerTest, AnOverlayOfAStackedControllerGoesIntoTheWindow) {
    LoggingController* a = make("A");
    LoggingController* overlay = make("O");
    navigation->pushViewController(a, false, nullptr);
    a->presentViewController(overlay, false);
    EXPECT_EQ(overlay->view()->superview(), window);
    overlay->dismiss(false);
}

// The bar slides in over 0.25 s; the back button works only once it is in and nothing moves.
TEST_F(KUNavigationControllerTest, TheBackButtonPopsOnlyWhenTheBarIsInAndNothingMoves) {
    LoggingController* a = make("A");
    LoggingController* b = make("B");
    // The alpha does not change. The state is there for its 0.25 s, so that the push of C further
    // down is still running when the button is pressed.
    addState(b, "disappear", 1.0f);
    navigation->pushViewController(a, false, nullptr);
    navigation->pushViewController(b, false, nullptr);
    EXPECT_FALSE(navigation->isNavigationBarVisible());
    navigation->setNavigationBarVisible(true, true);
    KUButton* back = navigation->backButton();
    ASSERT_NE(back, nullptr);
    // The bar starts its own height of 40 above the view. Once it is in, the content begins at 40
    // and keeps 260 of the 300 points.
    EXPECT_EQ(navigation->navigationBar()->origin().y, -40.0f);
    step();
    EXPECT_TRUE(navigation->isNavigationBarVisible()) << "partly in";
    back->sendActionsForControlEvents(KUControlEventTouchUpInside);
    EXPECT_EQ(navigation->topViewController(), b) << "the bar is still sliding in";
    // With the step above this makes 16 frames, about 0.267 s, just past the 0.25 s of the slide.
    for (int i = 0; i < 15; i++) {
        step();
    }
    EXPECT_EQ(navigation->navigationBar()->origin().y, 0.0f);
    KUView* content = navigation->contentView();
    EXPECT_EQ(content->origin().y, 40.0f);
    EXPECT_EQ(content->size().width, 400.0f);
    EXPECT_EQ(content->size().height, 260.0f);
    EXPECT_NEAR(b->view()->size().height, 260.0f, 3.0f) << "the shown controller follows its content view";

    navigation->pushViewController(make("C"), true, nullptr);
    ASSERT_TRUE(navigation->isTransitioning());
    EXPECT_FALSE(navigation->navigationBar()->isUserInputEnabled());
    back->sendActionsForControlEvents(KUControlEventTouchUpInside);
    stepUntilIdle();
    EXPECT_EQ(navigation->viewControllers().count(), 3u) << "pressed during the push: nothing";
    EXPECT_TRUE(navigation->navigationBar()->isUserInputEnabled());
    // The same press that was ignored twice now works: the bar is in and the push is over, so C
    // goes and B is on top again.
    back->sendActionsForControlEvents(KUControlEventTouchUpInside);
    stepUntilIdle();
    EXPECT_EQ(navigation->topViewController(), b);
    EXPECT_EQ(navigation->titleLabel()->text().length(), 0u) << "the top controller's title, empty";

    navigation->setNavigationBarVisible(false, false);
    EXPECT_FALSE(navigation->isNavigationBarVisible());
    EXPECT_EQ(navigation->navigationBar(), nullptr);
    EXPECT_EQ(content->origin().y, 0.0f) << "hiding gives the content the whole view again";
    EXPECT_EQ(content->size().height, 300.0f);
}

TEST_F(KUNavigationControllerTest, EveryPushAndPopRestartsTheKeyRepeat) {
    // Outside the navigation controller: it keeps the focus through the push and pop.
    RecordingResponder observer;
    observer.setAcceptsFirstResponder(true);
    ASSERT_TRUE(makeFirstResponder(&observer));
    setKeyRepeatInterval(0.5, 0.1);
    press(KUKeyLeftArrow);
    updateKeyRepeat(0.45f);
    navigation->pushViewController(make("A"), false, nullptr);
    // The press waits 0.5 s before its first repeat. Without a restart the two waits would add up
    // to 0.9 s and repeats would have come, but counted from the push only 0.45 s have passed.
    updateKeyRepeat(0.45f);
    EXPECT_EQ(observer.downs.size(), 1u) << "the wait starts again at the push";
    navigation->popViewController(false, nullptr);
    updateKeyRepeat(0.45f);
    EXPECT_EQ(observer.downs.size(), 1u) << "and again at the pop";
    // Now 0.55 s have passed since the pop, which is beyond the first wait of 0.5 s and short of
    // the next repeat at 0.6 s. The press and one repeat make two.
    updateKeyRepeat(0.1f);
    EXPECT_EQ(observer.downs.size(), 2u);
    // The observer lives on the stack and must give up the focus before it goes out of scope. The
    // arrow key is still held down, so the input state is reset for the following tests.
    makeFirstResponder(nullptr);
    resetInputState();
}

TEST_F(KUNavigationControllerTest, TheSecondScreenCannotBeToggledDuringATransition) {
    LoggingController* a = make("A");
    // Without a state to play the push might be over at once. This one keeps the transition open
    // for the first check.
    addState(a, "appear", 1.0f);
    navigation->pushViewController(a, true, nullptr);
    EXPECT_FALSE(navigation->canToggleSecondaryScreen());
    stepUntilIdle();
    EXPECT_TRUE(navigation->canToggleSecondaryScreen());
}

} // namespace
