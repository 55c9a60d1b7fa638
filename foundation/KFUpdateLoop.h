#pragma once
// KFUpdateLoop: the list of objects stepped once per fixed step (particle manager, audio
// engine, save manager...). It does not own them: an object removes itself before it dies.
// The shared loop is made on first use and lives until the process ends.
#include "foundation/KFArray.h"
#include "foundation/KFUpdatableObject.h"

class KFUpdateLoop : public KFObject, public KFUpdatableObject {
public:
    KFUpdateLoop();
    KFUpdateLoop(const KFUpdateLoop&) = delete;
    KFUpdateLoop& operator=(const KFUpdateLoop&) = delete;

    static KFUpdateLoop* sharedUpdateLoop();

    // Appends; null is ignored; an object added twice is updated twice per step.
    virtual void addUpdatableObject(KFUpdatableObject* object);
    // Removes every entry for that object; null is ignored.
    virtual void removeUpdatableObject(KFUpdatableObject* object);
    virtual u32 updatableObjectCount() const;

    // Updates every registered object in order. An object appended during the walk is updated
    // in the same walk; when the current or an earlier entry is removed during the walk, the
    // entry that moves into its place waits for the next step.
    void update(float seconds) override;

    ~KFUpdateLoop() override;

private:
    KFArray mObjects;
};
