#pragma once
// KUView: the base of every on-screen element (windows, screens, controls, labels, lists and
// the game's views). Views form a tree: a superview owns an ordered array of subviews, back to
// front. A view sits in its superview's content coordinates at its origin, the point where its
// anchor (a fraction of its size) lies; it turns by its transform about that point; its
// subviews live in its content area, shifted by the content offset and fitted by the content
// mode. It is also a responder (its superview is normally its next responder) and an animator
// listener (for its animated properties). Interface files describe view trees in the archive
// form read by restoreState and written by stateDictionary.
#include "foundation/KFArray.h"
#include "foundation/KFColor.h"
#include "foundation/KFEasingFunction.h"
#include "foundation/KFMatrix.h"
#include "foundation/KFRect.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "ui/KUAnimatorListener.h"
#include "ui/KUResponder.h"

class KCRenderTarget;
class KCShader;
class KCVertexBuffer;
class KGCanvas;
class KGTexture;
class KUScreen;
class KUWindow;
namespace KUViewPrivate {
struct Placement;
}

// Bits of the autoresizing mask: which margins and extents follow the superview's content.
enum KUAutoresizing : u32 {
    KUAutoresizingFlexibleLeftMargin = 0x01,
    KUAutoresizingFlexibleWidth = 0x02,
    KUAutoresizingFlexibleRightMargin = 0x04,
    KUAutoresizingFlexibleTopMargin = 0x08,
    KUAutoresizingFlexibleHeight = 0x10,
    KUAutoresizingFlexibleBottomMargin = 0x20,
};

enum KUContentMode : u32 {
    KUContentModeNone = 0,
    KUContentModeScaleToFill = 1,
    KUContentModeAspectFit = 2,
    KUContentModeAspectFill = 3,
};

// Posted by a view that moved focus away with a direction or tab key (the view is the sender).
extern const char* const KFMessageViewNavigation;

// The control events a view sends its responder parent around a change of size.
enum : u32 {
    KUViewWillResizeEvent = 0x10000000,
    KUViewDidResizeEvent = 0x20000000,
};

class KUView : public KUResponder, public KUAnimatorListener {
public:
    KUView();
    KUView(float x, float y, float width, float height);
    // Restored from an archive dictionary when it is not null.
    explicit KUView(KFDictionary* dictionary);
    // Loads the "view" of an interface file ("Shop" reads "Shop.kinterface").
    explicit KUView(const KFString& interfaceFile);

    // KFObject: the name is the objectID, the tag the tag, the child tree the subviews.
    void setName(const KFString& name) override;
    KFString name() const override;
    void setTag(s32 tag) override;
    s32 tag() const override;
    KFArray* children() const override;
    KFString description() const override;
    void addChild(KFObject* child) override;
    u32 indexOfChild(KFObject* child) const override;
    void insertChildAbove(KFObject* child, KFObject* sibling) override;
    void insertChildAtIndex(KFObject* child, u32 index) override;
    void insertChildBelow(KFObject* child, KFObject* sibling) override;
    void removeFromParent() override;
    void removeAllChildren() override;
    void replaceChild(KFObject* oldChild, KFObject* newChild) override;
    KFObject* objectWithTag(s32 tag) const override;
    KFObject* objectWithName(const KFString& name) const override;
    // A plain KUView with this view's archived state and no subviews.
    KFObject* copy() const override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    // KUResponder.
    bool acceptsFirstResponder() const override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;

    // 1. Resizing and image frames.
    virtual void autoresize(float oldWidth, float oldHeight, float newWidth, float newHeight);
    virtual bool scalesContentOnResize() const;
    virtual bool usesImageFrames() const;
    virtual KFRect frameForImageAtIndex(u32 index) const;
    virtual KFRect textureRectForImageAtIndex(u32 index) const;

    // 2. Drawing (bit 0 of the flags: this view's own layer only).
    virtual void drawContents(u32 flags);
    virtual void drawContentsDefault();
    virtual void drawImages();
    virtual void drawImagesWithColor(const KFColor& color);
    virtual void drawSubviews();
    // Whether the view's images, drawn now, leave nothing of what lies under them visible in
    // `rect` (in the view's own bounds' coordinates): a subview that hides the whole target
    // spares the draw of every sibling under it. False unless the class draws its images as
    // placed and knows them opaque.
    virtual bool imagesHideRect(const KFRect& rect) const;
    // False for a view that draws something else in place of its subviews.
    virtual bool drawsSubviewsAsPlaced() const;

    // 3. Notices.
    void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                KFObject* userInfo) override;
    virtual void didReceiveFocus(u32 direction);

    // 4. Geometry.
    // Keeps the frame where it is: the origin moves with the anchor.
    virtual void setAnchor(float x, float y);
    virtual KFPoint anchor() const;
    virtual void setContentOffset(float x, float y);
    virtual KFPoint contentOffset() const;
    virtual void setOrigin(float x, float y);
    virtual KFPoint origin() const;
    // Tells the responder parent before and after a real change; see KUViewWillResizeEvent.
    virtual void setSize(float width, float height);
    virtual KFSize size() const;
    virtual void setTransform(const KFMatrix& transform);
    virtual KFMatrix transform() const;
    // From this view's content coordinates to the top of its tree, the top view included.
    virtual KFMatrix transformToRoot() const;
    // From a's content coordinates to b's.
    virtual KFMatrix transformFromViewToView(const KUView* a, const KUView* b) const;
    virtual KFPoint center() const;
    virtual KFPoint navigationPoint() const;
    virtual KFRect frame() const;
    virtual void setAutoresizingMask(u32 mask);
    virtual u32 autoresizingMask() const;
    virtual void setContentMode(u32 mode);
    virtual u32 contentMode() const;
    virtual KFMatrix contentTransform() const;
    virtual void setContentSize(float width, float height);
    virtual KFSize contentSize() const;

    // 5. Appearance and flags.
    virtual void setHidden(bool hidden);
    virtual bool isHidden() const;
    virtual void setAlpha(float alpha);
    virtual float alpha() const;
    virtual void setBackgroundColor(float r, float g, float b, float a);
    virtual KFColor backgroundColor() const;
    virtual void setForegroundColor(float r, float g, float b, float a);
    virtual KFColor foregroundColor() const;
    virtual void setClipsToBounds(bool clips);
    virtual bool clipsToBounds() const;
    virtual void setClipsToShape(bool clips);
    virtual bool clipsToShape() const;
    virtual void setUserInputEnabled(bool enabled);
    virtual bool isUserInputEnabled() const;
    virtual void setAuxiliaryValue(u32 value);
    virtual u32 auxiliaryValue() const;
    virtual void setFocusNavigationEnabled(bool enabled, u32 directions);
    virtual bool isFocusNavigationEnabled() const;
    // One neighbour for each of the direction bits 1 up, 2 down, 4 left, 8 right in the mask.
    virtual void setNavigationNeighbor(KUView* view, u32 directions);
    virtual KUView* navigationNeighbor(u32 direction) const;
    virtual void setTabStop(bool tabStop);
    virtual bool isTabStop() const;
    virtual void setBlendMode(u32 mode);
    virtual u32 blendMode() const;

    // 6. The tree around the view.
    virtual bool isWindow() const;
    virtual KGCanvas* canvas(s32 layer);
    virtual KUScreen* screen() const;
    virtual KUWindow* window() const;
    virtual KUView* rootView() const;
    virtual KUView* enclosingWindowBase() const;
    virtual KUView* superview() const;
    // The live array (not a snapshot).
    virtual const KFArray& subviews() const;
    virtual bool isDescendantOfView(const KUView* view) const;

    // 7. Mask and images.
    virtual void setMaskImage(KGTexture* texture);
    virtual KGTexture* maskImage() const;
    virtual KFArray* images() const;

    // 8. Animated setters: with a duration or a delay above 0 the change runs on a private
    // animator, which tells the listener (not retained) when it ends; otherwise the plain
    // setter runs at once and nobody is told.
    // A new private animator for this view, stored under the key (replacing and releasing any
    // earlier one, which stops where it is), with this view as its listener.
    virtual KUAnimator* animatorForKey(const KFString& key);
    // The private animators by key; null while no animated setter runs.
    KFDictionary* animators() const { return mAnimators; }
    virtual void animateAnchor(float x, float y, float duration, float delay, KFEasingFunction curve,
                               KUAnimatorListener* listener);
    virtual void animateContentOffset(float x, float y, float duration, float delay, KFEasingFunction curve,
                                      KUAnimatorListener* listener);
    virtual void animateOrigin(float x, float y, float duration, float delay, KFEasingFunction curve,
                               KUAnimatorListener* listener);
    virtual void animateSize(float width, float height, float duration, float delay, KFEasingFunction curve,
                             KUAnimatorListener* listener);
    virtual void animateTransform(const KFMatrix& transform, float duration, float delay, KFEasingFunction curve,
                                  KUAnimatorListener* listener);
    virtual void animateAlpha(float alpha, float duration, float delay, KFEasingFunction curve,
                              KUAnimatorListener* listener);
    virtual void animateBackgroundColor(const KFColor& color, float duration, float delay, KFEasingFunction curve,
                                        KUAnimatorListener* listener);
    virtual void animateForegroundColor(const KFColor& color, float duration, float delay, KFEasingFunction curve,
                                        KUAnimatorListener* listener);

    // 9. Subviews. Every insertion goes through insertSubviewAtIndex.
    virtual void addSubview(KUView* view);
    virtual u32 indexOfSubview(const KUView* view) const;
    // Subview places looked at by the searches so far, over every view and thread: what
    // finding a subview costs, for tests and profiling.
    static u64 subviewsSearched();
    virtual void insertSubviewAbove(KUView* view, KUView* sibling);
    virtual void insertSubviewAtIndex(KUView* view, u32 index);
    virtual void insertSubviewBelow(KUView* view, KUView* sibling);
    virtual void removeFromSuperview();
    virtual void removeAllSubviews();
    virtual void replaceSubview(KUView* oldView, KUView* newView);
    virtual void sortSubviewsUsingFunction(KFCompareFunction compare);

    // 10. Images.
    virtual void addImage(KGTexture* texture);
    virtual void insertImageAbove(KGTexture* texture, KGTexture* other);
    virtual void insertImageAtIndex(KGTexture* texture, u32 index);
    virtual void insertImageBelow(KGTexture* texture, KGTexture* other);
    virtual void removeImage(KGTexture* texture);
    virtual void removeAllImages();
    virtual void replaceImage(KGTexture* oldTexture, KGTexture* newTexture);
    virtual void setShaderForImage(KCShader* shader, KGTexture* texture);
    virtual KCShader* shaderForImage(KGTexture* texture) const;

    // 11. Order among siblings.
    virtual void bringToFront();
    virtual void sendToBack();
    virtual bool isFrontmost() const;
    virtual bool isBackmost() const;

    // 12. Conversion between views; a null view means the top of the tree.
    virtual KFPoint convertPointFromView(KFPoint point, const KUView* view) const;
    virtual KFPoint convertPointToView(KFPoint point, const KUView* view) const;
    virtual KFRect convertRectFromView(KFRect rect, const KUView* view) const;
    virtual KFRect convertRectToView(KFRect rect, const KUView* view) const;

    // 13. Display and layout.
    virtual void displayRect(KFRect rect);
    virtual void setNeedsDisplay();
    virtual void setNeedsDisplayIncludingSubviews(bool includingSubviews);
    virtual void displayIfNeeded();
    virtual void layoutSubviews();
    virtual void setNeedsLayout();
    virtual void layoutIfNeeded();
    virtual KFSize sizeThatFits(KFSize size) const;
    virtual KFSize subviewsSize() const;
    virtual KFRect subviewsFrame() const;
    virtual void sizeToFit();

    // 14. Hit testing, in this view's frame coordinates.
    virtual bool pointInside(float x, float y) const;
    virtual KUView* hitTestWithOptions(const KFPoint* point, bool includeInputDisabled, bool includeHidden,
                                       bool searchOutside);
    virtual KUView* hitTest(KFPoint point, bool includeInputDisabled, bool includeHidden);
    virtual KUView* hitTest(KFPoint point);

    // 15. Search: this view or the first match depth first.
    virtual KUView* viewWithTag(s32 tag) const;
    virtual KUView* viewWithObjectID(const char* objectID) const;
    virtual KUView* viewWithObjectID(const KFString& objectID) const;
    virtual KFArray viewsWithClassName(const KFString& name, bool includeInternal) const;

    // 16. The frame's work.
    // Lays out, displays and rebuilds what is marked; the number of views that displayed.
    virtual u32 updateIfNeeded(bool recursive);
    virtual KGTexture* renderToTexture(KCRenderTarget* target, KGTexture* texture, const KFSize* size, bool clear,
                                       const KFColor* clearColor);
    virtual KGTexture* renderToTextureScaled(KCRenderTarget* target, KGTexture* texture, const KFSize* size,
                                             bool clear, const KFColor* clearColor, float scale);
    virtual void draw();
    // Steps the private animators, then the subviews from front to back.
    virtual void update(float elapsed);

    // 17. Focus.
    virtual KUView* firstFocusableView();
    virtual KUView* focusGroup() const;
    virtual KUView* nextTabStop();
    // The neighbour a direction key moves focus to from this view, or null.
    virtual KUView* findFocusTarget(u32 keyCode);
    // Whether the focus can stay here: the view takes it, and it and every view above it are
    // shown and take input.
    virtual bool canTakeFocus() const;
    // Every scroll view above moves its content so that this view shows whole.
    virtual void scrollIntoView(bool animated);

    // 18. Subviews that make up a view's own parts (a control's label): not archived, not hit,
    // not laid out from outside, not removed with the others.
    virtual bool isInternalSubview(const KUView* view) const;

    // 19. stateDictionary plus the archived subviews.
    virtual KFDictionary archiveDictionary() const;

    bool needsLayout() const { return mNeedsLayout; }
    bool needsDisplay() const { return mNeedsDisplay; }

    // The key by which code that sorts siblings orders them (the map's sprite layers sort
    // by it): larger keys in front. 0 for a new view; not archived.
    void setDrawOrder(s32 order) { mDrawOrder = order; }
    s32 drawOrder() const { return mDrawOrder; }

    // Destroys every subview link (each subview leaves through removeFromSuperview).
    ~KUView() override;

protected:
    // Every constructor starts here: the start values and the next objectID.
    void initializeView();
    // The matrix from this view's content coordinates to its superview's.
    KFMatrix localMatrix() const;
    // This view's chain up to (not including) `stop`, or to the top with null.
    KFMatrix chainToView(const KUView* stop) const;
    void updateContentTransform();
    // Draws one image with its buffer, as many vertices as the buffer was filled with.
    void drawImageAtIndex(u32 index);
    // The vertex data are rebuilt at the next update (the shown part of an image moved).
    void setNeedsGeometryUpdate() { mNeedsGeometryUpdate = true; }

private:
    class SubviewSnapshot;

    bool beginShapeClip();
    bool clipToBounds();
    void drawLayers(u32 flags, float alpha);
    u32 firstSubviewSeen(const SubviewSnapshot& views) const;
    bool contentPlacement(const KUView* base, KUViewPrivate::Placement* placement) const;
    bool drawnWhole() const;
    bool hidesTarget(const KUViewPrivate::Placement& outer, const KFRect& target) const;
    void rebuildVertexData();
    void rebuildImageFrameAtIndex(u32 index);
    void renderPass(KCRenderTarget* target, KFSize size, bool clear, const KFColor* clearColor);

    bool loadInterfaceFile(const KFString& interfaceFile);
    void updateAnimators(float elapsed);
    void restoreSubviews(KFObject* subviews);
    void restoreGeometry(KFDictionary* state);
    void restoreAppearance(KFDictionary* state);

    KFRef<KFDictionary> mAnimators;
    KFRef<KFSet> mFinishedAnimators;
    KFSize mContentSize;
    KFMatrix mContentTransform;
    bool mDisplaying;
    KFRef<KGCanvas> mCanvas;
    s32 mCanvasLayer;
    KFRef<KCVertexBuffer> mBackgroundVertexBuffer;
    KFString mObjectID;
    s32 mTag;
    u32 mAuxiliaryValue;
    KFPoint mAnchor;
    KFPoint mContentOffset;
    KFPoint mOrigin;
    KFSize mSize;
    KFMatrix mTransform;
    u32 mAutoresizingMask;
    bool mHidden;
    float mAlpha;
    KFColor mBackgroundColor;
    KFColor mForegroundColor;
    bool mClipsToBounds;
    bool mClipsToShape;
    bool mUserInputEnabled;
    KUView* mSuperview;
    KFRef<KFArray> mSubviews;
    KFRef<KFArray> mImages;
    KFRef<KFArray> mImageVertexBuffers;
    KFRef<KFDictionary> mImageShaders;
    KFRef<KGTexture> mMaskImage;
    KFRef<KCVertexBuffer> mMaskVertexBuffer;
    u32 mBlendMode;
    bool mNeedsDisplay;
    bool mNeedsLayout;
    bool mNeedsGeometryUpdate;
    bool mFocusNavigationEnabled;
    u32 mNavigationDirections;
    bool mTabStop;
    KUView* mNavigationNeighbors[4];
    u32 mContentMode;
    s32 mDrawOrder;
};
