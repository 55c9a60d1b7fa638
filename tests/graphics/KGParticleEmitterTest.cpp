// Particle emitters: their defaults, key frames, emission timing and dictionary forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "graphics/KGMaterial.h"
#include "graphics/KGParticleEffect.h"
#include "graphics/KGParticleEmitter.h"
#include "graphics/KGParticleManager.h"
#include "support/FileTestSupport.h"

namespace {

// An emitter inside an effect held by a manager, so its bursts take real particles.
struct EmitterRig {
    // 1000 particles are more than the tests using this rig emit, so an exhausted pool does not
    // disturb their counts.
    KGParticleManager manager{1000};
    KGParticleEffect* effect = new KGParticleEffect();
    KGParticleEmitter* emitter = new KGParticleEmitter();

    EmitterRig() {
        effect->addEmitter(emitter);
        manager.addEffect(effect);
    }
    ~EmitterRig() {
        // The effect leaves the manager first, while both are whole. Releasing the emitter then
        // drops only the rig's reference; the effect still holds its own until it is released.
        manager.removeAllEffects();
        emitter->release();
        effect->release();
    }
};

// Takes over one reference to each value: the dictionary retains the value for itself and the
// caller's reference is released here, so a value can be written as a plain new expression. A
// value must not be null. The returned dictionary belongs to the caller, who releases it.
KFDictionary* dictionaryFromPairs(std::initializer_list<std::pair<const char*, KFObject*>> pairs) {
    KFDictionary* dictionary = new KFDictionary();
    for (const auto& pair : pairs) {
        dictionary->setObjectForKey(pair.second, KFString(pair.first));
        pair.second->release();
    }
    return dictionary;
}

} // namespace

TEST(KGParticleEmitter, StartsWithTheDocumentedDefaults) {
    KGParticleEmitter emitter;
    EXPECT_EQ(emitter.type(), (u32)KGParticleEmitterTypePoint);
    EXPECT_EQ(emitter.emissionRate(), 1.0f);
    EXPECT_EQ(emitter.emissionBurst(), 1);
    EXPECT_EQ(emitter.emissionCap(), 0);
    EXPECT_EQ(emitter.emissionDuration(), 0.0f);
    EXPECT_EQ(emitter.keyFrameCount(), 0u);
    EXPECT_EQ(emitter.emittedCount(), 0u);
    // A duration of 0 means no limit, held as 2 to the power 31. Floats just below that value lie
    // 128 apart, so taking off a step of a fraction of a second would leave it unchanged.
    EXPECT_EQ(emitter.durationRemaining(), 2147483648.0f);
    EXPECT_EQ(emitter.timeToNextEmission(), 0.0f);
    ASSERT_NE(emitter.material(), nullptr);
    // Compared by pointer: the default comes from the material cache, so emitters share it.
    EXPECT_EQ(emitter.material(), KGMaterial::materialWithBlendModes(nullptr, 1, 5));
    EXPECT_EQ(emitter.effect(), nullptr);
    EXPECT_STREQ(emitter.className().cString(), "KGParticleEmitter");
    EXPECT_TRUE(emitter.isActive());
}

TEST(KGParticleEmitter, NamesCountUpAcrossEmitters) {
    KGParticleEmitter first;
    KGParticleEmitter second;
    int a = -1;
    int b = -1;
    ASSERT_EQ(sscanf(first.name().cString(), "emitter-%d", &a), 1);
    ASSERT_EQ(sscanf(second.name().cString(), "emitter-%d", &b), 1);
    EXPECT_EQ(b, a + 1);
}

TEST(KGParticleEmitter, GrowingTheKeyFrameCountMakesOnlyTheFirstNewFrameNeutral) {
    KGParticleEmitter emitter;
    // Growing from 0 to 1 gives frame 0 the neutral values; the speed set next is there to show
    // whether later growth or shrinking disturbs it.
    emitter.setKeyFrameCount(1);
    emitter.setKeyFrameSpeed(0, 7.0f);
    emitter.setKeyFrameCount(3);
    EXPECT_EQ(emitter.keyFrameSpeed(0), 7.0f);
    EXPECT_EQ(emitter.keyFrameDuration(0), 1.0f);
    // The frame added first in the second growth is neutral, the one after it is zero.
    EXPECT_EQ(emitter.keyFrameDuration(1), 1.0f);
    EXPECT_EQ(emitter.keyFrameScale(1).x, 1.0f);
    EXPECT_EQ(emitter.keyFrameColor(1).a, 1.0f);
    EXPECT_EQ(emitter.keyFrameAnimationFrameRange(1).length, 1u);
    EXPECT_EQ(emitter.keyFrameDuration(2), 0.0f);
    EXPECT_EQ(emitter.keyFrameScale(2).x, 0.0f);
    EXPECT_EQ(emitter.keyFrameColor(2).a, 0.0f);
    // Growth turns on the scale and colour flags along with the neutral frame's values, and leaves
    // rotation off.
    EXPECT_TRUE(emitter.settings().hasScale);
    EXPECT_TRUE(emitter.settings().hasColor);
    EXPECT_FALSE(emitter.settings().hasRotation);
    emitter.setKeyFrameCount(1);
    EXPECT_EQ(emitter.keyFrameCount(), 1u);
    EXPECT_EQ(emitter.keyFrameSpeed(0), 7.0f);
}

TEST(KGParticleEmitter, KeyFrameAccessorsIgnoreIndexesBeyondTheCount) {
    KGParticleEmitter emitter;
    // With a count of 0 there is no frame 0: the write is dropped and the read gives 0.
    emitter.setKeyFrameDuration(0, 5.0f);
    EXPECT_EQ(emitter.keyFrameDuration(0), 0.0f);
    emitter.setKeyFrameCount(2);
    emitter.setKeyFrameSpeed(2, 9.0f);
    EXPECT_EQ(emitter.keyFrameSpeed(2), 0.0f);
    EXPECT_EQ(emitter.keyFrameSpeed(1), 0.0f);
    // The largest index would slip through a check that adds one to it first, as the sum wraps to
    // 0.
    EXPECT_EQ(emitter.keyFrameSpeed(0xFFFFFFFFu), 0.0f);
}

// Emission timing, stepped by hand. Every row sets the emitter through its setters (each of
// which restarts the timing) with no variation, then records the emitted count and the
// update's answer after every step.
struct EmissionCase {
    const char* name;
    float delay;
    float duration;
    float rate;
    s32 burst;
    // 0 means no cap: the first row, for one, goes on to 9.
    s32 cap;
    float step;
    // The emitted total after each step, so its length also sets how many steps are made.
    std::vector<u32> counts;
    const char* answers; // T or F per step
};

class EmissionTiming : public ::testing::TestWithParam<EmissionCase> {};

TEST_P(EmissionTiming, EmitsTheExpectedCountsStepByStep) {
    const EmissionCase& row = GetParam();
    EmitterRig rig;
    // The setters must all run before the first step: each one restarts the timing, so calling one
    // later would begin the delay, the duration and the count again.
    rig.emitter->setEmissionDelay(row.delay);
    rig.emitter->setEmissionDuration(row.duration);
    rig.emitter->setEmissionRate(row.rate);
    rig.emitter->setEmissionBurst(row.burst);
    rig.emitter->setEmissionCap(row.cap);
    std::vector<u32> counts;
    std::string answers;
    // First row: a rate of 4 is an interval of 0.25 s. Step 1 leaves 0.125 s, step 2 reaches the
    // end and emits 3, steps 3 and 4 only count down, and step 5 emits 3 more, giving 0, 3, 3, 3,
    // 6.
    for (size_t i = 0; i < row.counts.size(); ++i) {
        answers += rig.emitter->update(row.step) ? 'T' : 'F';
        counts.push_back(rig.emitter->emittedCount());
    }
    EXPECT_EQ(counts, row.counts);
    EXPECT_EQ(answers, row.answers);
    // The manager itself is not updated here, so particles neither age nor return to the pool, and
    // the live list has to hold as many as were counted.
    EXPECT_EQ((u32)rig.manager.liveList().count(), rig.emitter->emittedCount());
}

// With a cap of 5 and bursts of 3, the second burst is cut to 2. A duration of 0.5 s covers four
// steps of 0.125 s, so the fifth answers false and the burst due on it does not happen. GoogleTest
// builds test names from what the last argument returns, so the row names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    KGParticleEmitter, EmissionTiming,
    ::testing::Values(
        // The first burst comes one interval after the start, then every interval plus one
        // step (the step that bursts does not count against the next interval).
        EmissionCase{"RateFourBurstThree", 0, 0, 4, 3, 0, 0.125f, {0, 3, 3, 3, 6, 6, 6, 9}, "TTTTTTTT"},
        // A rate far above the step rate still bursts only once per step.
        EmissionCase{"OneBurstPerStep", 0, 0, 1000, 2, 0, 1.0f / 64, {2, 4, 6, 8, 10, 12}, "TTTTTT"},
        EmissionCase{"CapCutsTheSecondBurst", 0, 2, 4, 3, 5, 0.125f, {0, 3, 3, 3, 5, 5, 5, 5}, "TTTTTTTT"},
        // The emitter stays active until its duration is used up, then answers false.
        EmissionCase{"DurationRunsOut", 0, 0.5f, 4, 3, 0, 0.125f, {0, 3, 3, 3, 3, 3}, "TTTTFF"},
        // The third step ends the delay and counts its whole 0.2 s against the timer.
        EmissionCase{"DelayEndsInsideAStep", 0.5f, 0, 5, 1, 0, 0.2f, {0, 0, 1, 1, 2, 2, 3}, "TTTTTTT"},
        // The delay ends exactly on the second step, which does nothing more.
        EmissionCase{"DelayEndsOnAStep", 0.5f, 0, 4, 1, 0, 0.25f, {0, 0, 1, 1, 2, 2}, "TTTTTT"},
        EmissionCase{"RateZeroNeverBursts", 0, 0, 0, 5, 0, 0.5f, {0, 0, 0, 0}, "TTTT"},
        EmissionCase{"NegativeBurstEmitsNothing", 0, 0, 4, -3, 0, 0.25f, {0, 0, 0, 0}, "TTTT"}),
    [](const ::testing::TestParamInfo<EmissionCase>& info) { return std::string(info.param.name); });

TEST(KGParticleEmitter, TheStepThatEndsTheDelayCountsAgainstTheDuration) {
    // In the first row the delay goes 0.5, 0.3, 0.1 and ends within step 3, which then takes the
    // whole 0.2 from the duration of 1. In the others two steps of 0.25 use the delay up exactly,
    // so the duration starts to fall on step 3 and reaches 0.75.
    struct Row {
        float step;
        u32 steps;
        float durationRemaining;
    } rows[] = {
        {0.2f, 3, 0.8f},  // the delay ends inside the third step: all 0.2 s counted
        {0.25f, 2, 1.0f}, // the delay ends exactly on the second step: nothing counted
        {0.25f, 3, 0.75f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        EmitterRig rig;
        rig.emitter->setEmissionDelay(0.5f);
        rig.emitter->setEmissionDuration(1.0f);
        for (u32 i = 0; i < row.steps; ++i) {
            rig.emitter->update(row.step);
        }
        EXPECT_NEAR(rig.emitter->durationRemaining(), row.durationRemaining, 1e-6f);
    }
}

TEST(KGParticleEmitter, UnlimitedDurationKeepsEmitting) {
    EmitterRig rig;
    // The duration stays at its default of 0. With a burst of 1 the emitted count equals the
    // number of bursts: (398 - 2) / 3 + 1 = 133.
    rig.emitter->setEmissionRate(4);
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(rig.emitter->update(0.125f)) << "step " << i;
    }
    // Bursts on steps 2, 5, 8, ... 398: one every three steps.
    EXPECT_EQ(rig.emitter->emittedCount(), 133u);
    EXPECT_TRUE(rig.emitter->isActive());
}

TEST(KGParticleEmitter, ANegativeDurationFromAFileIsUnlimitedUntilASetterRuns) {
    KFDictionary* state = dictionaryFromPairs({{"emissionDuration", new KFNumber(-1.0f)},
                                               {"emissionDelay", new KFNumber(0.25f)},
                                               {"emissionRate", new KFNumber(4.0f)}});
    EmitterRig rig;
    // Reading starts the timing with its own treatment of the negative duration, which becomes the
    // same huge number that stands for no limit.
    rig.emitter->restoreState(state);
    state->release();
    EXPECT_EQ(rig.emitter->durationRemaining(), 2147483648.0f);
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(rig.emitter->update(0.125f));
    }
    EXPECT_GT(rig.emitter->emittedCount(), 0u);
    // Any emission setter restarts the timing without the special case: the emitter lasts
    // only as long as its delay.
    rig.emitter->setEmissionBurst(1);
    // The delay of 0.25 s takes these two steps exactly; at the third there is no duration to use.
    EXPECT_TRUE(rig.emitter->update(0.125f));
    EXPECT_TRUE(rig.emitter->update(0.125f));
    EXPECT_FALSE(rig.emitter->update(0.125f));
    EXPECT_FALSE(rig.emitter->isActive());
}

TEST(KGParticleEmitter, ReadingKeepsTheEmittedCountButResetClearsIt) {
    EmitterRig rig;
    // An interval of 0.001 s is shorter than a step, so both updates burst and the count is 2.
    rig.emitter->setEmissionRate(1000);
    rig.emitter->update(0.125f);
    rig.emitter->update(0.125f);
    ASSERT_EQ(rig.emitter->emittedCount(), 2u);
    KFDictionary* state = dictionaryFromPairs({{"gravity", new KFNumber(3.0f)}});
    // Reading sets the timing up again but leaves the count; clearing it takes reset.
    rig.emitter->restoreState(state);
    state->release();
    EXPECT_EQ(rig.emitter->emittedCount(), 2u);
    rig.emitter->reset();
    EXPECT_EQ(rig.emitter->emittedCount(), 0u);
}

TEST(KGParticleEmitter, AFullPoolStillCountsEveryEmission) {
    KGParticleManager manager(5);
    KGParticleEffect* effect = new KGParticleEffect();
    KGParticleEmitter* emitter = new KGParticleEmitter();
    effect->addEmitter(emitter);
    manager.addEffect(effect);
    emitter->setEmissionRate(1000);
    emitter->setEmissionBurst(3);
    emitter->update(0.125f);
    emitter->update(0.125f);
    // Two bursts of 3 ask for 6 particles and the pool has 5. The count follows what was asked
    // for, so it does not depend on how full the pool is.
    EXPECT_EQ(emitter->emittedCount(), 6u);
    EXPECT_EQ(manager.liveList().count(), 5);
    EXPECT_EQ(manager.freeList().count(), 0);
    manager.removeAllEffects();
    emitter->release();
    effect->release();
}

TEST(KGParticleEmitter, AHugeBurstIntoAnExhaustedPoolIsCountedWithoutLoopingOverIt) {
    KGParticleManager manager(2);
    KGParticleEffect* effect = new KGParticleEffect();
    KGParticleEmitter* emitter = new KGParticleEmitter();
    effect->addEmitter(emitter);
    manager.addEffect(effect);
    // Close to the largest s32, 2147483647, and far beyond the pool of 2. Going through it one by
    // one would take very long, so once the pool is empty the rest has to be added to the count in
    // one go.
    emitter->setEmissionBurst(2000000000);
    emitter->setEmissionRate(1000);
    emitter->update(0.125f);
    EXPECT_EQ(emitter->emittedCount(), 2000000000u);
    EXPECT_EQ(manager.liveList().count(), 2);
    // A cap still bounds the count.
    emitter->setEmissionCap(10);
    // Setting the cap restarted the count, so this burst starts from 0 and stops at 10. The pool
    // is still empty, as nothing has updated the manager, so these 10 are counted without
    // particles.
    emitter->update(0.125f);
    EXPECT_EQ(emitter->emittedCount(), 10u);
    manager.removeAllEffects();
    emitter->release();
    effect->release();
}

TEST(KGParticleEmitter, BurstVariationAddsOrTakesAwayUpToItsSize) {
    // rand() % 4 is 0 to 3, so 3 becomes 3 to 6. A variation of -2 takes away 0 or 1, giving 3 or
    // 2. A variation of -5 takes away 0 to 4, so 1 could fall to -3; the size is held at 0,
    // leaving 0 or 1.
    struct Row {
        s32 burst;
        s32 variation;
        u32 least;
        u32 most;
    } rows[] = {
        {3, 4, 3, 6},  // 3 + rand % 4
        {3, -2, 2, 3}, // a negative variation takes away, never four billion more
        {1, -5, 0, 1}, // and never below nothing
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.variation);
        // A fixed seed gives each row the same random sequence in every run with the same C
        // library.
        srand(11);
        EmitterRig rig;
        rig.emitter->setEmissionRate(1000);
        rig.emitter->setEmissionBurst(row.burst);
        rig.emitter->setEmissionBurstVariation(row.variation);
        u32 seenLeast = 0xFFFFFFFF;
        u32 seenMost = 0;
        // The header has no increment: the loop ends after 50 bursts, however many steps they
        // take.
        for (int burstCount = 0; burstCount < 50;) {
            // Only steps that burst say anything about the burst size.
            bool bursting = rig.emitter->timeToNextEmission() <= 1.0f / 64;
            u32 before = rig.emitter->emittedCount();
            rig.emitter->update(1.0f / 64);
            // A step without a burst would count as a burst of 0 and spoil the lower bound of the
            // first two rows.
            if (!bursting) {
                continue;
            }
            ++burstCount;
            u32 burst = rig.emitter->emittedCount() - before;
            seenLeast = burst < seenLeast ? burst : seenLeast;
            seenMost = burst > seenMost ? burst : seenMost;
        }
        // Exact limits, not just bounds: the 50 bursts have to reach both ends of the range.
        EXPECT_EQ(seenLeast, row.least);
        EXPECT_EQ(seenMost, row.most);
    }
}

TEST(KGParticleEmitter, AnEmitterOutsideAManagerCountsButTakesNoParticles) {
    KGParticleEffect effect;
    KGParticleEmitter* emitter = new KGParticleEmitter();
    effect.addEmitter(emitter);
    // The particles come from a manager; without one the burst still counts and the timing goes
    // on.
    emitter->setEmissionRate(1000);
    emitter->setEmissionBurst(4);
    EXPECT_TRUE(emitter->update(0.125f));
    EXPECT_EQ(emitter->emittedCount(), 4u);
    KGParticleEmitter alone;
    alone.setEmissionRate(1000);
    EXPECT_TRUE(alone.update(0.125f));
    EXPECT_EQ(alone.emittedCount(), 1u);
    emitter->release();
}

TEST(KGParticleEmitter, ReadsTypesByNameAndAnyOtherStringAsAPoint) {
    struct Row {
        const char* name;
        u32 type;
    } rows[] = {{"region", KGParticleEmitterTypeRegion},
                {"sphere", KGParticleEmitterTypeSphere},
                {"point", KGParticleEmitterTypePoint},
                {"cube", KGParticleEmitterTypePoint},
                {"", KGParticleEmitterTypePoint}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KGParticleEmitter emitter;
        // Begins as a sphere so that an unknown name must actually set a point; leaving the type
        // alone would fail the rows that expect one.
        emitter.setType(KGParticleEmitterTypeSphere);
        KFDictionary* state = dictionaryFromPairs({{"type", new KFString(row.name)}});
        emitter.restoreState(state);
        state->release();
        EXPECT_EQ(emitter.type(), row.type);
    }
}

TEST(KGParticleEmitter, CountsAreReadAsFloatsTruncatedAndSaturated) {
    struct Row {
        // Conversion goes through float and cuts toward zero: 5.9 gives 5 and -2.5 gives -2.
        // 4294967295 becomes 4294967296 as a float and 1e20 is larger still, so both stop at the
        // largest s32.
        KFNumber* value;
        s32 expected;
    } rows[] = {
        {new KFNumber(5.9f), 5},
        {new KFNumber(-2.5f), -2},
        {new KFNumber(4294967295u), 2147483647}, // an unsigned maximum does not wrap to -1
        {new KFNumber(1e20), 2147483647},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        KGParticleEmitter emitter;
        // One reference for each of the three keys, each given up to the dictionary.
        row.value->retain();
        row.value->retain();
        KFDictionary* state = dictionaryFromPairs({{"emissionCap", row.value},
                                                   {"emissionBurst", row.value},
                                                   {"emissionBurstVariation", row.value}});
        emitter.restoreState(state);
        state->release();
        EXPECT_EQ(emitter.emissionCap(), row.expected);
        EXPECT_EQ(emitter.emissionBurst(), row.expected);
        EXPECT_EQ(emitter.emissionBurstVariation(), row.expected);
    }
}

TEST(KGParticleEmitter, MissingKeysKeepTheCurrentValues) {
    KGParticleEmitter emitter;
    // This value, the rate and the key frames would be lost if reading reset what the dictionary
    // lacks.
    emitter.setGravity(9.0f);
    emitter.setEmissionRate(3.0f);
    emitter.setKeyFrameCount(2);
    KFDictionary* state = dictionaryFromPairs({{"emissionBurst", new KFNumber(4)}});
    emitter.restoreState(state);
    state->release();
    EXPECT_EQ(emitter.gravity(), 9.0f);
    EXPECT_EQ(emitter.emissionRate(), 3.0f);
    EXPECT_EQ(emitter.keyFrameCount(), 2u);
    EXPECT_EQ(emitter.emissionBurst(), 4);
}

TEST(KGParticleEmitter, KeyFramesReadFromZeroAndSetTheFlagsOfTheKeysTheyHold) {
    KFDictionary* first = dictionaryFromPairs(
        {{"speed", new KFNumber(2.0f)}, {"rotationVariation", dictionaryWithVector3({0, 0, 1})}});
    KFDictionary* second = dictionaryFromPairs({{"duration", new KFNumber(0.5f)}});
    KFArray* frames = new KFArray();
    frames->addObject(first);
    frames->addObject(new KFNumber(1)); // not a dictionary: a zero record
    // Drops the reference from new, since the array has its own; first and second are released
    // below for the same reason.
    frames->lastObject()->release();
    frames->addObject(second);
    first->release();
    second->release();
    KFDictionary* state = dictionaryFromPairs({{"keyFrames", frames}});
    KGParticleEmitter emitter;
    emitter.setKeyFrameCount(1); // gives scale and colour flags that reading never clears
    emitter.restoreState(state);
    state->release();
    ASSERT_EQ(emitter.keyFrameCount(), 3u);
    EXPECT_EQ(emitter.keyFrameSpeed(0), 2.0f);
    EXPECT_EQ(emitter.keyFrameRotationVariation(0).z, 1.0f);
    // A missing "scale", "color" or "duration" reads as zero, not as the neutral values.
    EXPECT_EQ(emitter.keyFrameScale(0).x, 0.0f);
    EXPECT_EQ(emitter.keyFrameColor(0).a, 0.0f);
    EXPECT_EQ(emitter.keyFrameDuration(0), 0.0f);
    EXPECT_EQ(emitter.keyFrameDuration(1), 0.0f);
    EXPECT_EQ(emitter.keyFrameDuration(2), 0.5f);
    // Frame 0 has a rotationVariation but no rotation: the variation alone turns the flag on.
    EXPECT_TRUE(emitter.settings().hasRotation);
    // No frame read here has a scale or a colour, so these two flags come from setKeyFrameCount
    // above.
    EXPECT_TRUE(emitter.settings().hasScale);
    EXPECT_TRUE(emitter.settings().hasColor);
}

TEST(KGParticleEmitter, WritesEveryKeyWithItsNumberType) {
    KGParticleEmitter emitter;
    emitter.setKeyFrameCount(2);
    KFDictionary state = emitter.stateDictionary();
    const char* keys[] = {"class",
                          "type",
                          "material",
                          "animationCellSize",
                          "animationCellXCount",
                          "animationCellYCount",
                          "position",
                          "size",
                          "emissionDelay",
                          "emissionDelayVariation",
                          "emissionDuration",
                          "emissionDurationVariation",
                          "emissionCap",
                          "emissionRate",
                          "emissionRateVariation",
                          "emissionBurst",
                          "emissionBurstVariation",
                          "direction",
                          "directionVariation",
                          "gravity",
                          "keyFrames"};
    EXPECT_EQ(state.count(), sizeof(keys) / sizeof(keys[0]));
    for (const char* key : keys) {
        EXPECT_NE(state.objectForKey(key), nullptr) << key;
    }
    EXPECT_STREQ(state.objectForKey("class")->description().cString(), "KGParticleEmitter");
    EXPECT_STREQ(state.objectForKey("type")->description().cString(), "point");
    struct NumberRow {
        const char* key;
        const char* code;
    } numbers[] = {{"emissionDelay", "f"},         {"emissionRate", "f"},        {"gravity", "f"},
                   {"emissionCap", "i"},           {"animationCellXCount", "i"}, {"emissionBurst", "I"},
                   {"emissionBurstVariation", "I"}};
    for (const NumberRow& row : numbers) {
        const KFNumber* number = dynamic_cast<const KFNumber*>(state.objectForKey(row.key));
        ASSERT_NE(number, nullptr) << row.key;
        EXPECT_STREQ(number->typeEncoding(), row.code) << row.key;
    }
    KFArray* frames = static_cast<KFArray*>(state.objectForKey("keyFrames"));
    ASSERT_EQ(frames->count(), 2u);
    // The second frame is all zeros and still written whole.
    KFDictionary* zero = static_cast<KFDictionary*>(frames->objectAtIndex(1));
    // Twelve keys: speed, rotation, scale, colour and duration, each with its variation, plus the
    // animation frame range and repeat count.
    EXPECT_EQ(zero->count(), 12u);
    EXPECT_NE(zero->objectForKey("color"), nullptr);
    EXPECT_NE(zero->objectForKey("animationFrameRange"), nullptr);
}

// Every setting but the material and the rotation flag, which the callers check.
static void expectSameSettings(const KGParticleEmitter& a, const KGParticleEmitter& b) {
    // Compares settings only. The name, the emitted count and the running timers are left out, as
    // a state dictionary does not carry them.
    const KGParticleEmitterSettings& x = a.settings();
    const KGParticleEmitterSettings& y = b.settings();
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(x.animationCellSize.width, y.animationCellSize.width);
    EXPECT_EQ(x.animationCellSize.height, y.animationCellSize.height);
    EXPECT_EQ(x.animationCellXCount, y.animationCellXCount);
    EXPECT_EQ(x.animationCellYCount, y.animationCellYCount);
    // Both arrays must list the same fields in the same order, since a failure reports only the
    // index: 7, for one, is emissionRate. A new float setting needs a line in each.
    const float floatsA[] = {x.size.x,
                             x.size.y,
                             x.size.z,
                             x.emissionDelay,
                             x.emissionDelayVariation,
                             x.emissionDuration,
                             x.emissionDurationVariation,
                             x.emissionRate,
                             x.emissionRateVariation,
                             x.direction.x,
                             x.direction.y,
                             x.direction.z,
                             x.directionVariation.x,
                             x.directionVariation.y,
                             x.directionVariation.z,
                             x.gravity,
                             x.position.x,
                             x.position.y,
                             x.position.z};
    const float floatsB[] = {y.size.x,
                             y.size.y,
                             y.size.z,
                             y.emissionDelay,
                             y.emissionDelayVariation,
                             y.emissionDuration,
                             y.emissionDurationVariation,
                             y.emissionRate,
                             y.emissionRateVariation,
                             y.direction.x,
                             y.direction.y,
                             y.direction.z,
                             y.directionVariation.x,
                             y.directionVariation.y,
                             y.directionVariation.z,
                             y.gravity,
                             y.position.x,
                             y.position.y,
                             y.position.z};
    for (size_t i = 0; i < sizeof(floatsA) / sizeof(floatsA[0]); ++i) {
        EXPECT_EQ(floatsA[i], floatsB[i]) << "float " << i;
    }
    EXPECT_EQ(x.emissionCap, y.emissionCap);
    EXPECT_EQ(x.emissionBurst, y.emissionBurst);
    EXPECT_EQ(x.emissionBurstVariation, y.emissionBurstVariation);
    EXPECT_EQ(x.hasScale, y.hasScale);
    EXPECT_EQ(x.hasColor, y.hasColor);
    // Must stop here on a mismatch, because the loop reads both key-frame arrays up to x's count.
    ASSERT_EQ(x.keyFrameCount, y.keyFrameCount);
    for (u32 i = 0; i < x.keyFrameCount; ++i) {
        SCOPED_TRACE(i);
        const KGParticleKeyFrame& f = x.keyFrames[i];
        const KGParticleKeyFrame& g = y.keyFrames[i];
        // Of the rotation, scale and colour variations one component each is compared, the one
        // setEveryField makes different from zero: z, y and alpha. A test that sets another
        // component has to add it to both arrays.
        const float frameA[] = {f.speed,
                                f.speedVariation,
                                f.rotation.x,
                                f.rotation.y,
                                f.rotation.z,
                                f.rotationVariation.z,
                                f.scale.x,
                                f.scale.y,
                                f.scale.z,
                                f.scaleVariation.y,
                                f.color.r,
                                f.color.g,
                                f.color.b,
                                f.color.a,
                                f.colorVariation.a,
                                f.duration,
                                f.durationVariation,
                                f.animationRepeatCount};
        const float frameB[] = {g.speed,
                                g.speedVariation,
                                g.rotation.x,
                                g.rotation.y,
                                g.rotation.z,
                                g.rotationVariation.z,
                                g.scale.x,
                                g.scale.y,
                                g.scale.z,
                                g.scaleVariation.y,
                                g.color.r,
                                g.color.g,
                                g.color.b,
                                g.color.a,
                                g.colorVariation.a,
                                g.duration,
                                g.durationVariation,
                                g.animationRepeatCount};
        for (size_t k = 0; k < sizeof(frameA) / sizeof(frameA[0]); ++k) {
            EXPECT_EQ(frameA[k], frameB[k]) << "frame float " << k;
        }
        EXPECT_EQ(f.animationFrameRange.location, g.animationFrameRange.location);
        EXPECT_EQ(f.animationFrameRange.length, g.animationFrameRange.length);
    }
}

// Every setting and every key-frame field away from its default.
static void setEveryField(KGParticleEmitter& original) {
    original.setType(KGParticleEmitterTypeRegion);
    original.setMaterial(KGMaterial::materialWithBlendModes(nullptr, 5, 1));
    original.setAnimationCellSize(KFMakeSize(16, 8));
    original.setAnimationCellXCount(4);
    original.setAnimationCellYCount(2);
    original.setSize(KFMakeVector3(10, 20, 30));
    original.setPosition(KFMakeVector3(-1, 2.5f, 3));
    original.setEmissionDelay(0.25f);
    original.setEmissionDelayVariation(0.125f);
    original.setEmissionDuration(3);
    original.setEmissionDurationVariation(1);
    original.setEmissionCap(40);
    original.setEmissionRate(12.5f);
    original.setEmissionRateVariation(2);
    original.setEmissionBurst(7);
    original.setEmissionBurstVariation(-2);
    original.setDirection(KFMakeVector3(0, -1, 0));
    original.setDirectionVariation(KFMakeVector3(0.5f, 0.25f, 0));
    original.setGravity(98.0f);
    // Has to come before the key-frame setters, which ignore an index beyond the count. It leaves
    // frame 0 neutral and frame 1 all zeros; the calls below then change some fields in one frame
    // and some in the other, so swapped or merged frames would show.
    original.setKeyFrameCount(2);
    original.setKeyFrameSpeed(0, 40);
    original.setKeyFrameSpeedVariation(1, 3);
    // 3.14 has no exact binary form, so this value shows whether a text format keeps enough
    // digits.
    original.setKeyFrameRotation(1, KFMakeVector3(0, 0, 3.14f));
    original.setKeyFrameRotationVariation(0, KFMakeVector3(0, 0, 0.5f));
    original.setKeyFrameScale(1, KFMakeVector3(2, 2, 1));
    original.setKeyFrameScaleVariation(1, KFMakeVector3(0, 0.5f, 0));
    original.setKeyFrameColor(1, KFMakeColor(1, 0.5f, 0, 0));
    original.setKeyFrameColorVariation(0, KFMakeColor(0, 0, 0, 0.25f));
    original.setKeyFrameDuration(1, 0.75f);
    original.setKeyFrameDurationVariation(0, 0.125f);
    original.setKeyFrameAnimationFrameRange(1, KFMakeRange(2, 6));
    original.setKeyFrameAnimationRepeatCount(1, 3);
}

TEST(KGParticleEmitter, SettingsSurviveAWriteAndARead) {
    KGParticleEmitter original;
    setEveryField(original);

    KFDictionary written = original.stateDictionary();
    // Built from the dictionary alone, so fields that were not written show up as defaults.
    KGParticleEmitter copy(&written);
    expectSameSettings(original, copy);
    // Materials come back through the material cache, which keys them by texture name.
    KFDictionary* material = static_cast<KFDictionary*>(written.objectForKey("material"));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(copy.material(), KGMaterial::materialForDictionary(material));
    // Rotation was written for every key frame, so the copy animates it.
    EXPECT_FALSE(original.settings().hasRotation);
    // The setters gave the original rotations without turning the flag on; reading turns it on
    // because the key is present, even in a frame whose rotation is zero.
    EXPECT_TRUE(copy.settings().hasRotation);
    // A second round trip changes nothing more.
    KFDictionary again = copy.stateDictionary();
    KGParticleEmitter second(&again);
    expectSameSettings(copy, second);
    EXPECT_EQ(second.settings().hasRotation, copy.settings().hasRotation);
}

TEST(KGParticleEmitter, AnEmitterWithoutAMaterialWritesNone) {
    KGParticleEmitter emitter;
    emitter.setMaterial(nullptr);
    KFDictionary state = emitter.stateDictionary();
    EXPECT_EQ(state.objectForKey("material"), nullptr);
    // With no material key the copy keeps the one its constructor set, so a null material does not
    // survive the trip.
    KGParticleEmitter copy(&state);
    EXPECT_EQ(copy.material(), KGMaterial::materialWithBlendModes(nullptr, 1, 5));
}

// Through real files, whose writers change number types (unsigned and float numbers may come
// back as plain integers or doubles).
TEST(KGParticleEmitter, SettingsSurviveAFileInEachForm) {
    KGParticleEffect effect;
    KGParticleEmitter* original = new KGParticleEmitter();
    setEveryField(*original);
    effect.addEmitter(original);
    // The effect keeps the emitter alive, and the pointer is still used in the loop below.
    original->release();
    KFDictionary state = effect.stateDictionary();
    struct Row {
        const char* name;
        KFPropertyListFormat format;
    } rows[] = {{"xml", KFPropertyListFormatXML},
                {"binary", KFPropertyListFormatBinary},
                {"json", KFPropertyListFormatJSON}};
    TemporaryFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The three files end in the same extension, so it cannot tell the loader which format it
        // is reading.
        std::string path = folder.file(std::string("effect-") + row.name + ".kparticles");
        ASSERT_TRUE(writePropertyList(&state, path.c_str(), row.format, false, nullptr));
        KGParticleEffect loaded(KFString(path.c_str()));
        ASSERT_NE(loaded.emitters(), nullptr);
        ASSERT_EQ(loaded.emitters()->count(), 1u);
        const KGParticleEmitter* copy = static_cast<KGParticleEmitter*>(loaded.emitters()->objectAtIndex(0));
        // Compared with the emitter in memory, not with the previous file, so each format has to
        // hold the values by itself.
        expectSameSettings(*original, *copy);
        EXPECT_TRUE(copy->settings().hasRotation);
    }
}
