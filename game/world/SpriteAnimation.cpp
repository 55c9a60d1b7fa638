/*
 * Runs a set of parts against one clock. A step adds the elapsed seconds to that clock and hands
 * the same seconds to the parts; the animation finishes when no part reports that it still runs,
 * unless it is perpetual. A reset returns clock and parts to the start, which is how setTime can
 * go back. Restoring first empties the parts held and then builds new ones from the archived list.
 */
#include "game/world/SpriteAnimation.h"

#include "foundation/KFDictionary.h"
#include "game/world/SpritePart.h"
#include "ui/KUImageView.h"

SpriteAnimation::SpriteAnimation(Sprite* sprite)
    : SpriteNode(sprite), mTime(0.0f), mPerpetual(false), mFinished(false) {}

SpriteAnimation::~SpriteAnimation() = default;

KFString SpriteAnimation::className() const {
    return "SpriteAnimation";
}

u32 SpriteAnimation::nodeType() const {
    return SpriteNodeTypeAnimation;
}

void SpriteAnimation::setName(const KFString& name) {
    storeName(name);
    animationsDidChange();
}

bool SpriteAnimation::isFinished() const {
    return mFinished;
}

void SpriteAnimation::setPerpetual(bool perpetual) {
    mPerpetual = perpetual;
}

bool SpriteAnimation::isPerpetual() const {
    return mPerpetual;
}

void SpriteAnimation::setNextAnimationName(const KFString& name) {
    mNextAnimationName = name;
}

KFString SpriteAnimation::nextAnimationName() const {
    return mNextAnimationName;
}

float SpriteAnimation::time() const {
    return mTime;
}

void SpriteAnimation::setTime(float seconds) {
    // Parts are stepped by elapsed seconds, so a jump is a replay from zero: going from 2.0 to 0.5
    // resets the parts and steps them once by 0.5.
    if (seconds != mTime) {
        reset();
        step(seconds);
    }
}

void SpriteAnimation::reset() {
    mTime = 0.0f;
    mFinished = false;
    KFArray* list = parts();
    for (u32 i = 0; i < list->count(); i++) {
        static_cast<SpritePart*>(list->objectAtIndex(i))->reset();
    }
}

void SpriteAnimation::update() {
    KFArray* list = parts();
    for (u32 i = 0; i < list->count(); i++) {
        static_cast<SpritePart*>(list->objectAtIndex(i))->update();
    }
}

bool SpriteAnimation::step(float seconds) {
    if (mFinished) {
        return mPerpetual;
    }
    mTime += seconds;
    bool running = false;
    KFArray* list = parts();
    for (u32 i = 0; i < list->count(); i++) {
        // The call comes before the flag so that a part is stepped even when an earlier one
        // already runs. With no parts, a non-perpetual animation finishes on its first step.
        if (static_cast<SpritePart*>(list->objectAtIndex(i))->step(seconds)) {
            running = true;
        }
    }
    running = running || mPerpetual;
    mFinished = !running;
    return running;
}

void SpriteAnimation::removePartViews() {
    KFArray* list = parts();
    for (u32 i = 0; i < list->count(); i++) {
        static_cast<SpritePart*>(list->objectAtIndex(i))->imageView()->removeFromSuperview();
    }
}

void SpriteAnimation::restoreState(KFDictionary* state) {
    // The base restore drops the parts, and after that their image views could no longer be
    // reached through the list to be taken off their superviews.
    removePartViews();
    SpriteNode::restoreState(state);
    mPerpetual = state && state->boolForKey("perpetual");
    KFObject* next = state ? state->objectForKey("nextAnimationName") : nullptr;
    if (next && next->objectType() == KFObjectTypeString) {
        mNextAnimationName = *static_cast<KFString*>(next);
    }
    reset();
    if (state) {
        Sprite* owner = sprite();
        restoreList<SpritePart>(
            state, "parts", [owner] { return new SpritePart(owner); },
            [this](SpritePart* part) { addPart(part, true); });
    }
}

KFDictionary SpriteAnimation::stateDictionary() const {
    KFDictionary state = SpriteNode::stateDictionary();
    if (mPerpetual) {
        state.setBoolForKey(true, "perpetual");
    }
    if (mNextAnimationName.length() > 0) {
        state.setStringForKey(mNextAnimationName, "nextAnimationName");
    }
    state.setObjectForKey(archiveList(parts()), KFString("parts"));
    return state;
}
