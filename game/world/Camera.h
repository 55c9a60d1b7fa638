#pragma once
// Camera: decides which part of the map the player sees. Its position is the centre of the
// view in map pixels. It draws nothing: each frame it scrolls the views registered with it
// (the map's layer views, some at a parallax factor) so that its position sits in the middle
// of the first, clamped to the map unless the map wraps. It follows an actor, moves along
// queued steps at its own speed or eases to a point over a time, turns the map view when a
// step asks for it, and in the "flying" mode turns the map so that the followed actor heads
// up the screen.
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFMatrix.h"
#include "foundation/KFRect.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "game/world/MovableObject.h"
#include "ui/KUAnimatorListener.h"

class Actor;
class KUView;

class Camera : public MovableObject, public KUAnimatorListener {
public:
    Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    void didCompletePath() override;
    void beginNextNode() override;
    float moveInDirection(float dx, float dy, float dz, float dt) override;
    void willReachNode() override;
    void setPosition(float x, float y, float z) override;
    KFVector3 position() override;
    // A new map turns the view back, stops the animations and returns to "overworld".
    void setMap(Map* map) override;
    bool movesOnGrid() override;
    void update(float dt) override;
    void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                KFObject* userInfo) override;
    KFString className() const override;

    // The part of the map the first scrolling view shows; without one, a rectangle of size 0
    // at the camera's position.
    virtual KFRect visibleRect();
    virtual void setFacing(float dx, float dy);
    virtual KFVector3 facing();
    virtual void setRotatesWithActor(bool rotates);
    virtual bool rotatesWithActor();
    // The view's transform; dropped without a view, which reads as the identity.
    virtual void setTransform(const KFMatrix& transform);
    virtual KFMatrix transform();
    // The view that turns (not retained).
    virtual void setView(KUView* view);
    virtual KUView* view();
    // Plays the mode's state on the game view controller's animator.
    virtual void setMode(const KFString& name, bool animated);
    virtual bool isAnimating();
    virtual KFString mode();
    virtual bool isFlying();

    // Retained, scrolled by factor × the visible origin.
    void addScrollingView(KUView* view, float factor);
    void removeAllScrollingViews();
    KFArray* scrollingViews() const { return mScrollingViews; }
    // Not retained; a new actor makes the camera jump onto it.
    void setFollowingActor(Actor* actor);
    Actor* followingActor() const { return mFollowingActor; }
    // Duration −1 with animated: along a queued step at the camera's speed; another duration:
    // eased over that many seconds; not animated: at once.
    void moveToPosition(float x, float y, float z, float duration, bool animated);
    void moveToLocation(float x, float y, float z, float duration, bool animated);
    void moveToActor(Actor* actor, float duration, bool animated);

    ~Camera() override;

private:
    void followActor(float dt);
    void scrollViews();
    void stopListening();

    KFMatrix mRotationFrom;
    KFMatrix mRotationTo;
    float mRotationElapsed;
    float mRotationDuration;
    KFVector3 mMoveFrom;
    KFVector3 mMoveTo;
    float mMoveElapsed;
    float mMoveDuration;
    KUView* mView;
    KFRef<KFArray> mScrollingViews;
    std::vector<float> mScrollFactors;
    Actor* mFollowingActor;
    bool mRotatesWithActor;
    KFVector3 mPosition;
    KFString mMode;
    bool mFlying;
    // The animator playing the mode's state (retained), until it tells that the state is done.
    KFRef<KUAnimator> mListenedAnimator;
};
