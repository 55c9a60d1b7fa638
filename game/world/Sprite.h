#pragma once
// Sprite: the view that shows one animated character or object (actors on the map, treasure
// chests, doors, the party's figures in the menus). Its content is a node tree loaded from a
// ".ksprite" description; it plays one animation at a time, counts repetitions, chains to the
// animation named as the next one, pauses, hides, belongs to one of the map's sprite layers,
// asks its sprite manager whether it is on screen before it advances or draws, and can give a
// mirrored, tinted reflection of itself.
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFPointer.h"
#include "foundation/KFRef.h"
#include "foundation/KFSet.h"
#include "game/world/SpriteManager.h"
#include "game/world/SpriteObserver.h"
#include "ui/KUView.h"

class KUImageView;
class SpriteAnimation;
class SpriteNode;
class SpritePart;

// The default of every sprite made afterwards: whether it may have a reflection.
void setSpriteReflectionsEnabled(bool enabled);
bool spriteReflectionsEnabled();

class Sprite : public KUView {
public:
    // Keeps the stored count when given as the loop count.
    static const s32 keepLoopCount = -2147483647;
    // An old-form animation never gets more frames than this from "frameCount" or "frames".
    static const u32 maximumOldFormFrames = 1024;

    Sprite();
    // "Harlo" reads "Harlo.ksprite" from the resources; "/x/y" is a path used as it is.
    explicit Sprite(const KFString& name);
    // The same path, with a description the caller has read already (may be null).
    Sprite(const KFString& name, KFDictionary* description);
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    virtual void setAnimationNamed(const char* name, s32 loops, bool keepTime);
    virtual void setAnimationNamed(const KFString& name, s32 loops, bool keepTime);
    virtual void setAnimation(SpriteAnimation* animation, s32 loops, bool keepTime);
    virtual void addAnimation(SpriteAnimation* animation);
    virtual void removeAnimation(SpriteAnimation* animation);
    virtual bool hasAnimationNamed(const char* name);
    virtual bool hasAnimationNamed(const KFString& name);
    virtual SpriteAnimation* animationNamed(const char* name);
    virtual SpriteAnimation* animationNamed(const KFString& name);
    virtual void restartAnimation(bool reattachViews);
    virtual void registerPartView(KUImageView* view, SpritePart* part);
    virtual void unregisterPartView(SpritePart* part);
    virtual KUImageView* viewForPart(SpritePart* part) const;
    virtual KUImageView* viewForPartNamed(const KFString& name) const;
    virtual SpritePart* partForView(KUImageView* view) const;

    // A new sprite with the same description and state, playing its own animation of the
    // same name with the same count; the caller owns it.
    KFObject* copy() const override;
    KFString className() const override;
    // A sprite never joins the responder chain.
    void setParent(KUResponder* parent) override;
    KUResponder* parent() const override;
    void setHidden(bool hidden) override;
    bool isHidden() const override;
    // Tints every part view of the playing animation as well.
    void setForegroundColor(float r, float g, float b, float a) override;
    // Searches the part views even outside the sprite's own (usually empty) frame.
    KUView* hitTest(KFPoint point, bool includeInputDisabled, bool includeHidden) override;
    using KUView::hitTest;
    void draw() override;
    void update(float elapsed) override;

    bool loadSpriteDictionary(KFDictionary* description);
    KFDictionary spriteDictionary() const;
    void setSpriteManager(SpriteManager* manager) { mSpriteManager = manager; }
    SpriteManager* spriteManager() const { return mSpriteManager; }
    void setPaused(bool paused);
    bool isPaused() const { return mPaused; }
    u32 depthBias() const { return mDepthBias; }
    void setLayer(s32 layer);
    s32 layer() const { return mLayer; }
    // Made on first request while reflections are enabled; null otherwise.
    Sprite* reflection();
    Sprite* reflectedSprite() const { return mReflectedSprite; }
    KFArray* animationNames(bool rebuild);
    KFDictionary* animationsByName(bool rebuild);
    KFString animationName() const;
    SpriteAnimation* animation() const { return mAnimation; }
    s32 loops() const { return mLoops; }
    bool isVisible() const { return mVisible; }
    KFString filePath() const { return mFilePath; }
    SpriteNode* rootNode() const { return mRootNode; }
    KFSet* observers() const { return mObservers; }
    void addObserver(SpriteObserver* observer);
    void removeObserver(SpriteObserver* observer);
    void animationsDidChange();

    template <class Call> void forEachObserver(Call call) {
        KFArray members = mObservers->allObjects();
        for (u32 i = 0; i < members.count(); i++) {
            call(static_cast<SpriteObserver*>(static_cast<KFPointer*>(members.objectAtIndex(i))->pointerValue()));
        }
    }

    ~Sprite() override;

private:
    void initializeSprite();
    void resolvePath(const KFString& name);
    // The description read from the sprite's file (null when it gave none); a file that is
    // there but gives no animation is reported to the file system's listeners.
    void loadSpriteFile(KFDictionary* description);
    void addPartViews(SpriteAnimation* animation);
    void removePartViews(SpriteAnimation* animation);
    void finishAnimation();
    void dropCaches();
    KFRef<SpriteAnimation> makeOldFormAnimation(const KFString& name, KFDictionary* entry, KFRect rootCell);
    void drawReflected();

    KFRef<KFDictionary> mAnimationsByName;
    KFRef<KFArray> mAnimationNames;
    KFString mFilePath;
    KFRef<SpriteNode> mRootNode;
    // Part to view, both retained; keyed by the part's identity.
    KFRef<KFArray> mPartViewParts;
    KFRef<KFArray> mPartViewViews;
    SpriteAnimation* mAnimation;
    s32 mLoops;
    bool mPaused;
    bool mSpriteHidden;
    bool mVisible;
    u32 mDepthBias;
    s32 mLayer;
    bool mReflectionsEnabled;
    KFRef<Sprite> mReflection;
    Sprite* mReflectedSprite;
    KFRef<KFSet> mObservers;
    SpriteManager* mSpriteManager;
};
