#pragma once
// KUAnimationState: one named state of an animator: how long it moves, after which delay,
// which state follows it, and for each view it addresses (by objectID) the property set that
// view moves to. States are plain data read from and written to the "states" of an
// interface file's "animator"; playing one is KUAnimation's work.
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class KUAnimationProperties;

class KUAnimationState : public KFObject {
public:
    // Read from an archive dictionary when it is not null; a missing duration is 0.5 s.
    KUAnimationState(const KFString& name, KFDictionary* dictionary);
    KUAnimationState(const KFString& name, float duration, float delay, const KFString& nextState);
    KUAnimationState(const KUAnimationState&) = delete;
    KUAnimationState& operator=(const KUAnimationState&) = delete;

    KFString name() const override;
    // Reads "duration", "delay", "nextState" and then "entries" entry by entry; keys of the
    // wrong type are passed over.
    void restoreState(KFDictionary* state) override;
    // Always all four keys.
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    virtual void setDuration(float seconds);
    virtual void setDelay(float seconds);
    virtual void setNextState(const KFString& name);
    virtual float duration() const;
    virtual float delay() const;
    virtual KFString nextState() const;
    virtual bool hasNextState() const;
    virtual KFArray objectIDs() const;
    // The objectIDs one by one, in the order of objectIDs, without building an array; null
    // after the last. The walk must not change the state's entries.
    virtual KFObject* firstObjectID();
    virtual KFObject* nextObjectID();
    // With create, a missing entry is stored empty and returned; null otherwise.
    virtual KUAnimationProperties* propertiesForObjectID(const KFString& objectID, bool create);
    // Takes the other's timing and next state and copies of its entries; keeps its own name.
    virtual void copyFrom(const KUAnimationState* other);

    ~KUAnimationState() override;

private:
    void readEntries(KFDictionary* entries);

    KFString mName;
    float mDuration;
    float mDelay;
    KFString mNextState;
    KFRef<KFDictionary> mEntries;
};
