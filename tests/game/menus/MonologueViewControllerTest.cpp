/*
 * Drives a monologue controller step by step over a host controller and checks its fades, its
 * hold, its reaction to input and the ways it ends. The fixture opens a window with the host,
 * presents monologues on it and keeps a reference to them until tear-down, so a test can still
 * query a controller that has left the screen. Tests usually step to the fade-in first, then
 * compare phase, level and label. The delegate's counters show the ending taken: finished when
 * presented alone, a chapter start when pushed on a navigation controller.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/KFNumber.h"
#include "game/menus/MonologueViewController.h"
#include "game/menus/MonologueViewControllerDelegate.h"
#include "support/OverlayTestSupport.h"
#include "ui/KULabel.h"
#include "ui/KUNavigationController.h"

using namespace overlaytest;

namespace {

// Counts the two callbacks apart, so a test can tell a monologue that finished from one that asked
// for a chapter.
class CountingDelegate : public MonologueViewControllerDelegate {
public:
    void monologueDidFinish(MonologueViewController*) override { finished++; }
    void monologueStartsChapter(MonologueViewController*, KUNavigationController* navigation) override {
        chapterStarts++;
        startedOn = navigation;
    }
    int finished = 0;
    int chapterStarts = 0;
    KUNavigationController* startedOn = nullptr;
};

class MonologueTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        mHost = new HostController();
        openWindow(mHost);
        // The creation reference is given up here. mHost is a borrowed pointer from now on and
        // relies on the window holding the controller.
        mHost->release();
        mHost->setPresentationView(mHost->view());
    }

    void TearDown() override {
        // Gives back the creation references that present() collected, before the base class takes
        // the rest down.
        for (MonologueViewController* monologue : mShown)
            monologue->release();
        OverlayTest::TearDown();
    }

    // Presents a monologue of the lines over the host; the test keeps a reference until it ends.
    MonologueViewController* present(KFArray* lines) {
        MonologueViewController* monologue = new MonologueViewController();
        mShown.push_back(monologue);
        // A heap copy: the monologue may outlive the test's own array.
        KFArray* copy = lines ? new KFArray() : nullptr;
        // With null lines setLines is not called at all, so the monologue runs with the lines it
        // was constructed with.
        if (copy) {
            copy->addObjectsFromArray(*lines, false);
            monologue->setLines(copy);
            copy->release();
        }
        monologue->setDelegate(&mDelegate);
        mHost->presentViewController(monologue, true);
        return monologue;
    }
    // Steps through the monologue's appearance to the first frame of its first fade-in.
    void stepToFadeIn(MonologueViewController* monologue) {
        // The cap of 60 steps turns a fade-in that never starts into a failure instead of an
        // endless loop.
        for (int i = 0; i < 60 && monologue->phase() != MonologueViewController::PhaseFadingIn; i++)
            step();
        // A fatal assertion in a helper leaves only the helper; the calling test carries on after
        // it.
        ASSERT_EQ(monologue->phase(), MonologueViewController::PhaseFadingIn);
    }
    static KULabel* label(MonologueViewController* monologue) {
        // The cast is unchecked, so the view with this ID has to be a KULabel.
        return static_cast<KULabel*>(monologue->view()->viewWithObjectID("monologueLabel"));
    }
    // The frames, from the first of the fade-in, at which the level changed, and the levels.
    struct Change {
        int frame;
        s32 level;
    };

    HostController* mHost = nullptr;
    CountingDelegate mDelegate;
    std::vector<MonologueViewController*> mShown;
};

KFArray linesOf(std::initializer_list<const char*> lines) {
    KFArray array;
    for (const char* line : lines)
        array.addObject(KFString(line));
    return array;
}

} // namespace

TEST_F(MonologueTest, ALineFadesInThroughTheLadderHoldsFourSecondsAndFadesOut) {
    KFArray lines = linesOf({"Long ago..."});
    MonologueViewController* monologue = present(&lines);
    stepToFadeIn(monologue);
    EXPECT_EQ(text(label(monologue)->text()), "Long ago...");
    EXPECT_EQ(label(monologue)->textColor().r, 0.0f) << "grey 0 on the first frame of the fade-in";
    std::vector<Change> changes;
    s32 level = 0;
    // The cap is about twice the expected run: some 24 frames up, 240 held and 24 down.
    for (int frame = 1; frame < 600 && monologue->parentViewController(); frame++) {
        step();
        // The step that removes the monologue ends the sampling before the label is looked up
        // again.
        if (!monologue->parentViewController())
            break;
        ASSERT_FLOAT_EQ(label(monologue)->textColor().r, MonologueViewController::greyOfLevel(monologue->level()));
        // Only transitions are recorded: 1 to 6 on the way up and 5 to 0 on the way down, which
        // makes the 12 asserted below. A level skipped within one frame would shorten the list.
        if (monologue->level() != level) {
            level = monologue->level();
            changes.push_back({frame, level});
        }
    }
    ASSERT_EQ(changes.size(), 12u);
    const int greys[] = {20, 74, 109, 188, 214, 255};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(changes[i].level, i + 1);
        // Adding 0.5 before the cut to int rounds to the nearest grey, so a float just under 74
        // still counts as 74.
        EXPECT_EQ(int(MonologueViewController::greyOfLevel(i + 1) * 255 + 0.5f), greys[i]);
        EXPECT_EQ(changes[6 + i].level, 5 - i);
    }
    // 1/15 s between steps (four frames), within a step.
    for (int i = 1; i < 6; i++) {
        // The gap between entries 5 and 6 is left out of this loop because the hold lies there; it
        // is measured on its own below.
        EXPECT_NEAR(changes[i].frame - changes[i - 1].frame, 4, 1) << i;
        EXPECT_NEAR(changes[7 + i - 1].frame - changes[6 + i - 1].frame, 4, 1) << i;
    }
    // Full white: the top step's own 1/15 s, then the 4 s hold (240 frames), within the steps
    // that enter and leave it.
    EXPECT_NEAR(changes[6].frame - changes[5].frame, 4 + 240, 4);
    EXPECT_EQ(mDelegate.finished, 1) << "the last line gone, the monologue left";
}

TEST_F(MonologueTest, ATapDuringTheFadeInFadesOutFromTheLevelReached) {
    KFArray lines = linesOf({"One", "Two"});
    MonologueViewController* monologue = present(&lines);
    stepToFadeIn(monologue);
    // At four frames a level, 12 steps reach about level 3: far enough to fade out from, and still
    // short of the top.
    step(12);
    ASSERT_EQ(monologue->phase(), MonologueViewController::PhaseFadingIn);
    s32 reached = monologue->level();
    ASSERT_GT(reached, 1);
    monologue->touchEnded(nullptr);
    EXPECT_EQ(monologue->phase(), MonologueViewController::PhaseFadingOut);
    step();
    // The first step down comes on the very next frame and starts from the level reached, not from
    // full white: from 3 it goes to 2.
    EXPECT_EQ(monologue->level(), reached - 1);
    // Fading out, input does nothing.
    press("positive");
    monologue->touchEnded(nullptr);
    EXPECT_EQ(monologue->phase(), MonologueViewController::PhaseFadingOut);
    for (int i = 0; i < 60 && monologue->phase() != MonologueViewController::PhaseWaiting; i++)
        step();
    EXPECT_EQ(monologue->level(), 0);
    // The label is checked one step into the wait, by which time the next line must have replaced
    // the old one.
    step();
    EXPECT_EQ(text(label(monologue)->text()), "Two");
    // Holding, "positive" ends the line early too.
    for (int i = 0; i < 60 && monologue->phase() != MonologueViewController::PhaseHolding; i++)
        step();
    makeFirstResponder(monologue);
    press("positive");
    EXPECT_EQ(monologue->phase(), MonologueViewController::PhaseFadingOut);
    // The key changes the phase at once, but the level stays at the top until a later step lowers
    // it.
    EXPECT_EQ(monologue->level(), MonologueViewController::kTopLevel);
}

TEST_F(MonologueTest, NoLinesEndTheMonologueAsSoonAsItAppears) {
    KFArray empty;
    KFArray noStrings;
    KFNumber* five = new KFNumber(5);
    noStrings.addObject(five);
    five->release();
    // Three forms of having nothing to say: an empty array, no array, and an array whose only
    // entry is a number.
    for (KFArray* lines : {&empty, static_cast<KFArray*>(nullptr), &noStrings}) {
        MonologueViewController* monologue = present(lines);
        step(30);
        EXPECT_EQ(monologue->parentViewController(), nullptr);
        EXPECT_EQ(mHost->childViewControllers()->count(), 0u);
    }
    // The three monologues share one delegate, so three calls mean one for each.
    EXPECT_EQ(mDelegate.finished, 3);
}

TEST_F(MonologueTest, LinesThatAreNotStringsArePassedOver) {
    KFArray lines;
    KFNumber* seven = new KFNumber(7);
    // The number comes first, so the text can appear only if the search for the first line goes
    // past unusable entries.
    lines.addObject(seven);
    seven->release();
    lines.addObject(KFString("Only this"));
    MonologueViewController* monologue = present(&lines);
    stepToFadeIn(monologue);
    EXPECT_EQ(text(label(monologue)->text()), "Only this");
}

TEST_F(MonologueTest, PushedOnANavigationControllerTheLastLineAsksItsDelegateToStartTheChapter) {
    KUNavigationController* navigation = new KUNavigationController();
    MonologueViewController* monologue = new MonologueViewController();
    // An empty array brings the monologue to its end at once, so a single step after the
    // unanimated presentation is enough to see the request.
    KFArray* lines = new KFArray();
    monologue->setLines(lines);
    lines->release();
    monologue->setDelegate(&mDelegate);
    navigation->pushViewController(monologue, false, nullptr);
    // From here the navigation controller keeps the monologue alive. It is not in mShown, so
    // TearDown does not release it.
    monologue->release();
    mHost->presentViewController(navigation, false);
    navigation->release();
    step();
    EXPECT_EQ(mDelegate.chapterStarts, 1);
    EXPECT_EQ(mDelegate.startedOn, navigation);
    EXPECT_EQ(navigation->topViewController(), monologue) << "the monologue pushes no game of its own";
    mHost->dismissAllViewControllers(false);
}
