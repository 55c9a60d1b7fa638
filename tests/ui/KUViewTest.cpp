/*
 * Exercises the view tree: geometry and resizing, point conversion, subview order and ownership,
 * names and searches, screens, the update and layout walks, hit testing and copying. Children made
 * on the heap are mostly handed over with addSubview() followed by release(), so the superview
 * owns them and the raw pointers kept here are borrowed. Subviews are listed from back to front,
 * which the ordering, walking and hit tests build on. Where lifetime is the point,
 * KFObject::liveObjectCount() is compared before and after.
 */
#include "ui/KUView.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <thread>

#include "support/UITestSupport.h"
#include "ui/KUWindow.h"

namespace {

class KUViewTest : public UITest {};

// A responder parent that records the resize notices with the child's size at each.
class ResizeWatcher : public KUResponder {
public:
    // The size is read while the notice is being delivered, which is what tells the two apart: for
    // a change from 10 to 40 the first carries 10 and the second 40.
    void performAction(KFObject* sender, u32 events) override {
        KFSize size = static_cast<KUView*>(sender)->size();
        notices.push_back({events, size.width});
    }
    std::vector<std::pair<u32, float>> notices;
};

// Joins the names in index order, so the text reads from the back view to the front one.
std::string names(const KUView& view) {
    std::string text;
    for (u32 i = 0; i < view.subviews().count(); i++) {
        text += (i ? "," : "") + textOf(static_cast<KUView*>(view.subviews().objectAtIndex(i))->name());
    }
    return text;
}

KUView* namedSubview(KUView* parent, const char* name) {
    KUView* view = new KUView();
    view->setName(name);
    parent->addSubview(view);
    view->release();
    return view;
}

void expectPoint(KFPoint actual, float x, float y, const char* what = "") {
    EXPECT_NEAR(actual.x, x, 1e-3) << what;
    EXPECT_NEAR(actual.y, y, 1e-3) << what;
}

TEST_F(KUViewTest, SettingTheAnchorKeepsTheFrame) {
    KUView view(10, 10, 20, 20);
    // The origin is the position of the anchor point, so moving the anchor to the middle has to
    // move the origin too: 10 + 0.5 x 20 = 20. The frame's corner stays at 10.
    view.setAnchor(0.5f, 0.5f);
    expectPoint(view.origin(), 20, 20);
    KFRect frame = view.frame();
    expectPoint(frame.origin, 10, 10);
    EXPECT_EQ(frame.size.width, 20.0f);
    expectPoint(view.center(), 20, 20);
}

// The parent grows from 200 to 300 wide; the child starts with a left margin of 20, a width of 100
// and a right margin of 80. When the width flexes along with one margin, that margin scales by 300
// / 200 and the width takes the rest: a right margin of 120 leaves 300 - 20 - 120 = 160, a left
// margin of 30 leaves 190. Two flexible margins around a fixed width share the extra 100 evenly,
// giving 20 + 50 = 70.
TEST_F(KUViewTest, AutoresizingFollowsTheFlexibleMargins) {
    struct Row {
        u32 mask;
        float x, width;
    };
    const Row rows[] = {
        {0, 20, 100},
        {KUAutoresizingFlexibleWidth, 20, 200},
        {KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleRightMargin, 20, 160},
        {KUAutoresizingFlexibleLeftMargin | KUAutoresizingFlexibleRightMargin, 70, 100},
        {KUAutoresizingFlexibleLeftMargin, 120, 100},
        {KUAutoresizingFlexibleLeftMargin | KUAutoresizingFlexibleWidth, 30, 190},
    };
    for (const Row& row : rows) {
        KUView parent(0, 0, 200, 50);
        parent.setContentSize(200, 50);
        KUView* child = new KUView(20, 10, 100, 30);
        child->setAnchor(0.5f, 0.5f); // the rule works on the frame, whatever the anchor
        child->setAutoresizingMask(row.mask | KUAutoresizingFlexibleHeight);
        parent.addSubview(child);
        child->release();
        parent.setSize(300, 100);
        KFRect frame = child->frame();
        EXPECT_NEAR(frame.origin.x, row.x, 1e-4) << "mask " << row.mask;
        EXPECT_NEAR(frame.size.width, row.width, 1e-4) << "mask " << row.mask;
        EXPECT_NEAR(frame.size.height, 80, 1e-4) << "mask " << row.mask;
    }
}

TEST_F(KUViewTest, NoAutoresizingFromAnEmptyContentArea) {
    // This parent starts without a size, so there is no old width to measure the growth against,
    // and the child keeps its 100 despite the flexible width.
    KUView parent;
    KUView* child = new KUView(20, 0, 100, 10);
    child->setAutoresizingMask(KUAutoresizingFlexibleWidth);
    parent.addSubview(child);
    child->release();
    parent.setSize(300, 100);
    EXPECT_EQ(child->size().width, 100.0f);
}

TEST_F(KUViewTest, ARealSizeChangeIsAnnouncedBeforeAndAfter) {
    ResizeWatcher watcher;
    KUView view(0, 0, 10, 10);
    view.setParent(&watcher);
    view.setSize(10, 10);
    EXPECT_TRUE(watcher.notices.empty());
    view.setSize(40, 10);
    ASSERT_EQ(watcher.notices.size(), 2u);
    EXPECT_EQ(watcher.notices[0], std::make_pair(u32(KUViewWillResizeEvent), 10.0f));
    EXPECT_EQ(watcher.notices[1], std::make_pair(u32(KUViewDidResizeEvent), 40.0f));
    EXPECT_EQ(view.contentSize().width, 40.0f);
    view.setParent(nullptr);
}

// Fitting 100 x 50 into 200 x 200 gives scales of 2 and 4. Aspect fit takes the smaller: 200 x
// 100, centred, so y runs from 50 to 150. Aspect fill takes the larger: 400 x 200, so x runs from
// -100 to 300. Scale to fill uses each scale on its own axis.
TEST_F(KUViewTest, ContentModesFitTheContentIntoTheSize) {
    struct Row {
        u32 mode;
        float contentWidth, contentHeight;
        KFPoint corner;    // where content (0, 0) lands
        KFPoint farCorner; // where content (width, height) lands
    };
    const Row rows[] = {
        {KUContentModeAspectFit, 100, 50, {0, 50}, {200, 150}},
        {KUContentModeAspectFill, 100, 50, {-100, 0}, {300, 200}},
        {KUContentModeScaleToFill, 100, 50, {0, 0}, {200, 200}},
        // Content without area keeps the identity instead of dividing by zero.
        {KUContentModeAspectFit, 0, 50, {0, 0}, {0, 50}},
        {KUContentModeScaleToFill, 100, 0, {0, 0}, {100, 0}},
    };
    for (const Row& row : rows) {
        KUView view(0, 0, 200, 200);
        view.setContentMode(row.mode);
        view.setContentSize(row.contentWidth, row.contentHeight);
        KFMatrix m = view.contentTransform();
        expectPoint(transformPoint(KFMakePoint(0, 0), m), row.corner.x, row.corner.y, "corner");
        expectPoint(transformPoint(KFMakePoint(row.contentWidth, row.contentHeight), m), row.farCorner.x,
                    row.farCorner.y, "far corner");
        EXPECT_TRUE(std::isfinite(m.m11) && std::isfinite(m.m22) && std::isfinite(m.m42)) << "mode " << row.mode;
    }
}

TEST_F(KUViewTest, AScaledContentKeepsItsSizeWhileTheViewResizes) {
    KUView view(0, 0, 200, 200);
    view.setContentMode(KUContentModeAspectFit);
    view.setContentSize(100, 50);
    view.setSize(400, 400);
    EXPECT_EQ(view.contentSize().width, 100.0f);
    // The scale is now 4 and the content covers 400 x 200, centred with 100 above it, so the far
    // corner lands at y = 300.
    expectPoint(transformPoint(KFMakePoint(100, 50), view.contentTransform()), 400, 300);
    view.setContentMode(KUContentModeNone);
    view.setSize(300, 300);
    EXPECT_EQ(view.contentSize().width, 300.0f);
}

TEST_F(KUViewTest, PointsConvertThroughOriginsAnchorsTransformsAndOffsets) {
    KUView root(0, 0, 400, 400);
    KUView* moved = new KUView(10, 20, 100, 100);
    root.addSubview(moved);
    moved->release();
    KUView* scaled = new KUView(0, 0, 10, 10);
    scaled->setAnchor(0.5f, 0.5f);
    // Set after the anchor, because setAnchor() shifts the origin to keep the frame in place.
    scaled->setOrigin(50, 50);
    scaled->setTransform(matrixWithScale(2, 2, 1));
    scaled->setContentOffset(3, 0);
    moved->addSubview(scaled);
    scaled->release();
    expectPoint(moved->convertPointToView(KFMakePoint(1, 1), nullptr), 11, 21);
    // (3, 0) less the content offset is (0, 0); measured from the anchor point that is (-5, -5),
    // doubled (-10, -10), and added to the origin (50, 50) it gives (40, 40). `moved` then adds
    // (10, 20) on the way to the top.
    expectPoint(scaled->convertPointToView(KFMakePoint(3, 0), moved), 40, 40);
    expectPoint(scaled->convertPointToView(KFMakePoint(3, 0), nullptr), 50, 60);
    expectPoint(moved->convertPointFromView(KFMakePoint(50, 60), nullptr), 40, 40);
    KFRect rect = scaled->convertRectToView(KFMakeRect(3, 0, 10, 5), moved);
    expectPoint(rect.origin, 40, 40);
    EXPECT_NEAR(rect.size.width, 20, 1e-4);
}

TEST_F(KUViewTest, ConversionsRoundTripThroughRotatedScaledOffsetAncestors) {
    KUView root(5, 7, 300, 300);
    root.setContentOffset(-4, 9);
    KUView* a = new KUView(40, 30, 120, 80);
    a->setAnchor(0.5f, 0.25f);
    a->setTransform(matrixWithRotation(0.5f, 0, 0, 1));
    root.addSubview(a);
    a->release();
    KUView* b = new KUView(12, 18, 50, 40);
    // An uneven scale between two rotations makes the result depend on the order of the steps, so
    // a swapped multiplication would show up below.
    b->setTransform(matrixWithScale(1.5f, 0.75f, 1));
    b->setContentOffset(6, -2);
    a->addSubview(b);
    b->release();
    KUView* c = new KUView(3, 4, 10, 10);
    c->setTransform(matrixWithRotation(-1.1f, 0, 0, 1));
    b->addSubview(c);
    c->release();
    KUView* other = new KUView(100, 150, 20, 20);
    other->setTransform(matrixWithScale(0.5f, 2, 1));
    root.addSubview(other);
    other->release();

    const KFPoint points[] = {{0, 0}, {7.5f, -3}, {100, 40}};
    for (KFPoint p : points) {
        KFPoint up = c->convertPointToView(p, nullptr);
        expectPoint(c->convertPointFromView(up, nullptr), p.x, p.y, "through the top");
        KFPoint across = c->convertPointToView(p, other);
        expectPoint(other->convertPointToView(across, c), p.x, p.y, "to a cousin and back");
        // The matrix forms must agree with the point conversions; round trips alone would miss an
        // error that cancels out on the way back.
        expectPoint(transformPoint(p, c->transformFromViewToView(c, other)), across.x, across.y, "a to b");
        expectPoint(transformPoint(p, c->transformToRoot()), up.x, up.y, "to the root");
    }
}

// The index names a gap in the list as it is before the move. Moving B to 3 means in front of D;
// once B is taken out that gap is slot 2, hence A,C,B,D. Index 4 is the end. D to 1 needs no such
// shift, because D stood behind the gap, and B to 1 changes nothing.
TEST_F(KUViewTest, InsertingAtAnIndexCountsWithoutTheMovingView) {
    struct Row {
        const char* moving;
        u32 index;
        const char* order;
    };
    const Row rows[] = {
        {"B", 3, "A,C,B,D"}, {"B", 4, "A,C,D,B"}, {"B", 0, "B,A,C,D"}, {"D", 1, "A,D,B,C"}, {"B", 1, "A,B,C,D"},
    };
    for (const Row& row : rows) {
        KUView parent;
        for (const char* name : {"A", "B", "C", "D"}) {
            namedSubview(&parent, name);
        }
        parent.insertSubviewAtIndex(parent.viewWithObjectID(row.moving), row.index);
        EXPECT_EQ(names(parent), row.order) << row.moving << " to " << row.index;
    }
}

TEST_F(KUViewTest, SiblingInsertionsFallBackWhenTheSiblingIsNoSubview) {
    KUView parent, stranger;
    namedSubview(&parent, "A");
    KUView* b = namedSubview(&parent, "B");
    KUView* above = new KUView();
    above->setName("above");
    // `stranger` has no place in this parent, so inserting above it falls back to index 0, the
    // very back, and inserting below it falls back to the end, the front.
    parent.insertSubviewAbove(above, &stranger);
    above->release();
    KUView* below = new KUView();
    below->setName("below");
    parent.insertSubviewBelow(below, &stranger);
    below->release();
    EXPECT_EQ(names(parent), "above,A,B,below");
    KUView* c = new KUView();
    c->setName("C");
    parent.replaceSubview(b, c);
    c->release();
    EXPECT_EQ(names(parent), "above,A,C,below");
    parent.viewWithObjectID("A")->bringToFront();
    parent.viewWithObjectID("below")->sendToBack();
    EXPECT_EQ(names(parent), "below,above,C,A");
    EXPECT_TRUE(parent.viewWithObjectID("A")->isFrontmost());
    EXPECT_TRUE(parent.viewWithObjectID("below")->isBackmost());
    EXPECT_FALSE(stranger.isFrontmost());
}

TEST_F(KUViewTest, AViewCannotBecomeASubviewOfItselfOrItsDescendants) {
    KUView top;
    KUView* middle = namedSubview(&top, "middle");
    KUView* bottom = namedSubview(middle, "bottom");
    // Either call would close a loop, and a walk up or down the tree would then not end. Both are
    // ignored, and `middle` keeps the place it already had.
    bottom->addSubview(&top);
    middle->addSubview(middle);
    EXPECT_EQ(top.superview(), nullptr);
    EXPECT_EQ(middle->superview(), &top);
    EXPECT_EQ(bottom->subviews().count(), 0u);
}

TEST_F(KUViewTest, SubviewsLiveAsLongAsTheirSuperviewHoldsThem) {
    u32 before = KFObject::liveObjectCount();
    KUView* top = new KUView();
    KUView* child = namedSubview(top, "child");
    EXPECT_EQ(child->parent(), top);
    // The extra reference lets the child outlive its superview. Both back links have to be cleared
    // as the superview goes, or they would point at freed memory.
    child->retain();
    top->release();
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_EQ(child->parent(), nullptr);
    child->release();
    EXPECT_EQ(KFObject::liveObjectCount(), before);
}

// A view let go with many subviews, or emptied, finds each leaving subview without walking
// the others: the work grows with the number of subviews, not with its square.
TEST_F(KUViewTest, LettingGoOfManySubviewsTakesWorkInProportionToTheirNumber) {
    const struct {
        const char* how;
        bool release;
    } ways[] = {{"released", true}, {"emptied", false}};
    const u32 counts[] = {2000, 8000};
    for (const auto& way : ways) {
        u64 work[2] = {0, 0};
        for (int i = 0; i < 2; i++) {
            u32 before = KFObject::liveObjectCount();
            KUView* top = new KUView();
            for (u32 k = 0; k < counts[i]; k++) {
                KUView* child = new KUView();
                top->addSubview(child);
                child->release();
            }
            // Read after the tree is built, so searches made while adding do not count.
            u64 searchedBefore = KUView::subviewsSearched();
            if (way.release) {
                top->release();
            } else {
                top->removeAllSubviews();
                EXPECT_EQ(top->subviews().count(), 0u) << way.how;
                top->release();
            }
            work[i] = KUView::subviewsSearched() - searchedBefore;
            EXPECT_EQ(KFObject::liveObjectCount(), before) << way.how << ": every subview is gone";
            // At most two looks per subview, so 4000 for 2000 of them; passing over the remaining
            // siblings for each one that leaves would come to about two million. Counting steps
            // instead of time keeps the result independent of the machine.
            EXPECT_LE(work[i], 2u * counts[i]) << way.how << " with " << counts[i] << " subviews";
        }
        // Four times the subviews may cost about four times the work, with a little slack; growth
        // with the square would give sixteen.
        EXPECT_LE(double(work[1]), 4.5 * double(work[0])) << way.how;
    }
}

TEST_F(KUViewTest, LeavingTheSuperviewKeepsAResponderParentOfAnotherKind) {
    KUResponder controller;
    KUView parent;
    KUView* child = new KUView();
    child->setParent(&controller);
    parent.addSubview(child);
    // A child with no responder parent gets its superview as one, but the controller set
    // beforehand stays in place when the child joins and when it leaves.
    EXPECT_EQ(child->parent(), &controller);
    child->removeFromSuperview();
    EXPECT_EQ(child->parent(), &controller);
    child->setParent(nullptr);
    child->release();
}

TEST_F(KUViewTest, ViewsAreNamedFromOneCounterAcrossThreads) {
    KUView first, second;
    u32 a = 0, b = 0;
    ASSERT_EQ(sscanf(first.name().cString(), "view-%u", &a), 1);
    ASSERT_EQ(sscanf(second.name().cString(), "view-%u", &b), 1);
    // Holds only while nothing else makes a view between the two, so it is checked before the
    // threads start.
    EXPECT_EQ(b, a + 1);

    std::vector<std::string> made[4];
    std::vector<std::thread> threads;
    for (auto& list : made) {
        // Each thread writes to its own list, so the lists need no lock, and they are read after
        // join(). What the threads share is the naming counter: 4 x 200 views must give 800
        // different names.
        threads.emplace_back([&list] {
            for (int i = 0; i < 200; i++) {
                KUView* view = new KUView();
                list.push_back(textOf(view->name()));
                view->release();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<std::string> distinct;
    for (auto& list : made) {
        distinct.insert(list.begin(), list.end());
    }
    EXPECT_EQ(distinct.size(), 800u);
}

TEST_F(KUViewTest, SearchesFindTheViewItselfOrTheFirstMatchDepthFirst) {
    KUView top;
    top.setName("top");
    KUView* left = namedSubview(&top, "left");
    KUView* deep = namedSubview(left, "twin");
    deep->setTag(5);
    KUView* right = namedSubview(&top, "twin");
    right->setTag(5);
    // `left` is searched to the bottom before its sibling, so the deeper twin wins over the one
    // directly under `top`.
    EXPECT_EQ(top.viewWithObjectID("twin"), deep);
    EXPECT_EQ(top.viewWithObjectID(KFString("top")), &top);
    EXPECT_EQ(top.viewWithObjectID("none"), nullptr);
    EXPECT_EQ(top.viewWithTag(5), deep);
    EXPECT_EQ(top.viewWithTag(9), nullptr);
    EXPECT_EQ(top.viewsWithClassName("KUView", false).count(), 4u);
    EXPECT_TRUE(deep->isDescendantOfView(&top));
    EXPECT_FALSE(top.isDescendantOfView(&top));
    EXPECT_EQ(deep->rootView(), &top);
}

TEST_F(KUViewTest, ScreensAndWindowsAreFoundAmongTheSuperviews) {
    EXPECT_EQ(screenCount(), 0u);
    u32 width = renderWidth(), height = renderHeight();
    // The render size is shared, so it is changed only while the screen is created and put back at
    // once. The screen keeps 960 x 540 after the old values return.
    setRenderWidth(960);
    setRenderHeight(540);
    KUScreen* screen = screenNamed("mainScreen");
    setRenderWidth(width);
    setRenderHeight(height);
    EXPECT_EQ(screen->size().width, 960.0f);
    EXPECT_EQ(screen->size().height, 540.0f);
    EXPECT_EQ(screen->backgroundColor().a, 0.0f);
    EXPECT_EQ(screenNamed("mainScreen"), screen);
    EXPECT_EQ(screenCount(), 1u);
    KUWindow* window = new KUWindow(0, 0, 100, 100);
    screen->addSubview(window);
    window->release();
    KUView* view = namedSubview(window, "inner");
    EXPECT_EQ(view->window(), window);
    EXPECT_EQ(window->window(), window);
    EXPECT_EQ(view->screen(), screen);
    EXPECT_EQ(windowForScreen(nullptr), window);
    EXPECT_EQ(topWindowOfScreen(screen), window);
    EXPECT_EQ(windowsOfScreen(screen).count(), 1u);
    EXPECT_EQ(secondaryWindow(), nullptr);
    KUScreen* second = screenNamed("secondaryScreen");
    EXPECT_EQ(windowForScreen(second), nullptr);
    removeScreen(second);
    EXPECT_EQ(allScreens().count(), 1u);
}

TEST_F(KUViewTest, AViewInsideAWindowAcceptsOnlyWhileTheWindowsFlagIsSet) {
    KUWindow window(0, 0, 100, 100);
    EXPECT_TRUE(window.KUResponder::acceptsFirstResponder()); // a window base accepts from the start
    window.setAcceptsFirstResponder(false);
    KUView* view = namedSubview(&window, "field");
    view->setAcceptsFirstResponder(true);
    EXPECT_FALSE(view->acceptsFirstResponder());
    window.setAcceptsFirstResponder(true);
    EXPECT_TRUE(view->acceptsFirstResponder());
    view->setUserInputEnabled(false);
    EXPECT_FALSE(view->acceptsFirstResponder());
}

// Records the order of the walks and lets one view change the tree in the middle of them.
class WalkingView : public KUView {
public:
    WalkingView(std::vector<std::string>* log, const char* name) : mLog(log) { setName(name); }
    std::function<void()> onWalk;
    int layouts = 0;
    void update(float elapsed) override {
        mLog->push_back(textOf(name()));
        if (onWalk) {
            onWalk();
        }
        KUView::update(elapsed);
    }
    // Does not go on to the subviews itself; layoutIfNeeded() is what reaches them.
    void layoutSubviews() override {
        layouts++;
        mLog->push_back(textOf(name()));
        if (onWalk) {
            onWalk();
        }
    }

private:
    std::vector<std::string>* mLog;
};

TEST_F(KUViewTest, UpdateWalksTheSubviewsFrontToBackOverASnapshot) {
    std::vector<std::string> log;
    KUView top;
    WalkingView* views[3];
    for (int i = 0; i < 3; i++) {
        views[i] = new WalkingView(&log, std::string(1, char('a' + i)).c_str());
        top.addSubview(views[i]);
        views[i]->release();
    }
    // The front view takes the other two out of the tree while the walk is on.
    views[2]->onWalk = [&] {
        // The superview held the only reference to these two. They are still updated after
        // leaving, in the order c, b, a, so the walk must keep its own references until it is
        // done.
        views[1]->removeFromSuperview();
        views[0]->removeFromSuperview();
    };
    top.update(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(top.subviews().count(), 1u);
}

TEST_F(KUViewTest, LayoutRunsOncePerMarkAndReachesEverySubview) {
    std::vector<std::string> log;
    WalkingView* top = new WalkingView(&log, "top");
    WalkingView* child = new WalkingView(&log, "child");
    top->addSubview(child);
    child->release();
    WalkingView* grandchild = new WalkingView(&log, "grandchild");
    child->addSubview(grandchild);
    grandchild->release();
    // New views start out marked for layout, so the first pass runs on the three of them and the
    // second on none. Marking just the grandchild is enough for a pass from the top to reach it.
    top->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string>{"top", "child", "grandchild"}));
    top->layoutIfNeeded();
    EXPECT_EQ(log.size(), 3u);
    grandchild->setNeedsLayout();
    top->layoutIfNeeded();
    EXPECT_EQ(grandchild->layouts, 2);
    EXPECT_FALSE(grandchild->needsLayout());
    // A layout that empties its own superview does not break the walk.
    top->setNeedsLayout();
    child->setNeedsLayout();
    // The tree lets go of the child in the middle of the child's own layout, so the walk has to
    // hold on to it. Afterwards `child` and `grandchild` must not be used.
    child->onWalk = [&] { top->removeAllSubviews(); };
    top->layoutIfNeeded();
    EXPECT_EQ(top->subviews().count(), 0u);
    top->release();
}

TEST_F(KUViewTest, TheFrameOfTheSubviewsSkipsEmptyFrames) {
    KUView top;
    top.addSubview(new KUView(50, 50, 0, 0));
    top.subviews().lastObject()->release();
    top.addSubview(new KUView(10, 20, 30, 40));
    top.subviews().lastObject()->release();
    top.addSubview(new KUView(5, 100, 0, 10));
    top.subviews().lastObject()->release();
    top.addSubview(new KUView(30, 0, 10, 10));
    top.subviews().lastObject()->release();
    // The union of (10, 20, 30, 40) and (30, 0, 10, 10) runs from x 10 to 40 and from y 0 to 60.
    // Counting the view at (5, 100), which has no width, would pull the left edge to 5 and the
    // bottom to 110.
    KFRect frame = top.subviewsFrame();
    expectPoint(frame.origin, 10, 0);
    EXPECT_EQ(frame.size.width, 30.0f);
    EXPECT_EQ(frame.size.height, 60.0f);
}

TEST_F(KUViewTest, HitTestingFindsTheFrontmostViewUnderThePoint) {
    KUView top(0, 0, 100, 100);
    KUView* back = new KUView(10, 10, 50, 50);
    top.addSubview(back);
    back->release();
    KUView* front = new KUView(30, 30, 50, 50);
    top.addSubview(front);
    front->release();
    EXPECT_EQ(top.hitTest(KFMakePoint(35, 35)), front);
    EXPECT_EQ(top.hitTest(KFMakePoint(15, 15)), back);
    EXPECT_EQ(top.hitTest(KFMakePoint(95, 5)), &top);
    EXPECT_EQ(top.hitTest(KFMakePoint(150, 5)), nullptr);
    front->setAlpha(0.1f); // 0.1 as a float lies above 0.1
    EXPECT_EQ(top.hitTest(KFMakePoint(35, 35)), front);
    front->setAlpha(0.05f);
    EXPECT_EQ(top.hitTest(KFMakePoint(35, 35)), back);
    EXPECT_EQ(top.hitTest(KFMakePoint(35, 35), false, true), front);
}

TEST_F(KUViewTest, ACopyIsAPlainViewWithTheStateAndNoSubviews) {
    KUWindow window(1, 2, 30, 40);
    window.setAlpha(0.25f);
    namedSubview(&window, "inside");
    // The caller owns the copy and releases it below. The view's state carries over, but the
    // window class and the subviews do not.
    KUView* copy = static_cast<KUView*>(window.copy());
    EXPECT_EQ(textOf(copy->className()), "KUView");
    EXPECT_EQ(copy->subviews().count(), 0u);
    EXPECT_EQ(copy->alpha(), 0.25f);
    EXPECT_EQ(copy->size().height, 40.0f);
    copy->release();
}

} // namespace
