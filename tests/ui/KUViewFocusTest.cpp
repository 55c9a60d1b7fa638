/*
 * Checks how keyboard focus moves between views, by direction key, by explicit neighbour and by
 * Tab, and which views may receive it. The tests build a small tree with node(), then either ask
 * findFocusTarget() or nextTabStop() for the choice, or send keyDown() to the focused view and
 * read firstResponder(). The first responder is state kept outside the tree, so tests that set it
 * put it back to null before their views are destroyed.
 */
#include <string>
#include <vector>

#include "support/ControlTestSupport.h"
#include "support/UITestSupport.h"
#include "ui/KUControl.h"
#include "ui/KUWindow.h"

namespace {

class KUViewFocusTest : public KeyBoundTest {};

// Records who sent each navigation message.
class NavigationListener : public KFObject {
public:
    // Registered for as long as the listener lives. The destructor has to undo it, or the shared
    // dispatcher would be left with a pointer to a destroyed stack object.
    NavigationListener() { KFMessageDispatcher::sharedDispatcher()->addObserver(this, 0, nullptr, KFMessageViewNavigation); }
    ~NavigationListener() override { KFMessageDispatcher::sharedDispatcher()->removeObserver(this); }
    void handleMessage(s32, KFObject* sender, const KFString&) override { senders.push_back(sender); }
    std::vector<KFObject*> senders;
};

// A 10 x 10 view that navigates, centred on (x, y), held by the parent.
template <typename View = RecordingView> View* node(KUView* parent, float x, float y) {
    View* view = new View(x - 5, y - 5, 10, 10);
    view->setAcceptsFirstResponder(true);
    view->setFocusNavigationEnabled(true, 15);
    parent->addSubview(view);
    // The parent now holds the view, so the creator's reference is given up. The returned pointer
    // is borrowed and stays good only while the view is kept by its parent.
    view->release();
    return view;
}

// The expected winners fit a squared distance in which the offset across the direction of travel
// counts double. Going up, (100, 70) rates 30 x 30 = 900, while (90, 90) rates 100 + 400 = 500 and
// wins. Going right, (120, 100) rates 400 and beats the 500 of (110, 110), but (130, 100) rates
// 900 and loses to it. An offset of 0 along the direction asked for rules a candidate out.
TEST_F(KUViewFocusTest, TheNearestCandidateByWeightedDistanceWins) {
    struct Point {
        float x, y;
    };
    struct Row {
        const char* name;
        u32 key;
        std::vector<Point> candidates;
        int expected; // index into candidates, -1 for none
    };
    // The mover sits at (100, 100); y grows downwards.
    const Row rows[] = {
        {"up rates 900 against 500", KUKeyUpArrow, {{100, 70}, {90, 90}}, 1},
        {"dy 0 is never up", KUKeyUpArrow, {{80, 100}}, -1},
        {"dy 0 is never down", KUKeyDownArrow, {{80, 100}}, -1},
        {"dy 0 is left", KUKeyLeftArrow, {{80, 100}}, 0},
        {"dx 0 is never left", KUKeyLeftArrow, {{100, 80}}, -1},
        {"dx 0 is never right", KUKeyRightArrow, {{100, 80}}, -1},
        {"dx 0 is up", KUKeyUpArrow, {{100, 80}}, 0},
        {"ties go to the earlier", KUKeyUpArrow, {{90, 90}, {110, 90}}, 0},
        {"right weighs the vertical twice", KUKeyRightArrow, {{120, 100}, {110, 110}}, 0},
        {"the weighted vertical loses", KUKeyRightArrow, {{130, 100}, {110, 110}}, 1},
        {"down skips what lies above", KUKeyDownArrow, {{100, 90}, {100, 150}}, 1},
    };
    for (const Row& row : rows) {
        KUView root(0, 0, 300, 300);
        RecordingView* mover = node(&root, 100, 100);
        std::vector<KUView*> made;
        for (const Point& p : row.candidates) {
            made.push_back(node(&root, p.x, p.y));
        }
        KUView* expected = row.expected < 0 ? nullptr : made[row.expected];
        EXPECT_EQ(mover->findFocusTarget(row.key), expected) << row.name;
    }
}

TEST_F(KUViewFocusTest, ADirectionKeyMovesFocusAndAnnouncesItEvenWhenRefused) {
    KUView root(0, 0, 300, 300);
    KUView* from = node<KUView>(&root, 100, 100);
    RecordingView* above = node(&root, 100, 50);
    NavigationListener listener;
    ASSERT_TRUE(makeFirstResponder(from));
    from->keyDown(KUKeyUpArrow, 0);
    EXPECT_EQ(firstResponder(), above);
    ASSERT_EQ(listener.senders.size(), 1u);
    EXPECT_EQ(listener.senders[0], from);

    // The view still accepts the focus in principle, so the search picks it and the refusal comes
    // only when the focus is handed over. The second message shows that the announcement does not
    // depend on the outcome.
    above->becomeAnswer = false;
    makeFirstResponder(from);
    from->keyDown(KUKeyUpArrow, 0);
    EXPECT_NE(firstResponder(), above) << "refused";
    EXPECT_EQ(listener.senders.size(), 2u) << "announced all the same";
    makeFirstResponder(nullptr);
}

TEST_F(KUViewFocusTest, ExplicitNeighboursWinEvenHiddenAndMissingDirectionsGoUpTheChain) {
    RecordingView root(0, 0, 300, 300);
    KUView* mover = node<KUView>(&root, 100, 100);
    KUView* near = node<KUView>(&root, 100, 90);
    KUView* far = node<KUView>(&root, 100, 10);
    far->setHidden(true);
    // Directions are bits: 1 goes with the up arrow and 8 with the right arrow, so one call stores
    // the neighbour for both. Reading back takes a single direction: 8 gives `far`, while the
    // combination 9 gives null although both of its bits were set.
    mover->setNavigationNeighbor(far, 1 | 8);
    EXPECT_EQ(mover->findFocusTarget(KUKeyUpArrow), far);
    EXPECT_EQ(mover->navigationNeighbor(8), far);
    EXPECT_EQ(mover->navigationNeighbor(9), nullptr);
    mover->setNavigationNeighbor(nullptr, 1);
    EXPECT_EQ(mover->findFocusTarget(KUKeyUpArrow), near);

    mover->keyUp(KUKeyUpArrow, 0);
    EXPECT_TRUE(root.ups.empty()) << "a release that would navigate is swallowed";
    // 15 & ~1 is 14, which switches off up and leaves the other three directions. With no target,
    // press and release both pass to the parent, and the counts of 1 confirm that the earlier
    // release never got there.
    mover->setFocusNavigationEnabled(true, 15 & ~1u);
    EXPECT_EQ(mover->findFocusTarget(KUKeyUpArrow), nullptr);
    mover->keyDown(KUKeyUpArrow, 0);
    mover->keyUp(KUKeyUpArrow, 0);
    EXPECT_EQ(root.downs.size(), 1u) << "the press went up the chain";
    EXPECT_EQ(root.ups.size(), 1u);
}

TEST_F(KUViewFocusTest, AFocusGroupKeepsTheSearchInsideIt) {
    KUView root(0, 0, 300, 300);
    KUView* group = new KUView(0, 0, 300, 150);
    group->setName("MenuGroup");
    root.addSubview(group);
    group->release();
    KUView* mover = node<KUView>(group, 100, 100);
    KUView* inside = node<KUView>(group, 100, 20);
    node<KUView>(&root, 100, 160); // nearer, but outside the group
    EXPECT_EQ(mover->focusGroup(), group);
    EXPECT_EQ(mover->findFocusTarget(KUKeyUpArrow), inside);
    // The outside view lies 60 below the mover and nothing in the group lies below it, so the
    // search comes back empty instead of leaving the group.
    EXPECT_EQ(mover->findFocusTarget(KUKeyDownArrow), nullptr);
    // The group is recognised by its name without regard to case: "MenuGroup" and "menugroup"
    // qualify, "Menu" does not.
    group->setName("menugroup");
    EXPECT_EQ(mover->focusGroup(), group);
    group->setName("Menu");
    EXPECT_EQ(mover->focusGroup(), nullptr);
}

// The candidates lie 10, 20, 30 and 90 above the mover, so the nearest one left after skipping is
// the farthest of the four. Enabling the control again makes it the target, as it is the closest.
TEST_F(KUViewFocusTest, DisabledControlsAndViewsOutOfSightAreSkipped) {
    KUView root(0, 0, 300, 300);
    KUView* mover = node<KUView>(&root, 100, 100);
    KUControl* disabled = node<KUControl>(&root, 100, 90);
    KUView* hidden = node<KUView>(&root, 100, 80);
    KUView* clear = node<KUView>(&root, 100, 70);
    KUView* reachable = node<KUView>(&root, 100, 10);
    disabled->setEnabled(false);
    hidden->setHidden(true);
    clear->setAlpha(0);
    EXPECT_EQ(mover->findFocusTarget(KUKeyUpArrow), reachable);
    disabled->setEnabled(true);
    EXPECT_EQ(mover->findFocusTarget(KUKeyUpArrow), disabled);
}

TEST_F(KUViewFocusTest, TabWrapsToTheWindowsFirstTabStop) {
    KUWindow window(0, 0, 300, 300);
    KUView* first = node<KUView>(&window, 10, 10);
    KUView* box = new KUView(0, 100, 300, 100);
    window.addSubview(box);
    box->release();
    // This stop sits at (50, 150) in window coordinates, inside a box that is no stop itself. The
    // Tab order has to go down into the box and come back out to reach `last`.
    KUView* second = node<KUView>(box, 50, 50);
    KUView* last = node<KUView>(&window, 200, 250);
    first->setTabStop(true);
    second->setTabStop(true);
    last->setTabStop(true);
    EXPECT_EQ(first->nextTabStop(), second);
    EXPECT_EQ(second->nextTabStop(), last);
    ASSERT_TRUE(makeFirstResponder(last));
    last->keyDown(KUKeyTab, 0);
    EXPECT_EQ(firstResponder(), first);
    makeFirstResponder(nullptr);
}

// The limit of 0.5 applies to each view by itself, not to the product: 0.5 inside 0.5 multiplies
// to 0.25 and is still found, while 0.49 at either level rules the child out.
TEST_F(KUViewFocusTest, TheFirstFocusableViewNeedsHalfAlphaAllTheWayUp) {
    struct Row {
        float parentAlpha;
        float alpha;
        bool parentHidden;
        bool found;
    };
    const Row rows[] = {
        {1, 1, false, true}, {0.5f, 0.5f, false, true}, {0.49f, 1, false, false},
        {1, 0.49f, false, false}, {1, 1, true, false},
    };
    for (const Row& row : rows) {
        KUView root(0, 0, 100, 100);
        KUView* parent = new KUView(0, 0, 100, 100);
        root.addSubview(parent);
        parent->release();
        KUView* child = node<KUView>(parent, 50, 50);
        parent->setAlpha(row.parentAlpha);
        parent->setHidden(row.parentHidden);
        child->setAlpha(row.alpha);
        EXPECT_EQ(root.firstFocusableView(), row.found ? child : nullptr)
            << row.parentAlpha << " " << row.alpha << " " << row.parentHidden;
    }
}

// Focus never lands where it cannot stay: Tab and the direction keys pass over stops and
// candidates that refuse the focus or that nobody sees, to the next one that takes it.
TEST_F(KUViewFocusTest, TabAndDirectionsPassOverWhatCannotTakeTheFocus) {
    enum Fault { Refuses, Disabled, Hidden, Clear, InHiddenBox };
    const struct {
        Fault fault;
        const char* name;
    } rows[] = {{Refuses, "refuses"}, {Disabled, "disabled"}, {Hidden, "hidden"}, {Clear, "alpha 0"},
                {InHiddenBox, "inside a hidden box"}};
    for (const auto& row : rows) {
        KUWindow window(0, 0, 300, 300);
        KUView* first = node<KUView>(&window, 50, 100);
        KUView* box = new KUView(0, 0, 300, 300);
        window.addSubview(box);
        box->release();
        KUControl* middle = node<KUControl>(row.fault == InHiddenBox ? box : static_cast<KUView*>(&window), 100, 100);
        KUView* last = node<KUView>(&window, 150, 100);
        for (KUView* stop : {first, static_cast<KUView*>(middle), last}) {
            stop->setTabStop(true);
        }
        switch (row.fault) {
        case Refuses: middle->setAcceptsFirstResponder(false); break;
        case Disabled: middle->setEnabled(false); break;
        case Hidden: middle->setHidden(true); break;
        case Clear: middle->setAlpha(0); break;
        case InHiddenBox: box->setHidden(true); break;
        }
        ASSERT_TRUE(makeFirstResponder(first)) << row.name;
        std::string visits;
        for (int i = 0; i < 4; i++) {
            static_cast<KUView*>(firstResponder())->keyDown(KUKeyTab, 0);
            // Landing on `middle` or anywhere else would show as a question mark. From `first`,
            // four presses must read C, A, C, A: over the middle stop, then round the end of the
            // window.
            visits += firstResponder() == first ? "A" : firstResponder() == last ? "C" : "?";
        }
        EXPECT_EQ(visits, "CACA") << row.name;
        makeFirstResponder(first);
        first->keyDown(KUKeyRightArrow, 0);
        EXPECT_EQ(firstResponder(), last) << row.name;
        makeFirstResponder(nullptr);
    }
}

TEST_F(KUViewFocusTest, AnExplicitNeighbourThatRefusesIsPassedOver) {
    KUView root(0, 0, 300, 300);
    KUView* mover = node<KUView>(&root, 100, 100);
    KUView* refusing = node<KUView>(&root, 200, 100);
    KUView* near = node<KUView>(&root, 150, 100);
    // The neighbour to the right is 100 away and `near` just 50, yet the neighbour wins until it
    // stops accepting the focus; then the search by distance decides.
    mover->setNavigationNeighbor(refusing, 8);
    EXPECT_EQ(mover->findFocusTarget(KUKeyRightArrow), refusing);
    refusing->setAcceptsFirstResponder(false);
    EXPECT_EQ(mover->findFocusTarget(KUKeyRightArrow), near);
}

} // namespace
