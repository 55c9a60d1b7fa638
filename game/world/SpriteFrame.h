#pragma once
// SpriteFrame: one key frame of a part: a cell, a duration, optional colour, origin and
// transform to tween toward the next frame, a script text for the sprite's observers and a
// particle effect started each time the frame shows.
#include "foundation/KFRef.h"
#include "game/world/SpriteNode.h"

class KGParticleEffect;

class SpriteFrame : public SpriteNode {
public:
    explicit SpriteFrame(Sprite* sprite);

    virtual KFString script() const;
    // Retains the new effect, releases the old.
    virtual void setParticleEffect(KGParticleEffect* effect);
    virtual KGParticleEffect* particleEffect() const;
    // Moves the frame to the place in its part where it would start at `seconds`, re-timing
    // the frames around it.
    virtual void setStartTime(float seconds);
    virtual float startTime() const;
    // 0x7fffffff when the enclosing part does not list it.
    virtual u32 index() const;

    KFString description() const override;
    u32 nodeType() const override;
    // Without its own duration: its part's duration shared among the part's frames.
    float duration() const override;
    void update() override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    ~SpriteFrame() override;

private:
    KFString mScript;
    KFRef<KGParticleEffect> mParticleEffect;
};
