/*
 * Steps sprite animations through time and checks which frame their part shows, how far into it
 * they are and when they stop. The table tests use build() to make an animation with one part,
 * then feed it time steps and compare the state after each. Further tests cover the cell drawn,
 * jumps in time, reordered frames, colour blending and the particle views that frames start.
 * Animations made directly are released by the test, while the one in the particle test is reached
 * through its sprite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/SpriteTestSupport.h"
#include "ui/KUParticleView.h"

using namespace spritetest;
using worldtest::text;

namespace {

class SpriteAnimationTest : public SpriteTest {};

// Not a number, because 0 and negative values are durations the tests need in their own right.
const float kNone = std::nanf("");

// The time to advance, then the state expected afterwards. A frameIndex equal to the number of
// frames means that the part has run past its last one.
struct Step {
    float seconds;
    u32 frameIndex;
    float frameTime;
    bool running;
};

struct Row {
    const char* name;
    std::vector<float> durations; // the frames' own durations; kNone sets none
    float animationDuration;
    // Counts the repeats after the first run, so 0 plays once and 2 plays three times.
    u32 loopCount;
    bool perpetual;
    std::vector<Step> steps;
};

// A free animation with one part of the given frames on the cells sheet.
SpriteAnimation* build(const Row& row, SpritePart** body) {
    // The caller releases the animation; the part handed back through body is used only while the
    // animation lives.
    SpriteAnimation* animation = addAnimation(nullptr, "walkSouth", row.animationDuration, body);
    animation->setTexture(KGTexture::textureNamed("cells.png"));
    animation->setPerpetual(row.perpetual);
    (*body)->setLoopCount(row.loopCount);
    for (size_t i = 0; i < row.durations.size(); i++)
        addCellFrame(*body, u32(i), row.durations[i]);
    // Comes after the frames and the loop count are in place, so that stepping starts at the first
    // frame of the finished set-up.
    animation->reset();
    return animation;
}

} // namespace

TEST_F(SpriteAnimationTest, StepSequencesMoveThroughFramesRepeatsAndStops) {
    const float sixtieth = 1.0f / 60.0f;
    // In the first row each frame gets 0.25 seconds: after 0.3 in all, frame 1 is 0.05 in, and
    // after 1.05 the part stands past frame 3 with 0.05 left over. In the row with the negative
    // duration, 0.25 loses 0.1 twice and the second frame takes nothing, leaving 0.05 in frame 0.
    // In the last row, taking 1e-10 from a sixtieth leaves the same float, so under endless
    // repeats a loop waiting for the time to run down would never end.
    const Row rows[] = {
        {"four frames share the animation's second, then stop",
         {kNone, kNone, kNone, kNone}, 1.0f, 0, false,
         {{0.2f, 0, 0.2f, true}, {0.1f, 1, 0.05f, true}, {0.5f, 3, 0.05f, true}, {0.25f, 4, 0.05f, false},
          {1.0f, 4, 0.05f, false}}},
        {"loopCount 2 plays three times",
         {kNone, kNone}, 1.0f, 2, false,
         {{0.75f, 1, 0.25f, true}, {1.0f, 1, 0.25f, true}, {1.0f, 1, 0.25f, true}, {0.25f, 2, 0.0f, false}}},
        {"one long step lands in the third frame",
         {1.0f, 1.0f, 1.0f}, 1.0f, 0, false,
         {{2.5f, 2, 0.5f, true}}},
        {"a first frame of no duration holds",
         {0.0f, 1.0f}, 1.0f, 0, false,
         {{1.0f, 0, 1.0f, true}, {5.0f, 0, 6.0f, true}}},
        {"a perpetual animation runs on after its parts stop",
         {1.0f}, 1.0f, 0, true,
         {{1.5f, 1, 0.5f, true}, {3.0f, 1, 0.5f, true}}},
        {"negative durations give no time back under endless repeats",
         {0.1f, -1.0f}, 1.0f, 4294967295u, false,
         {{0.25f, 0, 0.05f, true}, {0.1f, 0, 0.05f, true}}},
        {"frames too short to lower the time end the step",
         {1e-10f, 1e-10f}, 1.0f, 4294967295u, false,
         {{sixtieth, 0, sixtieth, true}, {sixtieth, 0, 2 * sixtieth, true}}},
    };
    for (const Row& row : rows) {
        SpritePart* body = nullptr;
        SpriteAnimation* animation = build(row, &body);
        float elapsed = 0.0f;
        for (const Step& step : row.steps) {
            // The animation's clock stands still once it has finished, so steps after that must
            // not be added to the expected time.
            if (!animation->isFinished())
                elapsed += step.seconds;
            bool running = animation->step(step.seconds);
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(elapsed));
            EXPECT_EQ(body->frameIndex(), step.frameIndex);
            EXPECT_NEAR(body->frameTime(), step.frameTime, 1e-4f);
            EXPECT_EQ(running, step.running);
            EXPECT_EQ(animation->isFinished(), !step.running);
        }
        EXPECT_NEAR(animation->time(), elapsed, 1e-4f) << row.name;
        animation->release();
    }
}

TEST_F(SpriteAnimationTest, TheShownCellFollowsTheFrameAndTheLastRunRestsOnTheLastFrame) {
    Row row{"", {kNone, kNone, kNone}, 0.3f, 1, false, {}};
    SpritePart* body = nullptr;
    SpriteAnimation* animation = build(row, &body);
    std::vector<float> cells;
    // Each cell is read before the step. Three frames share 0.3 seconds and play twice, so six
    // steps of 0.1 use up both runs and the seventh reading shows the resting cell.
    for (int i = 0; i < 7; i++) {
        cells.push_back(body->imageView()->imageRect().origin.x);
        animation->step(0.1f);
    }
    std::vector<float> expected = {0, 16, 32, 0, 16, 32, 32};
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(body->loopsDone(), 1u);
    EXPECT_EQ(body->imageView()->size().width, 16.0f);
    animation->release();
}

TEST_F(SpriteAnimationTest, SetTimeJumpsAndSetStartTimeReordersAndRetimes) {
    Row row{"", {1.0f, 1.0f, 1.0f}, 1.0f, 0, false, {}};
    SpritePart* body = nullptr;
    SpriteAnimation* animation = build(row, &body);
    animation->step(0.2f);
    // Counts from the beginning of the animation, not from the 0.2 already played: 1.5 is half a
    // second into the second frame.
    animation->setTime(1.5f);
    EXPECT_EQ(body->frameIndex(), 1u);
    EXPECT_NEAR(body->frameTime(), 0.5f, 1e-6f);
    EXPECT_EQ(animation->time(), 1.5f);
    EXPECT_EQ(body->imageView()->imageRect().origin.x, 16.0f);

    KFArray* frames = body->frames();
    SpriteFrame* a = static_cast<SpriteFrame*>(frames->objectAtIndex(0));
    SpriteFrame* b = static_cast<SpriteFrame*>(frames->objectAtIndex(1));
    SpriteFrame* c = static_cast<SpriteFrame*>(frames->objectAtIndex(2));
    EXPECT_EQ(c->startTime(), 2.0f);
    // Moves c from 2.0 to between a at 0 and b at 1.0. The array is put in order of start time
    // again, and a and c now last until the frame after them begins, 0.5 seconds each.
    c->setStartTime(0.5f);
    EXPECT_EQ(frames->objectAtIndex(0), a);
    EXPECT_EQ(frames->objectAtIndex(1), c);
    EXPECT_EQ(frames->objectAtIndex(2), b);
    EXPECT_EQ(a->duration(), 0.5f);
    EXPECT_EQ(c->duration(), 0.5f);
    EXPECT_EQ(b->duration(), 1.0f);
    EXPECT_EQ(c->index(), 1u);
    EXPECT_EQ(b->startTime(), 1.0f);
    EXPECT_EQ(body->totalDuration(), 1.0f);
    body->setName("body");
    EXPECT_EQ(text(b->description()), "body frame 2 - 0:01.000");
    animation->release();
}

TEST_F(SpriteAnimationTest, ColoursTweenTowardTheNextFrameOnlyWhenTheFrameSetsItsDuration) {
    // Without durations of their own the two frames still get half a second each from the
    // animation, so the last row differs from the first only in who set the duration.
    struct Row {
        float ownDuration;
        float at;
        KFColor expected;
    };
    const KFColor red = KFMakeColor(1, 0, 0, 1), blue = KFMakeColor(0, 0, 1, 1);
    const Row rows[] = {
        {0.5f, 0.25f, KFMakeColor(0.5f, 0, 0.5f, 1)},
        {0.5f, 0.75f, KFMakeColor(0.5f, 0, 0.5f, 1)}, // the last frame tweens toward the first
        {0.5f, 0.0f, red},
        {kNone, 0.25f, red},
    };
    for (const Row& row : rows) {
        SpritePart* body = nullptr;
        SpriteAnimation* animation = addAnimation(nullptr, "pulse", 1.0f, &body);
        animation->setTexture(KGTexture::textureNamed("cells.png"));
        // Both frames show the same cell, which leaves the colour as their only difference.
        addCellFrame(body, 6, row.ownDuration)->setColor(red);
        addCellFrame(body, 6, row.ownDuration)->setColor(blue);
        body->setLoopCount(4294967295u);
        animation->reset();
        animation->step(row.at);
        KFColor shown = viewColor(body);
        EXPECT_NEAR(shown.r, row.expected.r, 1e-4f) << row.ownDuration << " " << row.at;
        EXPECT_NEAR(shown.g, row.expected.g, 1e-4f);
        EXPECT_NEAR(shown.b, row.expected.b, 1e-4f) << row.ownDuration << " " << row.at;
        EXPECT_NEAR(shown.a, row.expected.a, 1e-4f);
        animation->release();
    }
}

TEST_F(SpriteAnimationTest, EachShowingOfAParticleFrameStartsItsOwnParticleView) {
    Sprite sprite("particle");
    SpriteAnimation* animation = sprite.animation();
    ASSERT_NE(animation, nullptr);
    SpritePart* body = static_cast<SpritePart*>(animation->parts()->objectAtIndex(0));
    SpriteFrame* first = static_cast<SpriteFrame*>(body->frames()->objectAtIndex(0));
    ASSERT_NE(first->particleEffect(), nullptr);
    // Counts by class name, so other subviews of the part's image do not matter.
    auto particleViews = [&] {
        u32 n = 0;
        const KFArray& views = body->imageView()->subviews();
        for (u32 i = 0; i < views.count(); i++)
            n += text(views.objectAtIndex(i)->className()) == "KUParticleView";
        return n;
    };
    // Showing the sprite's first frame has already started at least one view, so the checks go by
    // the increase.
    u32 before = particleViews();
    EXPECT_GE(before, 1u);
    body->showFrame(first);
    body->showFrame(first);
    EXPECT_EQ(particleViews(), before + 2);
    KFDictionary state = first->stateDictionary();
    EXPECT_EQ(text(static_cast<KFString*>(state.objectForKey("particleEffect"))->description()),
              "puff.kparticles");
    // Each removes itself once its burst and its last particle are over.
    body->showFrame(static_cast<SpriteFrame*>(body->frames()->objectAtIndex(1)));
    // Four seconds pass for the views alone. The animation is not stepped, so no frame is shown
    // again and no new particle view is started meanwhile.
    for (int i = 0; i < 120; i++)
        body->imageView()->update(1.0f / 30.0f);
    EXPECT_EQ(particleViews(), 0u);
}
