// The duplicate drawn for real on the offscreen context at logical 240 × 160, scale 2.
#include "game/menus/DuplicateView.h"

#include "support/UIDrawingTestSupport.h"

namespace {

// Fully transparent, so a holder or layer of this colour adds nothing to the red and blue pixel
// counts.
const Rgba kClear{0, 0, 0, 0};
const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

class DuplicateViewTest : public UIDrawingTest {
protected:
    void SetUp() override {
        UIDrawingTest::SetUp();
        // The root is 240 × 160 logical and scaled by 2, so the pixel rectangles in the tests are
        // twice the logical ones: a view at (10, 10) sized 20 × 10 covers (20, 20) and 40 × 20
        // pixels.
        mRoot = new KUView(0, 0, 240, 160);
        mRoot->setBackgroundColor(0, 0, 0, 0);
        mRoot->setTransform(matrixWithScale(2, 2, 1));
    }
    void TearDown() override {
        // The root is released before the base class tears down, and the views added to it go with
        // it unless something else holds them.
        mRoot->release();
        UIDrawingTest::TearDown();
    }
    void drawFrame() {
        clearFrame();
        mRoot->draw();
    }
    // A duplicate of `source` added to `parent`, following the source's frame.
    static DuplicateView* duplicateIn(KUView* parent, KUView* source) {
        DuplicateView* duplicate = new DuplicateView(source);
        duplicate->setFollowsSourceFrame(true);
        parent->addSubview(duplicate);
        // The parent holds the duplicate from here on, so the returned pointer is borrowed and
        // good only while the duplicate stays in its parent.
        duplicate->release();
        return duplicate;
    }
    KUView* mRoot = nullptr;
};

TEST_F(DuplicateViewTest, AHiddenSourceIsDrawnAndStaysHiddenWhereItWas) {
    KUView* source = solidView(mRoot, 0, 0, 20, 10, kRed);
    // An anchor and an origin away from their defaults make it visible if drawing through the
    // duplicate changes the source and fails to put it back.
    source->setAnchor(0.5f, 0.5f);
    source->setOrigin(50, 40);
    source->setHidden(true);
    DuplicateView* duplicate = new DuplicateView(source);
    duplicate->setOrigin(100, 20);
    duplicate->setSize(20, 10);
    mRoot->addSubview(duplicate);
    duplicate->release();
    drawFrame();
    writeFrame("duplicate-hidden");

    EXPECT_TRUE(rectIs(200, 40, 40, 20, kRed));
    // The rectangle check proves the copy is at (100, 20) logical; the count of 800 pixels proves
    // that no red was drawn at the source's own place as well.
    EXPECT_EQ(countPixels(kRed), 40 * 20);
    EXPECT_TRUE(source->isHidden());
    EXPECT_FLOAT_EQ(source->origin().x, 50);
    EXPECT_FLOAT_EQ(source->origin().y, 40);
    EXPECT_FLOAT_EQ(source->anchor().x, 0.5f);
}

TEST_F(DuplicateViewTest, AMovedSourceIsFollowedOnTheNextFrame) {
    KUView* source = solidView(mRoot, 10, 10, 20, 10, kRed);
    source->setHidden(true);
    // The layer lies at the root's origin with no scale of its own, so the source's frame means
    // the same in both.
    KUView* layer = solidView(mRoot, 0, 0, 240, 160, kClear);
    duplicateIn(layer, source);
    drawFrame();
    EXPECT_TRUE(rectIs(20, 20, 40, 20, kRed));

    // Only the source is moved; the duplicate is never touched. Red at (120, 60) pixels, twice the
    // new (60, 30), therefore comes from following the source.
    source->animateOrigin(60, 30, 0, 0, nullptr, nullptr);
    mRoot->update(1.0f / 60);
    drawFrame();
    EXPECT_TRUE(rectIs(120, 60, 40, 20, kRed));
    EXPECT_EQ(countPixels(kRed), 40 * 20);
}

TEST_F(DuplicateViewTest, PlaceAndSizeConvertThroughAMovedAndScaledSuperview) {
    KUView* holder = solidView(mRoot, 30, 20, 100, 60, kClear);
    holder->setTransform(matrixWithScale(2, 2, 1));
    KUView* source = solidView(holder, 5, 5, 10, 5, kBlue);
    source->setHidden(true);
    DuplicateView* duplicate = duplicateIn(mRoot, source);
    drawFrame();
    writeFrame("duplicate-scaled");

    // (30 + 2 × 5, 20 + 2 × 5) logical, 20 × 10 logical: twice that in pixels.
    EXPECT_FLOAT_EQ(duplicate->frame().origin.x, 40);
    EXPECT_FLOAT_EQ(duplicate->frame().size.width, 20);
    EXPECT_TRUE(rectIs(80, 60, 40, 20, kBlue));
    EXPECT_EQ(countPixels(kBlue), 40 * 20);
}

TEST_F(DuplicateViewTest, NoSourceOrASourceHoldingItsDuplicateDrawsNothingMore) {
    // Following is switched on with no source at all, so the frame update has to cope with null as
    // well as the drawing.
    DuplicateView* empty = new DuplicateView(nullptr);
    empty->setFollowsSourceFrame(true);
    empty->setSize(20, 20);
    mRoot->addSubview(empty);
    empty->release();
    KUView* source = solidView(mRoot, 10, 10, 20, 10, kRed);
    DuplicateView* inner = new DuplicateView(source);
    inner->setOrigin(0, 0);
    inner->setSize(20, 10);
    // The duplicate now sits inside the view it draws. Drawing the source reaches the duplicate,
    // which would draw the source again without end if nothing stopped it.
    source->addSubview(inner);
    inner->release();
    drawFrame();

    EXPECT_TRUE(rectIs(20, 20, 40, 20, kRed));
    EXPECT_EQ(countPixels(kRed), 40 * 20);
    // Drawing through the duplicate must leave the source in its own place in the tree.
    EXPECT_EQ(source->superview(), mRoot);
    // The duplicate holds its source: the loop is broken by hand.
    inner->removeFromSuperview();
}

} // namespace
