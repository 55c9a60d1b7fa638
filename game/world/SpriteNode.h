#pragma once
// SpriteNode: one node of the tree that describes everything a sprite shows. The root carries
// the sprite-wide defaults and the animations; an animation holds parts; a part holds key
// frames and sub-parts; a frame may hold plain sub-nodes. Every node carries the same visual
// properties and inherits each one from its ancestors until it sets it itself (the bits of
// localProperties say which). Nodes move between four child lists, with notices to the
// sprite's observers, are named inside the tree by key paths, and archive to the dictionaries
// a ".ksprite" file is built from.
#include "foundation/KFArray.h"
#include "foundation/KFColor.h"
#include "foundation/KFMatrix.h"
#include "foundation/KFRect.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class KFSet;
class KGTexture;
class Sprite;
class SpriteAnimation;
class SpriteFrame;
class SpritePart;

// The bits of localProperties.
enum SpriteNodeProperty : u32 {
    SpriteNodeAnchorPoint = 0x001,
    SpriteNodeCellFrame = 0x002,
    SpriteNodeCellOffset = 0x004,
    SpriteNodeDuration = 0x008,
    SpriteNodeOrigin = 0x010,
    SpriteNodeHidden = 0x020,
    SpriteNodeTexture = 0x040,
    SpriteNodeTransform = 0x080,
    SpriteNodeColor = 0x100,
    SpriteNodeLoopCount = 0x200,
};

enum SpriteNodeType : u32 {
    SpriteNodeTypeNode = 0,
    SpriteNodeTypeAnimation = 1,
    SpriteNodeTypePart = 2,
    SpriteNodeTypeFrame = 3,
};

class SpriteNode : public KFObject {
public:
    // The sprite may be null; it never changes afterwards.
    explicit SpriteNode(Sprite* sprite);
    SpriteNode(const SpriteNode&) = delete;
    SpriteNode& operator=(const SpriteNode&) = delete;

    // No list may hold more members than this: a file cannot ask for millions of nodes.
    static const u32 maximumListCount = 4096;

    virtual void animationsDidChange();
    virtual void update();
    virtual u32 nodeType() const;
    virtual void setAnchorPoint(KFPoint point);
    virtual KFPoint anchorPoint() const;
    virtual void setCellFrame(KFRect frame);
    virtual KFRect cellFrame() const;
    virtual void setCellOffset(KFPoint offset);
    virtual KFPoint cellOffset() const;
    // The picked duration: the base plus the range times a random number in [0, 1), drawn
    // only when the base or the range is set.
    virtual float duration() const;
    virtual void setDuration(float seconds);
    virtual float baseDuration() const;
    virtual void setDurationRange(float seconds);
    virtual float durationRange() const;
    virtual void setLoopCount(u32 count);
    virtual u32 loopCount() const;
    virtual void setOrigin(KFPoint origin);
    virtual KFPoint origin() const;
    virtual void setHidden(bool hidden);
    // A sub-part never inherits hidden from its part; everything else does.
    virtual bool isHidden() const;
    // Retained while set, so a purge of the texture cache cannot pull it away.
    virtual void setTexture(KGTexture* texture);
    virtual KGTexture* texture() const;
    virtual void setTransform(const KFMatrix& transform);
    virtual KFMatrix transform() const;
    virtual void setColor(const KFColor& color);
    virtual KFColor color() const;
    virtual SpriteNode* rootNode() const;
    virtual Sprite* sprite() const;
    virtual SpriteAnimation* enclosingAnimation() const;
    virtual SpritePart* enclosingPart() const;
    virtual SpriteFrame* enclosingFrame() const;
    virtual KFArray* nodes() const;
    virtual KFArray* animations() const;
    virtual KFArray* parts() const;
    virtual KFArray* frames() const;
    // New sets; the caller owns them.
    virtual KFSet* allTextures() const;
    virtual KFSet* allFrames() const;
    virtual KFString keyPath() const;
    virtual float totalDuration() const;
    virtual SpriteNode* nodeAtKeyPath(const KFString& path) const;
    virtual void setNeedsUpdate(bool propagate);
    virtual void updateIfNeeded();
    // The inserts answer false when they refuse: the node itself or one of its ancestors
    // (which would close the parent chain into a loop), a null member, or a full list. An
    // index past the end appends.
    virtual bool addAnimation(SpriteAnimation* animation);
    virtual bool addAnimation(SpriteAnimation* animation, bool notify);
    virtual void removeAnimation(SpriteAnimation* animation);
    virtual void removeAnimation(SpriteAnimation* animation, bool notify);
    virtual bool insertPart(SpritePart* part, u32 index);
    virtual bool insertPart(SpritePart* part, u32 index, bool notify);
    virtual void removePart(SpritePart* part, bool notify);
    virtual bool insertFrame(SpriteFrame* frame, u32 index);
    virtual bool insertFrame(SpriteFrame* frame, u32 index, bool notify);
    virtual void removeFrame(SpriteFrame* frame, bool notify);
    virtual bool insertNode(SpriteNode* node, u32 index, bool notify);
    virtual void removeNode(SpriteNode* node, bool notify);
    virtual bool step(float seconds);

    // KFObject: name and tag are the node's, the child tree is the four lists.
    void setName(const KFString& name) override;
    KFString name() const override;
    void setTag(s32 tag) override;
    s32 tag() const override;
    KFObject* parent() const override;
    KFArray* children() const override;
    // The generic form empties the four lists with notices.
    void removeAllChildren() override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    bool isPropertySet(u32 mask) const { return (mLocalProperties & mask) != 0; }
    u32 localProperties() const { return mLocalProperties; }
    SpriteNode* parentNode() const { return mParent; }
    bool addPart(SpritePart* part, bool notify);
    bool addFrame(SpriteFrame* frame, bool notify);
    bool addNode(SpriteNode* node, bool notify);
    u32 indexOfPart(SpritePart* part) const;
    void removeAllAnimations(bool notify);
    void removeAllParts(bool notify);
    void removeAllFrames(bool notify);
    void removeAllNodes(bool notify);
    void removeAllChildren(bool notify);
    void detachFromParent();
    bool isAncestorOf(const SpriteNode* node) const;

    ~SpriteNode() override;

protected:
    // Stores the name without telling anyone (animations tell their sprite on top).
    void storeName(const KFString& name) { mObjectID = name; }
    // The four lists share one insert and one removal.
    bool insertMember(KFArray* list, SpriteNode* member, u32 index, bool notify);
    void removeMember(KFArray* list, SpriteNode* member, bool notify);
    void removeAllMembers(KFArray* list, bool notify);
    // Each dictionary element of the array at `key`, restored into a node made by `make` and
    // appended with notices by `add`; other elements are skipped.
    template <class Node, class Make, class Add>
    void restoreList(KFDictionary* state, const char* key, Make make, Add add);
    // One archive dictionary per member.
    static KFRef<KFArray> archiveList(const KFArray* list);

private:
    void emptyListsSilently();
    void collectTextures(KFSet* set) const;
    void collectFrames(KFSet* set) const;
    KFArray* listForKind(u32 kind) const;

    float mDuration;
    KFRef<KFArray> mNodes;
    KFRef<KFArray> mAnimations;
    KFRef<KFArray> mParts;
    KFRef<KFArray> mFrames;
    Sprite* mSprite;
    s32 mTag;
    KFString mObjectID;
    KFPoint mAnchorPoint;
    KFRect mCellFrame;
    KFPoint mCellOffset;
    float mBaseDuration;
    float mDurationRange;
    KFPoint mOrigin;
    bool mHidden;
    KFRef<KGTexture> mTexture;
    KFMatrix mTransform;
    KFColor mColor;
    u32 mLoopCount;
    u32 mLocalProperties;
    SpriteNode* mParent;
    bool mNeedsUpdate;
    // The last array children() answered, kept alive for walks over it.
    mutable KFRef<KFArray> mChildren;
};

// Restoring one list: defined here because the subclasses instantiate it.
#include "foundation/KFDictionary.h"
template <class Node, class Make, class Add>
void SpriteNode::restoreList(KFDictionary* state, const char* key, Make make, Add add) {
    KFObject* value = state->objectForKey(key);
    if (!value || value->objectType() != KFObjectTypeArray) {
        return;
    }
    KFArray* entries = static_cast<KFArray*>(value);
    for (u32 i = 0; i < entries->count() && i < maximumListCount; i++) {
        KFObject* entry = entries->objectAtIndex(i);
        if (entry->objectType() != KFObjectTypeDictionary) {
            continue;
        }
        auto node = KFRef<Node>::adopt(make());
        node->restoreState(static_cast<KFDictionary*>(entry));
        add(node);
    }
}
