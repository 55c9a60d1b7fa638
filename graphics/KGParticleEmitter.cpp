/*
 * Turns elapsed time into bursts of particles for one emitter, and reads and writes that emitter's
 * settings as a dictionary. Each update counts down a delay, then a duration and the time to the
 * next burst; a due burst takes particles from the effect's manager and hands each one this
 * emitter. Three clocks and an emitted count hold the running state, and they are redrawn from the
 * settings after a dictionary is read or an emission setting changes. Key frames live in one owned
 * array that moves when its length changes.
 */
#include "graphics/KGParticleEmitter.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "foundation/KFArray.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFNumber.h"
#include "graphics/KGMaterial.h"
#include "graphics/KGParticle.h"
#include "graphics/KGParticleEffect.h"
#include "graphics/KGParticleManager.h"
#include "foundation/KFRandomGenerator.h"

// The duration an emitter read from a file with no positive duration counts down from:
// large enough never to run out.
static const float KGUnlimitedDuration = 2147483648.0f;

// Effects and emitters are also made by the interface loader's worker threads.
static std::atomic<u32> sEmitterCounter{0};

float particleRandomUnit() {
    return KFRandomGenerator::unitValue((u32)rand());
}

// Maps the unit value linearly: 0 gives -1, 0.5 gives 0 and 1 gives 1.
float particleRandomSigned() {
    return 2.0f * particleRandomUnit() - 1.0f;
}

// 1 ÷ (rate + variation × r): a rate of 0 never bursts, so the interval is infinite
// rather than the result of a division by zero.
static float emissionInterval(float rate, float variation) {
    // The variation is one-sided, so it is added to the rate and never centred on it. A rate of 4
    // with a variation of 2 and a draw of 0.5 gives 5 bursts per second, an interval of 0.2
    // seconds.
    float perSecond = rate + variation * particleRandomUnit();
    if (perSecond == 0.0f) {
        // An infinite wait stays infinite when a step is subtracted from it, so update keeps
        // returning before its burst until the timing is redrawn.
        return INFINITY;
    }
    return 1.0f / perSecond;
}

// Files hold counts as any number; a float beyond the integer range saturates instead of
// being converted with undefined behaviour.
static s32 truncatedInt(float value) {
    // NaN is the one value that differs from itself. It has to be caught first, because both range
    // tests below are false for it and it would reach the cast.
    if (!(value == value)) {
        return 0;
    }
    // As a float this limit rounds up to 2147483648, so the test catches exactly the values an s32
    // cannot hold. The next float below it, 2147483520, still converts normally.
    if (value >= 2147483647.0f) {
        return 2147483647;
    }
    if (value <= -2147483648.0f) {
        // Written as a subtraction because 2147483648 does not fit an int, so negating that
        // literal would not be an int expression.
        return -2147483647 - 1;
    }
    return (s32)value;
}

// Leaves the output untouched when the key is absent, which is how a missing key keeps a setting's
// current value. The result tells the caller whether the output was written.
static bool readFloat(KFDictionary* state, const char* key, float* out) {
    KFObject* value = state->objectForKey(key);
    if (!value) {
        return false;
    }
    *out = value->floatValue();
    return true;
}

// Counts travel through a float, in which whole numbers up to 16777216 are exact. Fractions are
// cut towards zero, so 2.7 becomes 2 and -2.7 becomes -2.
static void readInt(KFDictionary* state, const char* key, s32* out) {
    float value;
    if (readFloat(state, key, &value)) {
        *out = truncatedInt(value);
    }
}

// True means the key held a dictionary, even one describing a zero vector. Key-frame reading
// relies on that difference to decide whether rotation or scale is in use.
static bool readVector(KFDictionary* state, const char* key, KFVector3* out) {
    KFDictionary* dictionary = dictionaryValueForKey(state, key);
    if (!dictionary) {
        return false;
    }
    *out = vector3FromDictionary(dictionary);
    return true;
}

static bool readColor(KFDictionary* state, const char* key, KFColor* out) {
    KFDictionary* dictionary = dictionaryValueForKey(state, key);
    if (!dictionary) {
        return false;
    }
    *out = colorFromDictionary(dictionary);
    return true;
}

// Stores an object the caller made and gives up the caller's reference.
static void setOwnedObject(KFDictionary& dictionary, const char* key, KFObject* object) {
    // Adopting takes over the reference the object was created with instead of adding another.
    // Pass only objects the caller owns; a borrowed one would lose a reference that belongs to
    // someone else.
    dictionary.setObjectForKey(KFRef<KFObject>::adopt(object), KFString(key));
}

static void setFloatNumber(KFDictionary& dictionary, const char* key, float value) {
    setOwnedObject(dictionary, key, new KFNumber(value));
}

static void setSignedNumber(KFDictionary& dictionary, const char* key, s32 value) {
    setOwnedObject(dictionary, key, new KFNumber((int)value));
}

// Burst counts are stored unsigned; a negative one keeps its sign so that it reads back as
// itself instead of as four billion.
static void setBurstNumber(KFDictionary& dictionary, const char* key, s32 value) {
    if (value < 0) {
        setSignedNumber(dictionary, key, value);
    } else {
        setOwnedObject(dictionary, key, new KFNumber((unsigned int)value));
    }
}

// A type outside the enumeration is written as "point". This matches typeFromName, which reads an
// unknown name as a point, so the two functions must gain new types together.
static const char* typeName(u32 type) {
    switch (type) {
    case KGParticleEmitterTypeRegion:
        return "region";
    case KGParticleEmitterTypeSphere:
        return "sphere";
    default:
        return "point";
    }
}

static u32 typeFromName(const KFString& name) {
    if (name.isEqualToCString("region")) {
        return KGParticleEmitterTypeRegion;
    }
    if (name.isEqualToCString("sphere")) {
        return KGParticleEmitterTypeSphere;
    }
    return KGParticleEmitterTypePoint;
}

// The counter only has to give different numbers to emitters made at the same time, so relaxed
// ordering is enough. The time to the next emission starts at 0, so an emitter built without a
// dictionary bursts on its first update with a positive step.
KGParticleEmitter::KGParticleEmitter(KFDictionary* dictionary)
    : mName(KFString::stringWithFormat("emitter-%u", sEmitterCounter.fetch_add(1, std::memory_order_relaxed))),
      mTag(0), mEffect(nullptr),
      mEmittedCount(0), mDelayRemaining(0.0f), mDurationRemaining(KGUnlimitedDuration),
      mTimeToNextEmission(0.0f) {
    // The default material is set before the dictionary is read, since restoreState replaces it
    // only when there is a "material" entry.
    setMaterial(KGMaterial::materialWithBlendModes(nullptr, 1, 5));
    if (dictionary) {
        restoreState(dictionary);
    }
}

void KGParticleEmitter::setName(const KFString& name) {
    mName = name;
}

KFString KGParticleEmitter::name() const {
    return mName;
}

void KGParticleEmitter::setTag(s32 tag) {
    mTag = tag;
}

s32 KGParticleEmitter::tag() const {
    return mTag;
}

// The link is a plain pointer that does not keep the effect alive, and it is null while the
// emitter belongs to no effect.
KFObject* KGParticleEmitter::parent() const {
    return mEffect;
}

KFArray* KGParticleEmitter::children() const {
    return nullptr;
}

void KGParticleEmitter::removeFromParent() {
    removeFromEffect();
}

KFString KGParticleEmitter::className() const {
    return "KGParticleEmitter";
}

// Reading: every key is optional and a missing one keeps the current value.
void KGParticleEmitter::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    KFObject* type = state->objectForKey("type");
    // A value that is not a string is ignored and keeps the current type, whereas a string with an
    // unknown name selects a point.
    if (type && type->objectType() == KFObjectTypeString) {
        mSettings.type = typeFromName(*static_cast<KFString*>(type));
    }
    if (KFDictionary* material = dictionaryValueForKey(state, "material")) {
        setMaterial(KGMaterial::materialForDictionary(material));
    }
    if (KFDictionary* cellSize = dictionaryValueForKey(state, "animationCellSize")) {
        mSettings.animationCellSize = sizeFromDictionary(cellSize);
    }
    readInt(state, "animationCellXCount", &mSettings.animationCellXCount);
    readInt(state, "animationCellYCount", &mSettings.animationCellYCount);
    readVector(state, "position", &mSettings.position);
    readVector(state, "size", &mSettings.size);
    // The emission fields are written directly, not through their setters. Each setter would
    // redraw the timing and clear the emitted count; here the timing is drawn once, after the last
    // key is read.
    readFloat(state, "emissionDelay", &mSettings.emissionDelay);
    readFloat(state, "emissionDelayVariation", &mSettings.emissionDelayVariation);
    readFloat(state, "emissionDuration", &mSettings.emissionDuration);
    readFloat(state, "emissionDurationVariation", &mSettings.emissionDurationVariation);
    readInt(state, "emissionCap", &mSettings.emissionCap);
    readFloat(state, "emissionRate", &mSettings.emissionRate);
    readFloat(state, "emissionRateVariation", &mSettings.emissionRateVariation);
    readInt(state, "emissionBurst", &mSettings.emissionBurst);
    readInt(state, "emissionBurstVariation", &mSettings.emissionBurstVariation);
    readVector(state, "direction", &mSettings.direction);
    readVector(state, "directionVariation", &mSettings.directionVariation);
    readFloat(state, "gravity", &mSettings.gravity);
    readKeyFrames(state);
    // Must follow all the reads above, because it computes the clocks from the stored delay,
    // duration and rate.
    computeTimingAfterReading();
}

// Each record starts from zero, so a missing key leaves 0; the flags only ever get set.
void KGParticleEmitter::readKeyFrames(KFDictionary* state) {
    KFObject* value = state->objectForKey("keyFrames");
    if (!value || value->objectType() != KFObjectTypeArray) {
        return;
    }
    KFArray* frames = static_cast<KFArray*>(value);
    u32 count = frames->count();
    // Uses the bare resize instead of setKeyFrameCount, which would give the first new record
    // neutral values and turn on the scale and colour flags before any key was seen. An empty
    // array frees the existing frames.
    resizeKeyFrames(count);
    // The resize keeps old records, and does nothing at all when the count is unchanged, so they
    // are cleared here. Otherwise a key missing from the new frames would show the previous value.
    for (u32 i = 0; i < count; ++i) {
        mSettings.keyFrames[i] = KGParticleKeyFrame();
    }
    for (u32 i = 0; i < count; ++i) {
        KFObject* element = frames->objectAtIndex(i);
        if (!element || element->objectType() != KFObjectTypeDictionary) {
            // The skipped element still occupies its index as a zeroed record, so the frames after
            // it keep their places.
            continue;
        }
        KFDictionary* frame = static_cast<KFDictionary*>(element);
        KGParticleKeyFrame& record = mSettings.keyFrames[i];
        readFloat(frame, "speed", &record.speed);
        readFloat(frame, "speedVariation", &record.speedVariation);
        // The presence of the key turns the flag on, not its value: a rotation of zero still
        // counts as having rotation.
        if (readVector(frame, "rotation", &record.rotation)) {
            mSettings.hasRotation = true;
        }
        if (readVector(frame, "rotationVariation", &record.rotationVariation)) {
            mSettings.hasRotation = true;
        }
        if (readVector(frame, "scale", &record.scale)) {
            mSettings.hasScale = true;
        }
        if (readVector(frame, "scaleVariation", &record.scaleVariation)) {
            mSettings.hasScale = true;
        }
        if (KFDictionary* range = dictionaryValueForKey(frame, "animationFrameRange")) {
            record.animationFrameRange = rangeFromDictionary(range);
        }
        readFloat(frame, "animationRepeatCount", &record.animationRepeatCount);
        if (readColor(frame, "color", &record.color)) {
            mSettings.hasColor = true;
        }
        if (readColor(frame, "colorVariation", &record.colorVariation)) {
            mSettings.hasColor = true;
        }
        readFloat(frame, "duration", &record.duration);
        readFloat(frame, "durationVariation", &record.durationVariation);
    }
}

// Unlike reset, a duration of 0 or less read from a file means unlimited, and the emitted
// count is kept.
void KGParticleEmitter::computeTimingAfterReading() {
    mDelayRemaining = mSettings.emissionDelay + mSettings.emissionDelayVariation * particleRandomUnit();
    if (mSettings.emissionDuration <= 0.0f) {
        mDurationRemaining = KGUnlimitedDuration;
    } else {
        mDurationRemaining =
            mSettings.emissionDuration + mSettings.emissionDurationVariation * particleRandomUnit();
    }
    mTimeToNextEmission = emissionInterval(mSettings.emissionRate, mSettings.emissionRateVariation);
}

// Returns a new dictionary whose reference the caller must adopt. The keys have to match those in
// readKeyFrames, since a key spelt differently there would be read as missing and leave 0.
static KFDictionary* keyFrameDictionary(const KGParticleKeyFrame& frame) {
    KFDictionary* dictionary = new KFDictionary(16);
    setFloatNumber(*dictionary, "speed", frame.speed);
    setFloatNumber(*dictionary, "speedVariation", frame.speedVariation);
    setOwnedObject(*dictionary, "rotation", dictionaryWithVector3(frame.rotation));
    setOwnedObject(*dictionary, "rotationVariation", dictionaryWithVector3(frame.rotationVariation));
    setOwnedObject(*dictionary, "scale", dictionaryWithVector3(frame.scale));
    setOwnedObject(*dictionary, "scaleVariation", dictionaryWithVector3(frame.scaleVariation));
    setOwnedObject(*dictionary, "animationFrameRange", dictionaryFromRange(frame.animationFrameRange));
    setFloatNumber(*dictionary, "animationRepeatCount", frame.animationRepeatCount);
    setOwnedObject(*dictionary, "color", dictionaryWithColor(frame.color));
    setOwnedObject(*dictionary, "colorVariation", dictionaryWithColor(frame.colorVariation));
    setFloatNumber(*dictionary, "duration", frame.duration);
    setFloatNumber(*dictionary, "durationVariation", frame.durationVariation);
    return dictionary;
}

// Writing stores every key, whatever its value, so a file always says everything.
KFDictionary KGParticleEmitter::stateDictionary() const {
    KFDictionary state = KFObject::stateDictionary();
    // This call takes the value first and the key second, the reverse of the helpers used below.
    state.setStringForKey("KGParticleEmitter", "class");
    state.setStringForKey(typeName(mSettings.type), "type");
    if (mSettings.material) {
        // The material's state is returned by value, so a separate copy is made for the dictionary
        // to own.
        setOwnedObject(state, "material", mSettings.material->stateDictionary().copy());
    }
    setOwnedObject(state, "animationCellSize", dictionaryWithSize(mSettings.animationCellSize));
    setSignedNumber(state, "animationCellXCount", mSettings.animationCellXCount);
    setSignedNumber(state, "animationCellYCount", mSettings.animationCellYCount);
    setOwnedObject(state, "position", dictionaryWithVector3(mSettings.position));
    setOwnedObject(state, "size", dictionaryWithVector3(mSettings.size));
    setFloatNumber(state, "emissionDelay", mSettings.emissionDelay);
    setFloatNumber(state, "emissionDelayVariation", mSettings.emissionDelayVariation);
    setFloatNumber(state, "emissionDuration", mSettings.emissionDuration);
    setFloatNumber(state, "emissionDurationVariation", mSettings.emissionDurationVariation);
    setSignedNumber(state, "emissionCap", mSettings.emissionCap);
    setFloatNumber(state, "emissionRate", mSettings.emissionRate);
    setFloatNumber(state, "emissionRateVariation", mSettings.emissionRateVariation);
    setBurstNumber(state, "emissionBurst", mSettings.emissionBurst);
    setBurstNumber(state, "emissionBurstVariation", mSettings.emissionBurstVariation);
    setOwnedObject(state, "direction", dictionaryWithVector3(mSettings.direction));
    setOwnedObject(state, "directionVariation", dictionaryWithVector3(mSettings.directionVariation));
    setFloatNumber(state, "gravity", mSettings.gravity);
    KFArray* frames = new KFArray(mSettings.keyFrameCount);
    for (u32 i = 0; i < mSettings.keyFrameCount; ++i) {
        // The temporary reference adopts the new dictionary and drops its hold after the call,
        // leaving the array as its owner.
        frames->addObject(KFRef<KFDictionary>::adopt(keyFrameDictionary(mSettings.keyFrames[i])));
    }
    setOwnedObject(state, "keyFrames", frames);
    return state;
}

// The plain settings: stored and read back, nothing else.
#define KG_SETTING_ACCESSORS(Setter, Getter, Type, field)                                                    \
    void KGParticleEmitter::Setter(Type value) {                                                             \
        mSettings.field = value;                                                                             \
    }                                                                                                        \
    Type KGParticleEmitter::Getter() const {                                                                 \
        return mSettings.field;                                                                              \
    }

// These setters leave the clocks and the emitted count alone, so they can be used while the
// emitter runs without restarting it.
KG_SETTING_ACCESSORS(setPosition, position, KFVector3, position)
KG_SETTING_ACCESSORS(setType, type, u32, type)
KG_SETTING_ACCESSORS(setAnimationCellSize, animationCellSize, KFSize, animationCellSize)
KG_SETTING_ACCESSORS(setAnimationCellXCount, animationCellXCount, s32, animationCellXCount)
KG_SETTING_ACCESSORS(setAnimationCellYCount, animationCellYCount, s32, animationCellYCount)
KG_SETTING_ACCESSORS(setSize, size, KFVector3, size)
KG_SETTING_ACCESSORS(setDirection, direction, KFVector3, direction)
KG_SETTING_ACCESSORS(setDirectionVariation, directionVariation, KFVector3, directionVariation)
KG_SETTING_ACCESSORS(setGravity, gravity, float, gravity)

#undef KG_SETTING_ACCESSORS

void KGParticleEmitter::setMaterial(KGMaterial* material) {
    mSettings.material = material;
}

KGMaterial* KGParticleEmitter::material() const {
    return mSettings.material;
}

// The emission settings share one shape: every setter restarts the timing, so a change
// takes effect from a clean start instead of half-way through the old timing.
#define KG_EMISSION_ACCESSORS(Setter, Getter, Type, field)                                                   \
    void KGParticleEmitter::Setter(Type value) {                                                             \
        mSettings.field = value;                                                                             \
        reset();                                                                                             \
    }                                                                                                        \
    Type KGParticleEmitter::Getter() const {                                                                 \
        return mSettings.field;                                                                              \
    }

// Setting several of these in a row redraws the timing each time, and only the last draw remains.
// The emitted count also returns to 0, so changing one of them during a run makes the whole cap
// available again.
KG_EMISSION_ACCESSORS(setEmissionDelay, emissionDelay, float, emissionDelay)
KG_EMISSION_ACCESSORS(setEmissionDelayVariation, emissionDelayVariation, float, emissionDelayVariation)
KG_EMISSION_ACCESSORS(setEmissionDuration, emissionDuration, float, emissionDuration)
KG_EMISSION_ACCESSORS(setEmissionDurationVariation, emissionDurationVariation, float,
                      emissionDurationVariation)
KG_EMISSION_ACCESSORS(setEmissionCap, emissionCap, s32, emissionCap)
KG_EMISSION_ACCESSORS(setEmissionRate, emissionRate, float, emissionRate)
KG_EMISSION_ACCESSORS(setEmissionRateVariation, emissionRateVariation, float, emissionRateVariation)
KG_EMISSION_ACCESSORS(setEmissionBurst, emissionBurst, s32, emissionBurst)
KG_EMISSION_ACCESSORS(setEmissionBurstVariation, emissionBurstVariation, s32, emissionBurstVariation)

#undef KG_EMISSION_ACCESSORS

void KGParticleEmitter::resizeKeyFrames(u32 count) {
    if (count == mSettings.keyFrameCount) {
        return;
    }
    KGParticleKeyFrame* frames = nullptr;
    if (count > 0) {
        // The trailing parentheses zero the new records, so those beyond the copied ones start at
        // 0. Growing from 2 to 5 copies records 0 and 1 and leaves 2 to 4 zeroed.
        frames = new KGParticleKeyFrame[count]();
        u32 kept = count < mSettings.keyFrameCount ? count : mSettings.keyFrameCount;
        for (u32 i = 0; i < kept; ++i) {
            frames[i] = mSettings.keyFrames[i];
        }
    }
    // The old array is freed only after its records have been copied. Pointers obtained from
    // keyFrame or through settings() before this point are no longer valid.
    delete[] mSettings.keyFrames;
    mSettings.keyFrames = frames;
    mSettings.keyFrameCount = count;
}

void KGParticleEmitter::setKeyFrameCount(u32 count) {
    u32 previous = mSettings.keyFrameCount;
    if (count == previous) {
        return;
    }
    resizeKeyFrames(count);
    // Only growth fills in a record. Going from 1 to 3 makes record 1 neutral and leaves record 2
    // zeroed, while shrinking just cuts off the end and leaves the flags as they are.
    if (count > previous) {
        KGParticleKeyFrame& first = mSettings.keyFrames[previous];
        first.scale = KFMakeVector3(1.0f, 1.0f, 1.0f);
        first.color = KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f);
        first.duration = 1.0f;
        first.animationFrameRange = KFMakeRange(0, 1);
        mSettings.hasScale = true;
        mSettings.hasColor = true;
    }
}

u32 KGParticleEmitter::keyFrameCount() const {
    return mSettings.keyFrameCount;
}

KGParticleEffect* KGParticleEmitter::effect() const {
    return mEffect;
}

// This is a live reference, not a snapshot: later setter calls show through it, and its key-frame
// pointer is replaced when the count changes.
const KGParticleEmitterSettings& KGParticleEmitter::settings() const {
    return mSettings;
}

// A stored duration of 0 keeps the emitter active whatever the clocks say. Otherwise it stays
// active while delay or duration is left; the cap plays no part, so reaching it does not end the
// emitter.
bool KGParticleEmitter::isActive() const {
    return mSettings.emissionDuration == 0.0f || mDelayRemaining > 0.0f || mDurationRemaining > 0.0f;
}

// The test also covers an emitter without key frames, where the count is 0 and the array is null.
// The accessors below depend on the null result to skip the write or return a zero value.
KGParticleKeyFrame* KGParticleEmitter::keyFrame(u32 index) const {
    return index < mSettings.keyFrameCount ? &mSettings.keyFrames[index] : nullptr;
}

// The key-frame accessors share one shape: write or read one field of an existing record.
#define KG_KEY_FRAME_ACCESSORS(Setter, Getter, Type, field)                                                  \
    void KGParticleEmitter::Setter(u32 index, Type value) {                                                  \
        if (KGParticleKeyFrame* frame = keyFrame(index)) {                                                   \
            frame->field = value;                                                                            \
        }                                                                                                    \
    }                                                                                                        \
    Type KGParticleEmitter::Getter(u32 index) const {                                                        \
        KGParticleKeyFrame* frame = keyFrame(index);                                                         \
        return frame ? frame->field : Type();                                                                \
    }

// The setters write only to records that exist, so the key-frame count has to be raised before its
// frames are filled in.
KG_KEY_FRAME_ACCESSORS(setKeyFrameDuration, keyFrameDuration, float, duration)
KG_KEY_FRAME_ACCESSORS(setKeyFrameDurationVariation, keyFrameDurationVariation, float, durationVariation)
KG_KEY_FRAME_ACCESSORS(setKeyFrameSpeed, keyFrameSpeed, float, speed)
KG_KEY_FRAME_ACCESSORS(setKeyFrameSpeedVariation, keyFrameSpeedVariation, float, speedVariation)
KG_KEY_FRAME_ACCESSORS(setKeyFrameRotation, keyFrameRotation, KFVector3, rotation)
KG_KEY_FRAME_ACCESSORS(setKeyFrameRotationVariation, keyFrameRotationVariation, KFVector3, rotationVariation)
KG_KEY_FRAME_ACCESSORS(setKeyFrameScale, keyFrameScale, KFVector3, scale)
KG_KEY_FRAME_ACCESSORS(setKeyFrameScaleVariation, keyFrameScaleVariation, KFVector3, scaleVariation)
KG_KEY_FRAME_ACCESSORS(setKeyFrameColor, keyFrameColor, KFColor, color)
KG_KEY_FRAME_ACCESSORS(setKeyFrameColorVariation, keyFrameColorVariation, KFColor, colorVariation)
KG_KEY_FRAME_ACCESSORS(setKeyFrameAnimationFrameRange, keyFrameAnimationFrameRange, KFRange,
                       animationFrameRange)
KG_KEY_FRAME_ACCESSORS(setKeyFrameAnimationRepeatCount, keyFrameAnimationRepeatCount, float,
                       animationRepeatCount)

#undef KG_KEY_FRAME_ACCESSORS

// The effect's removal may drop the last reference to this emitter, so nothing here
// touches the emitter after it.
void KGParticleEmitter::removeFromEffect() {
    if (mEffect) {
        mEffect->removeEmitter(this);
    }
}

// Variations only add to their base here, scaled by a fresh draw: a delay of 1 with a variation of
// 0.5 and a draw of 0.5 gives 1.25 seconds. Clearing the emitted count lets a capped emitter emit
// its full number again.
void KGParticleEmitter::reset() {
    mDelayRemaining = mSettings.emissionDelay + mSettings.emissionDelayVariation * particleRandomUnit();
    mDurationRemaining =
        mSettings.emissionDuration + mSettings.emissionDurationVariation * particleRandomUnit();
    mTimeToNextEmission = emissionInterval(mSettings.emissionRate, mSettings.emissionRateVariation);
    mEmittedCount = 0;
}

// The answer reflects the state at the start of the step. The step that uses up the duration can
// still burst and returns true; the false comes from the next call.
bool KGParticleEmitter::update(float seconds) {
    if (!isActive()) {
        return false;
    }
    // The step that ends the delay goes on to count its whole length below.
    if (mDelayRemaining > 0.0f) {
        mDelayRemaining -= seconds;
        // A delay that lands exactly on 0 still ends the step here, and emission begins with the
        // next one. With 0.25 left and a step of 0.5 the delay becomes -0.25, so this same step
        // carries on below.
        if (mDelayRemaining >= 0.0f) {
            return true;
        }
    }
    // Without this test a step of 0 would burst whenever the time to the next emission is 0, and a
    // negative step would lengthen the remaining duration.
    if (seconds <= 0.0f) {
        return true;
    }
    mDurationRemaining -= seconds;
    // With an interval of 0.5 and steps of 0.375, the first step leaves 0.125. The second finds
    // 0.125 not above 0.375, bursts, and sets the clock to 0.125 + 0.5 = 0.625.
    if (mTimeToNextEmission > seconds) {
        mTimeToNextEmission -= seconds;
        return true;
    }
    emitBurst();
    // The interval is added to what remained, not to what remained less this step: an
    // emitter bursts at most once per step however high its rate.
    mTimeToNextEmission += emissionInterval(mSettings.emissionRate, mSettings.emissionRateVariation);
    return true;
}

// The burst plus rand() modulo the variation's size; a negative variation takes that many
// away instead of adding four billion, and a burst never drops below nothing.
s32 KGParticleEmitter::burstSize() const {
    // Summed in 64 bits so that a large burst plus its variation cannot overflow before the limits
    // below are applied.
    s64 count = mSettings.emissionBurst;
    s32 variation = mSettings.emissionBurstVariation;
    if (variation > 0) {
        // The variation itself is never reached: a burst of 5 with a variation of 3 adds 0, 1 or 2
        // and gives 5 to 7.
        count += (u32)rand() % (u32)variation;
    } else if (variation < 0) {
        // Subtracting in unsigned arithmetic gives the size of a negative number even for the
        // lowest s32, which has no positive counterpart. A variation of -3 becomes 3, so a burst
        // of 5 gives 3 to 5.
        count -= (u32)rand() % (0u - (u32)variation);
    }
    if (count < 0) {
        return 0;
    }
    return count > 2147483647 ? 2147483647 : (s32)count;
}

void KGParticleEmitter::emitBurst() {
    s32 count = burstSize();
    // Without an effect or a manager the burst produces no particles but is still counted towards
    // the cap.
    KGParticleManager* manager = mEffect ? mEffect->manager() : nullptr;
    // Only a positive cap limits the emission.
    u32 cap = mSettings.emissionCap > 0 ? (u32)mSettings.emissionCap : 0xFFFFFFFFu;
    for (s32 i = 0; i < count; ++i) {
        // Tested with >= because reading a dictionary can lower the cap while keeping the count.
        // It also ensures that the subtraction for the remaining room below never goes under zero.
        if (mEmittedCount >= cap) {
            return;
        }
        KGParticle* particle = manager ? manager->acquireParticle() : nullptr;
        if (!particle) {
            // No particle comes for the rest of this burst either (the pool cannot refill
            // during it), so the rest are counted at once instead of one turn each.
            u64 remaining = (u64)(count - i);
            // With a cap of 10, a count of 7 and a burst of 5, suppose one particle is obtained
            // and the next is not. The count is then 8, 4 are left in the burst and there is room
            // for 2, so it ends at 10. Without a cap the same limit stops the count at its largest
            // value instead of wrapping.
            u64 room = cap - mEmittedCount;
            mEmittedCount += (u32)(remaining < room ? remaining : room);
            return;
        }
        particle->setEmitter(this);
        mEmittedCount++;
    }
}

KGParticleEmitter::~KGParticleEmitter() {
    // The settings hold the key frames as a raw pointer and have no destructor of their own to
    // free them, so the emitter does it. A copy of the settings structure shares this array and
    // must not free it or outlive it.
    delete[] mSettings.keyFrames;
    setMaterial(nullptr);
}
