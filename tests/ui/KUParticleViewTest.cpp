/*
 * Drives a particle view by hand, with fixed time steps instead of a running clock, and checks
 * what becomes of its effects. An effect is read from a description or added in code, passes from
 * the view to its particle manager, is advanced by update and drawn at the view's origin. Objects
 * are counted by reference, so a test releases what it created once another object holds it.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFSet.h"
#include "graphics/KGParticleEffect.h"
#include "graphics/KGParticleEmitter.h"
#include "graphics/KGParticleManager.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUParticleView.h"
#include "ui/KUViewClassRegistry.h"

namespace {

class KUParticleViewTest : public UIDrawingTest {};

KFString sparkPath() {
    return KFString((std::string(KVX_FIXTURE_DIR) + "/graphics/particles/spark.kparticles").c_str());
}

// A short burst of red squares that live half a second each.
KGParticleEffect* burst() {
    KGParticleEffect* effect = new KGParticleEffect();
    KGParticleEmitter* emitter = new KGParticleEmitter();
    emitter->setKeyFrameCount(1);
    emitter->setKeyFrameDuration(0, 0.5f);
    emitter->setKeyFrameScale(0, KFMakeVector3(6, 6, 1));
    emitter->setKeyFrameColor(0, KFMakeColor(1, 0, 0, 1));
    emitter->setEmissionRate(20);
    emitter->setEmissionBurst(2);
    // Emission ends at 0.25 s while a particle lives 0.5 s, so for a while particles exist without
    // a running emitter. The removal test depends on that gap.
    emitter->setEmissionDuration(0.25f);
    effect->addEmitter(emitter);
    emitter->release();
    return effect;
}

} // namespace

TEST_F(KUParticleViewTest, InterfaceFilesMakeItAndItsArchiveReadsBack) {
    KFDictionary description;
    KFArray* files = new KFArray();
    files->addObject(sparkPath());
    description.setObjectForKey(files, KFString("particleEffects"));
    files->release();
    KUView* made = createViewOfClass("KUParticleView", &description);
    ASSERT_NE(made, nullptr);
    KUParticleView* view = static_cast<KUParticleView*>(made);
    EXPECT_EQ(std::string(view->className().cString()), "KUParticleView");
    EXPECT_EQ(view->particleEffects()->count(), 1u);
    // The description holds nothing but the effects, so the clear background and the capacity of
    // 128 are the view's defaults.
    EXPECT_EQ(view->backgroundColor().a, 0.0f);
    EXPECT_EQ(view->particleManager()->particleCapacity(), 128);

    KFDictionary state = view->stateDictionary();
    // Built from the archived state alone, so its effect must have come through the dictionary.
    KUParticleView back(&state);
    EXPECT_EQ(back.particleEffects()->count(), 1u);
    KGParticleEffect* effect = static_cast<KGParticleEffect*>(back.particleEffects()->anyObject());
    EXPECT_EQ(effect->emitters() ? effect->emitters()->count() : 0u, 2u);
    made->release();
}

TEST_F(KUParticleViewTest, LeavesItsSuperviewOnlyOnceNothingIsAliveWhenAsked) {
    struct Row {
        bool withEffect;
        bool removes;
        bool removedAtOnce;
        bool removedInTheEnd;
    };
    const Row rows[] = {
        {false, true, true, true},
        {false, false, false, false},
        {true, true, false, true},
        {true, false, false, false},
    };
    for (const Row& row : rows) {
        KUView holder;
        // The test keeps its own reference, so the view can still be asked for its superview after
        // the holder has let go of it.
        KUParticleView* view = new KUParticleView();
        view->setRemovesWhenFinished(row.removes);
        holder.addSubview(view);
        if (row.withEffect) {
            KGParticleEffect* effect = burst();
            view->addParticleEffect(effect);
            effect->release();
        }
        // 0.1 s is less than the 0.25 s of emission, so a view with an effect must still be in its
        // holder.
        view->update(0.1f);
        EXPECT_EQ(view->superview() == nullptr, row.removedAtOnce) << row.withEffect << row.removes;
        // Past the emitters' end the particles still live, and so does the view.
        bool sawParticlesAfterEmitters = false;
        // At most 600 steps of 1/30 s, 20 s in all; the loop ends early once the view has left.
        for (int i = 0; i < 600 && view->superview(); i++) {
            view->update(1.0f / 30.0f);
            sawParticlesAfterEmitters = sawParticlesAfterEmitters ||
                                        (view->particleManager()->effects()->count() == 0 && view->superview() &&
                                         view->particleManager()->isActive());
        }
        EXPECT_EQ(view->superview() == nullptr, row.removedInTheEnd) << row.withEffect << row.removes;
        if (row.withEffect && row.removes) {
            EXPECT_TRUE(sawParticlesAfterEmitters);
        }
        view->release();
    }
}

TEST_F(KUParticleViewTest, EffectsFollowTheViewsCentreUnlessToldNot) {
    for (bool follows : {true, false}) {
        KUParticleView view;
        // The centre is (20, 10), apart from the effect's own (3, 4), so the two settings give
        // different positions.
        view.setSize(40, 20);
        view.setEffectsFollowView(follows);
        KGParticleEffect* effect = burst();
        effect->setPosition(KFVector3{3, 4, 0});
        view.addParticleEffect(effect);
        view.update(0.05f);
        KFVector3 at = effect->position();
        EXPECT_EQ(at.x, follows ? 20.0f : 3.0f);
        EXPECT_EQ(at.y, follows ? 10.0f : 4.0f);
        view.removeAllParticleEffects();
        EXPECT_EQ(view.particleEffects()->count(), 0u);
        EXPECT_EQ(view.particleManager()->effects()->count(), 0u);
        effect->release();
    }
}

TEST_F(KUParticleViewTest, ParticlesDrawInTheViewsCoordinates) {
    KUParticleView* view = new KUParticleView();
    view->setSize(32, 32);
    KGParticleEffect* effect = burst();
    view->addParticleEffect(effect);
    effect->release();
    // Ten steps reach a third of a second: emission is over, but no particle has lived its half
    // second yet.
    for (int i = 0; i < 10; i++)
        view->update(1.0f / 30.0f);
    // No update runs between the two drawings, so the same particles must move with the origin
    // alone.
    auto drawnAround = [&](float x, float y) {
        clearFrame();
        view->setOrigin(x, y);
        view->draw();
        int near = 0, far = 0;
        for (int py = 0; py < GLTestContext::height; py += 2)
            for (int px = 0; px < GLTestContext::width; px += 2) {
                if (readPixel(px, py).a == 0)
                    continue;
                // The view's 32 units plus 60 on each side. For x = 80 that is 20 to 171, for x =
                // 340 it is 280 to 431; the ranges do not meet, so particles left at the old place
                // count as far.
                bool inside = px >= x - 60 && px < x + 92 && py >= y - 60 && py < y + 92;
                (inside ? near : far)++;
            }
        return std::make_pair(near, far);
    };
    auto left = drawnAround(80, 100);
    writeFrame("particle-view");
    auto right = drawnAround(340, 100);
    EXPECT_GT(left.first, 0);
    EXPECT_EQ(left.second, 0);
    EXPECT_GT(right.first, 0);
    EXPECT_EQ(right.second, 0);
    view->release();
}
