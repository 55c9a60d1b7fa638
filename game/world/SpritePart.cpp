/*
 * Plays a list of key frames on one image view and does the same for nested parts. step() adds the
 * elapsed time to mFrameTime; advanceFrames() spends it frame by frame, moving mFrameIndex and
 * counting repeats in mLoopsDone, and showFrame() puts a frame it reaches on the view. tween()
 * then blends colour, origin and transform towards the following frame. restoreState() fills the
 * lists from an archive and ends in reset(), which rewinds the three counters and shows the first
 * frame.
 */
#include "game/world/SpritePart.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "game/world/Sprite.h"
#include "game/world/SpriteFrame.h"
#include "graphics/KGParticleEffect.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KUParticleView.h"

namespace {

// A step never shows more frames than this: a file of frames too short to lower the frame
// time (or a loop of millions of runs over them) cannot hold the step for ever.
const u32 kMaximumAdvancesPerStep = 65536;

KFColor multiply(const KFColor& a, const KFColor& b) {
    return KFMakeColor(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

KFColor spriteColorOf(const SpriteNode* node) {
    return node->sprite() ? node->sprite()->foregroundColor() : KFMakeColor(1, 1, 1, 1);
}

void setForeground(KUView* view, const KFColor& color) {
    view->setForegroundColor(color.r, color.g, color.b, color.a);
}

} // namespace

KFColor applySpriteColor(const SpriteNode* node, const KFColor& color) {
    return multiply(node->color(), color);
}

void applySpriteNodeToImageView(KUImageView* view, SpriteNode* node) {
    KGTexture* texture = node->texture();
    if (!texture) {
        return;
    }
    KFRect cell = node->cellFrame();
    KFPoint anchor = node->anchorPoint();
    view->setImage(texture);
    view->setSize(cell.size.width, cell.size.height);
    // The node's anchor is in the cell's units while the view gets a fraction: 16 in a cell 64
    // wide becomes 0.25. An empty cell gives 0 and avoids dividing by zero.
    view->setAnchor(cell.size.width != 0.0f ? anchor.x / cell.size.width : 0.0f,
                    cell.size.height != 0.0f ? anchor.y / cell.size.height : 0.0f);
    view->setImageRect(cell.origin.x, cell.origin.y, cell.size.width, cell.size.height);
    setForeground(view, applySpriteColor(node, spriteColorOf(node)));
    KFPoint origin = node->origin();
    KFPoint offset = node->cellOffset();
    view->setOrigin(origin.x + offset.x, origin.y + offset.y);
    view->setTransform(node->transform());
    view->setHidden(node->isHidden());
}

SpritePart::SpritePart(Sprite* sprite)
    : SpriteNode(sprite), mLoopsDone(0), mFrameIndex(0), mFrameTime(0.0f),
      mImageView(KFRef<KUImageView>::adopt(new KUImageView())) {
    // A view made in code starts with an opaque white background, which would show through
    // every transparent texel of the cell as a white box around the figure.
    mImageView->setBackgroundColor(0, 0, 0, 0);
    if (sprite) {
        sprite->registerPartView(mImageView, this);
    }
}

SpritePart::~SpritePart() {}

KFString SpritePart::className() const {
    return "SpritePart";
}

u32 SpritePart::nodeType() const {
    return SpriteNodeTypePart;
}

// Null when there are no frames, and also after the last run, when mFrameIndex rests at the frame
// count.
SpriteFrame* SpritePart::currentFrame() const {
    KFArray* list = frames();
    return mFrameIndex < list->count() ? static_cast<SpriteFrame*>(list->objectAtIndex(mFrameIndex)) : nullptr;
}

KUImageView* SpritePart::imageView() {
    if (!mImageView->image()) {
        showFrame(currentFrame());
    }
    return mImageView;
}

void SpritePart::showFrame(SpriteFrame* frame) {
    applySpriteNodeToImageView(mImageView, frame ? static_cast<SpriteNode*>(frame) : this);
    if (!frame) {
        return;
    }
    Sprite* owner = sprite();
    KFString script = frame->script();
    if (script.length() > 0 && owner) {
        owner->forEachObserver([&](SpriteObserver* o) { o->spriteFrameScript(owner, frame, script); });
    }
    if (KGParticleEffect* effect = frame->particleEffect()) {
        effect->restart();
        auto particles = KFRef<KUParticleView>::adopt(new KUParticleView());
        particles->setRemovesWhenFinished(true);
        particles->setEffectsFollowView(true);
        particles->addParticleEffect(effect);
        mImageView->addSubview(particles);
    }
}

// Sub-parts rewind too, after this part's own first frame is shown. That goes through showFrame(),
// so the first frame's script and particles run again.
void SpritePart::reset() {
    mLoopsDone = 0;
    mFrameIndex = 0;
    mFrameTime = 0.0f;
    KFArray* list = frames();
    showFrame(list->count() ? static_cast<SpriteFrame*>(list->objectAtIndex(0)) : nullptr);
    list = parts();
    for (u32 i = 0; i < list->count(); i++) {
        static_cast<SpritePart*>(list->objectAtIndex(i))->reset();
    }
}

void SpritePart::update() {
    // showFrame() puts back the frame's unblended values, so a step of zero seconds follows to
    // blend them again for the time already reached.
    showFrame(currentFrame());
    step(0.0f);
}

float SpritePart::totalDuration() const {
    float total = SpriteNode::duration();
    KFArray* list = frames();
    if (list->count()) {
        float last = static_cast<SpriteFrame*>(list->lastObject())->startTime();
        total = last > total ? last : total;
    }
    return total;
}

bool SpritePart::insertPart(SpritePart* part, u32 index, bool notify) {
    if (!SpriteNode::insertPart(part, index, notify)) {
        return false;
    }
    // The position is looked up after the insert because an index past the end appends: index 10
    // in a list of three lands at 3.
    mImageView->insertSubviewAtIndex(part->mImageView, indexOfPart(part));
    return true;
}

void SpritePart::removePart(SpritePart* part, bool notify) {
    // Membership is read before the base call takes the part out; a part held elsewhere must keep
    // its view where it is.
    bool member = part && part->parentNode() == this;
    SpriteNode::removePart(part, notify);
    if (member) {
        part->mImageView->removeFromSuperview();
    }
}

bool SpritePart::step(float seconds) {
    SpriteNode::step(seconds);
    // The index test must come first, as advanceFrames() uses currentFrame() without a null check.
    // A part whose frames have ended can still report running through a sub-part.
    bool running = mFrameIndex < frames()->count() && advanceFrames(seconds);
    KFArray* list = parts();
    for (u32 i = 0; i < list->count(); i++) {
        if (static_cast<SpritePart*>(list->objectAtIndex(i))->step(seconds)) {
            running = true;
        }
    }
    return running;
}

// Moves through the frames the time covers; false once the last run has ended. A frame of
// zero or negative duration is passed at once and gives no time back.
bool SpritePart::advanceFrames(float seconds) {
    u32 count = frames()->count();
    u32 repeats = loopCount();
    mFrameTime += seconds;
    // Frames advance only if the one the step starts on has a positive duration; otherwise it is
    // held and the part still counts as running.
    if (currentFrame()->duration() > 0.0f) {
        float passStart = mFrameTime;
        for (u32 advances = 0; advances < kMaximumAdvancesPerStep; advances++) {
            float length = currentFrame()->duration();
            if (mFrameTime < length) {
                break;
            }
            if (length > 0.0f) {
                mFrameTime -= length;
            }
            mFrameIndex++;
            // loopCount() counts the extra runs. With frames of 0.5 and 0.25 s, a count of 1 and a
            // step of 1 s from the start, 0.5 and then 0.25 is spent, the index wraps to 0,
            // mLoopsDone becomes 1 and 0.25 s is left in the first frame.
            if (mFrameIndex >= count && mLoopsDone < repeats) {
                mFrameIndex = 0;
                mLoopsDone++;
            }
            if (mFrameIndex >= count) {
                // The index stays at the frame count, so later steps skip this method while
                // sub-parts go on.
                return false;
            }
            // Frames passed within one long step are shown too, so their scripts and particle
            // effects are not lost.
            showFrame(currentFrame());
            if (mFrameIndex == 0) {
                // A whole pass that left the time as it was would go round for ever.
                if (mFrameTime == passStart) {
                    break;
                }
                passStart = mFrameTime;
            }
        }
    }
    tween();
    return true;
}

void SpritePart::tween() {
    SpriteFrame* from = currentFrame();
    float length = from->duration();
    // Blending needs a duration set on the frame itself, not an inherited one. The negated tests
    // also turn away a NaN time or length.
    if (!(mFrameTime < length) || !(length > 0.001f) || !from->isPropertySet(SpriteNodeDuration)) {
        return;
    }
    KFArray* list = frames();
    // The last frame blends towards the first, on the final run as well; a lone frame blends with
    // itself.
    SpriteFrame* to = static_cast<SpriteFrame*>(list->objectAtIndex(mFrameIndex + 1 < list->count() ? mFrameIndex + 1 : 0));
    float t = mFrameTime / length;
    // A property that neither frame sets is left as showFrame() placed it.
    if (from->isPropertySet(SpriteNodeColor) || to->isPropertySet(SpriteNodeColor)) {
        setForeground(mImageView, multiply(interpolateColor(easingEaseInOut, from->color(), to->color(), t),
                                           spriteColorOf(this)));
    }
    if (from->isPropertySet(SpriteNodeOrigin) || to->isPropertySet(SpriteNodeOrigin)) {
        KFPoint origin = interpolatePoint(easingEaseInOut, from->origin(), to->origin(), t);
        mImageView->setOrigin(origin.x, origin.y);
    }
    if (from->isPropertySet(SpriteNodeTransform) || to->isPropertySet(SpriteNodeTransform)) {
        mImageView->setTransform(interpolateMatrix(easingEaseInOut, from->transform(), to->transform(), t));
    }
}

void SpritePart::restoreState(KFDictionary* state) {
    SpriteNode::restoreState(state);
    // applySpriteNodeToImageView() leaves the view alone without a texture, so the part's own
    // values are set here first; reset() then overrides them when a texture is in effect.
    mImageView->setAnchor(0, 0);
    mImageView->setClipsToShape(state && state->boolForKey("clipsToShape"));
    setForeground(mImageView, applySpriteColor(this, spriteColorOf(this)));
    KFPoint origin = SpriteNode::origin();
    mImageView->setOrigin(origin.x, origin.y);
    mImageView->setTransform(transform());
    mImageView->setHidden(isHidden());
    mImageView->setName(name());
    if (state) {
        Sprite* owner = sprite();
        restoreList<SpriteFrame>(
            state, "frames", [owner] { return new SpriteFrame(owner); },
            [this](SpriteFrame* frame) { addFrame(frame, true); });
        restoreList<SpritePart>(
            state, "parts", [owner] { return new SpritePart(owner); },
            [this](SpritePart* part) { addPart(part, true); });
    }
    reset();
}

// The playing position is not added, since restoreState() starts from the first frame. An empty
// frame list is still written, an empty part list is not.
KFDictionary SpritePart::stateDictionary() const {
    KFDictionary state = SpriteNode::stateDictionary();
    if (mImageView->clipsToShape()) {
        state.setBoolForKey(true, "clipsToShape");
    }
    state.setObjectForKey(archiveList(frames()), KFString("frames"));
    if (parts()->count() > 0)
        state.setObjectForKey(archiveList(parts()), KFString("parts"));
    return state;
}
