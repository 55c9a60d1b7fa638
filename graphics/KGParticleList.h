#pragma once
// KGParticleList: a doubly linked list of particles, linked through the particles' own
// fields, so a particle is in at most one list and moving it allocates nothing. The
// particle manager keeps two: the free particles and the live ones, oldest first.
#include "foundation/KFObject.h"

class KGParticle;

class KGParticleList : public KFObject {
public:
    KGParticleList();
    KGParticleList(const KGParticleList&) = delete;
    KGParticleList& operator=(const KGParticleList&) = delete;

    KGParticle* first() const { return mFirst; }
    KGParticle* last() const { return mLast; }
    s32 count() const { return mCount; }

    // The particle must be in no list.
    void append(KGParticle* particle);
    // Nothing happens when the particle is not in this list.
    void remove(KGParticle* particle);

    ~KGParticleList() override;

private:
    KGParticle* mFirst;
    KGParticle* mLast;
    s32 mCount;
};
