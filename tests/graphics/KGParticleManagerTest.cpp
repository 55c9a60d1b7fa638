// The particle manager's pool and the particles' motion, stepped by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFSet.h"
#include "foundation/KFUpdateLoop.h"
#include "graphics/KGMaterial.h"
#include "graphics/KGParticle.h"
#include "graphics/KGParticleEffect.h"
#include "graphics/KGParticleEmitter.h"
#include "graphics/KGParticleManager.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCTexture.h"
#include "support/GLTestContext.h"

namespace {

// A manager, and an emitter inside an effect that the manager does not update: particles
// are started by hand and only the particle step runs.
struct MotionRig {
    // Two hundred particles is a hard ceiling for a rig: a test may have at most that many live at
    // once, because start() uses what acquireParticle() returns without looking for null.
    KGParticleManager manager{200};
    KGParticleEffect* effect = new KGParticleEffect();
    KGParticleEmitter* emitter = new KGParticleEmitter();

    // The effect takes its own reference, so the emitter now has two: one from new, held by the
    // rig, and one held by the effect. The destructor gives back the rig's.
    MotionRig() { effect->addEmitter(emitter); }
    ~MotionRig() {
        // Particles hold their emitters: give them back before the emitter goes.
        while (KGParticle* particle = manager.liveList().first()) {
            // Releasing unlinks the particle from the live list, so the loop asks for first()
            // again instead of following next(), and ends when the list is empty.
            manager.releaseParticle(particle);
        }
        emitter->release();
        effect->release();
    }

    // setEmitter() is what starts the particle: start position, direction, speed and key frame
    // duration are taken from the emitter at that moment. Set the emitter up before calling
    // start(), or the particle begins with the older values.
    KGParticle* start() {
        KGParticle* particle = manager.acquireParticle();
        particle->setEmitter(emitter);
        return particle;
    }

    // Each pair is a duration in seconds and a speed in units per second. The count passes through
    // zero, so call this before setting any other key frame value such as colour, scale or a
    // variation.
    void keyFrames(std::initializer_list<std::pair<float, float>> durationsAndSpeeds) {
        emitter->setKeyFrameCount(0);
        emitter->setKeyFrameCount((u32)durationsAndSpeeds.size());
        u32 i = 0;
        for (const auto& frame : durationsAndSpeeds) {
            emitter->setKeyFrameDuration(i, frame.first);
            emitter->setKeyFrameSpeed(i, frame.second);
            ++i;
        }
    }
};

// Repeats the particle code's own arithmetic, so that a test with the same seed can predict its
// values. The divisor is 2 to the power 31: a rand() of 1073741824 gives 0.5. Dividing in double
// keeps the low bits until the final rounding to float.
float unitDraw() {
    return (float)((double)rand() / 2147483648.0);
}

// Stretches the unit draw to the range from -1 to 1: 0.25 becomes -0.5. It uses up one rand()
// value, so the number and order of calls matter to seeded tests.
float signedDraw() {
    return 2.0f * unitDraw() - 1.0f;
}

} // namespace

TEST(KGParticleManager, APoolOfTwoHundredLendsTwoHundredParticles) {
    KGParticleManager manager(200);
    EXPECT_EQ(manager.freeList().count(), 200);
    std::vector<KGParticle*> taken;
    while (KGParticle* particle = manager.acquireParticle()) {
        taken.push_back(particle);
        // Stops the loop if the pool hands out more than it holds; otherwise a pool that never ran
        // dry would keep the test running for ever.
        ASSERT_LE(taken.size(), 200u);
    }
    EXPECT_EQ(taken.size(), 200u);
    EXPECT_EQ(manager.liveList().count(), 200);
    // Live particles are kept oldest first.
    EXPECT_EQ(manager.liveList().first(), taken.front());
    EXPECT_EQ(manager.liveList().last(), taken.back());
    // A particle from the middle of the live list is given back, so unlinking is tried away from
    // both ends. As it is then the sole free one, the next acquire has to return this same
    // pointer.
    manager.releaseParticle(taken[7]);
    EXPECT_EQ(manager.freeList().count(), 1);
    EXPECT_EQ(manager.acquireParticle(), taken[7]);
}

TEST(KGParticleManager, AFullPoolGivesNoParticleButTheEmitterCountsOn) {
    KGParticleManager manager(200);
    KGParticleEffect* effect = new KGParticleEffect();
    KGParticleEmitter* emitter = new KGParticleEmitter();
    emitter->setKeyFrameCount(1);
    // Far longer than the test runs, so no particle dies and frees a place while the pool is
    // filling.
    emitter->setKeyFrameDuration(0, 100);
    emitter->setEmissionRate(1000);
    emitter->setEmissionBurst(50);
    effect->addEmitter(emitter);
    manager.addEffect(effect);
    for (int i = 0; i < 5; ++i) {
        manager.update(1.0f / 64);
    }
    // Five updates count five bursts of 50. The first four fill the pool of 200; the fifth finds
    // nothing free but is counted all the same, because the count follows emission and not
    // particles obtained.
    EXPECT_EQ(emitter->emittedCount(), 250u);
    EXPECT_EQ(manager.liveList().count(), 200);
    EXPECT_EQ(manager.acquireParticle(), nullptr);
    // Live particles still retain the emitter after this, so the releases below do not end its
    // life; the last references go when the manager is destroyed at the end of the scope.
    manager.removeAllEffects();
    emitter->release();
    effect->release();
}

TEST(KGParticleManager, LoweringTheCapacityLetsTheSurplusDieOff) {
    MotionRig rig;
    // Half a second is two steps of 0.25 s. The second step reaches the end of the key frame
    // exactly and the particle still lives; the third goes past it. That is why the loop below
    // runs three times.
    rig.keyFrames({{0.5f, 0}});
    rig.manager.setParticleCapacity(10, false);
    while (rig.manager.acquireParticle()) {
    }
    for (KGParticle* p = rig.manager.liveList().first(); p; p = p->next()) {
        // Setting the emitter does not move a particle to another list, so following next() is
        // sound here, unlike in the loops that release.
        p->setEmitter(rig.emitter);
    }
    ASSERT_EQ(rig.manager.liveList().count(), 10);
    // Taken after the rig and the ten particles exist, so that any later difference comes from
    // particles being destroyed: 10 live less a capacity of 4 makes 6.
    u32 before = KFObject::liveObjectCount();
    rig.manager.setParticleCapacity(4, false);
    // Nothing is free, so nothing dies now.
    EXPECT_EQ(rig.manager.liveList().count(), 10);
    EXPECT_EQ(KFObject::liveObjectCount(), before);
    for (int i = 0; i < 3; ++i) {
        rig.manager.update(0.25f);
    }
    // The surplus was destroyed as it died; the rest went back to the pool.
    EXPECT_EQ(rig.manager.liveList().count(), 0);
    EXPECT_EQ(rig.manager.freeList().count(), 4);
    EXPECT_EQ(KFObject::liveObjectCount(), before - 6);
}

// Each row starts from a pool of 20. Surplus comes off the free list first; live particles are
// touched only when that is not enough and destroyLive is set. Shrinking to 2 with 5 live leaves a
// surplus of 18: the 15 free ones go, and then the 3 oldest live ones if allowed.
TEST(KGParticleManager, CapacityChangesTable) {
    struct Row {
        const char* name;
        u32 live;     // particles taken before the change
        u32 capacity; // the new capacity
        // When false, live particles beyond the new capacity play on and the live count may exceed
        // the capacity for a while.
        bool destroyLive;
        s32 freeAfter;
        s32 liveAfter;
    } rows[] = {
        {"grow", 5, 30, false, 25, 5},
        {"shrink from the free list", 5, 8, false, 3, 5},
        {"shrink past the free list keeps the live", 5, 2, false, 0, 5},
        {"shrink past the free list into the live", 5, 2, true, 0, 2},
        {"to nothing", 5, 0, true, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KGParticleManager manager(20);
        std::vector<KGParticle*> taken;
        for (u32 i = 0; i < row.live; ++i) {
            taken.push_back(manager.acquireParticle());
        }
        manager.setParticleCapacity(row.capacity, row.destroyLive);
        // The capacity reports what was asked for, even while more particles are live: the third
        // row has a capacity of 2 with 5 live.
        EXPECT_EQ(manager.particleCapacity(), (s32)row.capacity);
        EXPECT_EQ(manager.freeList().count(), row.freeAfter);
        EXPECT_EQ(manager.liveList().count(), row.liveAfter);
        if (row.liveAfter > 0 && row.destroyLive) {
            // The oldest live particles went first.
            EXPECT_EQ(manager.liveList().first(), taken[row.live - row.liveAfter]);
        }
    }
}

// Within a key frame the speed runs in a straight line from that frame's value to the next one's;
// the last frame has no next and keeps its own. Time advances before the speed is read, so step 1
// moves 1.25 × 0.125 = 0.15625 units and not zero.
TEST(KGParticleManager, SpeedRampsThroughTheFirstKeyFrameAndHoldsInTheLast) {
    MotionRig rig;
    rig.emitter->setDirection(KFMakeVector3(1, 0, 0));
    rig.keyFrames({{1, 0}, {1, 10}});
    KGParticle* particle = rig.start();
    // Steps of 1/8 s: row k is the distance moved by step k (1-based).
    struct Row {
        int step;
        float distance;
        u32 keyFrame;
    } rows[] = {
        {1, 10 * 0.125f * 0.125f, 0}, // speed 1.25 after 1/8 s
        {4, 5 * 0.125f, 0},           // half-way: 5 units per second
        {8, 10 * 0.125f, 0},          // the end of the first key frame
        // The step past the end enters the last key frame at its start (the time past the
        // end is dropped), where the speed holds.
        {9, 10 * 0.125f, 1},
        {17, 10 * 0.125f, 1},
    };
    // One particle lives through the whole table, so the step count carries over from row to row
    // and the rows must be in rising order of step.
    int step = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        float x = 0;
        while (step < row.step) {
            // Overwritten before each step, so that after the loop it holds the position just
            // before the last one and the difference is that single step's distance.
            x = particle->position().x;
            rig.manager.update(0.125f);
            ++step;
        }
        EXPECT_FLOAT_EQ(particle->position().x - x, row.distance);
        EXPECT_EQ(particle->keyFrameIndex(), row.keyFrame);
    }
    // The second key frame was entered at step 9 with its time at zero, so step 17 brings it to
    // exactly 1 s, which is not yet past the end.
    ASSERT_EQ(rig.manager.liveList().count(), 1);
    // The step that leaves the second key frame gives the particle back.
    rig.manager.update(0.125f);
    EXPECT_EQ(rig.manager.liveList().count(), 0);
    // Reading the particle after its death is allowed because it went back to the pool instead of
    // being destroyed. A null emitter shows that its reference was dropped.
    EXPECT_EQ(particle->emitter(), nullptr);
}

// y grows downwards, so falling is positive and a floor is passed when y becomes larger than it. A
// bounce sets y to twice the floor less y, and turns the fall velocity round at half strength:
// with the floor at 1, y = 3 becomes -1 and 30 becomes -15.
TEST(KGParticleManager, GravityPullsAndTheFloorBounces) {
    struct Row {
        const char* name;
        bool bounce;
        float floor;
        float y;
        float fallVelocity;
    } rows[] = {
        // 300 units/s² for 0.1 s: falling at 30, moved 3 down, then mirrored at the floor.
        {"mirrored at the floor", true, 0, -3, -15},
        {"no bounce", false, 0, 3, 30},
        {"above a lower floor", true, 5, 3, 30},
        {"mirrored at a raised floor", true, 1, -1, -15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MotionRig rig;
        // Speed zero removes motion along the direction, leaving gravity as the sole cause of
        // movement; ten seconds keeps the particle alive.
        rig.keyFrames({{10, 0}});
        rig.emitter->setGravity(300);
        rig.manager.setBounce(row.bounce);
        rig.manager.setFloor(row.floor);
        KGParticle* particle = rig.start();
        rig.manager.update(0.1f);
        EXPECT_FLOAT_EQ(particle->position().y, row.y);
        EXPECT_FLOAT_EQ(particle->fallVelocity(), row.fallVelocity);
    }
}

TEST(KGParticleManager, ARisingParticleDoesNotBounce) {
    MotionRig rig;
    rig.keyFrames({{10, 0}});
    rig.emitter->setGravity(300);
    KGParticle* particle = rig.start();
    rig.manager.update(0.1f);
    // The rig sets neither bounce nor floor, so this also shows that a new manager bounces, with
    // its floor at 0.
    ASSERT_FLOAT_EQ(particle->fallVelocity(), -15);
    // Still below the floor after the bounce, but moving up: left alone.
    particle->setPosition(KFMakeVector3(0, 10, 0));
    // Gravity takes the velocity from -15 to -12, which moves y from 10 to 9.88. A second
    // mirroring would have put it at -9.88 and turned it back down, so both checks below would
    // fail.
    rig.manager.update(0.01f);
    EXPECT_LT(particle->fallVelocity(), 0.0f);
    EXPECT_GT(particle->position().y, 9.0f);
}

// The expected values are computed first from the same seed, which fixes the order of the draws:
// position x, y, z for a region, then direction x, y. Adding a draw before these, or swapping two,
// in the particle code breaks this test.
TEST(KGParticleManager, StartPositionsAndDirectionsComeFromSeededDraws) {
    struct Row {
        const char* name;
        u32 type;
    } rows[] = {{"point", KGParticleEmitterTypePoint}, {"region", KGParticleEmitterTypeRegion}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MotionRig rig;
        rig.keyFrames({{1, 0}});
        rig.emitter->setType(row.type);
        rig.emitter->setPosition(KFMakeVector3(10, 20, 30));
        rig.effect->setPosition(KFMakeVector3(1, 2, 3));
        rig.emitter->setSize(KFMakeVector3(8, 4, 2));
        rig.emitter->setDirection(KFMakeVector3(0, -1, 0));
        rig.emitter->setDirectionVariation(KFMakeVector3(0.5f, 0.25f, 0));
        srand(1234);
        // Emitter and effect positions add up: 10 + 1, 20 + 2, 30 + 3. A point emitter starts
        // exactly here and uses no draws for its position.
        KFVector3 position = KFMakeVector3(11, 22, 33);
        if (row.type == KGParticleEmitterTypeRegion) {
            // The size is the full extent of the box, so each axis varies by half of it: 8 gives 4
            // either way. Separate statements keep the draws in a definite order.
            position.x += 4 * signedDraw();
            position.y += 2 * signedDraw();
            position.z += 1 * signedDraw();
        }
        float dx = 0.5f * signedDraw();
        float dy = -1 + 0.25f * signedDraw();
        // Starts the sequence again, so that the real particle sees the same numbers as the
        // prediction above.
        srand(1234);
        KGParticle* particle = rig.start();
        EXPECT_FLOAT_EQ(particle->position().x, position.x);
        EXPECT_FLOAT_EQ(particle->position().y, position.y);
        EXPECT_FLOAT_EQ(particle->position().z, position.z);
        EXPECT_FLOAT_EQ(particle->direction().x, dx);
        EXPECT_FLOAT_EQ(particle->direction().y, dy);
        // With no variation on z the value stays at 0 whatever is drawn. The direction is compared
        // as drawn, without being scaled to unit length.
        EXPECT_FLOAT_EQ(particle->direction().z, 0);
    }
}

TEST(KGParticleManager, RegionParticlesStayInsideTheBoxAndSphereParticlesOnTheSurface) {
    MotionRig rig;
    rig.keyFrames({{1, 0}});
    rig.emitter->setPosition(KFMakeVector3(100, 50, 0));
    rig.emitter->setSize(KFMakeVector3(20, 10, 0));
    // A fixed seed makes the spread checks below repeatable from run to run with the same C
    // library.
    srand(99);
    float lowest = 1e9f;
    float highest = -1e9f;
    rig.emitter->setType(KGParticleEmitterTypeRegion);
    for (int i = 0; i < 100; ++i) {
        KFVector3 p = rig.start()->position();
        ASSERT_GE(p.x, 90.0f);
        ASSERT_LE(p.x, 110.0f);
        ASSERT_GE(p.y, 45.0f);
        ASSERT_LE(p.y, 55.0f);
        ASSERT_EQ(p.z, 0.0f);
        lowest = fminf(lowest, p.x);
        highest = fmaxf(highest, p.x);
    }
    // The limits alone would also pass if all particles started at the centre. Reaching the outer
    // quarter on both sides shows that the draws really spread over the width.
    EXPECT_LT(lowest, 95.0f);
    EXPECT_GT(highest, 105.0f);
    // The radius is half the x size, 10; the y size of 10 and the z size of 0 play no part. With
    // the 100 region particles still live, these 50 bring the rig to 150 of its 200.
    rig.emitter->setType(KGParticleEmitterTypeSphere);
    for (int i = 0; i < 50; ++i) {
        KFVector3 p = rig.start()->position();
        float distance = sqrtf((p.x - 100) * (p.x - 100) + (p.y - 50) * (p.y - 50) + p.z * p.z);
        ASSERT_NEAR(distance, 10.0f, 1e-4f);
    }
}

// A variation is the greatest distance to either side: speed 10 with 2 gives 8 to 12, duration 1
// with 0.5 gives 0.5 to 1.5. The second frame has none, so the end speed is exactly 20.
TEST(KGParticleManager, VariationsDrawAroundTheKeyFrameValues) {
    MotionRig rig;
    rig.keyFrames({{1, 10}, {1, 20}});
    rig.emitter->setKeyFrameSpeedVariation(0, 2);
    rig.emitter->setKeyFrameDurationVariation(0, 0.5f);
    srand(7);
    float lowest = 1e9f;
    float highest = -1e9f;
    for (int i = 0; i < 100; ++i) {
        KGParticle* particle = rig.start();
        ASSERT_GE(particle->startSpeed(), 8.0f);
        ASSERT_LE(particle->startSpeed(), 12.0f);
        ASSERT_GE(particle->keyFrameDuration(), 0.5f);
        ASSERT_LE(particle->keyFrameDuration(), 1.5f);
        ASSERT_EQ(particle->endSpeed(), 20.0f);
        lowest = fminf(lowest, particle->startSpeed());
        highest = fmaxf(highest, particle->startSpeed());
    }
    EXPECT_LT(lowest, 9.0f);
    EXPECT_GT(highest, 11.0f);
}

TEST(KGParticleManager, AnimatedCellsPlayTheFrameRangeRepeatCountPlusOneTimes) {
    MotionRig rig;
    rig.keyFrames({{1, 0}});
    rig.emitter->setKeyFrameAnimationFrameRange(0, KFMakeRange(0, 8));
    // One repeat means two plays, 16 cells in one second, so a step of 1/16 s moves on by exactly
    // one cell. Sixteenths are exact in binary, so the time gathers no rounding error at the cell
    // borders.
    rig.emitter->setKeyFrameAnimationRepeatCount(0, 1);
    rig.emitter->setAnimationCellSize(KFMakeSize(16, 16));
    rig.emitter->setAnimationCellXCount(4);
    rig.emitter->setAnimationCellYCount(2);
    KGParticle* particle = rig.start();
    // A 64 × 32 texture: cells are a quarter wide and half high.
    KGParticleTextureInfo texture = {KFMakeSize(64, 32), 0, 0, 1, 1};
    std::vector<int> cells;
    // Seventeen samples, each taken before its update, so sample n shows time n/16. The last lies
    // exactly at the end of the key frame, where the particle still lives and the range wraps
    // round to cell 0.
    for (int step = 0; step <= 16; ++step) {
        KGParticleVertex quad[6];
        ASSERT_EQ(particle->writeVertices(quad, texture), 6u);
        // Turns texture coordinates back into a cell number, counted along the rows: u = 0.25 and
        // v = 0.5 is column 1 of row 1, cell 5. Rounding absorbs small float errors.
        int column = (int)lroundf(quad[0].u * 4);
        int row = (int)lroundf(quad[0].v * 2);
        cells.push_back(row * 4 + column);
        // Vertex 0 is the top left corner and vertex 4 the bottom right, so their differences are
        // the cell's width and height.
        EXPECT_FLOAT_EQ(quad[4].u - quad[0].u, 0.25f);
        EXPECT_FLOAT_EQ(quad[4].v - quad[0].v, 0.5f);
        // The quad takes the cell's size, not the texture's.
        EXPECT_FLOAT_EQ(quad[4].x - quad[0].x, 16.0f);
        rig.manager.update(1.0f / 16);
    }
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0};
    EXPECT_EQ(cells, expected);
}

TEST(KGParticleManager, QuadsAreTwoTrianglesWithPremultipliedColour) {
    MotionRig rig;
    rig.keyFrames({{1, 0}});
    rig.emitter->setKeyFrameColor(0, KFMakeColor(1, 0.5f, 0, 0.5f));
    rig.emitter->setKeyFrameScale(0, KFMakeVector3(4, 2, 1));
    rig.emitter->setPosition(KFMakeVector3(10, 20, 0));
    KGParticle* particle = rig.start();
    KGParticleTextureInfo texture = {KFMakeSize(3, 5), 0.25f, 0.5f, 0.75f, 1.0f};
    KGParticleVertex quad[6];
    particle->writeVertices(quad, texture);
    // The 3 × 5 texture scaled by (4, 2) is 12 × 10 units around (10, 20): x from 4 to 16, y from
    // 15 to 25. The first triangle is top left, top right, bottom left; the second repeats the
    // last two corners around the bottom right.
    struct Corner {
        float x, y, u, v;
    } expected[6] = {
        {4, 15, 0.25f, 0.5f},  {16, 15, 0.75f, 0.5f}, {4, 25, 0.25f, 1.0f},
        {16, 15, 0.75f, 0.5f}, {16, 25, 0.75f, 1.0f}, {4, 25, 0.25f, 1.0f},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(quad[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(quad[i].y, expected[i].y);
        EXPECT_FLOAT_EQ(quad[i].u, expected[i].u);
        EXPECT_FLOAT_EQ(quad[i].v, expected[i].v);
        // Colour is multiplied by alpha and the fraction cut off: 1 × 0.5 × 255 = 127.5 gives 127,
        // and 0.5 × 0.5 × 255 = 63.75 gives 63. Rounding to nearest would give 128 and 64.
        EXPECT_EQ(quad[i].r, 127);
        EXPECT_EQ(quad[i].g, 63);
        EXPECT_EQ(quad[i].b, 0);
        EXPECT_EQ(quad[i].a, 127);
    }
}

TEST(KGParticleManager, RotationTurnsTheQuadAboutItsCentre) {
    MotionRig rig;
    rig.keyFrames({{1, 0}});
    rig.emitter->setKeyFrameRotation(0, KFMakeVector3(0, 0, (float)M_PI_2));
    KGParticleTextureInfo texture = {KFMakeSize(4, 2), 0, 0, 1, 1};
    KGParticleVertex quad[6];
    // Rotation is animated only when a file or a dictionary names it.
    rig.start()->writeVertices(quad, texture);
    EXPECT_FLOAT_EQ(quad[0].x, -2.0f);
    EXPECT_FLOAT_EQ(quad[0].y, -1.0f);
    // Saving and restoring the emitter's own state passes the rotation through a dictionary, and
    // reading it there switches hasRotation on. The setter above left it off, which is why the
    // first quad was unturned.
    KFDictionary state = rig.emitter->stateDictionary();
    rig.emitter->restoreState(&state);
    ASSERT_TRUE(rig.emitter->settings().hasRotation);
    rig.start()->writeVertices(quad, texture);
    // The corner (-2, -1) of a 4 × 2 quad, turned a quarter about z.
    EXPECT_NEAR(fabsf(quad[0].x), 1.0f, 1e-5f);
    EXPECT_NEAR(fabsf(quad[0].y), 2.0f, 1e-5f);
}

// Progress through a key frame is elapsed time over duration, which is 0/0 at the start of an
// empty one. A NaN would spread into speed, position and vertices, so both drawing and stepping
// are checked at each stage.
TEST(KGParticleManager, AKeyFrameOfNoLengthNeverDividesByZero) {
    MotionRig rig;
    rig.emitter->setDirection(KFMakeVector3(1, 1, 0));
    rig.keyFrames({{0, 5}, {0, 10}, {1, 20}});
    KGParticle* particle = rig.start();
    KGParticleTextureInfo texture = {KFMakeSize(1, 1), 0, 0, 1, 1};
    for (int step = 0; step < 4; ++step) {
        KGParticleVertex quad[6];
        particle->writeVertices(quad, texture);
        for (const KGParticleVertex& vertex : quad) {
            ASSERT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y)) << "step " << step;
        }
        rig.manager.update(0.125f);
        ASSERT_TRUE(std::isfinite(particle->position().x)) << "step " << step;
    }
    // One key frame per step: the two empty frames are passed in two steps.
    EXPECT_EQ(particle->keyFrameIndex(), 2u);
}

// Between its start and the first update such a particle can still be drawn, so writeVertices()
// has to manage without a key frame: it falls back to full alpha and a scale of 1.
TEST(KGParticleManager, AnEmitterWithoutKeyFramesGivesParticlesThatDieAtOnce) {
    MotionRig rig;
    ASSERT_EQ(rig.emitter->keyFrameCount(), 0u);
    KGParticle* particle = rig.start();
    KGParticleVertex quad[6];
    KGParticleTextureInfo texture = {KFMakeSize(1, 1), 0, 0, 1, 1};
    particle->writeVertices(quad, texture);
    EXPECT_EQ(quad[0].a, 255);
    EXPECT_FLOAT_EQ(quad[4].x - quad[0].x, 1.0f);
    rig.manager.update(0.125f);
    EXPECT_EQ(rig.manager.liveList().count(), 0);
}

TEST(KGParticleManager, DropsEffectsWhoseUpdateAnswersFalse) {
    KGParticleManager manager(10);
    KGParticleEffect* lasting = new KGParticleEffect();
    KGParticleEffect* brief = new KGParticleEffect();
    KGParticleEmitter* forever = new KGParticleEmitter();
    KGParticleEmitter* once = new KGParticleEmitter();
    // The first step of 0.125 s already passes this duration, yet the effect stays for that update
    // and is dropped in the second.
    once->setEmissionDuration(0.1f);
    lasting->addEmitter(forever);
    brief->addEmitter(once);
    manager.addEffect(lasting);
    manager.addEffect(brief);
    EXPECT_EQ(brief->manager(), &manager);
    manager.update(0.125f);
    EXPECT_EQ(manager.effects()->count(), 2u);
    manager.update(0.125f);
    EXPECT_EQ(manager.effects()->count(), 1u);
    // Dropping an effect also clears its link to the manager. The test's own reference keeps the
    // object alive to be asked.
    EXPECT_EQ(brief->manager(), nullptr);
    EXPECT_EQ(lasting->manager(), &manager);
    EXPECT_TRUE(manager.isActive());
    manager.removeEffect(lasting);
    EXPECT_EQ(lasting->manager(), nullptr);
    // Live particles keep the manager active for one more update, then it rests.
    while (manager.liveList().count() > 0) {
        manager.update(1.0f);
    }
    manager.update(1.0f);
    EXPECT_FALSE(manager.isActive());
    forever->release();
    once->release();
    lasting->release();
    brief->release();
}

TEST(KGParticleManager, ADestroyedManagerLeavesNoDanglingLinks) {
    KGParticleEffect* effect = new KGParticleEffect();
    KGParticleEmitter* emitter = new KGParticleEmitter();
    emitter->setKeyFrameCount(1);
    effect->addEmitter(emitter);
    {
        // The inner scope destroys the manager while effect and emitter live on, so that the
        // checks below can look at what it left behind.
        KGParticleManager manager(10);
        manager.addEffect(effect);
        manager.update(0.125f);
        ASSERT_GT(manager.liveList().count(), 0);
        // Particles retain their emitter.
        EXPECT_GT(emitter->retainCount(), 2);
    }
    EXPECT_EQ(effect->manager(), nullptr);
    // One reference from new and one from the effect: the particles' references were given back
    // when the manager was destroyed.
    EXPECT_EQ(emitter->retainCount(), 2);
    emitter->release();
    effect->release();
}

TEST(KGParticleManager, TheSharedManagerHoldsTwoHundredAndIsSteppedByTheUpdateLoop) {
    KGParticleManager* shared = KGParticleManager::sharedManager();
    EXPECT_EQ(shared, KGParticleManager::sharedManager());
    EXPECT_EQ(shared->particleCapacity(), 200);
    // The shared manager outlives a single test, so the sum is checked and not the free count
    // alone, which would depend on particles left live elsewhere.
    EXPECT_EQ(shared->freeList().count() + shared->liveList().count(), 200);
    KGParticleEffect* effect = new KGParticleEffect();
    KGParticleEmitter* emitter = new KGParticleEmitter();
    emitter->setKeyFrameCount(1);
    effect->addEmitter(emitter);
    shared->addEffect(effect);
    // A new emitter's first burst is due at once.
    KFUpdateLoop::sharedUpdateLoop()->update(0.125f);
    EXPECT_EQ(emitter->emittedCount(), 1u);
    EXPECT_EQ(shared->liveList().count(), 1);
    EXPECT_TRUE(shared->isActive());
    // The effect and its particles are taken out again because the shared manager goes on to be
    // used after this test. Left in place, they would be stepped by each later turn of the loop.
    shared->removeEffect(effect);
    while (KGParticle* particle = shared->liveList().first()) {
        shared->releaseParticle(particle);
    }
    emitter->release();
    effect->release();
}

// Drawing: particles are written into one buffer per material and drawn on the screen set-up
// of the main loop (origin top left, one unit per pixel).
class KGParticleManagerDrawing : public GLTest {};

namespace {

// What a pixel reads when nothing was drawn on it; the border checks compare against this.
const Rgba kClear = {0, 0, 0, 0};
const Rgba kRed = {255, 0, 0, 255};

// A square particle: no texture, so a one-unit quad scaled to the side, in a solid colour.
KGParticleEmitter* squareEmitter(float x, float y, float side, KFColor color) {
    KGParticleEmitter* emitter = new KGParticleEmitter();
    emitter->setKeyFrameCount(1);
    // Long enough for a particle to stay live through the short steps and draws of these tests.
    // The caller owns the returned emitter and has to release it.
    emitter->setKeyFrameDuration(0, 10);
    emitter->setKeyFrameScale(0, KFMakeVector3(side, side, 1));
    emitter->setKeyFrameColor(0, color);
    emitter->setPosition(KFMakeVector3(x, y, 0));
    return emitter;
}

} // namespace

TEST_F(KGParticleManagerDrawing, AParticleSquareLandsOnItsPixelsUntintedAndUntextured) {
    MotionRig rig;
    // Gives back the rig's reference to its first emitter, which the effect still holds. The
    // replacement is stored in the rig, so the destructor releases that one instead.
    rig.emitter->release();
    rig.emitter = squareEmitter(100, 60, 10, KFMakeColor(1, 0, 0, 1));
    rig.effect->addEmitter(rig.emitter);
    rig.start();
    // What the last view left behind: a half tint and a blue texture bound.
    const u32 blue = packRgba(Rgba{0, 0, 255, 255});
    KCTexture* foreign = makeTexture(1, 1, &blue);
    bindTexture(foreign, 0);
    // Both leftovers would show in the result: the tint would darken the red, and sampling the
    // blue texture would multiply it to black. The exact red below therefore proves that draw()
    // sets its own colour and texture state.
    setPrimaryColor(0.5f, 0.5f, 0.5f, 0.5f);
    setBlendFunction(KCBlendSourceAlpha, KCBlendDestinationOne);
    kcglResetCallCounts();
    rig.manager.draw();
    EXPECT_EQ(kcglCallCount(KCGLCallDrawArrays), 1u);
    // The quad spans 95 to 105 across and 55 to 65 down.
    EXPECT_TRUE(rectIs(95, 55, 10, 10, kRed));
    // The count over the whole screen shows that nothing was drawn outside the square, which the
    // four border pixels alone could not.
    EXPECT_EQ(countPixels(kRed), 100);
    EXPECT_EQ(readPixel(94, 60), kClear);
    EXPECT_EQ(readPixel(105, 60), kClear);
    EXPECT_EQ(readPixel(100, 54), kClear);
    EXPECT_EQ(readPixel(100, 65), kClear);
    // The caller's blend factors come back; the colour is left opaque white.
    EXPECT_EQ(blendSourceFactor(), (u32)KCBlendSourceAlpha);
    EXPECT_EQ(blendDestinationFactor(), (u32)KCBlendDestinationOne);
    const u8* color = KCRenderDevice::sharedDevice()->renderState()->primaryColor();
    // Four bytes add up to 1020 only when each is 255, so one comparison covers the colour and the
    // alpha.
    EXPECT_EQ(color[0] + color[1] + color[2] + color[3], 4 * 255);
    bindTexture(nullptr, 0);
    foreign->release();
}

TEST_F(KGParticleManagerDrawing, ParticlesFollowTheirMotionFromFrameToFrame) {
    MotionRig rig;
    rig.emitter->release();
    rig.emitter = squareEmitter(20, 20, 4, KFMakeColor(1, 0, 0, 1));
    rig.emitter->setDirection(KFMakeVector3(1, 0, 0));
    rig.emitter->setKeyFrameSpeed(0, 100);
    rig.effect->addEmitter(rig.emitter);
    rig.start();
    // A single key frame holds its speed, so x goes from 20 to 70 and the 4-unit square covers 68
    // to 72 across and 18 to 22 down.
    rig.manager.update(0.5f); // 50 units to the right
    rig.manager.draw();
    EXPECT_TRUE(rectIs(68, 18, 4, 4, kRed));
    EXPECT_EQ(countPixels(kRed), 16);
}

TEST_F(KGParticleManagerDrawing, OneDrawCallPerMaterial) {
    struct Row {
        const char* name;
        u32 secondSource; // blend modes of the second emitter's material
        u32 secondDestination;
        u32 drawCalls;
    } rows[] = {
        {"shared material", 1, 5, 1},
        {"two materials", 5, 5, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KGParticleManager manager(200);
        KGParticleEffect* effect = new KGParticleEffect();
        KGParticleEmitter* first = squareEmitter(50, 50, 4, KFMakeColor(1, 0, 0, 1));
        KGParticleEmitter* second = squareEmitter(150, 50, 4, KFMakeColor(0, 1, 0, 1));
        // Asking for the blend pair 1 and 5 without a texture yields the material the first
        // emitter has by default, so the first row shares one buffer. Another pair makes a second
        // material and so a second buffer and call.
        second->setMaterial(
            KGMaterial::materialWithBlendModes(nullptr, row.secondSource, row.secondDestination));
        effect->addEmitter(first);
        effect->addEmitter(second);
        // Many particles of each, interleaved, still cost one call per material.
        for (int i = 0; i < 40; ++i) {
            // Even indexes go to the first emitter and odd ones to the second, so neighbours in
            // the live list differ. Drawing by runs of equal material would take 40 calls in the
            // second row.
            manager.acquireParticle()->setEmitter(i % 2 ? second : first);
        }
        kcglResetCallCounts();
        manager.draw();
        // Brings out draws that are still waiting, so that the counter includes them before it is
        // read.
        finishPendingDraws();
        EXPECT_EQ(kcglCallCount(KCGLCallDrawArrays), row.drawCalls);
        EXPECT_EQ(manager.displayBuffers()->count(), row.drawCalls);
        // A second frame draws the same again, into the same buffers.
        kcglResetCallCounts();
        manager.draw();
        finishPendingDraws();
        EXPECT_EQ(kcglCallCount(KCGLCallDrawArrays), row.drawCalls);
        EXPECT_TRUE(rectIs(48, 48, 4, 4, kRed));
        EXPECT_TRUE(rectIs(148, 48, 4, 4, Rgba{0, 255, 0, 255}));
        while (KGParticle* particle = manager.liveList().first()) {
            // Empties the live list while the buffers from the earlier frames remain, which sets
            // up the case of a buffer with nothing to draw.
            manager.releaseParticle(particle);
        }
        // A material without live particles costs no call.
        kcglResetCallCounts();
        manager.draw();
        finishPendingDraws();
        EXPECT_EQ(kcglCallCount(KCGLCallDrawArrays), 0u);
        first->release();
        second->release();
        effect->release();
    }
}

TEST_F(KGParticleManagerDrawing, BuffersHoldTheWholePoolEvenAfterTheCapacityWasLowered) {
    MotionRig rig;
    rig.emitter->release();
    rig.emitter = squareEmitter(10, 10, 1, KFMakeColor(1, 0, 0, 1));
    rig.effect->addEmitter(rig.emitter);
    for (int i = 0; i < 200; ++i) {
        rig.start();
    }
    // Lowered before the first draw, so the buffer is created with the capacity at 50 and 200
    // particles still live. Sized by capacity it would hold 300 vertices, but the live ones need
    // 200 × 6 = 1200.
    rig.manager.setParticleCapacity(50, false);
    kcglResetCallCounts();
    rig.manager.draw();
    finishPendingDraws();
    EXPECT_EQ(kcglCallCount(KCGLCallDrawArrays), 1u);
    // One emitter means one material and one buffer, so any object in the set is the right one.
    KGParticleManagerDisplayBuffer* buffer =
        static_cast<KGParticleManagerDisplayBuffer*>(rig.manager.displayBuffers()->anyObject());
    ASSERT_NE(buffer, nullptr);
    EXPECT_GE(buffer->capacity, 200 * 6);
}

namespace {

// A material of its own (outside the material cache) for a texture made from pixels, with
// smoothing off so that cells show their exact colours.
KGMaterial* materialWithPixels(const u32* pixels, int width, int height) {
    KGTexture* texture = KGTexture::textureWithPixels(pixels, (float)width, (float)height, 1.0f);
    texture->setFilter(false);
    KGMaterial* material = new KGMaterial();
    material->setTexture(texture);
    // The material holds the texture from here on, so the local reference is given back. The
    // caller owns the returned material and releases it.
    texture->release();
    return material;
}

} // namespace

TEST_F(KGParticleManagerDrawing, ATexturedParticleTakesItsTexturesSizeAndPixels) {
    std::vector<u32> green(4 * 4, packRgba(Rgba{0, 255, 0, 255}));
    KGMaterial* material = materialWithPixels(green.data(), 4, 4);
    MotionRig rig;
    rig.keyFrames({{10, 0}});
    rig.emitter->setPosition(KFMakeVector3(50, 50, 0));
    rig.emitter->setMaterial(material);
    rig.start();
    // No scale or colour was set, so the quad keeps the texture's 4 × 4 units around (50, 50) and
    // the green comes through unchanged.
    rig.manager.draw();
    EXPECT_TRUE(rectIs(48, 48, 4, 4, Rgba{0, 255, 0, 255}));
    EXPECT_EQ(countPixels(Rgba{0, 255, 0, 255}), 16);
    material->release();
}

TEST_F(KGParticleManagerDrawing, AnAnimatedParticleShowsOneCellOfItsTexture) {
    // Two 2 × 2 cells side by side: red on the left, blue on the right.
    const u32 red = packRgba(kRed);
    const u32 blue = packRgba(Rgba{0, 0, 255, 255});
    const u32 pixels[4 * 2] = {red, red, blue, blue, red, red, blue, blue};
    KGMaterial* material = materialWithPixels(pixels, 4, 2);
    struct Row {
        u32 cell;
        Rgba colour;
    } rows[] = {{0, kRed}, {1, Rgba{0, 0, 255, 255}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cell);
        // Both rows draw at the same place on the same screen, so the first row's square has to be
        // wiped before the second is checked.
        clearBuffers(KCClearColor);
        MotionRig rig;
        rig.keyFrames({{10, 0}});
        rig.emitter->setKeyFrameScale(0, KFMakeVector3(5, 5, 1));
        // A range of one frame holds the same cell for the whole key frame, so the result does not
        // depend on the particle's age.
        rig.emitter->setKeyFrameAnimationFrameRange(0, KFMakeRange(row.cell, 1));
        rig.emitter->setAnimationCellSize(KFMakeSize(2, 2));
        rig.emitter->setAnimationCellXCount(2);
        rig.emitter->setAnimationCellYCount(1);
        rig.emitter->setPosition(KFMakeVector3(60, 40, 0));
        rig.emitter->setMaterial(material);
        rig.start();
        rig.manager.draw();
        // The cell's 2 × 2 units, scaled by 5, around (60, 40).
        EXPECT_TRUE(rectIs(55, 35, 10, 10, row.colour));
        EXPECT_EQ(countPixels(row.colour), 100);
    }
    material->release();
}

// A texture made from pixels has no name: its cached material must stay its own, and every
// emitter's default material must keep drawing untextured.
TEST_F(KGParticleManagerDrawing, AnUnnamedTexturesMaterialLeavesTheDefaultMaterialUntextured) {
    const Rgba white = {255, 255, 255, 255};
    std::vector<u32> red(4 * 4, packRgba(kRed));
    KGTexture* texture = KGTexture::textureWithPixels(red.data(), 4, 4, 1.0f);
    texture->setFilter(false);
    KGMaterial* pictured = KGMaterial::materialWithBlendModes(texture, 1, 5);
    // The cached material still holds the texture, so the pointer stays valid for the comparison
    // and the unload further down.
    texture->release();

    KGParticleManager manager(200);
    KGParticleEffect* effect = new KGParticleEffect();
    // Centred on half a unit, the one-unit square covers exactly pixel (20, 20); centred on 20 it
    // would lie across pixel borders.
    KGParticleEmitter* plain = squareEmitter(20.5f, 20.5f, 1, KFMakeColor(1, 1, 1, 1));
    KGParticleEmitter* textured = squareEmitter(50, 50, 1, KFMakeColor(1, 1, 1, 1));
    textured->setMaterial(pictured);
    effect->addEmitter(plain);
    effect->addEmitter(textured);
    manager.acquireParticle()->setEmitter(plain);
    manager.acquireParticle()->setEmitter(textured);
    manager.draw();
    EXPECT_EQ(plain->material()->texture(), nullptr);
    EXPECT_EQ(textured->material()->texture(), texture);
    EXPECT_EQ(readPixel(20, 20), white);
    // If the default material had picked up the texture, the plain particle would be a 4 × 4 red
    // square: no white pixel, and more than the 16 red ones counted below.
    EXPECT_EQ(countPixels(white), 1);
    EXPECT_TRUE(rectIs(48, 48, 4, 4, kRed));
    EXPECT_EQ(countPixels(kRed), 16);
    while (KGParticle* particle = manager.liveList().first()) {
        manager.releaseParticle(particle);
    }
    plain->release();
    textured->release();
    effect->release();
    // The cache keeps the material, and with it the texture, for the rest of the run: its
    // pixels go, so that the texture memory other tests count is what they made.
    texture->unload();
}
