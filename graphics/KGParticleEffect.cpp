/*
 * Keeps the ordered emitters of one particle effect together with the position and transform their
 * particles use. Both constructors fill it through restoreState, and the generic child methods
 * check the object's type and pass it on to the emitter methods. Those keep two things in step:
 * the array, and each emitter's link back to its effect. The array is made when the first emitter
 * is added, so a null array counts as no emitters throughout. An update steps the emitters and,
 * once none is alive, starts them again while repeats remain.
 */
#include "graphics/KGParticleEffect.h"

#include <atomic>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "graphics/KGParticleEmitter.h"

// Effects and emitters are also made by the interface loader's worker threads.
static std::atomic<u32> sEffectCounter{0};

// fetch_add returns the value before the increment, so the first name is effect-0 and two threads
// cannot draw the same number. Relaxed order is enough because no other data depends on the
// counter.
static KFString nextName() {
    return KFString::stringWithFormat("effect-%u", sEffectCounter.fetch_add(1, std::memory_order_relaxed));
}

// A virtual call made in a constructor runs this class's restoreState, even when a subclass
// overrides it.
KGParticleEffect::KGParticleEffect(KFDictionary* dictionary)
    : mName(nextName()), mTag(0), mFile(""), mManager(nullptr),
      mRepeatCount(0) {
    if (dictionary) {
        restoreState(dictionary);
    }
}

// A bare "smoke" becomes "smoke.kparticles" and is looked up among the resources; a path that
// starts with a slash skips the lookup.
KGParticleEffect::KGParticleEffect(const KFString& file)
    : mName(nextName()), mTag(0), mFile(""), mManager(nullptr),
      mRepeatCount(0) {
    KFString path = file;
    if (path.pathExtension().length() == 0) {
        path = path.stringByAppendingPathExtension("kparticles");
    }
    if (!path.hasPrefix("/")) {
        path = KFEnvironment::sharedEnvironment()->pathForResource(path);
    }
    // Stored before anything is read, so file() gives the resolved path even when no dictionary
    // comes of it, and a null string when the lookup finds nothing.
    mFile = path;
    if (path.isNull()) {
        return;
    }
    auto contents = KFRef<KFDictionary>::adopt(dictionaryWithPropertyListFile(path, true));
    if (contents) {
        restoreState(contents);
    }
}

void KGParticleEffect::setName(const KFString& name) {
    mName = name;
}

KFString KGParticleEffect::name() const {
    return mName;
}

void KGParticleEffect::setTag(s32 tag) {
    mTag = tag;
}

s32 KGParticleEffect::tag() const {
    return mTag;
}

// An effect is the root of its tree; its manager does not count as a parent.
KFObject* KGParticleEffect::parent() const {
    return nullptr;
}

// This is the live array, null until an emitter has been added. Changing it directly would bypass
// the links that addEmitter and removeEmitter maintain.
KFArray* KGParticleEffect::children() const {
    return mEmitters;
}

// Gives null for null and for an object of another class, which is how the child methods come to
// ignore both.
KGParticleEmitter* KGParticleEffect::emitterFromObject(KFObject* object) {
    return dynamic_cast<KGParticleEmitter*>(object);
}

void KGParticleEffect::addChild(KFObject* child) {
    if (KGParticleEmitter* emitter = emitterFromObject(child)) {
        addEmitter(emitter);
    }
}

u32 KGParticleEffect::indexOfChild(KFObject* child) const {
    return mEmitters ? mEmitters->indexOfObject(child) : KFNotFound;
}

// Above means later in the array. In [A, B, C], putting A above B asks for index 2, which
// insertEmitterAtIndex lowers to 1 once A is taken out, giving [B, A, C].
void KGParticleEffect::insertChildAbove(KFObject* child, KFObject* sibling) {
    KGParticleEmitter* emitter = emitterFromObject(child);
    u32 index = indexOfChild(sibling);
    if (emitter && index != KFNotFound) {
        insertEmitterAtIndex(emitter, index + 1);
    }
}

void KGParticleEffect::insertChildAtIndex(KFObject* child, u32 index) {
    if (KGParticleEmitter* emitter = emitterFromObject(child)) {
        insertEmitterAtIndex(emitter, index);
    }
}

// The child takes the sibling's index and the sibling moves up by one: in [A, B, C], putting C
// below B gives [A, C, B].
void KGParticleEffect::insertChildBelow(KFObject* child, KFObject* sibling) {
    KGParticleEmitter* emitter = emitterFromObject(child);
    u32 index = indexOfChild(sibling);
    if (emitter && index != KFNotFound) {
        insertEmitterAtIndex(emitter, index);
    }
}

void KGParticleEffect::removeAllChildren() {
    removeAllEmitters();
}

// Unless both objects are emitters, nothing is replaced.
void KGParticleEffect::replaceChild(KFObject* oldChild, KFObject* newChild) {
    KGParticleEmitter* oldEmitter = emitterFromObject(oldChild);
    KGParticleEmitter* newEmitter = emitterFromObject(newChild);
    if (oldEmitter && newEmitter) {
        replaceEmitter(oldEmitter, newEmitter);
    }
}

KFString KGParticleEffect::className() const {
    return "KGParticleEffect";
}

// Without "emitters" nothing changes; otherwise the emitters are rebuilt from the array,
// skipping elements that are not dictionaries.
void KGParticleEffect::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    KFObject* value = state->objectForKey("emitters");
    if (!value) {
        return;
    }
    // Clearing comes before the type check, so an "emitters" value that is not an array leaves the
    // effect empty.
    removeAllEmitters();
    if (value->objectType() != KFObjectTypeArray) {
        return;
    }
    KFArray* list = static_cast<KFArray*>(value);
    u32 count = list->count();
    for (u32 i = 0; i < count; ++i) {
        KFObject* element = list->objectAtIndex(i);
        if (!element || element->objectType() != KFObjectTypeDictionary) {
            continue;
        }
        // The adopted reference keeps the new emitter alive until the array holds it, and is
        // dropped at the end of the statement.
        addEmitter(KFRef<KGParticleEmitter>::adopt(new KGParticleEmitter(static_cast<KFDictionary*>(element))));
    }
}

KFDictionary KGParticleEffect::stateDictionary() const {
    KFDictionary state = KFObject::stateDictionary();
    // Without an array no "emitters" key is written, and restoring such a state leaves the
    // emitters alone. An array that has been emptied is written as an empty list, which clears
    // them on restoring.
    if (!mEmitters) {
        return state;
    }
    u32 count = mEmitters->count();
    auto list = KFRef<KFArray>::adopt(new KFArray(count));
    for (u32 i = 0; i < count; ++i) {
        // The emitter's dictionary is returned by value and would end with this statement, so the
        // array is given a copy.
        list->addObject(KFRef<KFObject>::adopt(mEmitters->objectAtIndex(i)->stateDictionary().copy()));
    }
    state.setObjectForKey(list, KFString("emitters"));
    return state;
}

KFString KGParticleEffect::file() const {
    return mFile;
}

// KGParticle reads the position only when a particle starts, so those already in flight stay where
// they are.
void KGParticleEffect::setPosition(KFVector3 position) {
    mPosition = position;
}

KFVector3 KGParticleEffect::position() const {
    return mPosition;
}

void KGParticleEffect::setAuxiliaryVector(KFVector3 vector) {
    mAuxiliaryVector = vector;
}

KFVector3 KGParticleEffect::auxiliaryVector() const {
    return mAuxiliaryVector;
}

// KGParticle begins its matrix with this at every draw, so a change also moves particles already
// in flight.
void KGParticleEffect::setTransform(const KFMatrix& transform) {
    mTransform = transform;
}

KFMatrix KGParticleEffect::transform() const {
    return mTransform;
}

KGParticleManager* KGParticleEffect::manager() const {
    return mManager;
}

KFArray* KGParticleEffect::emitters() const {
    return mEmitters;
}

// Only the adding methods call this; the others test mEmitters, so that looking at an effect does
// not create an array.
KFArray* KGParticleEffect::emitterArray() {
    if (!mEmitters) {
        mEmitters.resetAdopting(new KFArray());
    }
    return mEmitters;
}

// The count is of extra runs: 0 plays once, 2 plays three times and a negative value repeats
// without end. update counts it down, so repeatCount() tells what is left.
void KGParticleEffect::setRepeatCount(s32 count) {
    mRepeatCount = count;
}

s32 KGParticleEffect::repeatCount() const {
    return mRepeatCount;
}

// One active emitter is enough, and the search stops there.
bool KGParticleEffect::isEmitting() const {
    if (!mEmitters) {
        return false;
    }
    u32 count = mEmitters->count();
    for (u32 i = 0; i < count; ++i) {
        if (static_cast<KGParticleEmitter*>(mEmitters->objectAtIndex(i))->isActive()) {
            return true;
        }
    }
    return false;
}

// An emitter belongs to one effect at most, once: one that already has an effect leaves it
// first, so it is never stepped twice per update nor unlinked by an effect it has left.
void KGParticleEffect::addEmitter(KGParticleEmitter* emitter) {
    if (!emitter) {
        return;
    }
    // Leaving its old effect may let go of its last owner.
    KFRef<KGParticleEmitter> held(emitter);
    // Leaving first also covers an emitter already in this effect: it moves to the end instead of
    // being listed twice. The link is set last because removeEmitter clears it.
    emitter->removeFromEffect();
    emitterArray()->addObject(emitter);
    emitter->setEffect(this);
}

void KGParticleEffect::insertEmitterAtIndex(KGParticleEmitter* emitter, u32 index) {
    if (!emitter) {
        return;
    }
    // Taking the emitter out first moves every later emitter down by one.
    if (emitter->effect() == this && mEmitters) {
        u32 current = mEmitters->indexOfObject(emitter);
        // Moving A to index 3 in [A, B, C] becomes index 2 of [B, C], which is the end. An emitter
        // at or after the index shifts nothing before it, so the index stands.
        if (current != KFNotFound && current < index) {
            index--;
        }
    }
    // Leaving its old effect may let go of its last owner.
    KFRef<KGParticleEmitter> held(emitter);
    emitter->removeFromEffect();
    KFArray* list = emitterArray();
    u32 count = list->count();
    // An index equal to the count appends. By now the emitter has left its former effect, and a
    // larger index links it to none.
    if (index <= count) {
        if (index < count) {
            list->insertObjectAtIndex(emitter, index);
        } else {
            list->addObject(emitter);
        }
        emitter->setEffect(this);
    }
}

void KGParticleEffect::replaceEmitter(KGParticleEmitter* oldEmitter, KGParticleEmitter* newEmitter) {
    if (!mEmitters || !oldEmitter || !newEmitter) {
        return;
    }
    // The index has to be read while the old emitter is still listed. In [A, B, C], replacing C
    // with A finds 2, leaves [A, B], and the insertion then corrects the index to give [B, A].
    u32 index = mEmitters->indexOfObject(oldEmitter);
    if (index == KFNotFound) {
        return;
    }
    oldEmitter->removeFromEffect();
    insertEmitterAtIndex(newEmitter, index);
}

// The link is cleared before the array lets go: that may be the emitter's last reference.
void KGParticleEffect::removeEmitter(KGParticleEmitter* emitter) {
    // An emitter of another effect is left alone, so its link stays intact.
    if (!emitter || emitter->effect() != this || !mEmitters) {
        return;
    }
    emitter->setEffect(nullptr);
    mEmitters->removeObject(emitter);
}

void KGParticleEffect::removeAllEmitters() {
    if (!mEmitters) {
        return;
    }
    u32 count = mEmitters->count();
    // All links are cleared while the array still holds the emitters, so one that lives on through
    // another owner does not point back here. The emptied array itself is kept.
    for (u32 i = 0; i < count; ++i) {
        static_cast<KGParticleEmitter*>(mEmitters->objectAtIndex(i))->setEffect(nullptr);
    }
    mEmitters->removeAllObjects();
}

// Resets the emitters only; the repeat count is update's to change.
void KGParticleEffect::restart() {
    if (!mEmitters) {
        return;
    }
    u32 count = mEmitters->count();
    for (u32 i = 0; i < count; ++i) {
        static_cast<KGParticleEmitter*>(mEmitters->objectAtIndex(i))->reset();
    }
}

bool KGParticleEffect::update(float seconds) {
    if (!mEmitters) {
        return false;
    }
    bool alive = false;
    u32 count = mEmitters->count();
    for (u32 i = 0; i < count; ++i) {
        // There is no early exit here, unlike in isEmitting: each emitter must receive the elapsed
        // time even when an earlier one is alive.
        if (static_cast<KGParticleEmitter*>(mEmitters->objectAtIndex(i))->update(seconds)) {
            alive = true;
        }
    }
    // The last emitter has finished with repeats left. The restarted emitters are not stepped
    // until the next update, and true tells the caller that the effect goes on.
    if (!alive && mRepeatCount != 0) {
        restart();
        // A negative count stays as it is: it restarts without end and never wraps round.
        if (mRepeatCount > 0) {
            mRepeatCount--;
        }
        return true;
    }
    return alive;
}

KGParticleEffect::~KGParticleEffect() {
    // Particles retain their emitter, which can therefore outlive the effect. With the link
    // cleared, KGParticle finds no effect and draws with the identity matrix as its base.
    removeAllEmitters();
}
