/*
 * Carries a pooled particle through its life, from an emitter's settings to six vertices. Handing
 * it an emitter starts it: a random position and direction are drawn, then a start and an end
 * value for everything the first key frame animates. Each step advances the clock, enters the next
 * key frame when the current one has run out, and moves the particle. Drawing changes no state: it
 * blends the drawn pairs by the progress through the key frame into a matrix, a colour and a
 * texture cell. An emitter must be set before anything is drawn, since only stepping checks for
 * one.
 */
#include "graphics/KGParticle.h"

#include <cmath>

#include "graphics/KGParticleEffect.h"
#include "graphics/KGParticleEmitter.h"

// Starts with no emitter, so step returns false until setEmitter supplies one.
KGParticle::KGParticle(KGParticleManager* manager)
    : mManager(manager), mKeyFrameIndex(0), mTime(0.0f), mKeyFrameDuration(0.0f),
      mStartSpeed(0.0f), mEndSpeed(0.0f), mStartScale{1.0f, 1.0f, 1.0f}, mEndScale{1.0f, 1.0f, 1.0f},
      mStartColor{1.0f, 1.0f, 1.0f, 1.0f}, mEndColor{1.0f, 1.0f, 1.0f, 1.0f}, mAnimationFrameRange{0, 0},
      mAnimationRepeatCount(0.0f), mFallVelocity(0.0f), mList(nullptr), mNext(nullptr), mPrevious(nullptr) {}

// Setting the emitter the particle already has starts it again from the first key frame. Null only
// lets go of the emitter and leaves position and motion as they were, because start reads the
// emitter's settings.
void KGParticle::setEmitter(KGParticleEmitter* emitter) {
    mEmitter = emitter;
    if (mEmitter) {
        start();
    }
}

// A variation of 0 returns the value itself but still uses up one random draw.
static float signedVariation(float value, float variation) {
    return value + variation * particleRandomSigned();
}

// The components are drawn in separate statements because C++ leaves the order of evaluating
// function arguments open; this way x, y and z take their random numbers in a fixed order.
static KFVector3 signedVariation(KFVector3 value, KFVector3 variation) {
    float x = signedVariation(value.x, variation.x);
    float y = signedVariation(value.y, variation.y);
    float z = signedVariation(value.z, variation.z);
    return KFMakeVector3(x, y, z);
}

// Drawn in the fixed order r, g, b, a. The result may fall outside 0 to 1; colorByte limits it
// when the vertices are written.
static KFColor signedVariation(KFColor value, KFColor variation) {
    float r = signedVariation(value.r, variation.r);
    float g = signedVariation(value.g, variation.g);
    float b = signedVariation(value.b, variation.b);
    float a = signedVariation(value.a, variation.a);
    return KFMakeColor(r, g, b, a);
}

// An emitter outside any effect still starts its particles, at its own position, so that
// a reused particle never carries on with the motion of its previous life.
void KGParticle::start() {
    const KGParticleEmitterSettings& settings = mEmitter->settings();
    KGParticleEffect* effect = mEmitter->effect();
    KFVector3 origin = settings.position;
    // The effect's position is added once, here. Moving the effect later shifts new particles
    // only, whereas its transform is read at every draw and carries those already in flight.
    if (effect) {
        KFVector3 offset = effect->position();
        origin = KFMakeVector3(origin.x + offset.x, origin.y + offset.y, origin.z + offset.z);
    }
    switch (settings.type) {
    case KGParticleEmitterTypeRegion: {
        // The box of the emitter's size, centred on the origin.
        KFVector3 half =
            KFMakeVector3(settings.size.x * 0.5f, settings.size.y * 0.5f, settings.size.z * 0.5f);
        // A size.x of 100 gives a half of 50, so a random draw of 0.5 places the particle 25 to
        // the side of the origin.
        mPosition = signedVariation(origin, half);
        break;
    }
    case KGParticleEmitterTypeSphere: {
        // A point on the surface; size.x is the diameter.
        KFVector3 d = signedVariation(KFVector3(), KFMakeVector3(1.0f, 1.0f, 1.0f));
        float length = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
        // Three draws of exactly 0 have no direction to normalise. Skipping the division leaves d
        // at zero, and the particle starts at the centre.
        if (length > 0.0f) {
            d = KFMakeVector3(d.x / length, d.y / length, d.z / length);
        }
        // For size.x 40 the radius is 20: a draw of (0.3, 0, 0.4) has length 0.5, becomes (0.6, 0,
        // 0.8) and lands at an offset of (12, 0, 16).
        float radius = settings.size.x * 0.5f;
        mPosition = KFMakeVector3(origin.x + d.x * radius, origin.y + d.y * radius, origin.z + d.z * radius);
        break;
    }
    default:
        mPosition = origin;
        break;
    }
    // The direction is not normalised, so its length scales the speed: (0, 2, 0) at speed 10 moves
    // the particle 20 units a second.
    mDirection = signedVariation(settings.direction, settings.directionVariation);
    // Key frames do not touch the fall velocity, so a fall carries on from one to the next; a new
    // life has to clear it here.
    mFallVelocity = 0.0f;
    enterKeyFrame(0);
}

// One end of a key frame's interpolation; enterKeyFrame draws two of these, for the start and the
// end.
struct KGParticleFrameValues {
    float speed;
    KFVector3 rotation;
    KFVector3 scale;
    KFColor color;
};

// One draw of every value the emitter animates; what it does not animate stays neutral.
static KGParticleFrameValues drawFrameValues(const KGParticleEmitterSettings& settings,
                                             const KGParticleKeyFrame& frame) {
    KGParticleFrameValues values;
    values.speed = signedVariation(frame.speed, frame.speedVariation);
    values.rotation =
        settings.hasRotation ? signedVariation(frame.rotation, frame.rotationVariation) : KFVector3();
    values.scale = settings.hasScale ? signedVariation(frame.scale, frame.scaleVariation)
                                     : KFMakeVector3(1.0f, 1.0f, 1.0f);
    values.color = settings.hasColor ? signedVariation(frame.color, frame.colorVariation)
                                     : KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f);
    return values;
}

// An emitter without key frames gives still, unscaled, white particles that die at their
// first step; no index below zero is ever read.
void KGParticle::enterKeyFrame(u32 index) {
    mKeyFrameIndex = index;
    // The clock restarts at 0, and time beyond the previous key frame's end is not carried over: a
    // step from 0.95 to 1.05 in a key frame of length 1 begins the next at 0, not 0.05.
    mTime = 0.0f;
    mKeyFrameDuration = 0.0f;
    const KGParticleEmitterSettings& settings = mEmitter->settings();
    u32 count = settings.keyFrameCount;
    if (count == 0) {
        mStartSpeed = mEndSpeed = 0.0f;
        mStartRotation = mEndRotation = KFVector3();
        mStartScale = mEndScale = KFMakeVector3(1.0f, 1.0f, 1.0f);
        mStartColor = mEndColor = KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    // An index equal to the count means the last key frame is over. The duration then stays 0 and
    // the values come from the last frame, while step reports the end.
    if (index < count) {
        const KGParticleKeyFrame& frame = settings.keyFrames[index];
        // The variation can make the duration zero or negative; progress then gives 0, and the
        // next step of positive length moves on.
        mKeyFrameDuration = signedVariation(frame.duration, frame.durationVariation);
        mAnimationFrameRange = frame.animationFrameRange;
        mAnimationRepeatCount = frame.animationRepeatCount;
    }
    // With three key frames, index 0 blends frame 0 into frame 1, while index 2 uses frame 2 for
    // both ends.
    u32 last = count - 1;
    u32 startIndex = index < last ? index : last;
    u32 endIndex = index < last ? index + 1 : last;
    // Both ends are fresh draws. The previous key frame's end values are not reused, so the two
    // are sure to meet only where the variation is 0.
    KGParticleFrameValues start = drawFrameValues(settings, settings.keyFrames[startIndex]);
    KGParticleFrameValues end = drawFrameValues(settings, settings.keyFrames[endIndex]);
    mStartSpeed = start.speed;
    mEndSpeed = end.speed;
    mStartRotation = start.rotation;
    mEndRotation = end.rotation;
    mStartScale = start.scale;
    mEndScale = end.scale;
    mStartColor = start.color;
    mEndColor = end.color;
}

// A key frame of no length is over as soon as it starts: its values stay at their start
// instead of becoming the result of a division by zero.
float KGParticle::progress() const {
    return mKeyFrameDuration > 0.0f ? mTime / mKeyFrameDuration : 0.0f;
}

bool KGParticle::step(float seconds, bool bounce, float floor) {
    if (!mEmitter) {
        return false;
    }
    const KGParticleEmitterSettings& settings = mEmitter->settings();
    mTime += seconds;
    // The comparison is strict, so a step that lands exactly on the duration still shows progress
    // 1. Anything later resets the clock, which keeps progress from exceeding 1.
    if (mTime > mKeyFrameDuration) {
        enterKeyFrame(mKeyFrameIndex + 1);
    }
    u32 count = settings.keyFrameCount;
    float speed = mStartSpeed;
    // The last key frame keeps its start speed, although rotation, scale and colour still blend
    // between its two draws. Earlier ones blend the speed too: from 10 to 20 at progress 0.25 it
    // is 12.5.
    if (mKeyFrameIndex + 1 < count) {
        speed += progress() * (mEndSpeed - mStartSpeed);
    }
    float distance = speed * seconds;
    mPosition.x += mDirection.x * distance;
    mPosition.z += mDirection.z * distance;
    // Gravity changes the velocity before the velocity moves the particle: from rest, gravity 100
    // over 0.1 seconds gives a velocity of 10 and a drop of 1 in this same step.
    mFallVelocity += settings.gravity * seconds;
    mPosition.y += mDirection.y * distance + mFallVelocity * seconds;
    // y grows downward: a particle falling past the floor is mirrored back above it and
    // bounces up at half its speed.
    if (bounce && mFallVelocity > 0.0f && mPosition.y > floor) {
        // With the floor at 100, a y of 104 becomes 96 and a fall velocity of 40 becomes -20. Only
        // the fall is reversed; the y part of the direction keeps pushing the same way.
        mPosition.y = floor - (mPosition.y - floor);
        mFallVelocity *= -0.5f;
    }
    // The particle has already been moved when this turns false, which happens in the step that
    // leaves the last key frame.
    return mKeyFrameIndex < count;
}

static float interpolate(float from, float to, float progress) {
    return from + progress * (to - from);
}

KFMatrix KGParticle::quadMatrix(float progress) const {
    const KGParticleEmitterSettings& settings = mEmitter->settings();
    KGParticleEffect* effect = mEmitter->effect();
    // Matrix products do not commute, so the order of transform, translation, rotations about x, y
    // and z, and scale is part of the result.
    KFMatrix matrix = effect ? effect->transform() : KFMatrixIdentity;
    matrix = matrixTranslate(matrix, mPosition.x, mPosition.y, mPosition.z);
    if (settings.hasRotation) {
        float x = interpolate(mStartRotation.x, mEndRotation.x, progress);
        float y = interpolate(mStartRotation.y, mEndRotation.y, progress);
        float z = interpolate(mStartRotation.z, mEndRotation.z, progress);
        if (x != 0.0f) {
            matrix = matrixRotate(matrix, x, 1.0f, 0.0f, 0.0f);
        }
        if (y != 0.0f) {
            matrix = matrixRotate(matrix, y, 0.0f, 1.0f, 0.0f);
        }
        if (z != 0.0f) {
            matrix = matrixRotate(matrix, z, 0.0f, 0.0f, 1.0f);
        }
    }
    if (settings.hasScale) {
        matrix = matrixScale(matrix, interpolate(mStartScale.x, mEndScale.x, progress),
                             interpolate(mStartScale.y, mEndScale.y, progress),
                             interpolate(mStartScale.z, mEndScale.z, progress));
    }
    return matrix;
}

KFColor KGParticle::quadColor(float progress) const {
    if (!mEmitter->settings().hasColor) {
        return KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    return KFMakeColor(
        interpolate(mStartColor.r, mEndColor.r, progress), interpolate(mStartColor.g, mEndColor.g, progress),
        interpolate(mStartColor.b, mEndColor.b, progress), interpolate(mStartColor.a, mEndColor.a, progress));
}

// The cell shown at this point of the key frame: the frame range is played (repeat count +
// 1) times over the key frame, cells numbered row by row.
void KGParticle::animatedCell(float progress, const KGParticleTextureInfo& texture, float* uLeft, float* vTop,
                              float* uRight, float* vBottom) const {
    const KGParticleEmitterSettings& settings = mEmitter->settings();
    double frame = mAnimationFrameRange.location;
    u32 cells = mAnimationFrameRange.length;
    // A range of one cell or none stands still at its location. Otherwise, location 4, length 8,
    // repeat count 1 and progress 0.75 give 12, which wraps to 4 and shows cell 8.
    if (cells >= 2) {
        frame += fmod((double)progress * cells * (mAnimationRepeatCount + 1.0), (double)cells);
    }
    // Written as a negation so that a NaN, which fails every comparison, also becomes 0.
    if (!(frame >= 0.0)) {
        frame = 0.0;
    }
    // Converting a double beyond the range of u32 is undefined in C++, hence the limit before the
    // cast.
    u32 cell = frame >= 4294967295.0 ? 0xFFFFFFFFu : (u32)frame;
    // At least 1, because writeVertices calls this only with a cell count of 1 or more; the
    // remainder and division below depend on it. With four columns, cell 6 is column 2 of row 1.
    u32 columns = (u32)settings.animationCellXCount;
    u32 column = cell % columns;
    u32 row = cell / columns;
    float width = (*uRight - *uLeft) * texture.size.width;
    float height = (*vBottom - *vTop) * texture.size.height;
    // No extent to divide by: the caller's default coordinates stay untouched.
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    float cellWidth = settings.animationCellSize.width;
    float cellHeight = settings.animationCellSize.height;
    // Copied first because the outputs overwrite the inputs: *uLeft has already changed when
    // *uRight is worked out.
    float left = *uLeft;
    float top = *vTop;
    *uLeft = left + column * cellWidth / width;
    *uRight = left + (column + 1) * cellWidth / width;
    *vTop = top + row * cellHeight / height;
    *vBottom = top + (row + 1) * cellHeight / height;
}

// ×255, truncated, as the render device turns float colours into bytes.
static u8 colorByte(float component) {
    float scaled = component * 255.0f;
    // The negated test sends NaN as well as negative values to 0.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    // 0.5 scales to 127.5 and is stored as 127.
    return scaled >= 255.0f ? 255 : (u8)scaled;
}

// The caller provides room for six vertices in out.
u32 KGParticle::writeVertices(KGParticleVertex* out, const KGParticleTextureInfo& texture) const {
    const KGParticleEmitterSettings& settings = mEmitter->settings();
    float f = progress();
    // One non-zero cell dimension is enough to animate, but both cell counts must be at least 1,
    // or animatedCell would divide by zero.
    bool animated = (settings.animationCellSize.width != 0.0f || settings.animationCellSize.height != 0.0f) &&
                    settings.animationCellXCount >= 1 && settings.animationCellYCount >= 1;
    // An animated quad is as large as one cell, not the whole texture.
    KFSize size = animated ? settings.animationCellSize : texture.size;
    float w = size.width * 0.5f;
    float h = size.height * 0.5f;
    KFMatrix matrix = quadMatrix(f);
    // Bit 0 of a corner's index means right and bit 1 means bottom; the texture coordinates below
    // are chosen by the same bits, so this order must not change alone.
    KFVector3 corners[4] = {
        transformVector3(KFMakeVector3(-w, -h, 0.0f), matrix),
        transformVector3(KFMakeVector3(w, -h, 0.0f), matrix),
        transformVector3(KFMakeVector3(-w, h, 0.0f), matrix),
        transformVector3(KFMakeVector3(w, h, 0.0f), matrix),
    };
    float uLeft = texture.uLeft;
    float vTop = texture.vTop;
    float uRight = texture.uRight;
    float vBottom = texture.vBottom;
    if (animated) {
        animatedCell(f, texture, &uLeft, &vTop, &uRight, &vBottom);
    }
    KFColor color = quadColor(f);
    // Colour is premultiplied to suit KGMaterial's default blend factors: red 1 at alpha 0.5 is
    // stored as 127, with alpha 127.
    u8 r = colorByte(color.r * color.a);
    u8 g = colorByte(color.g * color.a);
    u8 b = colorByte(color.b * color.a);
    u8 a = colorByte(color.a);
    // Two triangles: c0 c1 c2 and c1 c3 c2.
    static const u32 cornerOrder[6] = {0, 1, 2, 1, 3, 2};
    for (u32 i = 0; i < 6; ++i) {
        u32 corner = cornerOrder[i];
        KGParticleVertex& vertex = out[i];
        vertex.x = corners[corner].x;
        vertex.y = corners[corner].y;
        vertex.z = corners[corner].z;
        vertex.r = r;
        vertex.g = g;
        vertex.b = b;
        vertex.a = a;
        vertex.u = (corner & 1) ? uRight : uLeft;
        vertex.v = (corner & 2) ? vBottom : vTop;
    }
    return 6;
}

// The manager is a plain pointer that the particle neither retains nor releases.
KGParticle::~KGParticle() {}
