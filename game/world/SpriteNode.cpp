/*
 * Builds the tree behind a sprite's animations: a node holds four ordered lists (nodes,
 * animations, parts, frames) and points back to its parent without owning it. A property read
 * climbs towards the root until a node has set it locally, as recorded in the bits of
 * mLocalProperties. Adding and removing go through insertMember and removeMember, which keep lists
 * and parent pointers in agreement and tell the sprite's observers. Several setters mark the node,
 * and a later step calls update on a marked one. The archive holds just the local properties, so
 * inheritance survives a round trip.
 */
#include "game/world/SpriteNode.h"

#include <cstdlib>

#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFNumber.h"
#include "foundation/KFSet.h"
#include "game/world/Sprite.h"
#include "game/world/SpriteAnimation.h"
#include "game/world/SpriteFrame.h"
#include "game/world/SpritePart.h"
#include "graphics/KGTexture.h"
#include "foundation/KFRandomGenerator.h"

namespace {

float randomFraction() {
    return KFRandomGenerator::unitValue(u32(rand()));
}

// Stores a new object under the key, which the dictionary alone then holds.
void setOwned(KFDictionary& dictionary, KFObject* object, const char* key) {
    dictionary.setObjectForKey(KFRef<KFObject>::adopt(object), KFString(key));
}

bool isNumber(const KFObject* value) {
    return value && value->objectType() == KFObjectTypeNumber;
}

// The order must match the list arrays in keyPath and listForKind, because the position in this
// table selects the list.
const char* const kListNames[] = {"nodes", "animations", "parts", "frames"};

} // namespace

// mLocalProperties starts at 0, so these defaults are what a node without a parent answers; under
// a parent it inherits until a setter runs.
SpriteNode::SpriteNode(Sprite* sprite)
    : mDuration(1.0f), mNodes(KFRef<KFArray>::adopt(new KFArray())),
      mAnimations(KFRef<KFArray>::adopt(new KFArray())), mParts(KFRef<KFArray>::adopt(new KFArray())),
      mFrames(KFRef<KFArray>::adopt(new KFArray())), mSprite(sprite), mTag(0),
      mAnchorPoint(KFMakePoint(0, 0)), mCellFrame(KFMakeRect(0, 0, 0, 0)), mCellOffset(KFMakePoint(0, 0)),
      mBaseDuration(1.0f), mDurationRange(0.0f), mOrigin(KFMakePoint(0, 0)), mHidden(false),
      mTexture(nullptr), mColor(KFMakeColor(1, 1, 1, 1)), mLoopCount(0), mLocalProperties(0),
      mParent(nullptr), mNeedsUpdate(false), mChildren(nullptr) {}

SpriteNode::~SpriteNode() {
    // Clearing the sprite first keeps the teardown from reaching it through this node.
    mSprite = nullptr;
    emptyListsSilently();
}

void SpriteNode::emptyListsSilently() {
    KFArray* lists[] = {mNodes, mAnimations, mParts, mFrames};
    for (KFArray* list : lists) {
        for (u32 i = list->count(); i > 0; i--) {
            // The parent pointer is cleared before the removal, which may release the last
            // reference. A member still held elsewhere must not be left pointing at this dying
            // node.
            static_cast<SpriteNode*>(list->objectAtIndex(i - 1))->mParent = nullptr;
            list->removeObjectAtIndex(i - 1);
        }
    }
}

KFString SpriteNode::className() const {
    return "SpriteNode";
}

u32 SpriteNode::nodeType() const {
    return SpriteNodeTypeNode;
}

void SpriteNode::animationsDidChange() {
    if (mSprite) {
        mSprite->animationsDidChange();
    }
}

void SpriteNode::update() {}

// Properties: the own value where set (or at the root), else the parent's.

void SpriteNode::setAnchorPoint(KFPoint point) {
    mAnchorPoint = point;
    mLocalProperties |= SpriteNodeAnchorPoint;
    // Marks just this node, unlike the texture and colour setters, which mark the whole subtree.
    setNeedsUpdate(false);
}

KFPoint SpriteNode::anchorPoint() const {
    // A root answers its stored value even when the bit is clear, which ends the climb. The other
    // inherited getters work likewise.
    return !mParent || isPropertySet(SpriteNodeAnchorPoint) ? mAnchorPoint : mParent->anchorPoint();
}

void SpriteNode::setCellFrame(KFRect frame) {
    mCellFrame = frame;
    mLocalProperties |= SpriteNodeCellFrame;
    setNeedsUpdate(false);
}

KFRect SpriteNode::cellFrame() const {
    return !mParent || isPropertySet(SpriteNodeCellFrame) ? mCellFrame : mParent->cellFrame();
}

void SpriteNode::setCellOffset(KFPoint offset) {
    mCellOffset = offset;
    mLocalProperties |= SpriteNodeCellOffset;
    setNeedsUpdate(false);
}

KFPoint SpriteNode::cellOffset() const {
    return !mParent || isPropertySet(SpriteNodeCellOffset) ? mCellOffset : mParent->cellOffset();
}

float SpriteNode::duration() const {
    return !mParent || isPropertySet(SpriteNodeDuration) ? mDuration : mParent->duration();
}

void SpriteNode::setDuration(float seconds) {
    mBaseDuration = seconds;
    // The random share is drawn here and then kept, so the duration stays the same until the next
    // set. With a base of 1.0, a range of 0.5 and a random factor of 0.5 it is 1.25.
    mDuration = seconds + mDurationRange * randomFraction();
    mLocalProperties |= SpriteNodeDuration;
}

float SpriteNode::baseDuration() const {
    return !mParent || isPropertySet(SpriteNodeDuration) ? mBaseDuration : mParent->baseDuration();
}

void SpriteNode::setDurationRange(float seconds) {
    mDurationRange = seconds;
    mDuration = mBaseDuration + seconds * randomFraction();
    // Setting just the range also makes the duration local: a node that inherited 3.0 now uses its
    // own base, which is 1.0 unless one was set before.
    mLocalProperties |= SpriteNodeDuration;
}

float SpriteNode::durationRange() const {
    // Shares the duration's bit, since base, range and drawn value are inherited as one.
    return !mParent || isPropertySet(SpriteNodeDuration) ? mDurationRange : mParent->durationRange();
}

void SpriteNode::setLoopCount(u32 count) {
    mLoopCount = count;
    mLocalProperties |= SpriteNodeLoopCount;
}

u32 SpriteNode::loopCount() const {
    return !mParent || isPropertySet(SpriteNodeLoopCount) ? mLoopCount : mParent->loopCount();
}

void SpriteNode::setOrigin(KFPoint origin) {
    mOrigin = origin;
    mLocalProperties |= SpriteNodeOrigin;
    setNeedsUpdate(false);
}

KFPoint SpriteNode::origin() const {
    return !mParent || isPropertySet(SpriteNodeOrigin) ? mOrigin : mParent->origin();
}

void SpriteNode::setHidden(bool hidden) {
    mHidden = hidden;
    mLocalProperties |= SpriteNodeHidden;
    setNeedsUpdate(false);
}

bool SpriteNode::isHidden() const {
    if (isPropertySet(SpriteNodeHidden)) {
        return mHidden;
    }
    // A part directly under another part does not inherit its hiding, so a hidden part can have
    // visible subparts. Other nodes follow their parent.
    if (!mParent || (nodeType() == SpriteNodeTypePart && mParent->nodeType() == SpriteNodeTypePart)) {
        return false;
    }
    return mParent->isHidden();
}

void SpriteNode::setTexture(KGTexture* texture) {
    mTexture = texture;
    mLocalProperties |= SpriteNodeTexture;
    // Descendants may inherit the texture, so they are marked too.
    setNeedsUpdate(true);
}

KGTexture* SpriteNode::texture() const {
    return !mParent || isPropertySet(SpriteNodeTexture) ? mTexture.get() : mParent->texture();
}

void SpriteNode::setTransform(const KFMatrix& transform) {
    mTransform = transform;
    mLocalProperties |= SpriteNodeTransform;
    setNeedsUpdate(false);
}

KFMatrix SpriteNode::transform() const {
    return !mParent || isPropertySet(SpriteNodeTransform) ? mTransform : mParent->transform();
}

void SpriteNode::setColor(const KFColor& color) {
    mColor = color;
    mLocalProperties |= SpriteNodeColor;
    setNeedsUpdate(true);
}

KFColor SpriteNode::color() const {
    return !mParent || isPropertySet(SpriteNodeColor) ? mColor : mParent->color();
}

// The tree around the node.

SpriteNode* SpriteNode::rootNode() const {
    const SpriteNode* node = this;
    while (node->mParent) {
        node = node->mParent;
    }
    return const_cast<SpriteNode*>(node);
}

Sprite* SpriteNode::sprite() const {
    return mSprite;
}

SpriteAnimation* SpriteNode::enclosingAnimation() const {
    // The search starts with the node itself, so an animation is its own enclosing animation. The
    // part and frame searches below work likewise.
    for (const SpriteNode* node = this; node; node = node->mParent) {
        if (node->nodeType() == SpriteNodeTypeAnimation) {
            return static_cast<SpriteAnimation*>(const_cast<SpriteNode*>(node));
        }
    }
    return nullptr;
}

SpritePart* SpriteNode::enclosingPart() const {
    for (const SpriteNode* node = this; node; node = node->mParent) {
        if (node->nodeType() == SpriteNodeTypePart) {
            return static_cast<SpritePart*>(const_cast<SpriteNode*>(node));
        }
    }
    return nullptr;
}

SpriteFrame* SpriteNode::enclosingFrame() const {
    for (const SpriteNode* node = this; node; node = node->mParent) {
        if (node->nodeType() == SpriteNodeTypeFrame) {
            return static_cast<SpriteFrame*>(const_cast<SpriteNode*>(node));
        }
    }
    return nullptr;
}

KFArray* SpriteNode::nodes() const {
    return mNodes;
}

KFArray* SpriteNode::animations() const {
    return mAnimations;
}

KFArray* SpriteNode::parts() const {
    return mParts;
}

KFArray* SpriteNode::frames() const {
    return mFrames;
}

bool SpriteNode::isAncestorOf(const SpriteNode* node) const {
    // The climb starts at the parent, so a node is not its own ancestor, and null gives false.
    // insertMember relies on this to keep cycles out of the tree.
    for (const SpriteNode* up = node ? node->mParent : nullptr; up; up = up->mParent) {
        if (up == this) {
            return true;
        }
    }
    return false;
}

KFSet* SpriteNode::allTextures() const {
    // The set is made anew for each call, and this node keeps no hold on it.
    KFSet* set = new KFSet();
    collectTextures(set);
    return set;
}

void SpriteNode::collectTextures(KFSet* set) const {
    // This is the resolved value, so an inherited texture counts; one shared by several nodes is
    // in the set once.
    if (KGTexture* own = texture()) {
        set->addObject(own);
    }
    const KFArray* lists[] = {mNodes, mAnimations, mParts, mFrames};
    for (const KFArray* list : lists) {
        for (u32 i = 0; i < list->count(); i++) {
            static_cast<SpriteNode*>(list->objectAtIndex(i))->collectTextures(set);
        }
    }
}

KFSet* SpriteNode::allFrames() const {
    KFSet* set = new KFSet();
    collectFrames(set);
    return set;
}

void SpriteNode::collectFrames(KFSet* set) const {
    // Frames are collected but not searched, so frames kept beneath a frame are left out.
    for (u32 i = 0; i < mFrames->count(); i++) {
        set->addObject(mFrames->objectAtIndex(i));
    }
    const KFArray* lists[] = {mNodes, mAnimations, mParts};
    for (const KFArray* list : lists) {
        for (u32 i = 0; i < list->count(); i++) {
            static_cast<SpriteNode*>(list->objectAtIndex(i))->collectFrames(set);
        }
    }
}

KFString SpriteNode::keyPath() const {
    if (!mParent) {
        return KFString("");
    }
    KFString path = mParent->keyPath();
    const KFArray* lists[] = {mParent->mNodes, mParent->mAnimations, mParent->mParts, mParent->mFrames};
    for (u32 k = 0; k < 4; k++) {
        u32 index = lists[k]->indexOfObject(this);
        if (index < lists[k]->count()) {
            KFString tail = KFString::stringWithFormat("%s.Item %u", kListNames[k], index);
            return path.length() == 0 ? tail : KFString::stringWithFormat("%s.%s", path.cString(), tail.cString());
        }
    }
    return path;
}

// The kind must be 0 to 3, in the order of kListNames.
KFArray* SpriteNode::listForKind(u32 kind) const {
    const KFArray* lists[] = {mNodes, mAnimations, mParts, mFrames};
    return const_cast<KFArray*>(lists[kind]);
}

// Consumes one pair of list name and member per call and leaves the rest to the member found. For
// "parts.Item 0.frames.Item 2", the first call takes "parts" and "Item 0", and that part resolves
// "frames.Item 2". A bare list name, an unknown one or a missing member gives null.
SpriteNode* SpriteNode::nodeAtKeyPath(const KFString& path) const {
    KFRange dot = path.rangeOfString(".");
    if (dot.location >= path.length()) {
        return nullptr;
    }
    KFString first = path.substringToIndex(dot.location);
    const KFArray* list = nullptr;
    for (u32 k = 0; k < 4 && !list; k++) {
        if (first.isEqualToCString(kListNames[k])) {
            list = listForKind(k);
        }
    }
    if (!list) {
        return nullptr;
    }
    KFString rest = path.substringFromIndex(dot.location + 1);
    KFRange next = rest.rangeOfString(".");
    bool more = next.location < rest.length();
    KFString component = more ? rest.substringToIndex(next.location) : rest;
    SpriteNode* member = nullptr;
    if (component.hasPrefix("Item ")) {
        s32 index = component.substringFromIndex(5).intValue();
        // The sign is tested before the cast, which would turn -1 into a huge index.
        if (index >= 0 && u32(index) < list->count()) {
            member = static_cast<SpriteNode*>(list->objectAtIndex(u32(index)));
        }
    } else {
        // Other text is compared with the members' names, and the first match wins. A name that
        // holds a dot or begins with "Item " cannot be found this way.
        for (u32 i = 0; i < list->count() && !member; i++) {
            SpriteNode* candidate = static_cast<SpriteNode*>(list->objectAtIndex(i));
            if (candidate->mObjectID.isEqual(&component)) {
                member = candidate;
            }
        }
    }
    if (member && more) {
        return member->nodeAtKeyPath(rest.substringFromIndex(next.location + 1));
    }
    return member;
}

float SpriteNode::totalDuration() const {
    // Takes the longest duration, not the sum, so parts count as running side by side: a node of
    // 1.0 with parts of 0.5 and 2.5 gives 2.5. Loop counts are not considered in this method.
    float total = duration();
    for (u32 i = 0; i < mParts->count(); i++) {
        float part = static_cast<SpriteNode*>(mParts->objectAtIndex(i))->totalDuration();
        if (part > total) {
            total = part;
        }
    }
    return total;
}

void SpriteNode::setNeedsUpdate(bool propagate) {
    mNeedsUpdate = true;
    if (!propagate) {
        return;
    }
    const KFArray* lists[] = {mNodes, mAnimations, mParts, mFrames};
    for (const KFArray* list : lists) {
        for (u32 i = 0; i < list->count(); i++) {
            static_cast<SpriteNode*>(list->objectAtIndex(i))->setNeedsUpdate(true);
        }
    }
}

void SpriteNode::updateIfNeeded() {
    if (mNeedsUpdate) {
        // Cleared before the call, so a setter that runs inside update marks the node again for
        // the next step.
        mNeedsUpdate = false;
        update();
    }
}

// The elapsed time is unused: a plain node has no clock, and it reports that it is still running.
bool SpriteNode::step(float) {
    updateIfNeeded();
    return true;
}

// Moving members between lists.

bool SpriteNode::insertMember(KFArray* list, SpriteNode* member, u32 index, bool notify) {
    // Putting a node under itself or one of its own descendants would close a cycle and make
    // climbs such as rootNode endless.
    if (!member || member == this || member->isAncestorOf(this)) {
        return false;
    }
    // The limit applies to newcomers; a move within the same parent does not lengthen the list.
    if (member->mParent != this && list->count() >= maximumListCount) {
        return false;
    }
    Sprite* sprite = mSprite;
    bool notices = sprite && notify;
    if (notices) {
        sprite->forEachObserver([&](SpriteObserver* o) { o->spriteWillAddNode(sprite, member); });
    }
    // The wanted index counts the list with the member still in it, and taking the member out
    // shifts later entries down. Moving A to 2 in A, B, C lowers the index to 1, which gives B, A,
    // C: A stands before C, the entry that was at 2.
    if (member->mParent == this) {
        u32 present = list->indexOfObject(member);
        if (present < list->count() && present < index) {
            index--;
        }
    }
    // The old parent's list may hold the last reference, which detaching drops.
    KFRef<SpriteNode> hold(member);
    // Asks the old parent to notify its sprite's observers, whatever notify says here.
    member->detachFromParent();
    member->mParent = this;
    if (index < list->count()) {
        list->insertObjectAtIndex(member, index);
    } else {
        list->addObject(member);
    }
    if (notices) {
        sprite->forEachObserver([&](SpriteObserver* o) { o->spriteDidAddNode(sprite, member); });
    }
    // Sent even when notify is false, since that flag governs the observers alone.
    if (member->nodeType() == SpriteNodeTypeAnimation) {
        animationsDidChange();
    }
    return true;
}

void SpriteNode::removeMember(KFArray* list, SpriteNode* member, bool notify) {
    // The parent pointer decides membership, so a node held by another parent is left alone.
    if (!member || member->mParent != this) {
        return;
    }
    KFRef<SpriteNode> hold(member);
    bool wasAnimation = member->nodeType() == SpriteNodeTypeAnimation;
    Sprite* sprite = mSprite;
    bool notices = sprite && notify;
    if (notices) {
        sprite->forEachObserver([&](SpriteObserver* o) { o->spriteWillRemoveNode(sprite, member); });
    }
    // Both links are cut before the second notice, so observers then see a node without a parent.
    // The hold above keeps it alive until they are done.
    member->mParent = nullptr;
    list->removeObject(member);
    if (notices) {
        sprite->forEachObserver([&](SpriteObserver* o) { o->spriteDidRemoveNode(sprite, member); });
    }
    if (wasAnimation) {
        animationsDidChange();
    }
}

// Empties the list from its end through the removal method for the member's kind, so notices and
// parent pointers are handled as in a single removal.
void SpriteNode::removeAllMembers(KFArray* list, bool notify) {
    while (u32 count = list->count()) {
        SpriteNode* member = static_cast<SpriteNode*>(list->objectAtIndex(count - 1));
        switch (member->nodeType()) {
        case SpriteNodeTypeAnimation:
            removeAnimation(static_cast<SpriteAnimation*>(member), notify);
            break;
        case SpriteNodeTypePart:
            removePart(static_cast<SpritePart*>(member), notify);
            break;
        case SpriteNodeTypeFrame:
            removeFrame(static_cast<SpriteFrame*>(member), notify);
            break;
        default:
            removeNode(member, notify);
        }
        // Stops when a removal has not shortened the list, for instance because an observer added
        // a member meanwhile; otherwise the loop might not end.
        if (list->count() >= count) {
            break;
        }
    }
}

void SpriteNode::detachFromParent() {
    if (!mParent) {
        return;
    }
    // The node's kind tells which of the parent's lists holds it.
    switch (nodeType()) {
    case SpriteNodeTypeAnimation:
        mParent->removeAnimation(static_cast<SpriteAnimation*>(this), true);
        break;
    case SpriteNodeTypePart:
        mParent->removePart(static_cast<SpritePart*>(this), true);
        break;
    case SpriteNodeTypeFrame:
        mParent->removeFrame(static_cast<SpriteFrame*>(this), true);
        break;
    default:
        mParent->removeNode(this, true);
    }
}

bool SpriteNode::addAnimation(SpriteAnimation* animation) {
    return addAnimation(animation, true);
}

bool SpriteNode::addAnimation(SpriteAnimation* animation, bool notify) {
    // Passing the current count appends. If the animation is already in the list, insertMember
    // lowers the index by one and the animation moves to the end.
    return insertMember(mAnimations, animation, mAnimations->count(), notify);
}

void SpriteNode::removeAnimation(SpriteAnimation* animation) {
    removeAnimation(animation, true);
}

void SpriteNode::removeAnimation(SpriteAnimation* animation, bool notify) {
    removeMember(mAnimations, animation, notify);
}

bool SpriteNode::insertPart(SpritePart* part, u32 index) {
    return insertPart(part, index, true);
}

bool SpriteNode::insertPart(SpritePart* part, u32 index, bool notify) {
    return insertMember(mParts, part, index, notify);
}

void SpriteNode::removePart(SpritePart* part, bool notify) {
    removeMember(mParts, part, notify);
}

bool SpriteNode::insertFrame(SpriteFrame* frame, u32 index) {
    return insertFrame(frame, index, true);
}

bool SpriteNode::insertFrame(SpriteFrame* frame, u32 index, bool notify) {
    return insertMember(mFrames, frame, index, notify);
}

void SpriteNode::removeFrame(SpriteFrame* frame, bool notify) {
    removeMember(mFrames, frame, notify);
}

bool SpriteNode::insertNode(SpriteNode* node, u32 index, bool notify) {
    return insertMember(mNodes, node, index, notify);
}

void SpriteNode::removeNode(SpriteNode* node, bool notify) {
    removeMember(mNodes, node, notify);
}

bool SpriteNode::addPart(SpritePart* part, bool notify) {
    return insertPart(part, mParts->count(), notify);
}

bool SpriteNode::addFrame(SpriteFrame* frame, bool notify) {
    return insertFrame(frame, mFrames->count(), notify);
}

bool SpriteNode::addNode(SpriteNode* node, bool notify) {
    return insertNode(node, mNodes->count(), notify);
}

u32 SpriteNode::indexOfPart(SpritePart* part) const {
    return mParts->indexOfObject(part);
}

void SpriteNode::removeAllAnimations(bool notify) {
    removeAllMembers(mAnimations, notify);
}

void SpriteNode::removeAllParts(bool notify) {
    removeAllMembers(mParts, notify);
}

void SpriteNode::removeAllFrames(bool notify) {
    removeAllMembers(mFrames, notify);
}

void SpriteNode::removeAllNodes(bool notify) {
    removeAllMembers(mNodes, notify);
}

void SpriteNode::removeAllChildren() {
    removeAllChildren(true);
}

void SpriteNode::removeAllChildren(bool notify) {
    removeAllAnimations(notify);
    removeAllParts(notify);
    removeAllFrames(notify);
    removeAllNodes(notify);
}

// KFObject.

void SpriteNode::setName(const KFString& name) {
    mObjectID = name;
}

KFString SpriteNode::name() const {
    return mObjectID;
}

void SpriteNode::setTag(s32 tag) {
    mTag = tag;
}

s32 SpriteNode::tag() const {
    return mTag;
}

KFObject* SpriteNode::parent() const {
    return mParent;
}

// The same array again while the members are unchanged, so that a walk over an earlier answer
// stays valid when it asks again.
KFArray* SpriteNode::children() const {
    auto fresh = KFRef<KFArray>::adopt(new KFArray());
    const KFArray* lists[] = {mNodes, mAnimations, mParts, mFrames};
    for (const KFArray* list : lists) {
        for (u32 i = 0; i < list->count(); i++) {
            fresh->addObject(list->objectAtIndex(i));
        }
    }
    // The comparison is by identity and position. When it fails, the node drops its hold on the
    // former array, so whoever still needs an earlier answer must retain it.
    bool same = mChildren && mChildren->count() == fresh->count();
    for (u32 i = 0; same && i < fresh->count(); i++) {
        same = mChildren->objectAtIndex(i) == fresh->objectAtIndex(i);
    }
    if (!same)
        mChildren = std::move(fresh);
    return mChildren;
}

// Replaces the local properties and empties the lists, so a subclass calls this first and then
// adds the members from its own archived list. Absent keys leave their bit clear, and the node
// inherits those properties again. Numbers and strings of the wrong type are skipped as if absent.
void SpriteNode::restoreState(KFDictionary* state) {
    KFObject::restoreState(state);
    mObjectID = KFString("");
    mTag = 0;
    mLocalProperties = 0;
    if (!state) {
        removeAllChildren(true);
        return;
    }
    KFObject* value = state->objectForKey("objectID");
    if (value && value->objectType() == KFObjectTypeString) {
        // A virtual call: for an animation it also tells the sprite that its animations changed.
        setName(*static_cast<KFString*>(value));
    }
    if (isNumber(value = state->objectForKey("tag"))) {
        setTag(value->intValue());
    }
    if (const KFDictionary* point = dictionaryValueForKey(state, "anchorPoint")) {
        setAnchorPoint(pointFromDictionary(point));
    }
    if (const KFDictionary* rect = dictionaryValueForKey(state, "cellFrame")) {
        setCellFrame(rectFromDictionary(rect));
    }
    if (const KFDictionary* point = dictionaryValueForKey(state, "cellOffset")) {
        setCellOffset(pointFromDictionary(point));
    }
    if (isNumber(value = state->objectForKey("duration"))) {
        setDuration(value->floatValue());
    }
    if (isNumber(value = state->objectForKey("durationRange"))) {
        // Draws the random share afresh on top of the base duration.
        setDurationRange(value->floatValue());
    }
    if (const KFDictionary* point = dictionaryValueForKey(state, "origin")) {
        setOrigin(pointFromDictionary(point));
    }
    if (isNumber(value = state->objectForKey("hidden"))) {
        setHidden(value->boolValue());
    }
    value = state->objectForKey("textureName");
    if (value && value->objectType() == KFObjectTypeString) {
        setTexture(KGTexture::textureNamed(*static_cast<KFString*>(value)));
    }
    if (const KFDictionary* matrix = dictionaryValueForKey(state, "transform")) {
        setTransform(matrixFromDictionary(matrix));
    }
    if (isNumber(value = state->objectForKey("loopCount"))) {
        // Read as a long long because a count above 2147483647 does not fit a signed 32-bit
        // integer.
        setLoopCount(u32(value->longLongValue()));
    }
    if (const KFDictionary* colour = dictionaryValueForKey(state, "color")) {
        setColor(colorFromDictionary(colour));
    }
    removeAllChildren(true);
}

KFDictionary SpriteNode::stateDictionary() const {
    // The four lists are not written here; subclasses archive their own, such as an animation's
    // parts.
    KFDictionary state = KFObject::stateDictionary();
    if (mObjectID.length() > 0) {
        state.setStringForKey(mObjectID, "objectID");
    }
    if (mTag != 0) {
        state.setIntForKey(mTag, "tag");
    }
    if (isPropertySet(SpriteNodeAnchorPoint)) {
        setOwned(state, dictionaryWithPoint(mAnchorPoint), "anchorPoint");
    }
    if (isPropertySet(SpriteNodeCellFrame)) {
        setOwned(state, dictionaryWithRect(mCellFrame), "cellFrame");
    }
    if (isPropertySet(SpriteNodeCellOffset)) {
        setOwned(state, dictionaryWithPoint(mCellOffset), "cellOffset");
    }
    if (isPropertySet(SpriteNodeDuration)) {
        // The base is stored, not the drawn duration; otherwise a random share would be added
        // again with each save and restore.
        state.setFloatForKey(mBaseDuration, "duration");
        state.setFloatForKey(mDurationRange, "durationRange");
    }
    if (isPropertySet(SpriteNodeOrigin)) {
        setOwned(state, dictionaryWithPoint(mOrigin), "origin");
    }
    if (isPropertySet(SpriteNodeHidden)) {
        state.setBoolForKey(mHidden, "hidden");
    }
    if (isPropertySet(SpriteNodeTexture) && mTexture) {
        state.setStringForKey(mTexture->name(), "textureName");
    }
    if (isPropertySet(SpriteNodeTransform)) {
        setOwned(state, dictionaryWithMatrix(mTransform), "transform");
    }
    if (isPropertySet(SpriteNodeLoopCount)) {
        // A long long covers the full u32 range, and restoreState reads it the same way.
        setOwned(state, new KFNumber((long long)mLoopCount), "loopCount");
    }
    if (isPropertySet(SpriteNodeColor)) {
        setOwned(state, dictionaryWithColor(mColor), "color");
    }
    return state;
}

KFRef<KFArray> SpriteNode::archiveList(const KFArray* list) {
    auto out = KFRef<KFArray>::adopt(new KFArray(list->count()));
    // The virtual stateDictionary lets each member archive what its own class adds, and the output
    // keeps the list's order. The dictionaries are adopted, which leaves the output array as their
    // holder.
    for (u32 i = 0; i < list->count(); i++)
        out->addObject(
            KFRef<KFDictionary>::adopt(new KFDictionary(list->objectAtIndex(i)->stateDictionary())));
    return out;
}
