#pragma once
// KGParticleEffect: a named group of particle emitters, loaded from a ".kparticles" file or
// a dictionary. A particle manager holds it, updates it once per step (its emitters then
// emit into the manager's pool) and drops it when its update answers false.
#include "foundation/KFMatrix.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "foundation/KFVector3.h"

class KGParticleEmitter;
class KGParticleManager;

class KGParticleEffect : public KFObject {
public:
    // The defaults, then the dictionary's "emitters" when one is given.
    explicit KGParticleEffect(KFDictionary* dictionary = nullptr);
    // A name without an extension gets ".kparticles"; a relative one is looked up among the
    // resources. A missing or unreadable file leaves the effect without emitters.
    explicit KGParticleEffect(const KFString& file);
    KGParticleEffect(const KGParticleEffect&) = delete;
    KGParticleEffect& operator=(const KGParticleEffect&) = delete;

    void setName(const KFString& name) override;
    KFString name() const override;
    void setTag(s32 tag) override;
    s32 tag() const override;
    KFObject* parent() const override;
    KFArray* children() const override;
    // The child-tree operations act on the emitters; other kinds of object are ignored.
    void addChild(KFObject* child) override;
    u32 indexOfChild(KFObject* child) const override;
    void insertChildAbove(KFObject* child, KFObject* sibling) override;
    void insertChildAtIndex(KFObject* child, u32 index) override;
    void insertChildBelow(KFObject* child, KFObject* sibling) override;
    void removeAllChildren() override;
    void replaceChild(KFObject* oldChild, KFObject* newChild) override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    // The resolved path of the file the effect was loaded from, empty otherwise.
    virtual KFString file() const;
    // Added to every emitter's position when a particle starts.
    virtual void setPosition(KFVector3 position);
    virtual KFVector3 position() const;
    // Kept for the effect's owner; the effect itself never reads it.
    virtual void setAuxiliaryVector(KFVector3 vector);
    virtual KFVector3 auxiliaryVector() const;
    // Applied to every particle of the effect when it is drawn.
    virtual void setTransform(const KFMatrix& transform);
    virtual KFMatrix transform() const;
    virtual KGParticleManager* manager() const;
    // Null until the first emitter is added.
    virtual KFArray* emitters() const;
    // How many more times the effect restarts once all its emitters have finished; a
    // negative count restarts without end.
    virtual void setRepeatCount(s32 count);
    virtual s32 repeatCount() const;
    virtual bool isEmitting() const;
    virtual void addEmitter(KGParticleEmitter* emitter);
    virtual void insertEmitterAtIndex(KGParticleEmitter* emitter, u32 index);
    virtual void replaceEmitter(KGParticleEmitter* oldEmitter, KGParticleEmitter* newEmitter);
    virtual void removeEmitter(KGParticleEmitter* emitter);
    virtual void removeAllEmitters();
    virtual void restart();
    // Updates every emitter; true while the effect is alive (or restarting).
    virtual bool update(float seconds);

    // The manager keeps this link; the effect never retains its manager.
    void setManager(KGParticleManager* manager) { mManager = manager; }

    ~KGParticleEffect() override;

private:
    static KGParticleEmitter* emitterFromObject(KFObject* object);
    KFArray* emitterArray();

    KFString mName;
    s32 mTag;
    KFString mFile;
    KGParticleManager* mManager;
    KFRef<KFArray> mEmitters;
    s32 mRepeatCount;
    KFVector3 mPosition;
    KFVector3 mAuxiliaryVector;
    KFMatrix mTransform;
};
