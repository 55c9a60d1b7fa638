#pragma once
// SpritePart: one independently timed layer of an animation. It owns the image view that shows
// one cell at a time, plays its key frames in order with repetitions and tweening, and holds
// sub-parts whose views sit inside its own (drawn above its image, in list order).
#include "foundation/KFRef.h"
#include "game/world/SpriteNode.h"

class KUImageView;

class SpritePart : public SpriteNode {
public:
    explicit SpritePart(Sprite* sprite);

    // Null shows the part's own properties.
    virtual void showFrame(SpriteFrame* frame);
    virtual SpriteFrame* currentFrame() const;
    // Shows the current frame first when the view has no image yet.
    virtual KUImageView* imageView();
    virtual void reset();

    u32 nodeType() const override;
    float totalDuration() const override;
    using SpriteNode::insertPart;
    bool insertPart(SpritePart* part, u32 index, bool notify) override;
    void removePart(SpritePart* part, bool notify) override;
    void update() override;
    bool step(float seconds) override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    u32 loopsDone() const { return mLoopsDone; }
    u32 frameIndex() const { return mFrameIndex; }
    float frameTime() const { return mFrameTime; }

    ~SpritePart() override;

private:
    bool advanceFrames(float seconds);
    void tween();

    u32 mLoopsDone;
    u32 mFrameIndex;
    float mFrameTime;
    KFRef<KUImageView> mImageView;
};

// Puts a node's properties in effect on an image view; nothing without a texture in effect.
void applySpriteNodeToImageView(KUImageView* view, SpriteNode* node);
// The node's colour in effect times the colour of its sprite (white without one).
KFColor applySpriteColor(const SpriteNode* node, const KFColor& color);
