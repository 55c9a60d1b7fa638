#pragma once
// KGParticleManager: a fixed pool of particles, the particle effects that emit into it, and
// one vertex buffer per material. Once per step it updates its effects and moves the live
// particles; once per frame it draws them, one draw call per material. The shared manager
// (200 particles) is stepped by the update loop; particle views may keep their own.
#include "foundation/KFUpdatableObject.h"
#include "foundation/KFRef.h"
#include "graphics/KGParticle.h"
#include "graphics/KGParticleList.h"

class KCVertexBuffer;
class KFArray;
class KFDictionary;
class KFSet;
class KGMaterial;
class KGParticleEffect;

// The vertices of one material's particles for the frame being drawn.
class KGParticleManagerDisplayBuffer : public KFObject {
public:
    explicit KGParticleManagerDisplayBuffer(s32 capacity);
    KGParticleManagerDisplayBuffer(const KGParticleManagerDisplayBuffer&) = delete;
    KGParticleManagerDisplayBuffer& operator=(const KGParticleManagerDisplayBuffer&) = delete;

    // Replaces the vertex buffer with a locked one of the new size.
    void resize(s32 capacity);
    // Room for six more vertices, or null when the buffer is full.
    KGParticleVertex* nextQuad();

    u32 vertexCount;
    s32 capacity;
    KFRef<KCVertexBuffer> vertexBuffer;
    // The frame's vertices, gathered here and handed to the vertex buffer in one write.
    KGParticleVertex* vertices;

    ~KGParticleManagerDisplayBuffer() override;
};

class KGParticleManager : public KFObject, public KFUpdatableObject {
public:
    // A manager with its own pool, not registered with the update loop: its owner updates
    // and draws it.
    explicit KGParticleManager(u32 capacity = 0);
    KGParticleManager(const KGParticleManager&) = delete;
    KGParticleManager& operator=(const KGParticleManager&) = delete;

    // The process-wide manager: 200 particles, stepped by the shared update loop.
    static KGParticleManager* sharedManager();

    // Grows the free list, or destroys free particles (and, with destroyLive, the oldest
    // live ones) down to the count. Without destroyLive, the surplus of live particles is
    // destroyed as they die.
    void setParticleCapacity(u32 count, bool destroyLive);
    s32 particleCapacity() const { return mCapacity; }
    void addEffect(KGParticleEffect* effect);
    void removeEffect(KGParticleEffect* effect);
    void removeAllEffects();
    KFSet* effects() const { return mEffects; }
    // The oldest free particle, now live; null when the pool is exhausted.
    KGParticle* acquireParticle();
    void releaseParticle(KGParticle* particle);
    // What the last update found: an effect alive or a particle live.
    bool isActive() const { return mActive; }

    // Falling particles bounce off the floor (a y value) while bouncing is on.
    void setBounce(bool bounce) { mBounce = bounce; }
    bool bounce() const { return mBounce; }
    void setFloor(float floor) { mFloor = floor; }
    float floor() const { return mFloor; }

    const KGParticleList& freeList() const { return mFreeList; }
    const KGParticleList& liveList() const { return mLiveList; }
    KFDictionary* displayBuffers() const { return mDisplayBuffers; }

    void update(float seconds) override;
    virtual void draw();
    virtual void drawParticles();

    ~KGParticleManager() override;

private:
    void updateEffects(float seconds, bool* effectAlive);
    void stepParticles(float seconds);
    void destroyParticle(KGParticle* particle);
    KGParticleManagerDisplayBuffer* displayBufferForMaterial(KGMaterial* material, s32 vertexCapacity);
    void drawDisplayBuffer(KGMaterial* material, KGParticleManagerDisplayBuffer* buffer);

    KFRef<KFSet> mEffects;
    KFRef<KFDictionary> mDisplayBuffers;
    s32 mCapacity;
    KGParticleList mFreeList;
    KGParticleList mLiveList;
    bool mBounce;
    float mFloor;
    bool mActive;
    bool mRegistered;
    // Effects found dead during an update, removed once the walk is over; kept to reuse
    // its storage every step.
    KFRef<KFArray> mDeadEffects;
    // Consecutive particles mostly share a material: the last lookup is kept for the frame.
    KGMaterial* mLastMaterial;
    KGParticleManagerDisplayBuffer* mLastBuffer;
};
