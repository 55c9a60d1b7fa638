/*
 * Loads a tree of animations, parts and frames from a description and plays one animation of it at
 * a time as image views added under the sprite. Descriptions come in two forms, and both end up as
 * the same kind of node tree, which spriteDictionary writes back in the newer form. update asks
 * for visibility, steps the animation and hands its end to finishAnimation, which repeats, reports
 * or chains; draw relies on the visibility that update stored. Changes of animation go through
 * setAnimation, which keeps the attached views and the observers in step with mAnimation, a plain
 * pointer that retains nothing.
 */
#include "game/world/Sprite.h"

#include <cmath>

#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "game/world/SpriteAnimation.h"
#include "game/world/SpriteFrame.h"
#include "game/world/SpritePart.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"

namespace {

bool gReflectionsEnabled = true;

KFSize sizeAt(KFDictionary* dictionary, const char* key) {
    KFDictionary* size = dictionaryValueForKey(dictionary, key);
    return size ? KFMakeSize(size->floatForKey("width"), size->floatForKey("height")) : KFMakeSize(0, 0);
}

KFPoint pointAt(KFDictionary* dictionary, const char* key) {
    KFDictionary* point = dictionaryValueForKey(dictionary, key);
    return point ? pointFromDictionary(point) : KFMakePoint(0, 0);
}

// Every part of the list and their sub-parts, depth first.
template <class Call> void forEachPart(KFArray* parts, Call call) {
    for (u32 i = 0; i < parts->count(); i++) {
        SpritePart* part = static_cast<SpritePart*>(parts->objectAtIndex(i));
        call(part);
        forEachPart(part->parts(), call);
    }
}

// An integer count from a file, within [0, limit].
u32 boundedCount(const KFObject* value, u32 limit) {
    // The bounds are tested as doubles before the cast, because converting a double outside u32's
    // range is undefined. With a limit of 1024, 12.7 gives 12, -3 gives 0 and 5000 gives 1024; NaN
    // fails the first test and gives 0.
    double count = value->doubleValue();
    return count > 0.0 ? (count < double(limit) ? u32(count) : limit) : 0;
}

} // namespace

void setSpriteReflectionsEnabled(bool enabled) {
    gReflectionsEnabled = enabled;
}

bool spriteReflectionsEnabled() {
    return gReflectionsEnabled;
}

Sprite::Sprite() : KUView() {
    initializeSprite();
}

Sprite::Sprite(const KFString& name) : KUView() {
    initializeSprite();
    resolvePath(name);
    auto description = KFRef<KFDictionary>::adopt(dictionaryWithPropertyListFile(mFilePath, true));
    loadSpriteFile(description);
}

Sprite::Sprite(const KFString& name, KFDictionary* description) : KUView() {
    initializeSprite();
    resolvePath(name);
    loadSpriteFile(description);
}

void Sprite::loadSpriteFile(KFDictionary* description) {
    if (description) {
        loadSpriteDictionary(description);
    }
    // A sprite file that is there but gave no animation (cut short, noise, a property list of
    // another kind) would leave its actor undrawn without a word: it is named like any file
    // that failed to read. Every sprite read from a file passes here.
    if (animationNames(false)->count() > 0 || mFilePath.isNull()) {
        return;
    }
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    bool isDirectory = false;
    bool there = environment->fileExists(mFilePath, &isDirectory) || environment->wasFoundAsResource(mFilePath);
    if (there) {
        KFFileSystem::sharedFileSystem()->reportFailure(mFilePath, KFFileSystemErrorCorruptFile, false, 0, nullptr,
                                                        false);
    }
}

void Sprite::initializeSprite() {
    mRootNode = KFRef<SpriteNode>::adopt(new SpriteNode(this));
    mPartViewParts = KFRef<KFArray>::adopt(new KFArray());
    mPartViewViews = KFRef<KFArray>::adopt(new KFArray());
    mAnimation = nullptr;
    mLoops = 0;
    mPaused = false;
    mSpriteHidden = false;
    // False until the first update, so a new sprite draws nothing before it has been updated.
    mVisible = false;
    mDepthBias = 0;
    mLayer = 2;
    mReflectionsEnabled = gReflectionsEnabled;
    mReflectedSprite = nullptr;
    mObservers = KFRef<KFSet>::adopt(new KFSet());
    mSpriteManager = nullptr;
    setBackgroundColor(0, 0, 0, 0);
}

Sprite::~Sprite() {
    if (mReflection) {
        // Whoever else holds the reflection keeps an empty sprite, not a dangling one.
        mReflection->mReflectedSprite = nullptr;
        mReflection.reset();
    }
    // mAnimation retains nothing, so its views are detached while the node tree is still there.
    removePartViews(mAnimation);
    mAnimation = nullptr;
    // The nodes end while the part-view registry and the observers are still there to
    // reach back into.
    mRootNode.reset();
    dropCaches();
}

void Sprite::resolvePath(const KFString& name) {
    KFString path = name.pathExtension().length() == 0 ? name.stringByAppendingPathExtension("ksprite") : name;
    mFilePath = path.hasPrefix("/") ? path : KFEnvironment::sharedEnvironment()->pathForResource(path);
}

KFString Sprite::className() const {
    return "Sprite";
}

void Sprite::setParent(KUResponder*) {}

KUResponder* Sprite::parent() const {
    return nullptr;
}

void Sprite::setHidden(bool hidden) {
    // Kept in the sprite's own flag. draw tests it and update does not, so a hidden sprite that
    // its manager calls visible keeps playing and can finish its animation.
    mSpriteHidden = hidden;
}

bool Sprite::isHidden() const {
    return mSpriteHidden;
}

// Observers.

void Sprite::addObserver(SpriteObserver* observer) {
    mObservers->addObject(KFRef<KFPointer>::adopt(new KFPointer(observer, false)));
}

void Sprite::removeObserver(SpriteObserver* observer) {
    KFPointer entry(observer, false);
    mObservers->removeObject(&entry);
}

// The part-view registry.

void Sprite::registerPartView(KUImageView* view, SpritePart* part) {
    if (!view || !part) {
        return;
    }
    // The two arrays are parallel: entry i of one belongs to entry i of the other. A missing part
    // shows as an index not below the count, a test the other lookups use too. A part registered
    // twice keeps one entry and gets the newer view.
    u32 index = mPartViewParts->indexOfObject(part);
    if (index < mPartViewParts->count()) {
        mPartViewViews->replaceObjectAtIndex(index, view);
        return;
    }
    mPartViewParts->addObject(part);
    mPartViewViews->addObject(view);
}

void Sprite::unregisterPartView(SpritePart* part) {
    u32 index = mPartViewParts->indexOfObject(part);
    if (index < mPartViewParts->count()) {
        // Both removals use the same index; dropping just one would pair each later part with its
        // neighbour's view.
        mPartViewParts->removeObjectAtIndex(index);
        mPartViewViews->removeObjectAtIndex(index);
    }
}

KUImageView* Sprite::viewForPart(SpritePart* part) const {
    u32 index = mPartViewParts->indexOfObject(part);
    return index < mPartViewParts->count() ? static_cast<KUImageView*>(mPartViewViews->objectAtIndex(index)) : nullptr;
}

KUImageView* Sprite::viewForPartNamed(const KFString& name) const {
    for (u32 i = 0; i < mPartViewParts->count(); i++) {
        if (mPartViewParts->objectAtIndex(i)->name().isEqual(&name)) {
            return static_cast<KUImageView*>(mPartViewViews->objectAtIndex(i));
        }
    }
    return nullptr;
}

SpritePart* Sprite::partForView(KUImageView* view) const {
    u32 index = mPartViewViews->indexOfObject(view);
    return index < mPartViewViews->count() ? static_cast<SpritePart*>(mPartViewParts->objectAtIndex(index)) : nullptr;
}

// Animations.

void Sprite::dropCaches() {
    // Both caches are rebuilt on the next request. Dropping them releases the containers, so a
    // pointer from animationNames or animationsByName should not be kept across a change of the
    // animations.
    mAnimationsByName.reset();
    mAnimationNames.reset();
}

KFArray* Sprite::animationNames(bool rebuild) {
    if (rebuild)
        mAnimationNames.reset();
    if (!mAnimationNames) {
        KFArray* list = mRootNode->animations();
        mAnimationNames = KFRef<KFArray>::adopt(new KFArray(list->count()));
        for (u32 i = 0; i < list->count(); i++) {
            mAnimationNames->addObject(list->objectAtIndex(i)->name());
        }
    }
    return mAnimationNames;
}

KFDictionary* Sprite::animationsByName(bool rebuild) {
    if (rebuild)
        mAnimationsByName.reset();
    if (!mAnimationsByName) {
        KFArray* list = mRootNode->animations();
        mAnimationsByName = KFRef<KFDictionary>::adopt(new KFDictionary(list->count()));
        for (u32 i = 0; i < list->count(); i++) {
            mAnimationsByName->setObjectForKey(list->objectAtIndex(i), list->objectAtIndex(i)->name());
        }
    }
    return mAnimationsByName;
}

SpriteAnimation* Sprite::animationNamed(const KFString& name) {
    return static_cast<SpriteAnimation*>(animationsByName(false)->objectForKey(name));
}

SpriteAnimation* Sprite::animationNamed(const char* name) {
    return animationNamed(KFString(name));
}

bool Sprite::hasAnimationNamed(const KFString& name) {
    return animationNamed(name) != nullptr;
}

bool Sprite::hasAnimationNamed(const char* name) {
    return hasAnimationNamed(KFString(name));
}

KFString Sprite::animationName() const {
    return mAnimation ? mAnimation->name() : KFString("");
}

void Sprite::addAnimation(SpriteAnimation* animation) {
    mRootNode->addAnimation(animation, true);
}

void Sprite::removeAnimation(SpriteAnimation* animation) {
    mRootNode->removeAnimation(animation, true);
}

void Sprite::animationsDidChange() {
    // Goes first so that observers asking for names or animations below get the new list.
    dropCaches();
    // A playing animation that has left the tree is stopped. setAnimation still reads its parts to
    // detach their views, so whoever removes an animation must keep it alive until this call
    // returns.
    if (mAnimation && mRootNode->animations()->indexOfObject(mAnimation) >= mRootNode->animations()->count()) {
        setAnimation(nullptr, -1, false);
    }
    forEachObserver([&](SpriteObserver* o) { o->spriteAnimationsDidChange(this); });
}

void Sprite::addPartViews(SpriteAnimation* animation) {
    KFArray* parts = animation->parts();
    for (u32 i = 0; i < parts->count(); i++) {
        addSubview(static_cast<SpritePart*>(parts->objectAtIndex(i))->imageView());
    }
}

void Sprite::removePartViews(SpriteAnimation* animation) {
    if (!animation) {
        return;
    }
    KFArray* parts = animation->parts();
    for (u32 i = 0; i < parts->count(); i++) {
        static_cast<SpritePart*>(parts->objectAtIndex(i))->imageView()->removeFromSuperview();
    }
}

void Sprite::setAnimationNamed(const KFString& name, s32 loops, bool keepTime) {
    // An unknown name looks up as null, which stops the current animation and detaches its views
    // rather than leaving it playing.
    setAnimation(animationNamed(name), loops, keepTime);
}

void Sprite::setAnimationNamed(const char* name, s32 loops, bool keepTime) {
    setAnimationNamed(KFString(name), loops, keepTime);
}

void Sprite::setAnimation(SpriteAnimation* animation, s32 loops, bool keepTime) {
    // Asking for the animation that is already playing changes the loop count at most: it keeps
    // its time even when keepTime is false, and observers hear nothing. restartAnimation is the
    // way to rewind it.
    if (animation && animation == mAnimation) {
        if (loops != keepLoopCount) {
            mLoops = loops;
        }
        return;
    }
    SpriteAnimation* old = mAnimation;
    // Observers are told while mAnimation and the attached views are still the old ones.
    forEachObserver([&](SpriteObserver* o) { o->spriteWillChangeAnimation(this, animation, old); });
    removePartViews(old);
    mAnimation = animation;
    // Stopping leaves mLoops as it was and sends no spriteDidChangeAnimation.
    if (!animation) {
        return;
    }
    if (!keepTime) {
        animation->reset();
    }
    if (loops != keepLoopCount) {
        mLoops = loops;
    }
    addPartViews(animation);
    forEachObserver([&](SpriteObserver* o) { o->spriteDidChangeAnimation(this, animation, old); });
}

void Sprite::restartAnimation(bool reattachViews) {
    if (!mAnimation) {
        return;
    }
    if (!reattachViews) {
        mAnimation->reset();
        return;
    }
    removePartViews(mAnimation);
    mAnimation->reset();
    addPartViews(mAnimation);
}

// State.

void Sprite::setPaused(bool paused) {
    // Runs before the flag changes. Pausing a running sprite thus refreshes mVisible, so it can be
    // drawn even if no frame has updated it yet; when resuming, the old flag still holds the
    // animation back and just the visibility is refreshed.
    update(0.0f);
    mPaused = paused;
}

void Sprite::setLayer(s32 layer) {
    if (layer == mLayer) {
        return;
    }
    mLayer = layer;
    if (mSpriteManager) {
        mSpriteManager->spriteLayerDidChange(this);
    }
}

Sprite* Sprite::reflection() {
    if (mReflectionsEnabled && !mReflection) {
        mReflection = KFRef<Sprite>::adopt(new Sprite());
        // The back pointer retains nothing, which avoids a cycle with mReflection; the destructor
        // clears it for a reflection that outlives its source.
        mReflection->mReflectedSprite = this;
    }
    return mReflection;
}

void Sprite::setForegroundColor(float r, float g, float b, float a) {
    KUView::setForegroundColor(r, g, b, a);
    if (!mAnimation) {
        return;
    }
    KFColor tint = KFMakeColor(r, g, b, a);
    forEachPart(mAnimation->parts(), [&](SpritePart* part) {
        KFColor color = applySpriteColor(part, tint);
        part->imageView()->setForegroundColor(color.r, color.g, color.b, color.a);
    });
}

KUView* Sprite::hitTest(KFPoint point, bool includeInputDisabled, bool includeHidden) {
    return hitTestWithOptions(&point, includeInputDisabled, includeHidden, true);
}

KFObject* Sprite::copy() const {
    Sprite* sprite = new Sprite();
    KFDictionary state = KUView::stateDictionary();
    sprite->KUView::restoreState(&state);
    KFDictionary description = spriteDictionary();
    // Loading already picks a starting animation, so the source's own is chosen afterwards. If
    // both are the same, setAnimation just takes over the loop count, and setTime then moves it to
    // the source's time. Layer, sprite manager and observers are not carried over.
    sprite->loadSpriteDictionary(&description);
    sprite->mFilePath = mFilePath;
    sprite->mPaused = mPaused;
    sprite->mSpriteHidden = mSpriteHidden;
    sprite->mDepthBias = mDepthBias;
    if (mAnimation) {
        sprite->setAnimationNamed(mAnimation->name(), mLoops, false);
        if (sprite->mAnimation) {
            sprite->mAnimation->setTime(mAnimation->time());
        }
    }
    return sprite;
}

// Playback.

void Sprite::update(float elapsed) {
    // Asked again on each update and stored for draw. Without a manager the sprite counts as
    // visible.
    mVisible = mSpriteManager ? mSpriteManager->isSpriteVisible(this) : true;
    if (!mVisible || mPaused || mReflectedSprite) {
        return;
    }
    // Observers called further down may let go of the last reference to this sprite; this one
    // keeps it alive until update returns.
    KFRef<Sprite> hold(this);
    KUView::update(elapsed);
    // isFinished is tested before stepping, so an animation that has run out is not stepped again
    // and its end is not reported on each later update.
    if (mAnimation && !mAnimation->isFinished() && !mAnimation->step(elapsed)) {
        finishAnimation();
    }
}

// A count below 0 repeats without end, so it never shrinks.
void Sprite::finishAnimation() {
    // mLoops counts the repeats still to come, not the plays. With 2, the first end leaves 1, the
    // second 0, and the third is reported as finished: three plays in all.
    if (mLoops != 0) {
        if (mLoops > 0) {
            mLoops--;
        }
        mAnimation->reset();
        return;
    }
    // Retained because an observer may change the animations while being told, and the name of the
    // next one is read afterwards.
    KFRef<SpriteAnimation> finished = mAnimation;
    forEachObserver([&](SpriteObserver* o) {
        o->spriteAnimationDidFinish(this, finished);
        o->spriteAnimationDidStop(this, finished, false);
    });
    KFString next = finished->nextAnimationName();
    if (next.length() > 0) {
        // The next animation repeats without end and replaces one an observer may have set just
        // now.
        setAnimationNamed(next, -1, false);
    }
}

void Sprite::draw() {
    if (!mVisible || mSpriteHidden) {
        return;
    }
    if (mReflectedSprite) {
        drawReflected();
        return;
    }
    KUView::draw();
}

void Sprite::drawReflected() {
    // The source itself draws the reflection, with its colour and transform swapped for the draw
    // and put back afterwards. Restoring through setForegroundColor matters because it also resets
    // the tints of the part views. A hidden or off-screen source gives no reflection, since its
    // own draw tests for both.
    Sprite* source = mReflectedSprite;
    KFColor color = source->foregroundColor();
    KFMatrix transform = source->transform();
    source->setForegroundColor(0.0f, 0.0f, 0.5f, 0.75f);
    source->setTransform(matrixWithScale(1.0f, -1.0f, 1.0f));
    source->draw();
    source->setForegroundColor(color.r, color.g, color.b, color.a);
    source->setTransform(transform);
}

// The description.

bool Sprite::loadSpriteDictionary(KFDictionary* description) {
    // Must come before the node tree is replaced, because detaching the views reads the parts of
    // the old animation.
    if (mAnimation) {
        setAnimation(nullptr, -1, false);
    }
    dropCaches();
    mRootNode = KFRef<SpriteNode>::adopt(new SpriteNode(this));
    mPartViewParts->removeAllObjects();
    mPartViewViews->removeAllObjects();
    if (!description) {
        return false;
    }
    KFObject* version = description->objectForKey("version");
    // A missing version, one that is not a number or one below 2 means the old form, where the
    // description itself holds the sprite's entries.
    bool newForm = version && version->objectType() == KFObjectTypeNumber && version->doubleValue() >= 2.0;
    KFDictionary* source = newForm ? dictionaryValueForKey(description, "sprite") : description;
    if (!source) {
        return false;
    }
    KFObject* textureName = source->objectForKey("textureName");
    if (textureName && textureName->objectType() == KFObjectTypeString) {
        mRootNode->setTexture(KGTexture::textureNamed(*static_cast<KFString*>(textureName)));
    }
    if (newForm) {
        if (KFDictionary* cell = dictionaryValueForKey(source, "cellFrame")) {
            mRootNode->setCellFrame(rectFromDictionary(cell));
        }
    } else {
        KFSize size = sizeAt(source, "cellSize");
        KFPoint origin = pointAt(source, "origin");
        mRootNode->setCellFrame(KFMakeRect(origin.x, origin.y, size.width, size.height));
    }
    KFRect cell = mRootNode->cellFrame();
    // Texture, cell and anchor point are set before the animations, because makeOldFormAnimation
    // reads the texture and anchor from the root node and is given the cell.
    if (KFDictionary* point = dictionaryValueForKey(source, "anchorPoint")) {
        mRootNode->setAnchorPoint(pointFromDictionary(point));
    }
    if (KFDictionary* animations = dictionaryValueForKey(source, "animations")) {
        KFArray keys = animations->allKeys();
        for (u32 i = 0; i < keys.count() && i < SpriteNode::maximumListCount; i++) {
            KFObject* key = keys.objectAtIndex(i);
            KFObject* value = animations->objectForKey(key);
            KFDictionary* entry = value && value->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(value) : nullptr;
            if (!entry) {
                continue;
            }
            KFRef<SpriteAnimation> animation;
            if (newForm) {
                animation = KFRef<SpriteAnimation>::adopt(new SpriteAnimation(this));
                animation->restoreState(entry);
            } else {
                animation = makeOldFormAnimation(key->objectType() == KFObjectTypeString ? *static_cast<KFString*>(key)
                                                                                          : key->description(),
                                                 entry, KFMakeRect(cell.origin.x, cell.origin.y, cell.size.width,
                                                                   cell.size.height));
            }
            mRootNode->addAnimation(animation, true);
        }
    }
    KFArray* names = animationNames(true);
    // Starts walkSouth if there is one, else the first in the list, repeating without end. A
    // description without animations still returns true, which is why loadSpriteFile looks at the
    // names and not at the result.
    if (hasAnimationNamed("walkSouth")) {
        setAnimationNamed("walkSouth", -1, false);
    } else if (names->count() > 0) {
        setAnimationNamed(*static_cast<KFString*>(names->objectAtIndex(0)), -1, false);
    }
    return true;
}

// Builds one animation with a single part named body. Frames come from frameCount, as a strip of
// the entry's own cells starting at its origin, or else from the range in frames, which numbers
// the root's cells across the texture. With neither, the part is added without frames.
KFRef<SpriteAnimation> Sprite::makeOldFormAnimation(const KFString& name, KFDictionary* entry,
                                                    KFRect rootCell) {
    auto animation = KFRef<SpriteAnimation>::adopt(new SpriteAnimation(this));
    animation->setName(name);
    if (KFDictionary* point = dictionaryValueForKey(entry, "anchorPoint")) {
        animation->setAnchorPoint(pointFromDictionary(point));
    }
    KFObject* duration = entry->objectForKey("duration");
    if (duration && duration->objectType() == KFObjectTypeNumber) {
        animation->setDuration(duration->floatValue());
    }
    KFSize cellSize = sizeAt(entry, "cellSize");
    KFPoint start = pointAt(entry, "origin");
    auto body = KFRef<SpritePart>::adopt(new SpritePart(this));
    body->setName("body");
    KGTexture* texture = mRootNode->texture();
    float width = texture ? texture->size().width : 0.0f;
    // A texture of width 0 has no cells to cut: no frames, as without a texture.
    if (width > 0.0f) {
        KFObject* frameCount = entry->objectForKey("frameCount");
        KFDictionary* range = dictionaryValueForKey(entry, "frames");
        if (frameCount && frameCount->objectType() == KFObjectTypeNumber) {
            u32 count = boundedCount(frameCount, maximumOldFormFrames);
            for (u32 i = 0; i < count; i++) {
                // The strip wraps at the texture's width. With a width of 128, cells of 32 by 48
                // and origin (0, 0), frame 5 has run 160, so x is 32 and y is 48.
                float run = start.x + float(i) * cellSize.width;
                auto frame = KFRef<SpriteFrame>::adopt(new SpriteFrame(this));
                frame->setCellFrame(KFMakeRect(std::fmod(run, width), start.y + cellSize.height * std::floor(run / width),
                                               cellSize.width, cellSize.height));
                body->addFrame(frame, true);
            }
        } else {
            body->setAnchorPoint(mRootNode->isPropertySet(SpriteNodeAnchorPoint)
                                     ? mRootNode->anchorPoint()
                                     : KFMakePoint(rootCell.size.width * 0.5f, rootCell.size.height * 0.5f));
            KFObject* length = range ? range->objectForKey("length") : nullptr;
            KFObject* location = range ? range->objectForKey("location") : nullptr;
            u32 count = length && length->objectType() == KFObjectTypeNumber ? boundedCount(length, maximumOldFormFrames) : 0;
            s64 first = location && location->objectType() == KFObjectTypeNumber ? location->longLongValue() : 0;
            float cw = rootCell.size.width, ch = rootCell.size.height;
            // 0 when the cell has no width or is wider than the texture; the loop then lays the
            // cells in one row and avoids dividing by zero.
            s64 perRow = cw > 0.0f ? s64(std::floor(width / cw)) : 0;
            for (u32 j = 0; j < count; j++) {
                // With 4 cells of 32 by 48 per row, location 6 and length 3 give k of 6, 7 and 8,
                // at (64, 48), (96, 48) and (0, 96).
                s64 k = first + s64(j);
                float x = perRow > 0 ? float(k % perRow) * cw : float(k) * cw;
                float y = perRow > 0 ? float(k / perRow) * ch : 0.0f;
                auto frame = KFRef<SpriteFrame>::adopt(new SpriteFrame(this));
                frame->setCellFrame(KFMakeRect(x, y, cw, ch));
                body->addFrame(frame, true);
            }
        }
    }
    animation->addPart(body, true);
    return animation;
}

KFDictionary Sprite::spriteDictionary() const {
    auto root = KFRef<KFDictionary>::adopt(new KFDictionary(mRootNode->stateDictionary()));
    auto animations = KFRef<KFDictionary>::adopt(new KFDictionary());
    KFArray* list = mRootNode->animations();
    for (u32 i = 0; i < list->count(); i++) {
        auto entry = KFRef<KFDictionary>::adopt(new KFDictionary(list->objectAtIndex(i)->stateDictionary()));
        animations->setObjectForKey(entry, list->objectAtIndex(i)->name());
    }
    root->setObjectForKey(animations, KFString("animations"));
    KFDictionary description;
    // At 2 the loader takes the newer form, so a sprite read from an old-form file is written in
    // the new one. copy depends on this round trip.
    description.setFloatForKey(2.0f, "version");
    description.setObjectForKey(root, KFString("sprite"));
    return description;
}
