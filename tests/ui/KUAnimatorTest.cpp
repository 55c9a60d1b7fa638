/*
 * Checks how named animation states are played, chained, reported, copied and archived. A typical
 * test fills an animator's states by name, plays one, steps it by hand with update(), and compares
 * the child view's properties with worked values. Time passes only through the argument of
 * update(), so no test depends on a real clock. RecordingListener turns the notices into strings,
 * which lets a test check their order and number as well as their content. A finish is told from
 * inside update(), not from the call that starts the play, so the tests take one more step before
 * they look for it.
 */
#include "ui/KUAnimator.h"

#include <string>
#include <vector>

#include "support/AllocationCounter.h"
#include "support/UITestSupport.h"
#include "ui/KUAnimationState.h"
#include "ui/KUAnimatorListener.h"

namespace {

class KUAnimatorTest : public UITest {};

// Records every notice as "name:finished".
class RecordingListener : public KUAnimatorListener {
public:
    // The notice is stored before onNotice runs, so a callback that plays again or removes the
    // listener finds it already in heard. The userInfo pointer is kept without a retain and serves
    // for comparing identity while the object lives.
    void animatorDidFinishState(KUAnimator* animator, const KFString& name, bool finished,
                                KFObject* userInfo) override {
        heard.push_back(textOf(name) + (finished ? ":finished" : ":stopped"));
        infos.push_back(userInfo);
        if (onNotice) {
            onNotice(animator);
        }
    }
    std::vector<std::string> heard;
    std::vector<KFObject*> infos;
    std::function<void(KUAnimator*)> onNotice;
};

// A root view with one named subview, the animator's target.
struct Tree {
    // addSubview keeps its own reference, so the one from new is given back at once. From then on
    // child is a borrowed pointer, good for as long as root holds the view.
    Tree() : root(0, 0, 100, 100) {
        child = new KUView(0, 0, 10, 10);
        child->setName("child");
        root.addSubview(child);
        child->release();
    }
    KUView root;
    KUView* child;
};

// With a duration of 1 s and a linear path from 0 to 100, x is 100 times the time taken in. A step
// of 1.0 counts as 0.25 and gives 25, 0.1 adds 10, a negative step adds nothing, and 5.0 counts as
// 0.25 again and gives 60.
TEST_F(KUAnimatorTest, AnUpdateAdvancesAtMostAQuarterSecond) {
    Tree tree;
    KUAnimator animator(&tree.root);
    animator.setDuration("move", 1.0f);
    animator.setOrigin("move", tree.child, 100, 0);
    animator.setCurve(easingLinear, "move", nullptr);
    animator.animateToState("move");
    struct Row {
        float elapsed, x;
        bool goesOn;
    };
    // The rows share one animator and build on each other, so their order matters and x is the
    // running total.
    const Row rows[] = {{1.0f, 25, true}, {0.1f, 35, true}, {-1.0f, 35, true}, {5.0f, 60, true}};
    for (const Row& row : rows) {
        EXPECT_EQ(animator.update(row.elapsed), row.goesOn) << row.elapsed;
        EXPECT_NEAR(tree.child->origin().x, row.x, 1e-3) << row.elapsed;
    }
}

// The name given to the play stands for the whole chain: currentStateName() stays "a" while "b"
// runs, and the one notice carries "a" and the info object passed at the start.
TEST_F(KUAnimatorTest, AChainIsReportedOnceUnderTheFirstName) {
    Tree tree;
    KUAnimator animator(&tree.root);
    RecordingListener listener;
    animator.addListener(&listener);
    animator.setDuration("a", 0.25f);
    animator.setNextState("a", "b");
    animator.setAlpha("a", tree.child, 0.5f);
    animator.setDuration("b", 0.25f);
    animator.setAlpha("b", tree.child, 0.0f);
    KFString info("info");
    animator.playStateWithUserInfo("a", true, &info);
    // The bound of ten steps makes a chain that never ends fail the check below instead of hanging
    // the test.
    for (int i = 0; i < 10 && animator.isAnimating(); i++) {
        animator.update(0.25f);
        EXPECT_EQ(textOf(animator.currentStateName()), "a");
    }
    EXPECT_FALSE(animator.isAnimating());
    EXPECT_EQ(listener.heard, std::vector<std::string>({"a:finished"}));
    // This compares addresses, so the listener must get the very object that was passed in, not an
    // equal string.
    EXPECT_EQ(listener.infos, std::vector<KFObject*>({&info}));
    EXPECT_EQ(tree.child->alpha(), 0.0f);
}

// A chain "a" (0.375 s) -> "b" (0.125 s delay, 0.25 s) -> "c" (0.125 s), each moving the
// child linearly: x goes 0 -> 30, holds through the delay, 30 -> 50, 50 -> 60; 0.875 s in all.
// Stepped unevenly, the time a step has left when a state ends goes on into the next one at
// once, so after every step x is where the clock says, the chain is on its end values in the
// step that reaches 0.875 s, and, like any state, is reported at the update after.
TEST_F(KUAnimatorTest, AChainKeepsToTheClockAndEndsWhenItsTimesAddUp) {
    const float kTotal = 0.875f;
    // The expected x for a time since the start. For example t = 0.625 lies halfway through "b"
    // once its delay is over, so x is 30 + 20 * 0.125 / 0.25 = 40.
    auto xAt = [kTotal](double t) {
        if (t < 0.375)
            return 30.0 * t / 0.375;
        if (t < 0.5)
            return 30.0;
        if (t < 0.75)
            return 30.0 + 20.0 * (t - 0.5) / 0.25;
        return t < kTotal ? 50.0 + 10.0 * (t - 0.75) / 0.125 : 60.0;
    };
    // Step sizes used in turn; binary fractions add up exactly, a frame of 1/60 s does not.
    const std::vector<std::vector<float>> tables = {
        {1.0f / 64}, {5.0f / 64, 11.0f / 64}, {0.25f, 3.0f / 64, 7.0f / 64}, {0.125f}, {1.0f / 60, 1.0f / 30}};
    for (const std::vector<float>& steps : tables) {
        SCOPED_TRACE(steps.size() > 1 ? steps[1] : steps[0]);
        Tree tree;
        KUAnimator animator(&tree.root);
        RecordingListener listener;
        animator.addListener(&listener);
        const char* names[] = {"a", "b", "c"};
        const float durations[] = {0.375f, 0.25f, 0.125f};
        const float ends[] = {30, 50, 60};
        for (int i = 0; i < 3; i++) {
            animator.setDuration(names[i], durations[i]);
            animator.setOrigin(names[i], tree.child, ends[i], 0);
            animator.setCurve(easingLinear, names[i], nullptr);
            animator.setNextState(names[i], i < 2 ? names[i + 1] : "");
        }
        animator.setDelay("b", 0.125f);
        animator.animateToState("a");
        double t = 0.0;
        // The clock is summed in double, and the small margin keeps rounding from asking for one
        // step too many. With steps of 0.125 the loop runs seven times; with 1/60 and 1/30 in turn
        // it ends past the total, at 0.9, where xAt stays at 60.
        for (size_t i = 0; t < kTotal - 1e-4; i++) {
            float dt = steps[i % steps.size()];
            t += dt;
            // update() still answers true in the step that reaches the end values, because the
            // finish has yet to be reported.
            ASSERT_TRUE(animator.update(dt)) << "at " << t;
            EXPECT_NEAR(tree.child->origin().x, xAt(t), 1e-3) << "at " << t;
        }
        EXPECT_TRUE(listener.heard.empty());
        // This extra step has nothing left to move. It delivers the notice and answers false,
        // which is why heard had to be empty just before it.
        EXPECT_FALSE(animator.update(steps[0]));
        EXPECT_EQ(listener.heard, std::vector<std::string>({"a:finished"}));
    }
}

// A chain that loops ("a" -> "b" -> "a") over the root and its child goes round and round
// on the paths it made for its first states.
TEST_F(KUAnimatorTest, ALoopingChainAllocatesNothingOnceRunning) {
    if (!AllocationCounter::isAvailable()) {
        GTEST_SKIP() << "allocations cannot be counted in this build";
    }
    Tree tree;
    // A state keeps its view properties under an object ID, which for the child is its name, so
    // the root gets a name as well before it is animated.
    tree.root.setName("root");
    KUAnimator animator(&tree.root);
    animator.setDuration("a", 0.125f);
    animator.setOrigin("a", tree.child, 40, 0);
    animator.setAlpha("a", &tree.root, 0.5f);
    animator.setNextState("a", "b");
    animator.setDuration("b", 0.0625f);
    animator.setDelay("b", 1.0f / 64);
    animator.setOrigin("b", tree.child, 0, 0);
    animator.setAlpha("b", &tree.root, 1.0f);
    animator.setNextState("b", "a");
    animator.animateToState("a");
    // One second of warming up: a round takes 0.125 + 1/64 + 0.0625 = 0.203125 s, so both states
    // have run several times and made their paths before counting begins.
    for (int i = 0; i < 60; i++) {
        animator.update(1.0f / 60);
    }
    // The counter has to be created after the warm-up, or the paths made in the first rounds would
    // be counted too.
    AllocationCounter counter;
    for (int i = 0; i < 600; i++) {
        // Two step sizes in turn make the state changes fall at varying points within a step, so
        // the carrying over of left time is covered as well. The 600 steps add up to about 11.7 s.
        animator.update(i % 2 ? 1.0f / 60 : 1.0f / 45);
    }
    EXPECT_EQ(counter.count(), 0u) << "allocations over about 55 rounds of the loop";
    EXPECT_TRUE(animator.isAnimating());
}

// Playing a name without a state is no error. It acts as an animation with nothing to do, so the
// notice waits for the next update() just as it does for a real state.
TEST_F(KUAnimatorTest, AMissingStateIsReportedFinishedAtTheNextUpdate) {
    Tree tree;
    KUAnimator animator(&tree.root);
    RecordingListener listener;
    animator.addListener(&listener);
    animator.animateToState("nothing");
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_FALSE(animator.update(0.01f));
    EXPECT_EQ(listener.heard, std::vector<std::string>({"nothing:finished"}));
    // Even a missing state played without animation becomes the current name, though no notice
    // follows.
    animator.playState("nothing either", false);
    animator.update(0.01f);
    EXPECT_EQ(listener.heard.size(), 1u) << "a play without animation is never reported";
    EXPECT_EQ(textOf(animator.currentStateName()), "nothing either");
}

// The delay of one second is skipped and the chain is followed inside the one call. The origin is
// set by "a" and the size by "b", so the two checks together show that both states were applied.
TEST_F(KUAnimatorTest, PlayedWithoutAnimationAChainLandsAtOnceAndSilently) {
    Tree tree;
    KUAnimator animator(&tree.root);
    RecordingListener listener;
    animator.addListener(&listener);
    animator.setDelay("a", 1.0f);
    animator.setNextState("a", "b");
    animator.setOrigin("a", tree.child, 30, 40);
    animator.setSize("b", tree.child, 5, 6);
    animator.playState("a", false);
    EXPECT_FALSE(animator.isAnimating());
    EXPECT_EQ(tree.child->origin().x, 30.0f);
    EXPECT_EQ(tree.child->size().height, 6.0f);
    // A notice would be delivered by an update, so one is run before the listener is found to have
    // heard nothing.
    animator.update(0.1f);
    EXPECT_TRUE(listener.heard.empty());
}

// The listener that leaves stands first in the list, so the one after it must not be skipped when
// the list shrinks during the notice. Adding the same listener twice counts once: staying hears
// two notices for two plays, not four.
TEST_F(KUAnimatorTest, AListenerRemovingItselfIsToldThisTimeOnly) {
    Tree tree;
    KUAnimator animator(&tree.root);
    RecordingListener leaving;
    RecordingListener staying;
    leaving.onNotice = [&](KUAnimator* a) { a->removeListener(&leaving); };
    animator.addListener(&leaving);
    animator.addListener(&staying);
    animator.addListener(&staying);
    // Neither "first" nor "second" is defined, so a single update() is enough to finish each play.
    animator.animateToState("first");
    animator.update(0.1f);
    animator.animateToState("second");
    animator.update(0.1f);
    EXPECT_EQ(leaving.heard, std::vector<std::string>({"first:finished"}));
    EXPECT_EQ(staying.heard, std::vector<std::string>({"first:finished", "second:finished"}));
}

// A listener that plays again from inside its notice starts a new animation, stepped from the
// next update on.
TEST_F(KUAnimatorTest, AListenerMayPlayAgainWhileBeingTold) {
    Tree tree;
    KUAnimator animator(&tree.root);
    animator.setDuration("pulse", 0.25f);
    animator.setAlpha("pulse", tree.child, 0.0f);
    RecordingListener listener;
    int plays = 0;
    listener.onNotice = [&](KUAnimator* a) {
        // The first two notices start another play and the third does not, which gives three
        // notices in all. Alpha goes back to 1 before each replay, so the final 0 can only come
        // from the last animation having run.
        if (++plays < 3) {
            tree.child->setAlpha(1.0f);
            a->animateToState("pulse");
        }
    };
    animator.addListener(&listener);
    animator.animateToState("pulse");
    // A pulse needs one step to reach its end and one to be reported, so three of them take six
    // steps and twenty is only a bound against an endless run.
    for (int i = 0; i < 20 && animator.isAnimating(); i++) {
        animator.update(0.25f);
    }
    EXPECT_EQ(listener.heard.size(), 3u);
    EXPECT_EQ(tree.child->alpha(), 0.0f);
}

// Setting a property creates the state when the name is new, so the defaults can be read without
// calling addState. An empty name is turned away: no state appears and addState answers null.
TEST_F(KUAnimatorTest, ANewStateStartsWithHalfASecondAndNoDelay) {
    Tree tree;
    KUAnimator animator(&tree.root);
    animator.setAlpha("fresh", tree.child, 0.5f);
    KUAnimationState* state = animator.stateNamed("fresh", false);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->duration(), 0.5f);
    EXPECT_EQ(state->delay(), 0.0f);
    EXPECT_FALSE(state->hasNextState());
    animator.setAlpha("", tree.child, 0.5f);
    EXPECT_FALSE(animator.hasState(""));
    EXPECT_EQ(animator.addState(""), nullptr);
}

TEST_F(KUAnimatorTest, ViewsForStateListsOnlyTheViewsFoundInTheTree) {
    Tree tree;
    KUAnimator animator(&tree.root);
    KUAnimationState* state = animator.addState("s");
    state->propertiesForObjectID("child", true)->setAlpha(0);
    // No view has this name. The state keeps the entry all the same, and it is only left out when
    // views are looked up.
    state->propertiesForObjectID("elsewhere", true)->setAlpha(0);
    KFArray views = animator.viewsForState("s");
    ASSERT_EQ(views.count(), 1u);
    EXPECT_EQ(views.objectAtIndex(0), tree.child);
    EXPECT_EQ(animator.viewsForState("none").count(), 0u);
    KUAnimator detached;
    // The state is copied over first, so the empty list that follows comes from having no tree to
    // search rather than from a missing state.
    detached.copyState("s", "s", &animator);
    EXPECT_EQ(detached.viewsForState("s").count(), 0u) << "no target view";
}

TEST_F(KUAnimatorTest, RestoringReplacesTheStatesAndDropsRunningAnimationsSilently) {
    Tree tree;
    KUAnimator animator(&tree.root);
    RecordingListener listener;
    animator.addListener(&listener);
    animator.setOrigin("old", tree.child, 50, 0);
    animator.animateToState("old");
    animator.update(0.1f);
    KFDictionary state;
    KFDictionary states;
    KFDictionary restored;
    // The archive nests by name: "states" holds a dictionary of state names, and an empty
    // dictionary under a name is enough to make that state.
    states.setObjectForKey(&state, KFString("new"));
    restored.setObjectForKey(&states, KFString("states"));
    animator.restoreState(&restored);
    EXPECT_FALSE(animator.hasState("old"));
    EXPECT_TRUE(animator.hasState("new"));
    EXPECT_FALSE(animator.isAnimating());
    // The position is read after the restore and compared after another step. The child stays
    // where the dropped animation had left it, neither jumping to the end nor going back.
    KFPoint stopped = tree.child->origin();
    animator.update(0.5f);
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(tree.child->origin().x, stopped.x);
    KFDictionary withoutStates;
    animator.restoreState(&withoutStates);
    EXPECT_TRUE(animator.hasState("new")) << "no \"states\": nothing changes";
}

TEST_F(KUAnimatorTest, CopyingAStateFollowsTheChainAndStopsAtANameCopiedBefore) {
    KUAnimator source;
    source.setNextState("a", "b");
    source.setDuration("b", 2.0f);
    source.setNextState("b", "c");
    source.setNextState("c", "a");
    source.setDuration("unrelated", 3.0f);
    KUAnimator copy;
    // The copy runs a -> b -> c -> a. The first "a" was stored as "start", so the name "a" is
    // still free when c leads back to it and is copied too. Its next state "b" is already there,
    // which ends the walk; without that stop the circle would never end.
    copy.copyState("start", "a", &source);
    EXPECT_TRUE(copy.hasState("start"));
    EXPECT_TRUE(copy.hasState("b"));
    EXPECT_TRUE(copy.hasState("c"));
    EXPECT_TRUE(copy.hasState("a")) << "reached again through c, under its own name";
    EXPECT_FALSE(copy.hasState("unrelated"));
    EXPECT_EQ(copy.stateNamed("b", false)->duration(), 2.0f);
    // An unknown source name and a null source both leave the animator as it was, without making
    // an empty state.
    copy.copyState("x", "missing", &source);
    copy.copyState("y", "a", nullptr);
    EXPECT_FALSE(copy.hasState("x"));
    EXPECT_FALSE(copy.hasState("y"));
}

TEST_F(KUAnimatorTest, TheArchiveKeepsEveryState) {
    Tree tree;
    KUAnimator animator(&tree.root);
    animator.setDuration("a", 0.75f);
    animator.setNextState("a", "b");
    animator.setOrigin("b", tree.child, 3, 4);
    KFDictionary archive = animator.stateDictionary();
    // The states are read back with a null second argument, and the properties are found by object
    // ID alone, so no view is needed to check them.
    KUAnimator restored(&archive, nullptr);
    EXPECT_EQ(restored.stateNamed("a", false)->duration(), 0.75f);
    EXPECT_EQ(textOf(restored.stateNamed("a", false)->nextState()), "b");
    KUAnimationProperties* properties =
        restored.stateNamed("b", false)->propertiesForObjectID("child", false);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->origin().y, 4.0f);
}

} // namespace
