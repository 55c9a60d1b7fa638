/*
 * Runs the four slide transitions between two controllers' views and checks where the views start,
 * pass and end, then checks the lookups between a transition, its name and its reverse. A
 * transition is a plain function taking the container and the outgoing and incoming controllers,
 * so tables and comparisons use function pointers. It places the incoming view at once and leaves
 * the motion to animators on both views, which the tests advance by calling update on each view.
 */
#include "ui/KUSlideTransition.h"

#include "support/ViewControllerTestSupport.h"

namespace {

class KUSlideTransitionTest : public ViewControllerTest {};

// A controller whose view is made in code at the given size.
class SizedController : public KUViewController {
public:
    SizedController(float width, float height) : mWidth(width), mHeight(height) {}
    // The controller keeps the view through setView, so the reference from new is given up here.
    void loadView() override {
        KUView* view = new KUView(0, 0, mWidth, mHeight);
        setView(view);
        view->release();
    }

private:
    float mWidth;
    float mHeight;
};

TEST_F(KUSlideTransitionTest, TheFourMovesTakeHalfASecondAndPlaceTheIncomingViewAtOnce) {
    struct Row {
        KUSlideTransition transition;
        const char* name;
        float fromX, fromY; // where the outgoing view goes
        float toX, toY;     // where the incoming view starts
    };
    // The distances are the container's size, 300 across and 200 down. The incoming view starts on
    // the side opposite to the one the outgoing view leaves by.
    const Row rows[] = {
        {slideTransitionLeftToRight, "leftToRight", 300, 0, -300, 0},
        {slideTransitionRightToLeft, "rightToLeft", -300, 0, 300, 0},
        {slideTransitionTopToBottom, "topToBottom", 0, 200, 0, -200},
        {slideTransitionBottomToTop, "bottomToTop", 0, -200, 0, 200},
    };
    for (const Row& row : rows) {
        SizedController container(300, 200);
        SizedController from(300, 200);
        SizedController to(300, 200);
        // An origin that no row expects, so the checks right after the call show that the
        // transition placed the view itself.
        to.view()->setOrigin(5, 5);
        row.transition(&container, &from, &to);
        EXPECT_EQ(to.view()->origin().x, row.toX) << row.name;
        EXPECT_EQ(to.view()->origin().y, row.toY) << row.name;
        from.view()->update(0.25f);
        to.view()->update(0.25f);
        // A quarter second is half of the duration, and easeInOut is symmetric, so it passes the
        // middle there: leftToRight has the outgoing view at 150.
        EXPECT_NEAR(from.view()->origin().x, row.fromX / 2, 1e-3) << row.name << ": easeInOut is half way";
        EXPECT_NEAR(to.view()->origin().y, row.toY / 2, 1e-3) << row.name;
        from.view()->update(0.25f);
        to.view()->update(0.25f);
        EXPECT_EQ(from.view()->origin().x, row.fromX) << row.name;
        EXPECT_EQ(from.view()->origin().y, row.fromY) << row.name;
        EXPECT_EQ(to.view()->origin().x, 0.0f) << row.name;
        EXPECT_EQ(to.view()->origin().y, 0.0f) << row.name;
        // The views arrive at half a second; one more update is given before the finished
        // animators are expected to be gone.
        from.view()->update(0.25f);
        to.view()->update(0.25f);
        EXPECT_EQ(from.view()->animators(), nullptr) << row.name;
        EXPECT_EQ(to.view()->animators(), nullptr) << row.name;
    }
}

TEST_F(KUSlideTransitionTest, NamesAndReversesRoundTrip) {
    const KUSlideTransition all[] = {slideTransitionLeftToRight, slideTransitionRightToLeft,
                                     slideTransitionTopToBottom, slideTransitionBottomToTop};
    for (KUSlideTransition transition : all) {
        KFString name = slideTransitionName(transition);
        EXPECT_EQ(slideTransitionNamed(name), transition) << textOf(name);
        KUSlideTransition reverse = reverseSlideTransition(transition);
        // Checked along with the round trip below, which a function returning its own argument
        // would also pass.
        EXPECT_NE(reverse, transition) << textOf(name);
        EXPECT_EQ(reverseSlideTransition(reverse), transition) << textOf(name);
    }
    EXPECT_EQ(reverseSlideTransition(slideTransitionLeftToRight), slideTransitionRightToLeft);
    EXPECT_EQ(reverseSlideTransition(slideTransitionTopToBottom), slideTransitionBottomToTop);
    // Null and unknown input gives a null result in all three lookups, so a caller can pass on a
    // missing transition unchecked.
    EXPECT_TRUE(slideTransitionName(nullptr).isNull());
    EXPECT_EQ(slideTransitionNamed("sideways"), nullptr);
    EXPECT_EQ(reverseSlideTransition(nullptr), nullptr);
}

} // namespace
