/*
 * Recycles particles between a free and a live list, steps the live ones and draws them in one
 * batch per material. update() runs the effects before it moves the particles, and those that die
 * go back through releaseParticle(), which also shrinks a pool that is over its capacity. draw()
 * locks the display buffers, gathers each live particle's quad in its material's vertex array,
 * then uploads, unlocks and draws buffer by buffer. The last material and buffer looked up are
 * remembered only while draw() gathers.
 */
#include "graphics/KGParticleManager.h"

#include <cstdlib>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFSet.h"
#include "foundation/KFUpdateLoop.h"
#include "graphics/KGMaterial.h"
#include "graphics/KGParticleEffect.h"
#include "graphics/KGParticleEmitter.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCTexture.h"
#include "render/KCVertexBuffer.h"

// Position, colour and the first texture coordinates: the layout of KGParticleVertex.
static const u32 KGParticleVertexFormat =
    KCVertexFormatPosition | KCVertexFormatColor | KCVertexFormatTexCoord0;
static_assert(sizeof(KGParticleVertex) == 24, "particle vertices must match the buffer's stride");

// A quad is drawn as two separate triangles without an index buffer, so two of its corners are
// written twice.
static const u32 KGParticleVerticesPerQuad = 6;
// The depth function index that goes with switching the depth test off.
static const u32 KGParticleDepthFunction = 7;

KGParticleManagerDisplayBuffer::KGParticleManagerDisplayBuffer(s32 capacity)
    : vertexCount(0), capacity(0), vertices(nullptr) {
    // This is the parameter, which hides the member of the same name; the member is still 0 here.
    resize(capacity);
}

// The vertices gathered so far are discarded, so a buffer may only be resized before its first
// quad of the frame. A negative capacity counts as zero.
void KGParticleManagerDisplayBuffer::resize(s32 newCapacity) {
    vertexBuffer.reset();
    free(vertices);
    capacity = newCapacity > 0 ? newCapacity : 0;
    vertexBuffer.resetAdopting(createVertexBuffer(capacity, KGParticleVertexFormat));
    // drawDisplayBuffer() unlocks every buffer it is given. One made or resized while draw()
    // gathers missed the locking at the start of the frame, so it has to begin locked.
    lockVertexBuffer(vertexBuffer);
    // At least one element is asked for, because calloc may return null for a size of zero.
    vertices =
        static_cast<KGParticleVertex*>(calloc(capacity ? (size_t)capacity : 1, sizeof(KGParticleVertex)));
    vertexCount = 0;
}

KGParticleVertex* KGParticleManagerDisplayBuffer::nextQuad() {
    // Only whole quads are handed out: with a capacity of 10 the first call returns vertices 0 to
    // 5, and the second returns null since 6 + 6 exceeds 10.
    if (vertexCount + KGParticleVerticesPerQuad > (u32)capacity) {
        return nullptr;
    }
    KGParticleVertex* quad = vertices + vertexCount;
    vertexCount += KGParticleVerticesPerQuad;
    return quad;
}

KGParticleManagerDisplayBuffer::~KGParticleManagerDisplayBuffer() {
    vertexBuffer.reset();
    free(vertices);
}

KGParticleManager::KGParticleManager(u32 capacity)
    : mEffects(KFRef<KFSet>::adopt(new KFSet(4))), mDisplayBuffers(KFRef<KFDictionary>::adopt(new KFDictionary(16))),
      mCapacity(0), mBounce(true), mFloor(0.0f), mActive(false), mRegistered(false),
      mDeadEffects(KFRef<KFArray>::adopt(new KFArray(4))), mLastMaterial(nullptr),
      mLastBuffer(nullptr) {
    // mCapacity is 0 and both lists are empty at this point, so this call makes the whole pool.
    setParticleCapacity(capacity, false);
}

KGParticleManager* KGParticleManager::sharedManager() {
    static KGParticleManager* shared = nullptr;
    if (!shared) {
        shared = new KGParticleManager();
        shared->setParticleCapacity(200, false);
        KFUpdateLoop::sharedUpdateLoop()->addUpdatableObject(shared);
        // Tells the destructor to take the manager off the update loop; a manager made elsewhere
        // leaves this false.
        shared->mRegistered = true;
    }
    return shared;
}

// Particles leave with their emitter given up, so no emitter outlives its use by a dead
// particle.
void KGParticleManager::destroyParticle(KGParticle* particle) {
    if (KGParticleList* list = particle->list()) {
        list->remove(particle);
    }
    particle->setEmitter(nullptr);
    // The lists hold the reference each particle was made with.
    particle->release();
}

void KGParticleManager::setParticleCapacity(u32 count, bool destroyLive) {
    // The count is unsigned but mCapacity is a signed 32-bit value, so larger counts are clamped
    // to its maximum. The arithmetic is done in 64 bits.
    s64 target = count > 0x7FFFFFFFu ? 0x7FFFFFFF : (s64)count;
    for (s64 added = mCapacity; added < target; ++added) {
        mFreeList.append(new KGParticle(this));
    }
    // Free particles go first, then the oldest live ones if allowed. Going from 200 to 50 with 80
    // free and 120 live, the surplus is 150: the 80 free ones are destroyed, then 70 live ones
    // with destroyLive. Without it the loop stops at 120 live, and releaseParticle() destroys the
    // next 70 that die.
    for (s64 surplus = (s64)mCapacity - target; surplus > 0; --surplus) {
        if (KGParticle* spare = mFreeList.last()) {
            destroyParticle(spare);
        } else if (destroyLive && mLiveList.first()) {
            destroyParticle(mLiveList.first());
        } else {
            break;
        }
    }
    mCapacity = (s32)target;
}

void KGParticleManager::addEffect(KGParticleEffect* effect) {
    if (!effect) {
        return;
    }
    mEffects->addObject(effect);
    effect->setManager(this);
}

// The link is cleared before the set lets go: that may be the effect's last reference.
void KGParticleManager::removeEffect(KGParticleEffect* effect) {
    if (!effect) {
        return;
    }
    // An effect since added to another manager keeps its link to that one; only a link to this
    // manager is cleared.
    if (effect->manager() == this) {
        effect->setManager(nullptr);
    }
    mEffects->removeObject(effect);
}

void KGParticleManager::removeAllEffects() {
    for (KFObject* object = mEffects->enumerationFirstObject(); object;
         object = mEffects->enumerationNextObject()) {
        KGParticleEffect* effect = static_cast<KGParticleEffect*>(object);
        if (effect->manager() == this) {
            effect->setManager(nullptr);
        }
    }
    mEffects->removeAllObjects();
}

// Particles are taken from the front of the free list and given back at its end, so the one free
// the longest is reused first. Appending to the live list keeps it ordered from oldest to newest.
KGParticle* KGParticleManager::acquireParticle() {
    KGParticle* particle = mFreeList.first();
    if (!particle) {
        return nullptr;
    }
    mFreeList.remove(particle);
    mLiveList.append(particle);
    return particle;
}

// While the pool holds more particles than its capacity (it was lowered while they were
// live), a particle given back is destroyed instead of freed.
void KGParticleManager::releaseParticle(KGParticle* particle) {
    if (!particle || particle->manager() != this) {
        return;
    }
    particle->setEmitter(nullptr);
    // The particle being given back is still in a list and so is counted. With a capacity of 50
    // and 51 particles it is destroyed; with 50 it is freed.
    if (mFreeList.count() + mLiveList.count() > mCapacity) {
        destroyParticle(particle);
        return;
    }
    // It must leave its list before the append below, which ignores a particle that is still in
    // one.
    if (KGParticleList* list = particle->list()) {
        list->remove(particle);
    }
    mFreeList.append(particle);
}

void KGParticleManager::update(float seconds) {
    bool effectAlive = false;
    updateEffects(seconds, &effectAlive);
    // Read after the effects have run, so particles they have just acquired count, and before the
    // step, so the update in which the last particle dies still reports active. The next one
    // reports inactive if no effect is alive.
    bool hadLiveParticles = mLiveList.count() > 0;
    stepParticles(seconds);
    mActive = effectAlive || hadLiveParticles;
}

// Dead effects are gathered during the walk and removed after it: removing them during the
// walk would disturb the set's enumeration.
void KGParticleManager::updateEffects(float seconds, bool* effectAlive) {
    for (KFObject* object = mEffects->enumerationFirstObject(); object;
         object = mEffects->enumerationNextObject()) {
        KGParticleEffect* effect = static_cast<KGParticleEffect*>(object);
        if (effect->update(seconds)) {
            *effectAlive = true;
        } else {
            mDeadEffects->addObject(effect);
        }
    }
    u32 count = mDeadEffects->count();
    for (u32 i = 0; i < count; ++i) {
        removeEffect(static_cast<KGParticleEffect*>(mDeadEffects->objectAtIndex(i)));
    }
    if (count > 0) {
        mDeadEffects->removeAllObjects();
    }
}

void KGParticleManager::stepParticles(float seconds) {
    KGParticle* particle = mLiveList.first();
    while (particle) {
        // Read before the step, because releaseParticle() may destroy the particle, or move it to
        // the end of the free list, where its next link is null and the walk would stop early.
        KGParticle* next = particle->next();
        if (!particle->step(seconds, mBounce, mFloor)) {
            releaseParticle(particle);
        }
        particle = next;
    }
}

static KGParticleTextureInfo textureInfoForMaterial(KGMaterial* material) {
    KGParticleTextureInfo info;
    // Without a texture the size is 1 by 1 and the coordinates span the full 0 to 1 range. A
    // texture without coordinates of its own replaces only the size.
    info.size = KFMakeSize(1.0f, 1.0f);
    info.uLeft = 0.0f;
    info.vTop = 0.0f;
    info.uRight = 1.0f;
    info.vBottom = 1.0f;
    KGTexture* texture = material->texture();
    if (!texture) {
        return info;
    }
    info.size = texture->size();
    const float* coordinates = texture->textureCoordinates();
    if (coordinates) {
        // The array holds u, v pairs: the first pair gives the left and top edges, the fourth the
        // right and bottom ones.
        info.uLeft = coordinates[0];
        info.vTop = coordinates[1];
        info.uRight = coordinates[6];
        info.vBottom = coordinates[7];
    }
    return info;
}

// A material without a texture draws its particles in their own colour: it binds this
// one-pixel white texture rather than sampling whatever texture was bound last.
static KCTexture* whiteTexture() {
    static KCTexture* texture = nullptr;
    if (!texture) {
        static const u32 white = 0xFFFFFFFFu;
        texture = createTexture();
        setTextureImage(texture, 1, 1, KCPixelFormatRGBA8888, &white);
    }
    return texture;
}

// Finds the material's buffer, making it on first use and enlarging it when the pool has outgrown
// it. The capacity asked for stays the same throughout a draw(), so a resize can only come at a
// material's first lookup of the frame, before it has any quads.
KGParticleManagerDisplayBuffer* KGParticleManager::displayBufferForMaterial(KGMaterial* material,
                                                                            s32 vertexCapacity) {
    if (material == mLastMaterial && mLastBuffer) {
        return mLastBuffer;
    }
    KGParticleManagerDisplayBuffer* buffer =
        static_cast<KGParticleManagerDisplayBuffer*>(mDisplayBuffers->objectForKey(material));
    if (!buffer) {
        auto made = KFRef<KGParticleManagerDisplayBuffer>::adopt(new KGParticleManagerDisplayBuffer(vertexCapacity));
        mDisplayBuffers->setObjectForKey(made, material);
        // The pointer outlives the local reference because the dictionary holds the buffer.
        buffer = made;
    } else if (buffer->capacity < vertexCapacity) {
        buffer->resize(vertexCapacity);
    }
    mLastMaterial = material;
    mLastBuffer = buffer;
    return buffer;
}

void KGParticleManager::drawDisplayBuffer(KGMaterial* material, KGParticleManagerDisplayBuffer* buffer) {
    KCVertexBuffer* vertexBuffer = buffer->vertexBuffer;
    u32 count = buffer->vertexCount;
    if (count > 0) {
        setVertexBufferData(vertexBuffer, -1, buffer->vertices, (s32)count);
    }
    // draw() locks the buffers without knowing which will be used, so the unlock comes before the
    // early return for an empty one.
    unlockVertexBuffer(vertexBuffer);
    buffer->vertexCount = 0;
    // A material whose particles have all died costs no draw call.
    if (count == 0) {
        return;
    }
    if (KGTexture* texture = material->texture()) {
        texture->bind();
    } else {
        bindTexture(whiteTexture(), 0);
    }
    setBlendFunction(material->sourceBlendMode(), material->destinationBlendMode());
    drawVertexBuffer(vertexBuffer, KCPrimitiveTriangles, 0, (s32)count);
}

// Works in three passes: lock and empty the buffers, gather the live particles' quads, then upload
// and draw. The blend factors are saved first because each material sets its own.
void KGParticleManager::draw() {
    u32 savedSource = blendSourceFactor();
    u32 savedDestination = blendDestinationFactor();
    setDepthTest(false, KGParticleDepthFunction);
    // Particles carry their own colour: they must not be tinted by the last view drawn.
    setPrimaryColorBytes(255, 255, 255, 255);

    for (KFObject* key = mDisplayBuffers->enumerationFirstKey(); key;
         key = mDisplayBuffers->enumerationNextKey()) {
        KGParticleManagerDisplayBuffer* buffer =
            static_cast<KGParticleManagerDisplayBuffer*>(mDisplayBuffers->objectForKey(key));
        buffer->vertexCount = 0;
        lockVertexBuffer(buffer->vertexBuffer);
    }

    // Buffers hold the whole pool; while a lowered capacity still has surplus particles
    // live, they hold those too.
    s32 particles = mFreeList.count() + mLiveList.count();
    // For 200 particles this is 1200 vertices. With the capacity lowered to 50 while 120 are live
    // it is 720, not 300, so no quad is refused.
    s32 vertexCapacity = (particles > mCapacity ? particles : mCapacity) * (s32)KGParticleVerticesPerQuad;
    KGMaterial* defaultMaterial = nullptr;
    mLastMaterial = nullptr;
    mLastBuffer = nullptr;
    KGParticleTextureInfo info = {};
    for (KGParticle* particle = mLiveList.first(); particle; particle = particle->next()) {
        KGParticleEmitter* emitter = particle->emitter();
        // The material comes from the emitter, so a particle without one cannot be drawn.
        if (!emitter) {
            continue;
        }
        KGMaterial* material = emitter->material();
        if (!material) {
            if (!defaultMaterial) {
                defaultMaterial = KGMaterial::materialWithBlendModes(nullptr, 1, 5);
            }
            material = defaultMaterial;
        }
        // This test must come before displayBufferForMaterial(), which sets mLastMaterial to the
        // current material; after it, the texture info would never be refreshed.
        if (material != mLastMaterial) {
            info = textureInfoForMaterial(material);
        }
        KGParticleManagerDisplayBuffer* buffer = displayBufferForMaterial(material, vertexCapacity);
        if (KGParticleVertex* quad = buffer->nextQuad()) {
            particle->writeVertices(quad, info);
        }
    }
    // Dropped so that the next lookup cannot match a material or buffer remembered from this
    // frame.
    mLastMaterial = nullptr;
    mLastBuffer = nullptr;

    for (KFObject* key = mDisplayBuffers->enumerationFirstKey(); key;
         key = mDisplayBuffers->enumerationNextKey()) {
        drawDisplayBuffer(static_cast<KGMaterial*>(key),
                          static_cast<KGParticleManagerDisplayBuffer*>(mDisplayBuffers->objectForKey(key)));
    }

    setBlendFunction(savedSource, savedDestination);
    // Leaves the primary colour white for whatever is drawn next, setting it again only if drawing
    // the buffers changed it.
    const u8* color = KCRenderDevice::sharedDevice()->renderState()->primaryColor();
    if (color[0] != 255 || color[1] != 255 || color[2] != 255 || color[3] != 255) {
        setPrimaryColorBytes(255, 255, 255, 255);
    }
}

// Goes through the virtual draw(), so a subclass's override is used here too.
void KGParticleManager::drawParticles() {
    draw();
}

// Leaves the update loop first, so that it no longer holds a manager being torn down. The lists'
// own destructors free nothing, so the particles are destroyed here; each loop ends because
// destroyParticle() unlinks the particle it is given.
KGParticleManager::~KGParticleManager() {
    if (mRegistered) {
        KFUpdateLoop::sharedUpdateLoop()->removeUpdatableObject(this);
    }
    removeAllEffects();
    while (KGParticle* particle = mFreeList.first()) {
        destroyParticle(particle);
    }
    while (KGParticle* particle = mLiveList.first()) {
        destroyParticle(particle);
    }
}
