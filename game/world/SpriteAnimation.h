#pragma once
// SpriteAnimation: one named motion of a sprite ("walkSouth"). It holds the parts, keeps the
// motion's clock and finishes once no part runs, unless it is perpetual; the sprite then
// plays the animation named as the next one.
#include "game/world/SpriteNode.h"

class SpriteAnimation : public SpriteNode {
public:
    explicit SpriteAnimation(Sprite* sprite);

    virtual bool isFinished() const;
    virtual void setPerpetual(bool perpetual);
    virtual bool isPerpetual() const;
    virtual void setNextAnimationName(const KFString& name);
    virtual KFString nextAnimationName() const;
    // A different time resets and steps straight to it.
    virtual void setTime(float seconds);
    virtual float time() const;
    virtual void reset();

    // The sprite's lookup by name follows renames.
    void setName(const KFString& name) override;
    u32 nodeType() const override;
    void update() override;
    bool step(float seconds) override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    ~SpriteAnimation() override;

private:
    void removePartViews();

    float mTime;
    bool mPerpetual;
    bool mFinished;
    KFString mNextAnimationName;
};
