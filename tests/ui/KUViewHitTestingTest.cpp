#include "support/UITestSupport.h"

namespace {

class KUViewHitTestingTest : public UITest {};

KUView* childOf(KUView* parent, float x, float y, float width, float height) {
    KUView* view = new KUView(x, y, width, height);
    parent->addSubview(view);
    view->release();
    return view;
}

TEST_F(KUViewHitTestingTest, AViewIsHitFromAlphaAboveATenthUnlessHiddenOnesAreAskedFor) {
    struct Row {
        float alpha;
        bool includeHidden;
        bool hit;
    };
    const Row rows[] = {{1.0f, false, true}, {0.1f, false, true}, {0.05f, false, false},
                        {0.05f, true, true}, {0.0f, true, true}, {0.0f, false, false}};
    for (const Row& row : rows) {
        KUView top(0, 0, 100, 100);
        KUView* child = childOf(&top, 10, 10, 20, 20);
        child->setAlpha(row.alpha);
        KUView* expected = row.hit ? child : &top;
        EXPECT_EQ(top.hitTest(KFMakePoint(15, 15), false, row.includeHidden), expected) << row.alpha;
    }
}

TEST_F(KUViewHitTestingTest, ASubviewOutsideItsSuperviewIsHitThereOnlyWhenSearchedOutside) {
    KUView top(0, 0, 200, 200);
    KUView* parent = childOf(&top, 0, 0, 50, 50);
    KUView* child = childOf(parent, 40, 40, 30, 30);
    KFPoint outside = KFMakePoint(60, 60);
    EXPECT_EQ(top.hitTest(outside), &top);
    EXPECT_EQ(top.hitTestWithOptions(&outside, false, false, true), child);
    KFPoint inside = KFMakePoint(45, 45);
    EXPECT_EQ(top.hitTest(inside), child);
    KFPoint nowhere = KFMakePoint(300, 300);
    EXPECT_EQ(top.hitTestWithOptions(&nowhere, false, false, true), nullptr);
}

// The point where the child's centre lands on the top view, worked out by conversion, hits the
// child whatever placement the superview has; a point beside the child hits the superview.
TEST_F(KUViewHitTestingTest, PointsReachSubviewsThroughTransformedOffsetAndFittedSuperviews) {
    enum Kind { Turned, Offset, Fitted };
    for (Kind kind : {Turned, Offset, Fitted}) {
        KUView top(0, 0, 400, 400);
        KUView* parent = childOf(&top, 100, 50, 100, 100);
        switch (kind) {
        case Turned:
            parent->setAnchor(0.5f, 0.5f);
            parent->setTransform(matrixWithRotation(1.5707964f, 0, 0, 1));
            break;
        case Offset: parent->setContentOffset(5, 7); break;
        case Fitted:
            parent->setContentMode(KUContentModeAspectFit);
            parent->setContentSize(50, 50);
            break;
        }
        KUView* child = childOf(parent, 10, 10, 20, 20);
        KFPoint centre = child->convertPointToView(KFMakePoint(10, 10), &top);
        EXPECT_EQ(top.hitTest(centre), child) << kind;
        KFPoint beside = child->convertPointToView(KFMakePoint(30, 10), &top);
        EXPECT_EQ(top.hitTest(beside), parent) << kind;
    }
}

// A view squeezed to a line or a point shows nothing, so neither it nor what it holds is hit
// anywhere in the frame it would have unscaled; the view beneath is.
TEST_F(KUViewHitTestingTest, AViewScaledToNothingIsNeverHit) {
    const KFMatrix squeezes[] = {matrixWithScale(0, 0, 1), matrixWithScale(0, 1, 1), matrixWithScale(1, 0, 1),
                                 matrixWithScale(0, 0, 0)};
    for (const KFMatrix& squeeze : squeezes) {
        KUView top(0, 0, 100, 100);
        KUView* child = childOf(&top, 10, 10, 40, 40);
        childOf(child, 0, 0, 40, 40);
        child->setTransform(squeeze);
        for (KFPoint p : {KFMakePoint(10, 10), KFMakePoint(20, 20), KFMakePoint(49, 49)}) {
            EXPECT_EQ(top.hitTest(p), &top) << squeeze.m11 << " x " << squeeze.m22 << " at " << p.x << ", " << p.y;
            EXPECT_EQ(top.hitTestWithOptions(&p, false, false, true), &top) << squeeze.m11 << " x " << squeeze.m22;
        }
    }
    // Content fitted into no width: the subviews are squeezed with it.
    KUView top(0, 0, 100, 100);
    KUView* fitted = childOf(&top, 10, 10, 0, 40);
    fitted->setContentMode(KUContentModeScaleToFill);
    fitted->setContentSize(40, 40);
    childOf(fitted, 0, 0, 40, 40);
    KFPoint p = KFMakePoint(20, 20);
    EXPECT_EQ(top.hitTestWithOptions(&p, false, false, true), &top);
}

} // namespace
