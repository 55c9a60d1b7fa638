#pragma once
// KGParticleEmitter: one source of particles inside a particle effect. It decides when and
// how many particles to emit (delay, duration, rate, bursts, cap) and holds the settings
// every particle it starts reads: start position and direction, material, animated
// texture cells, gravity and the key frames that drive speed, rotation, scale and colour.
#include "foundation/KFColor.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRange.h"
#include "foundation/KFRef.h"
#include "foundation/KFSize.h"
#include "foundation/KFString.h"
#include "foundation/KFVector3.h"

class KGMaterial;
class KGParticleEffect;

enum KGParticleEmitterType : u32 {
    KGParticleEmitterTypePoint = 0,
    KGParticleEmitterTypeRegion = 1,
    KGParticleEmitterTypeSphere = 2,
};

// One stage of a particle's life; each value is drawn once per particle with its variation.
struct KGParticleKeyFrame {
    float speed;
    float speedVariation;
    KFVector3 rotation; // radians about x, y and z
    KFVector3 rotationVariation;
    KFVector3 scale;
    KFVector3 scaleVariation;
    KFColor color;
    KFColor colorVariation;
    float duration; // seconds
    float durationVariation;
    KFRange animationFrameRange; // first cell, number of cells
    float animationRepeatCount;
};

// Everything a particle reads from its emitter, gathered so particles read it in one place.
struct KGParticleEmitterSettings {
    u32 type = KGParticleEmitterTypePoint;
    KFRef<KGMaterial> material;
    KFSize animationCellSize;
    s32 animationCellXCount = 0;
    s32 animationCellYCount = 0;
    KFVector3 size; // a region's extent; x is a sphere's diameter
    float emissionDelay = 0.0f;
    float emissionDelayVariation = 0.0f;
    float emissionDuration = 0.0f; // 0 emits without end
    float emissionDurationVariation = 0.0f;
    float emissionRate = 1.0f; // bursts per second
    float emissionRateVariation = 0.0f;
    s32 emissionCap = 0; // most particles ever emitted; 0 for no cap
    s32 emissionBurst = 1;
    s32 emissionBurstVariation = 0;
    KFVector3 direction;
    KFVector3 directionVariation;
    float gravity = 0.0f; // along +y, units per second squared
    bool hasRotation = false;
    bool hasScale = false;
    bool hasColor = false;
    KGParticleKeyFrame* keyFrames = nullptr;
    u32 keyFrameCount = 0;
    KFVector3 position;
};

// rand() scaled to [0, 1] (the C library's largest value rounds up to 1 in a float).
float particleRandomUnit();
// 2 × particleRandomUnit() - 1: the factor of a two-sided variation.
float particleRandomSigned();

class KGParticleEmitter : public KFObject {
public:
    // The defaults, then the dictionary's keys when one is given.
    explicit KGParticleEmitter(KFDictionary* dictionary = nullptr);
    KGParticleEmitter(const KGParticleEmitter&) = delete;
    KGParticleEmitter& operator=(const KGParticleEmitter&) = delete;

    void setName(const KFString& name) override;
    KFString name() const override;
    void setTag(s32 tag) override;
    s32 tag() const override;
    KFObject* parent() const override;
    KFArray* children() const override;
    void removeFromParent() override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    virtual void setPosition(KFVector3 position);
    virtual KFVector3 position() const;
    virtual void setType(u32 type);
    virtual u32 type() const;
    // Retains the new material, then releases the old one.
    virtual void setMaterial(KGMaterial* material);
    virtual KGMaterial* material() const;
    virtual void setAnimationCellSize(KFSize size);
    virtual KFSize animationCellSize() const;
    virtual void setAnimationCellXCount(s32 count);
    virtual s32 animationCellXCount() const;
    virtual void setAnimationCellYCount(s32 count);
    virtual s32 animationCellYCount() const;

    // Each emission setter restarts the emitter's timing (reset).
    virtual void setEmissionDelay(float seconds);
    virtual float emissionDelay() const;
    virtual void setEmissionDelayVariation(float seconds);
    virtual float emissionDelayVariation() const;
    virtual void setEmissionDuration(float seconds);
    virtual float emissionDuration() const;
    virtual void setEmissionDurationVariation(float seconds);
    virtual float emissionDurationVariation() const;
    virtual void setEmissionCap(s32 cap);
    virtual s32 emissionCap() const;
    virtual void setEmissionRate(float rate);
    virtual float emissionRate() const;
    virtual void setEmissionRateVariation(float variation);
    virtual float emissionRateVariation() const;
    virtual void setEmissionBurst(s32 burst);
    virtual s32 emissionBurst() const;
    virtual void setEmissionBurstVariation(s32 variation);
    virtual s32 emissionBurstVariation() const;

    virtual void setSize(KFVector3 size);
    virtual KFVector3 size() const;
    virtual void setDirection(KFVector3 direction);
    virtual KFVector3 direction() const;
    virtual void setDirectionVariation(KFVector3 variation);
    virtual KFVector3 directionVariation() const;
    virtual void setGravity(float gravity);
    virtual float gravity() const;
    // A grown count gives the first new key frame neutral values (scale 1, opaque white,
    // one second, one cell) and leaves the others zeroed.
    virtual void setKeyFrameCount(u32 count);
    virtual u32 keyFrameCount() const;
    virtual KGParticleEffect* effect() const;
    virtual const KGParticleEmitterSettings& settings() const;
    virtual bool isActive() const;

    // Key-frame accessors: an index at or beyond the count reads zero and writes nothing.
    virtual void setKeyFrameDuration(u32 index, float duration);
    virtual float keyFrameDuration(u32 index) const;
    virtual void setKeyFrameDurationVariation(u32 index, float variation);
    virtual float keyFrameDurationVariation(u32 index) const;
    virtual void setKeyFrameSpeed(u32 index, float speed);
    virtual float keyFrameSpeed(u32 index) const;
    virtual void setKeyFrameSpeedVariation(u32 index, float variation);
    virtual float keyFrameSpeedVariation(u32 index) const;
    virtual void setKeyFrameRotation(u32 index, KFVector3 rotation);
    virtual KFVector3 keyFrameRotation(u32 index) const;
    virtual void setKeyFrameRotationVariation(u32 index, KFVector3 variation);
    virtual KFVector3 keyFrameRotationVariation(u32 index) const;
    virtual void setKeyFrameScale(u32 index, KFVector3 scale);
    virtual KFVector3 keyFrameScale(u32 index) const;
    virtual void setKeyFrameScaleVariation(u32 index, KFVector3 variation);
    virtual KFVector3 keyFrameScaleVariation(u32 index) const;
    virtual void setKeyFrameColor(u32 index, KFColor color);
    virtual KFColor keyFrameColor(u32 index) const;
    virtual void setKeyFrameColorVariation(u32 index, KFColor variation);
    virtual KFColor keyFrameColorVariation(u32 index) const;
    virtual void setKeyFrameAnimationFrameRange(u32 index, KFRange range);
    virtual KFRange keyFrameAnimationFrameRange(u32 index) const;
    virtual void setKeyFrameAnimationRepeatCount(u32 index, float count);
    virtual float keyFrameAnimationRepeatCount(u32 index) const;

    virtual void removeFromEffect();
    // New delay, duration and interval from the variations; the emitted count returns to 0.
    virtual void reset();
    // Emits at most one burst; true while the emitter may still emit.
    virtual bool update(float seconds);

    // The effect keeps this link; the emitter never retains its effect.
    void setEffect(KGParticleEffect* effect) { mEffect = effect; }
    u32 emittedCount() const { return mEmittedCount; }
    float delayRemaining() const { return mDelayRemaining; }
    float durationRemaining() const { return mDurationRemaining; }
    float timeToNextEmission() const { return mTimeToNextEmission; }

    ~KGParticleEmitter() override;

private:
    KGParticleKeyFrame* keyFrame(u32 index) const;
    void resizeKeyFrames(u32 count);
    void readKeyFrames(KFDictionary* state);
    void computeTimingAfterReading();
    void emitBurst();
    s32 burstSize() const;

    KFString mName;
    s32 mTag;
    KGParticleEffect* mEffect;
    KGParticleEmitterSettings mSettings;
    u32 mEmittedCount;
    float mDelayRemaining;
    float mDurationRemaining;
    float mTimeToNextEmission;
};
