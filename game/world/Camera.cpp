/*
 * Keeps one point on the map and turns it into scroll offsets for the registered views at the end
 * of each frame. The point is moved by path steps, which arrive through moveInDirection, by the
 * followed actor while no step is queued or under way, or by a timed ease, which is applied last
 * and so overrides the others. Turning goes through the attached view's transform, either eased
 * from a step's properties or bent toward the actor's heading while flying. A mode change plays an
 * animator state, and the camera listens for its end to settle the flying flag.
 */
#include "game/world/Camera.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFEasingFunction.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "game/world/ScriptCaller.h"
#include "game/world/WorldHost.h"
#include "ui/KUAnimator.h"
#include "ui/KUView.h"

namespace {

const float kPi = float(M_PI);
const float kDefaultRotationDuration = 0.5f;

// Angles are given in degrees and used in radians, so 90 becomes about 1.571; an absent axis
// counts as 0.
float degrees(KFDictionary* angles, const char* key) {
    KFObject* value = angles->objectForKey(key);
    return value ? value->floatValue() * kPi / 180.0f : 0.0f;
}

KFMatrix zRotation(float angle) {
    return matrixWithRotation(angle, 0, 0, 1);
}

// The angle about z of a transform that turns about z only.
float zAngle(const KFMatrix& m) {
    // The result lies between -π and π, which is why followActor has to unwrap the difference of
    // two angles.
    return m.isIdentity ? 0.0f : std::atan2(m.m12, m.m11);
}

float clampUnit(float t) {
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}

} // namespace

Camera::Camera()
    : mRotationElapsed(0), mRotationDuration(0), mMoveFrom(KFMakeVector3(0, 0, 0)),
      mMoveTo(KFMakeVector3(0, 0, 0)), mMoveElapsed(0), mMoveDuration(0), mView(nullptr),
      mScrollingViews(KFRef<KFArray>::adopt(new KFArray(4))), mFollowingActor(nullptr),
      mRotatesWithActor(true), mPosition(KFMakeVector3(0, 0, 0)), mMode("overworld"), mFlying(false),
      mListenedAnimator(nullptr) {
    setSpeed(1.0f);
}

KFString Camera::className() const {
    return "Camera";
}

// Movement.

void Camera::didCompletePath() {}

void Camera::willReachNode() {}

bool Camera::movesOnGrid() {
    return false;
}

void Camera::beginNextNode() {
    MovableObject::beginNextNode();
    KFDictionary* properties = currentNodeProperties();
    KFObject* rotation = properties ? properties->objectForKey("rotation") : nullptr;
    if (!rotation || rotation->objectType() != KFObjectTypeDictionary)
        return;
    KFDictionary* angles = static_cast<KFDictionary*>(rotation);
    // Starting from the transform shown now lets a step take over in the middle of an earlier turn
    // without a jump.
    mRotationFrom = transform();
    KFMatrix to = matrixWithRotation(degrees(angles, "x"), 1, 0, 0);
    // The product depends on its order: x goes in first, then y, then z. Swapping the lines would
    // give another orientation for the same three angles.
    to = matrixMultiply(matrixWithRotation(degrees(angles, "y"), 0, 1, 0), to);
    to = matrixMultiply(matrixWithRotation(degrees(angles, "z"), 0, 0, 1), to);
    mRotationTo = to;
    KFObject* duration = properties->objectForKey("duration");
    mRotationDuration = duration ? duration->floatValue() : kDefaultRotationDuration;
    mRotationElapsed = 0;
}

// At speed 1 a unit direction covers 60 pixels a second; with dt 0.05 and speed 2 the step is 6.
// The returned length counts x and y only, since z is passed to setDirection but does not move the
// point.
float Camera::moveInDirection(float dx, float dy, float dz, float dt) {
    setDirection(dx, dy, dz);
    float step = dt * 60.0f * speed();
    mPosition.x += dx * step;
    mPosition.y += dy * step;
    return std::sqrt(dx * step * dx * step + dy * step * dy * step);
}

void Camera::setPosition(float x, float y, float z) {
    mPosition = KFMakeVector3(x, y, z);
    // Placing the camera cancels a running ease, which would otherwise overwrite the new position
    // in the next update.
    mMoveElapsed = 0;
    mMoveDuration = 0;
}

KFVector3 Camera::position() {
    return mPosition;
}

void Camera::setMap(Map* map) {
    MovableObject::setMap(map);
    mRotationFrom = KFMatrixIdentity;
    mRotationTo = KFMatrixIdentity;
    mRotationElapsed = mRotationDuration = 0;
    mMoveElapsed = mMoveDuration = 0;
    setSpeed(1.0f);
    setMode("overworld", false);
}

void Camera::moveToPosition(float x, float y, float z, float duration, bool animated) {
    if (!animated) {
        setPosition(x, y, z);
        return;
    }
    // The step gets a unit direction and its length: from (0, 0, 0) to (30, 40, 0) that is (0.6,
    // 0.8, 0) and 50.
    if (duration == -1.0f) {
        KFVector3 d = KFMakeVector3(x - mPosition.x, y - mPosition.y, z - mPosition.z);
        float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 0) {
            addPathNode(d.x / length, d.y / length, d.z / length, length, 0, 0, nullptr);
            return;
        }
        // The camera is already there and no step is queued, so the cue is called directly for a
        // script that waits on it. The reference keeps the camera alive should that script drop
        // the last one.
        KFRef<Camera> hold(this);
        if (ScriptCaller* cues = scriptHandler())
            cues->callFunctionForCue("onPathCompletion", true, nullptr, false);
        return;
    }
    mMoveFrom = mPosition;
    mMoveTo = KFMakeVector3(x, y, z);
    mMoveElapsed = 0;
    mMoveDuration = duration;
}

void Camera::moveToLocation(float x, float y, float z, float duration, bool animated) {
    KFVector3 target = KFMakeVector3(x, y, z);
    Map* map = this->map();
    if (map) {
        u32 tw = map->tileWidth();
        u32 th = map->tileHeight();
        // Aims at the tile's centre: column 3 of 32 pixel tiles gives 3 * 32 + 16 = 112. Without a
        // map the numbers pass through as pixels.
        target.x = x * float(tw) + float(tw / 2);
        target.y = y * float(th) + float(th / 2);
    }
    moveToPosition(target.x, target.y, target.z, duration, animated);
}

void Camera::moveToActor(Actor* actor, float duration, bool animated) {
    if (!actor)
        return;
    KFVector3 at = actor->position();
    moveToPosition(std::round(at.x), std::round(at.y), mPosition.z, duration, animated);
}

void Camera::setFollowingActor(Actor* actor) {
    mFollowingActor = actor;
    if (actor)
        moveToActor(actor, -1, false);
}

bool Camera::isAnimating() {
    return mMoveElapsed < mMoveDuration || pathNodes() != nullptr;
}

// Rotation.

void Camera::setView(KUView* view) {
    mView = view;
}

KUView* Camera::view() {
    return mView;
}

void Camera::setTransform(const KFMatrix& transform) {
    if (mView)
        mView->setTransform(transform);
}

KFMatrix Camera::transform() {
    return mView ? mView->transform() : KFMatrixIdentity;
}

void Camera::setFacing(float dx, float dy) {
    // Angle 0 means up the screen, (0, -1). Heading right, (1, 0), gives -π/2, and facing turns
    // that back into (1, 0).
    setTransform(zRotation(std::atan2(-dx, -dy)));
}

KFVector3 Camera::facing() {
    float a = zAngle(transform());
    return KFMakeVector3(-std::sin(a), -std::cos(a), 0);
}

void Camera::setRotatesWithActor(bool rotates) {
    mRotatesWithActor = rotates;
}

bool Camera::rotatesWithActor() {
    return mRotatesWithActor;
}

// Modes.

void Camera::setMode(const KFString& name, bool animated) {
    mMode = name;
    WorldHost* game = WorldHost::currentHost();
    if (!game)
        return;
    // Flying begins at once. Leaving it with animation keeps the flag until
    // animatorDidFinishState, so the map goes on turning with the actor during the transition.
    if (name.isEqualToString("flying"))
        mFlying = true;
    else if (!animated)
        mFlying = false;
    KUAnimator* animator = game->hostAnimator();
    if (!animator)
        return;
    animator->playState(name, animated);
    // Only one animator is remembered, so the old registration must go before the pointer is
    // replaced.
    stopListening();
    animator->addListener(this);
    mListenedAnimator = animator;
}

// The animator is held while the camera listens: a camera that outlives its game (a script
// may keep it) must not reach a freed animator to stop listening.
void Camera::stopListening() {
    if (!mListenedAnimator)
        return;
    mListenedAnimator->removeListener(this);
    mListenedAnimator.reset();
}

void Camera::animatorDidFinishState(KUAnimator* animator, const KFString&, bool, KFObject*) {
    if (animator == mListenedAnimator)
        stopListening();
    else
        animator->removeListener(this);
    // Decided by the mode set now, not by the state that finished, so a return to flying in the
    // meantime keeps the flag.
    if (!mMode.isEqualToString("flying"))
        mFlying = false;
}

KFString Camera::mode() {
    return mMode;
}

bool Camera::isFlying() {
    return mFlying;
}

// Scrolling.

void Camera::addScrollingView(KUView* view, float factor) {
    if (!view)
        return;
    // Views and factors are parallel lists that scrollViews reads with one index; they must grow
    // and empty together.
    mScrollingViews->addObject(view);
    mScrollFactors.push_back(factor);
}

void Camera::removeAllScrollingViews() {
    mScrollingViews->removeAllObjects();
    mScrollFactors.clear();
}

KFRect Camera::visibleRect() {
    if (mScrollingViews->count() == 0)
        return KFMakeRect(mPosition.x, mPosition.y, 0, 0);
    KFSize size = static_cast<KUView*>(mScrollingViews->objectAtIndex(0))->size();
    float x = mPosition.x - size.width / 2;
    float y = mPosition.y - size.height / 2;
    Map* map = this->map();
    if (map && !map->repeats()) {
        KFSize pixels = map->pixelSize();
        // With a view 320 wide on a map 1000 wide, a position of 900 gives 740, clamped to 680. On
        // a map narrower than the view the upper limit is negative and the outer fmax settles on
        // 0.
        x = std::fmax(0.0f, std::fmin(x, pixels.width - size.width));
        y = std::fmax(0.0f, std::fmin(y, pixels.height - size.height));
    }
    return KFMakeRect(std::round(x), std::round(y), size.width, size.height);
}

void Camera::scrollViews() {
    if (!map() || mScrollingViews->count() == 0)
        return;
    KFPoint origin = visibleRect().origin;
    for (u32 i = 0; i < mScrollingViews->count(); i++) {
        float factor = mScrollFactors[i];
        static_cast<KUView*>(mScrollingViews->objectAtIndex(i))
            ->setContentOffset(std::round(origin.x * factor), std::round(origin.y * factor));
    }
}

// The frame.

// Turns at most 45 degrees a second toward the actor's heading, the shorter way round.
void Camera::followActor(float dt) {
    moveToActor(mFollowingActor, -1, false);
    if (!mFlying || !mRotatesWithActor)
        return;
    KFVector3 heading = mFollowingActor->direction();
    float a = std::atan2(-heading.x, -heading.y);
    float c = zAngle(transform());
    // Brings the target within half a turn of the current angle. From 170 to -170 degrees the
    // target becomes 190, so the view turns 20 degrees onward and not 340 back.
    if (a - c >= kPi)
        a -= 2 * kPi;
    else if (a - c < -kPi)
        a += 2 * kPi;
    float m = dt * kPi * 0.25f;
    a = std::fmin(std::fmax(a, c - m), c + m);
    setTransform(zRotation(a));
}

void Camera::update(float dt) {
    // Steps run first, and the actor is followed only when none is left, so following cannot pull
    // the camera off a queued move.
    MovableObject::update(dt);
    if (!pathNodes() && !isMoving() && mFollowingActor)
        followActor(dt);
    if (mRotationElapsed < mRotationDuration) {
        mRotationElapsed += dt;
        float t = clampUnit(mRotationElapsed / mRotationDuration);
        setTransform(interpolateMatrix(easingEaseInOut, mRotationFrom, mRotationTo, t));
    }
    if (mMoveElapsed < mMoveDuration) {
        mMoveElapsed += dt;
        // The clamp ends a long last frame at 1 and not beyond the target.
        float t = clampUnit(mMoveElapsed / mMoveDuration);
        mPosition = interpolateVector3(easingEaseInOut, mMoveFrom, mMoveTo, t);
    }
    // Comes last so that the views show the position reached in this frame.
    scrollViews();
}

Camera::~Camera() {
    // The animator was given a plain pointer to this camera and must not call it after this.
    stopListening();
}
