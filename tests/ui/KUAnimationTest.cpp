/*
 * Drives animations over small views in fixed time steps and checks where the views stand
 * afterwards. A test puts its states in a dictionary under their names, gives them entries under
 * view names, and then constructs the animation on the first state. The constructor loads that
 * state and may even run a whole chain of states without length, so the entries must be complete
 * before it is called. After that, step() advances the time and follows next states, while
 * finish() ends the run early, either on the end values or where the view stands.
 */
#include "ui/KUAnimation.h"

#include <vector>

#include "support/UITestSupport.h"
#include "ui/KUAnimationProperties.h"
#include "ui/KUAnimationState.h"

namespace {

class KUAnimationTest : public UITest {};

// A view that counts how often the animation sets its alpha.
class AlphaCountingView : public KUView {
public:
    using KUView::KUView;
    // Counts before passing the value on, so a call that leaves the alpha unchanged is counted
    // too.
    void setAlpha(float alpha) override {
        sets++;
        KUView::setAlpha(alpha);
    }
    int sets = 0;
};

// The dictionary keeps the state alive once the creator's reference is released. The returned
// pointer is therefore borrowed: it is good only while the dictionary holds the state, and tests
// must not release it.
KUAnimationState* addState(KFDictionary& states, const char* name, float duration, float delay,
                           const char* next = "") {
    KUAnimationState* state = new KUAnimationState(name, duration, delay, next);
    states.setObjectForKey(state, KFString(name));
    state->release();
    return state;
}

// Uses the view's own name as the object ID, which is how the animation matches an entry to a
// view.
KUAnimationProperties* entry(KUAnimationState* state, const KUView& view) {
    return state->propertiesForObjectID(view.name(), true);
}

// With a linear curve, x is 100 times the elapsed share of the 0.5 s: the third step is 0.1 s into
// the move and gives 20. The step that lands on 100 still returns true, and only the one after it
// returns false.
TEST_F(KUAnimationTest, StepsUseUpTheDelayThenMoveThenReportTheEnd) {
    KUView view(0, 0, 10, 10);
    KFDictionary states;
    KUAnimationProperties* to = entry(addState(states, "move", 0.5f, 0.2f), view);
    to->setOrigin(KFMakePoint(100, 0));
    to->curve(true)->function = easingLinear;
    KUAnimation animation(&states, "move", &view, true, nullptr);
    struct Row {
        bool running;
        float x;
    };
    // Steps of 0.1 s: two for the delay, five to the end, one that reports it.
    const Row rows[] = {{true, 0},  {true, 0},  {true, 20},  {true, 40},
                        {true, 60}, {true, 80}, {true, 100}, {false, 100}};
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
        EXPECT_EQ(animation.step(0.1f), rows[i].running) << "step " << i + 1;
        // 0.1 has no exact float form, so the summed steps can be slightly off and x is compared
        // within a tolerance.
        EXPECT_NEAR(view.origin().x, rows[i].x, 1e-3) << "step " << i + 1;
    }
    EXPECT_TRUE(animation.isFinished());
    // Stepping a finished animation is allowed and returns false again.
    EXPECT_FALSE(animation.step(0.1f));
}

// Start and end are shares of the duration, and progress between them is (time - start) / (end -
// start). For 0.5 to 1.0, time 0.75 gives 0.5, so x is 50; up to the start x stays 0, and from the
// end on it stays 100.
TEST_F(KUAnimationTest, CurvesMoveOnlyInsideTheirShareOfTheDuration) {
    struct Row {
        const char* what;
        float start, end;
        float xAfter[4]; // after each step of 0.25 s over a duration of 1 s
    };
    // With start and end both 0.3 there is no span to divide by. The view is at 100 from the first
    // step on, although 0.25 still lies before 0.3.
    const Row rows[] = {
        {"second half", 0.5f, 1.0f, {0, 0, 50, 100}},
        {"first half", 0.0f, 0.5f, {50, 100, 100, 100}},
        {"start equal to end jumps", 0.3f, 0.3f, {100, 100, 100, 100}},
        {"whole duration", 0.0f, 1.0f, {25, 50, 75, 100}},
    };
    for (const Row& row : rows) {
        KUView view(0, 0, 10, 10);
        KFDictionary states;
        KUAnimationProperties* to = entry(addState(states, "s", 1.0f, 0.0f), view);
        to->setOrigin(KFMakePoint(100, 0));
        *to->curve(true) = {easingLinear, row.start, row.end};
        KUAnimation animation(&states, "s", &view, true, nullptr);
        for (int i = 0; i < 4; i++) {
            animation.step(0.25f);
            EXPECT_NEAR(view.origin().x, row.xAfter[i], 1e-3) << row.what << ", step " << i + 1;
        }
    }
}

// A flag has no values in between, so the view goes on accepting input while the state runs.
TEST_F(KUAnimationTest, UserInputIsSetOnlyWhenTheStateEnds) {
    KUView view(0, 0, 10, 10);
    // The archive form is the only way to ask for a change of input.
    KFDictionary entryArchive;
    entryArchive.setBoolForKey(false, KFString("userInputEnabled"));
    // The nesting follows what the state constructor reads: the state's dictionary, then
    // "entries", then the view's name, then the properties.
    KFDictionary entries;
    entries.setObjectForKey(&entryArchive, view.name());
    KFDictionary stateArchive;
    stateArchive.setObjectForKey(&entries, KFString("entries"));
    KFDictionary states;
    KUAnimationState* state = new KUAnimationState("lock", &stateArchive);
    states.setObjectForKey(state, KFString("lock"));
    state->release();
    KUAnimation animation(&states, "lock", &view, true, nullptr);
    // The archive has no duration, so the default of 0.5 s applies. Three steps reach 0.375 s and
    // the fourth lands exactly on the end.
    for (int i = 0; i < 3; i++) {
        animation.step(0.125f);
        EXPECT_TRUE(view.isUserInputEnabled()) << "step " << i + 1;
    }
    animation.step(0.125f);
    EXPECT_FALSE(view.isUserInputEnabled()) << "the step that reaches the end";
}

// The move runs from the recorded x of 10 to 110, so a quarter of the 1 s gives 10 + 0.25 * 100 =
// 35. Starting from the moved position of 500 would give 402.5 instead.
TEST_F(KUAnimationTest, AViewMovedDuringTheDelayJumpsBackToItsRecordedStart) {
    KUView view(10, 0, 10, 10);
    KFDictionary states;
    KUAnimationProperties* to = entry(addState(states, "s", 1.0f, 0.5f), view);
    to->setOrigin(KFMakePoint(110, 0));
    to->curve(true)->function = easingLinear;
    KUAnimation animation(&states, "s", &view, true, nullptr);
    animation.step(0.25f);
    view.setOrigin(500, 0);
    // Uses up the rest of the 0.5 s delay exactly, leaving no time over for the move.
    animation.step(0.25f);
    EXPECT_EQ(view.origin().x, 500.0f) << "the delay ends without moving the view";
    animation.step(0.25f);
    EXPECT_NEAR(view.origin().x, 35.0f, 1e-3);
}

// The step that ends "a" returns true although isFinished() already holds, so a caller that
// watches only the return value learns of the end one step later. The state name stays "a" because
// "nowhere" is never entered.
TEST_F(KUAnimationTest, AMissingNextStateEndsTheAnimationAtTheFollowingStep) {
    KUView view(0, 0, 10, 10);
    KFDictionary states;
    entry(addState(states, "a", 0.25f, 0.0f, "nowhere"), view)->setAlpha(0.0f);
    KUAnimation animation(&states, "a", &view, true, nullptr);
    EXPECT_TRUE(animation.step(0.25f)) << "reaches the end and goes on into the next state";
    EXPECT_TRUE(animation.isFinished());
    EXPECT_FALSE(animation.step(0.25f));
    EXPECT_EQ(view.alpha(), 0.0f);
    EXPECT_EQ(textOf(animation.stateName()), "a");
}

TEST_F(KUAnimationTest, EntriesWithoutAViewAreSkipped) {
    KUView root(0, 0, 10, 10);
    KFDictionary states;
    KUAnimationState* state = addState(states, "s", 0.0f, 0.0f);
    // No view has this name. The root's alpha staying at 1 shows that the entry is not applied to
    // the target instead.
    state->propertiesForObjectID("nobody", true)->setAlpha(0.0f);
    entry(state, root)->setOrigin(KFMakePoint(5, 5));
    KUAnimation animation(&states, "s", &root, true, nullptr);
    EXPECT_TRUE(animation.isFinished()) << "a state of no length ends inside the load";
    EXPECT_EQ(root.origin().x, 5.0f);
    EXPECT_EQ(root.alpha(), 1.0f);
}

// States naming each other: a play without animation, and a chain of states of no length,
// each stop after 65 states instead of running for ever.
TEST_F(KUAnimationTest, StatesNamingEachOtherStopAfter65States) {
    struct Row {
        const char* what;
        float duration;
        bool complete;
        float alpha; // "a" sets 0, "b" sets 1
    };
    // Starting with "a", 65 states are 33 of "a" and 32 of "b", so the last is "a" and alpha ends
    // at 0. The first row needs finish(true) to run through the chain, while the second has
    // already run through it inside the constructor.
    const Row rows[] = {
        {"played without animation", 0.5f, true, 0.0f},
        {"states of no length", 0.0f, false, 0.0f},
    };
    for (const Row& row : rows) {
        AlphaCountingView view(0, 0, 10, 10);
        KFDictionary states;
        entry(addState(states, "a", row.duration, 0.0f, "b"), view)->setAlpha(0.0f);
        entry(addState(states, "b", row.duration, 0.0f, "a"), view)->setAlpha(1.0f);
        KUAnimation animation(&states, "a", &view, true, nullptr);
        if (row.complete) {
            animation.finish(true);
        }
        EXPECT_TRUE(animation.isFinished()) << row.what;
        // Each state sets the alpha once, so the number of sets is the number of states played.
        EXPECT_EQ(view.sets, 65) << row.what;
        EXPECT_EQ(view.alpha(), row.alpha) << row.what;
    }
}

TEST_F(KUAnimationTest, FinishingLandsOnTheEndValuesWhateverTheDelay) {
    struct Row {
        float duration, delay;
    };
    // Covers each mix of zero and nonzero duration and delay. With both at 0 the chain has ended
    // inside the constructor, so finish(true) then acts on a finished animation and must leave the
    // end values alone.
    const Row rows[] = {{0.0f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.0f}, {0.0f, 0.0f}};
    for (const Row& row : rows) {
        KUView view(0, 0, 10, 10);
        KFDictionary states;
        // The two states change different properties, so the final values show both that "a" was
        // completed and that "b" was played after it.
        entry(addState(states, "a", row.duration, row.delay, "b"), view)->setOrigin(KFMakePoint(7, 0));
        entry(addState(states, "b", row.duration, row.delay), view)->setAlpha(0.25f);
        KUAnimation animation(&states, "a", &view, true, nullptr);
        animation.finish(true);
        EXPECT_TRUE(animation.isFinished());
        EXPECT_EQ(view.origin().x, 7.0f) << row.duration << " " << row.delay;
        EXPECT_EQ(view.alpha(), 0.25f) << row.duration << " " << row.delay;
    }
}

// Half of the 1 s puts x at 50. finish(false) neither jumps to 100 nor returns to 0, and the later
// step does not resume the move.
TEST_F(KUAnimationTest, StoppingLeavesTheViewWhereItIs) {
    KUView view(0, 0, 10, 10);
    KFDictionary states;
    KUAnimationProperties* to = entry(addState(states, "s", 1.0f, 0.0f), view);
    to->setOrigin(KFMakePoint(100, 0));
    to->curve(true)->function = easingLinear;
    KUAnimation animation(&states, "s", &view, true, nullptr);
    animation.step(0.5f);
    animation.finish(false);
    EXPECT_TRUE(animation.isFinished());
    EXPECT_FALSE(animation.step(0.5f));
    EXPECT_NEAR(view.origin().x, 50.0f, 1e-3);
}

// A subview released by its owner while a state moves it stays alive until the state ends,
// so the animation never writes to a freed view; the target view itself is not held.
TEST_F(KUAnimationTest, APathHoldsItsViewButNotTheTarget) {
    KUView* root = new KUView(0, 0, 100, 100);
    KUView* child = new KUView(0, 0, 10, 10);
    child->setName("child");
    root->addSubview(child);
    // Taken after the child is added and before the animation exists, so a difference could come
    // only from the animation.
    s32 rootCount = root->retainCount();
    KFDictionary states;
    KUAnimationState* state = addState(states, "s", 1.0f, 0.0f);
    state->propertiesForObjectID("child", true)->setOrigin(KFMakePoint(50, 0));
    // Gives the target an entry of its own, so its unchanged count also covers a state that
    // animates the target.
    entry(state, *root)->setAlpha(0.5f);
    KUAnimation* animation = new KUAnimation(&states, "s", root, true, nullptr);
    EXPECT_EQ(root->retainCount(), rootCount);
    child->removeFromSuperview();
    // Read before the release, because without the path's hold that release would free the child
    // and its count could no longer be read. The two references are the creator's and the path's;
    // the superview's went with the removal.
    s32 held = child->retainCount();
    child->release();
    EXPECT_EQ(held, 2) << "the path keeps the removed subview";
    // Two steps fill the 1 s and write to the removed child, which by now only the path keeps
    // alive.
    animation->step(0.5f);
    animation->step(0.5f);
    EXPECT_FALSE(animation->step(0.5f));
    // The animation goes before the root, since it holds no reference that would keep its target
    // alive.
    animation->release();
    root->release();
}

} // namespace
