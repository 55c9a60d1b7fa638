/*
 * Links and unlinks particles in constant time. Each particle's mList names the list it is in, and
 * both methods test it first, so a call for the wrong particle changes nothing.
 */
#include "graphics/KGParticleList.h"

#include "graphics/KGParticle.h"

KGParticleList::KGParticleList() : mFirst(nullptr), mLast(nullptr), mCount(0) {}

void KGParticleList::append(KGParticle* particle) {
    if (!particle || particle->mList) {
        return;
    }
    particle->mList = this;
    // In an empty list mLast is null, so the first particle becomes both ends.
    particle->mPrevious = mLast;
    particle->mNext = nullptr;
    if (mLast) {
        mLast->mNext = particle;
    } else {
        mFirst = particle;
    }
    mLast = particle;
    mCount++;
}

void KGParticleList::remove(KGParticle* particle) {
    if (!particle || particle->mList != this) {
        return;
    }
    if (particle->mPrevious) {
        particle->mPrevious->mNext = particle->mNext;
    } else {
        mFirst = particle->mNext;
    }
    if (particle->mNext) {
        particle->mNext->mPrevious = particle->mPrevious;
    } else {
        mLast = particle->mPrevious;
    }
    // append() refuses a particle whose mList is set, so clearing it lets the particle join a list
    // again.
    particle->mList = nullptr;
    particle->mNext = nullptr;
    particle->mPrevious = nullptr;
    mCount--;
}

// The list never owns its particles: the manager destroys them.
KGParticleList::~KGParticleList() {}
