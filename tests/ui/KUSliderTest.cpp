/*
 * Checks a slider's value, events and layout under touches, held keys, archived state and drawing.
 * Touch tests need a layout first, because the nub is made and placed by it and a drag starts on
 * the nub. Value changes from the user reach the recorder as control events, while setValue stays
 * silent. The distance the nub can travel, the slider's width less the nub's 20 points, turns
 * finger movement into value, so a width of 220 gives a handy 200.
 */
#include "ui/KUSlider.h"

#include <algorithm>

#include "foundation/KFDictionary.h"
#include "graphics/KGTexture.h"
#include "support/ControlTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUViewClassRegistry.h"

namespace {

// The slider's images come from the shipped resources (a 64 × 10 track, a 20-point nub), so
// every test runs on the GL context.
class KUSliderTest : public UIDrawingTest {};

const u32 kLeftArrow = 0x7B;
const u32 kRightArrow = 0x7C;

// A laid-out slider of the given width, 20 high, at the top left, with a recorder as target.
KUSlider* slider(float width, EventRecorder* recorder) {
    // The caller owns the slider and releases it; the recorder has to be there for as long as
    // events can still be sent.
    KUSlider* made = new KUSlider();
    made->setSize(width, 20);
    made->addTarget(recorder);
    // A new slider has no nub until its first layout, and the touches in the tests aim at the
    // nub's place.
    made->layoutIfNeeded();
    return made;
}

long valueEvents(const EventRecorder& recorder) {
    // The recorder keeps other control events as well, so value changes are counted by their code
    // and not by the size of the list.
    return std::count(recorder.events.begin(), recorder.events.end(), u32(KUControlEventValueChanged));
}

void step(KUSlider* view, int frames) {
    for (int i = 0; i < frames; i++) {
        view->update(1.0f / 60.0f);
    }
}

TEST_F(KUSliderTest, ANewSliderSitsAtTheMiddleAndSetValueClampsWithoutEvents) {
    EventRecorder recorder;
    KUSlider* view = new KUSlider();
    view->addTarget(&recorder);
    EXPECT_EQ(view->value(), 0.5f);
    EXPECT_EQ(view->minimumValue(), 0.0f);
    EXPECT_EQ(view->maximumValue(), 1.0f);
    EXPECT_TRUE(view->isContinuous());
    EXPECT_EQ(view->nubView(), nullptr);
    EXPECT_EQ(view->backgroundColor().a, 0.0f);
    // Pairs of the value set and the value expected back, clamped to the default range of 0 to 1.
    const float rows[][2] = {{2, 1}, {-1, 0}, {0.25f, 0.25f}};
    for (const auto& row : rows) {
        view->setValue(row[0]);
        EXPECT_EQ(view->value(), row[1]) << row[0];
    }
    EXPECT_TRUE(recorder.events.empty());
    view->release();
}

TEST_F(KUSliderTest, DraggingTheNubMovesTheValueByTheDistanceOverTheTravel) {
    EventRecorder recorder;
    // Travel 200: the nub's centre sits at 10 + 200 × 0.5.
    KUSlider* view = slider(220, &recorder);
    // Lands on the nub's centre. The move of 10 points that follows is 10 / 200 = 0.05 of the
    // range, taking 0.5 to 0.55.
    KUTouch* touch = beginTouch(view, 110, 10);
    EXPECT_TRUE(view->isDragging());
    moveTouch(touch, 120, 10);
    EXPECT_NEAR(view->value(), 0.55f, 1e-5);
    EXPECT_EQ(valueEvents(recorder), 1);
    moveTouch(touch, 400, 10);
    EXPECT_EQ(view->value(), 1.0f);
    // The value changes at once but the nub is placed by layout, here at 10 + 200 × 1 = 210.
    view->layoutIfNeeded();
    EXPECT_FLOAT_EQ(view->nubView()->center().x, 210);
    endTouch(touch);
    EXPECT_FALSE(view->isDragging());
    // Two moves and the release make three.
    EXPECT_EQ(valueEvents(recorder), 3);

    // Beside the nub nothing moves, and the release still reports, continuous or not.
    view->setContinuous(false);
    view->setValue(0.5f);
    // Brings the nub back to 110, so that the touch at 30 is clearly beside it.
    view->layoutIfNeeded();
    recorder.events.clear();
    touch = beginTouch(view, 30, 10);
    EXPECT_FALSE(view->isDragging());
    moveTouch(touch, 60, 10);
    EXPECT_EQ(view->value(), 0.5f);
    endTouch(touch);
    EXPECT_EQ(valueEvents(recorder), 1);

    // A cancelled drag ends: a later touch beside the nub moves nothing.
    touch = beginTouch(view, 110, 10);
    EXPECT_TRUE(view->isDragging());
    view->touchCancelled(touch);
    // The cancel goes straight to the view, so the touch is released here and not through
    // endTouch.
    touch->release();
    EXPECT_FALSE(view->isDragging());
    touch = beginTouch(view, 30, 10);
    moveTouch(touch, 60, 10);
    EXPECT_EQ(view->value(), 0.5f);
    endTouch(touch);
    view->release();
}

TEST_F(KUSliderTest, AnEmptyRangeOrANubAsWideAsTheSliderKeepsTheNubAtTheStart) {
    struct Row {
        float width, minimum, maximum;
    };
    // The first row has a range of no length; the others leave a travel of 20 - 20 = 0 and 10 - 20
    // = -10. Neither can be divided by, so the nub's centre stays at half its own width, 10, and a
    // drag leaves the value alone.
    const Row rows[] = {{220, 3, 3}, {20, 0, 1}, {10, 0, 1}};
    for (const Row& row : rows) {
        EventRecorder recorder;
        KFDictionary state;
        state.setFloatForKey(row.minimum, "minimumValue");
        state.setFloatForKey(row.maximum, "maximumValue");
        KUSlider* view = new KUSlider(&state);
        view->setSize(row.width, 20);
        view->layoutIfNeeded();
        EXPECT_FLOAT_EQ(view->nubView()->center().x, 10) << row.width;
        float before = view->value();
        KUTouch* touch = beginTouch(view, 10, 10);
        moveTouch(touch, 15, 10);
        EXPECT_EQ(view->value(), before) << row.width;
        endTouch(touch);
        view->layoutIfNeeded();
        EXPECT_FLOAT_EQ(view->nubView()->center().x, 10) << row.width;
        view->release();
    }
}

TEST_F(KUSliderTest, AHeldDirectionKeySweepsTheRangeInTwoSeconds) {
    // The slider is steered by actions, so the sweep below depends on these keys being bound to
    // them.
    ASSERT_TRUE(isKeyForAction(kRightArrow, "right"));
    ASSERT_TRUE(isKeyForAction(kLeftArrow, "left"));
    EventRecorder recorder;
    KUSlider* view = slider(220, &recorder);
    view->setValue(0.2f);
    view->keyDown(kRightArrow, 0);
    EXPECT_EQ(view->heldKey(), s32(kRightArrow));
    // 30 frames are half a second, a quarter of the two-second sweep: 0.2 + 0.25 = 0.45.
    step(view, 30);
    EXPECT_NEAR(view->value(), 0.45f, 1e-4);
    // A second direction key is ignored while one is held.
    view->keyDown(kLeftArrow, 0);
    EXPECT_EQ(view->heldKey(), s32(kRightArrow));
    step(view, 120);
    EXPECT_EQ(view->value(), 1.0f);
    long during = valueEvents(recorder);
    // One event for each of the 30 + 120 frames, including those after the value has reached its
    // maximum.
    EXPECT_EQ(during, 150);
    // Letting go of a key that is not the held one neither ends the sweep nor reports anything.
    view->keyUp(kLeftArrow, 0);
    EXPECT_EQ(valueEvents(recorder), during);
    view->keyUp(kRightArrow, 0);
    EXPECT_EQ(view->heldKey(), -1);
    // The release of the held key reports once more, and the steps after it add nothing because
    // the sweep is over.
    EXPECT_EQ(valueEvents(recorder), during + 1);
    step(view, 10);
    EXPECT_EQ(valueEvents(recorder), during + 1);

    // A highlight change stops a sweep.
    view->keyDown(kLeftArrow, 0);
    view->setHighlighted(true);
    EXPECT_EQ(view->heldKey(), -1);
    EXPECT_EQ(view->nubView()->image(), KGTexture::textureNamed("KUSliderNubHighlighted.png"));
    view->release();
}

TEST_F(KUSliderTest, TheArchiveRestoresTheRangeBeforeTheValue) {
    KFDictionary state;
    state.setFloatForKey(5, "value");
    state.setFloatForKey(0, "minimumValue");
    state.setFloatForKey(10, "maximumValue");
    state.setStringForKey("KUSlider", "class");
    KUView* made = createViewFromDictionary(&state);
    ASSERT_NE(made, nullptr);
    KUSlider* view = static_cast<KUSlider*>(made);
    // Were the value read while the range was still the default 0 to 1, it would be clamped to 1.
    EXPECT_EQ(view->value(), 5.0f);
    KFDictionary written = view->stateDictionary();
    EXPECT_EQ(written.floatForKey("value"), 5.0f);
    EXPECT_EQ(written.floatForKey("maximumValue"), 10.0f);
    EXPECT_EQ(written.objectForKey("state"), nullptr);
    made->release();
}

TEST_F(KUSliderTest, TheTrackFollowsItsInsetsAndTheNubRunsEdgeToEdgeOnThePixels) {
    // The texture is shared by name, so insets set on it here are the ones the sliders below lay
    // out with.
    KGTexture* track = KGTexture::textureNamed("KUSliderBackground.png");
    struct Row {
        float left, top, right, bottom;
        float x, y, width, height;
    };
    // An axis with insets stretches to the slider's size. Without any, the 64 × 10 track scales
    // whole to 128 × 20 and is centred at y = (40 - 20) / 2 = 10. With insets on one axis the
    // other keeps its natural size: 10 high at y = 15, or 64 wide at x = 32.
    const Row rows[] = {{0, 0, 0, 0, 0, 10, 128, 20},
                        {2, 2, 2, 2, 0, 0, 128, 40},
                        {2, 0, 2, 0, 0, 15, 128, 10},
                        {0, 2, 0, 2, 32, 0, 64, 40}};
    for (const Row& row : rows) {
        track->setResizeRegion(row.left, row.top, row.right, row.bottom);
        KUSlider view;
        view.setSize(128, 40);
        view.layoutIfNeeded();
        KFRect frame = view.trackView()->frame();
        EXPECT_EQ(frame.origin.x, row.x) << row.left << row.top;
        EXPECT_EQ(frame.origin.y, row.y) << row.left << row.top;
        EXPECT_EQ(frame.size.width, row.width) << row.left << row.top;
        EXPECT_EQ(frame.size.height, row.height) << row.left << row.top;
    }
    // Other sliders share this texture, so the insets are cleared before anything else uses it.
    track->setResizeRegion(0, 0, 0, 0);

    KUView* screen = new KUView(0, 0, GLTestContext::width, GLTestContext::height);
    screen->setBackgroundColor(0, 0, 0, 0);
    const Rgba nub{236, 236, 240, 255};
    for (float value : {0.0f, 1.0f}) {
        KUSlider* view = new KUSlider();
        view->setSize(200, 20);
        // Puts the slider at value 0 at the top and the one at value 1 at y = 40, so one frame
        // shows both ends of the travel.
        view->setOrigin(0, value * 40);
        view->setValue(value);
        screen->addSubview(view);
        view->release();
    }
    screen->updateIfNeeded(true);
    screen->draw();
    writeFrame("slider");
    // Nub centres at w / 2 = 10 and W − w / 2 = 190; the insides are 16 pixels across.
    EXPECT_TRUE(rectIs(4, 4, 12, 12, nub));
    // A 12-pixel square round the centre (190, 50) stays inside the nub's 16-pixel face, clear of
    // its edge.
    EXPECT_TRUE(rectIs(184, 44, 12, 12, nub));
    EXPECT_FALSE(rectIs(184, 4, 12, 12, nub));
    // The nub's corners show what lies behind it.
    EXPECT_TRUE(rectIs(0, 0, 1, 1, Rgba{0, 0, 0, 0}));
    screen->release();
}

} // namespace
