#pragma once
// KGParticle: one particle of a manager's pool. Started from an emitter, it walks through
// the emitter's key frames, interpolating speed, rotation, scale and colour, moves along its
// direction under gravity, and writes itself as two textured triangles when drawn.
#include "foundation/KFColor.h"
#include "foundation/KFMatrix.h"
#include "foundation/KFObject.h"
#include "foundation/KFRange.h"
#include "foundation/KFRef.h"
#include "foundation/KFSize.h"
#include "foundation/KFVector3.h"

class KGParticleEmitter;
class KGParticleList;
class KGParticleManager;

// One vertex as the particle buffers hold it: position, colour bytes, texture coordinates.
struct KGParticleVertex {
    float x, y, z;
    u8 r, g, b, a;
    float u, v;
};

// What a particle's quad takes from its material's texture: the size in points (1 × 1
// without a texture) and the corners of the default texture coordinates.
struct KGParticleTextureInfo {
    KFSize size;
    float uLeft, vTop, uRight, vBottom;
};

class KGParticle : public KFObject {
public:
    explicit KGParticle(KGParticleManager* manager);
    KGParticle(const KGParticle&) = delete;
    KGParticle& operator=(const KGParticle&) = delete;

    // Retains the new emitter, releases the old one; with an emitter that belongs to an
    // effect, the particle starts: position, direction and the first key frame.
    void setEmitter(KGParticleEmitter* emitter);
    KGParticleEmitter* emitter() const { return mEmitter; }
    // Moves the particle by one step; false once it has left its last key frame.
    bool step(float seconds, bool bounce, float floor);
    // Writes the particle's six vertices (two triangles) and returns the count, 6.
    u32 writeVertices(KGParticleVertex* out, const KGParticleTextureInfo& texture) const;

    KGParticleManager* manager() const { return mManager; }
    u32 keyFrameIndex() const { return mKeyFrameIndex; }
    float keyFrameDuration() const { return mKeyFrameDuration; }
    KFVector3 position() const { return mPosition; }
    void setPosition(KFVector3 position) { mPosition = position; }
    KFVector3 direction() const { return mDirection; }
    float startSpeed() const { return mStartSpeed; }
    float endSpeed() const { return mEndSpeed; }
    float fallVelocity() const { return mFallVelocity; }
    KFRange animationFrameRange() const { return mAnimationFrameRange; }
    KGParticleList* list() const { return mList; }
    KGParticle* next() const { return mNext; }

    ~KGParticle() override;

private:
    friend class KGParticleList;

    void start();
    void enterKeyFrame(u32 index);
    // Where the particle stands in its key frame, from 0 to 1.
    float progress() const;
    KFMatrix quadMatrix(float progress) const;
    KFColor quadColor(float progress) const;
    void animatedCell(float progress, const KGParticleTextureInfo& texture, float* uLeft, float* vTop,
                      float* uRight, float* vBottom) const;

    KGParticleManager* mManager;
    KFRef<KGParticleEmitter> mEmitter;
    u32 mKeyFrameIndex;
    float mTime;
    float mKeyFrameDuration;
    KFVector3 mPosition;
    KFVector3 mDirection;
    float mStartSpeed;
    float mEndSpeed;
    KFVector3 mStartRotation;
    KFVector3 mEndRotation;
    KFVector3 mStartScale;
    KFVector3 mEndScale;
    KFColor mStartColor;
    KFColor mEndColor;
    KFRange mAnimationFrameRange;
    float mAnimationRepeatCount;
    float mFallVelocity;
    KGParticleList* mList;
    KGParticle* mNext;
    KGParticle* mPrevious;
};
