/*
 * Keeps a key frame's script and particle effect and works out its timing from its place in the
 * enclosing part. A frame stores no start time: startTime adds up the durations of the frames
 * before it, so re-timing one frame moves those behind it. setStartTime goes the other way,
 * sorting the part's frames by the wanted times and turning the gaps into durations. Archiving
 * adds the script, effect and subnodes to the base properties, and restoring reads them back after
 * the base has emptied the node.
 */
#include "game/world/SpriteFrame.h"

#include <algorithm>
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "game/world/SpritePart.h"
#include "graphics/KGParticleEffect.h"

// One frame and the time it is to start at, while the frames of a part are re-sorted.
class _FrameTime : public KFObject {
public:
    _FrameTime(SpriteFrame* frame, float time) : frame(frame), time(time) {}
    KFString description() const override {
        return KFString::stringWithFormat("FT %g %p", double(time), static_cast<void*>(frame));
    }
    SpriteFrame* frame;
    float time;
};

namespace {

int compareFrameTimes(const _FrameTime* a, const _FrameTime* b) {
    return a->time < b->time ? -1 : (a->time > b->time ? 1 : 0);
}

} // namespace

SpriteFrame::SpriteFrame(Sprite* sprite) : SpriteNode(sprite), mParticleEffect(nullptr) {}

SpriteFrame::~SpriteFrame() {}

KFString SpriteFrame::className() const {
    return "SpriteFrame";
}

u32 SpriteFrame::nodeType() const {
    return SpriteNodeTypeFrame;
}

KFString SpriteFrame::script() const {
    return mScript;
}

void SpriteFrame::setParticleEffect(KGParticleEffect* effect) {
    mParticleEffect = effect;
}

KGParticleEffect* SpriteFrame::particleEffect() const {
    return mParticleEffect;
}

float SpriteFrame::duration() const {
    SpriteNode* up = parentNode();
    if (!up || isPropertySet(SpriteNodeDuration)) {
        return SpriteNode::duration();
    }
    // A part of 1.0 second with four frames gives a frame without its own duration 0.25. The
    // fallback to 1 avoids a division by zero when the parent lists no frames.
    u32 count = up->frames()->count();
    return up->duration() / float(count ? count : 1);
}

float SpriteFrame::startTime() const {
    SpritePart* part = enclosingPart();
    if (!part) {
        return 0.0f;
    }
    KFArray* list = part->frames();
    float start = 0.0f;
    // The sum stops at this frame; if the part does not list it directly, the sum covers all the
    // part's frames.
    for (u32 i = 0; i < list->count() && list->objectAtIndex(i) != this; i++) {
        start += static_cast<SpriteNode*>(list->objectAtIndex(i))->duration();
    }
    return start;
}

u32 SpriteFrame::index() const {
    SpritePart* part = enclosingPart();
    if (!part) {
        return 0;
    }
    u32 found = part->frames()->indexOfObject(this);
    return found < part->frames()->count() ? found : 0x7fffffff;
}

void SpriteFrame::setStartTime(float seconds) {
    SpritePart* part = enclosingPart();
    if (!part || part->frames()->count() == 0) {
        return;
    }
    KFArray* list = part->frames();
    std::vector<KFRef<_FrameTime>> entries;
    for (u32 i = 0; i < list->count(); i++) {
        SpriteFrame* frame = static_cast<SpriteFrame*>(list->objectAtIndex(i));
        // The start times are all read before a frame moves, since startTime depends on the order
        // and durations changed below.
        entries.push_back(
            KFRef<_FrameTime>::adopt(new _FrameTime(frame, frame == this ? seconds : frame->startTime())));
    }
    // The sort is stable, so frames with equal times keep their present order.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const KFRef<_FrameTime>& a, const KFRef<_FrameTime>& b) { return compareFrameTimes(a, b) < 0; });
    float start = 0.0f;
    KFRef<SpriteFrame> hold(this);
    for (u32 i = 0; i < entries.size(); i++) {
        part->insertFrame(entries[i]->frame, i, true);
        if (i > 0) {
            SpriteFrame* before = entries[i - 1]->frame;
            // The gap to the next start becomes the duration. Frames A, B and C of 0.25 start at
            // 0, 0.25 and 0.5; moving A to 0.4 sorts them B, A, C and sets B to 0.4 and A to 0.1.
            // The first frame starts at 0 whatever its time, and the last keeps its duration
            // setting.
            before->setDuration(entries[i]->time - start);
            // Counts the base duration, leaving out the random share of a duration range.
            start += before->baseDuration();
        }
    }
}

void SpriteFrame::update() {
    if (SpritePart* part = enclosingPart()) {
        part->update();
    }
}

KFString SpriteFrame::description() const {
    SpritePart* part = enclosingPart();
    if (!part) {
        return KFObject::description();
    }
    float start = startTime();
    long millis = long(double(start) * 1000.0 + 0.5);
    KFString name = part->name();
    // A start of 61.25 seconds gives 61250 milliseconds and prints as 1:01.250.
    return KFString::stringWithFormat("%s frame %d - %d:%02d.%03d", name.cString() ? name.cString() : "",
                                      int(index()), int(millis / 60000), int((millis / 1000) % 60),
                                      int(millis % 1000));
}

void SpriteFrame::restoreState(KFDictionary* state) {
    SpriteNode::restoreState(state);
    if (!state) {
        return;
    }
    KFObject* value = state->objectForKey("script");
    if (value && value->objectType() == KFObjectTypeString) {
        mScript = *static_cast<KFString*>(value);
    }
    value = state->objectForKey("particleEffect");
    if (value && value->objectType() == KFObjectTypeString) {
        setParticleEffect(
            KFRef<KGParticleEffect>::adopt(new KGParticleEffect(*static_cast<KFString*>(value))));
    }
    Sprite* owner = sprite();
    restoreList<SpriteNode>(
        state, "subnodes", [owner] { return new SpriteNode(owner); },
        [this](SpriteNode* node) { addNode(node, true); });
}

KFDictionary SpriteFrame::stateDictionary() const {
    KFDictionary state = SpriteNode::stateDictionary();
    if (mScript.length() > 0) {
        state.setStringForKey(mScript, "script");
    }
    if (mParticleEffect) {
        KFString file = mParticleEffect->file();
        KFRange slash = file.rangeOfStringWithOptions("/", 4, KFMakeRange(0, file.length()));
        // Just the text after the slash found is stored, so "a/b" becomes "b"; without a slash the
        // whole file name is stored.
        state.setStringForKey(slash.location < file.length() ? file.substringFromIndex(slash.location + 1) : file,
                              "particleEffect");
    }
    if (nodes()->count() > 0) {
        state.setObjectForKey(archiveList(nodes()), KFString("subnodes"));
    }
    return state;
}
