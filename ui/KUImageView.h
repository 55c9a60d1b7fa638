#pragma once
// KUImageView: a view that shows one texture, stretched over the view, placed by the content
// mode, drawn as a nine-patch through the texture's stretch insets, or cut from a sprite sheet
// and animated cell by cell. The texture is the view's single image, so drawing, vertex
// buffers and rebuilds are the view's own; the image view only decides which part of the
// texture shows and where. Buttons, the window base and the game's screens make them in code;
// interface files make them as "KUImageView".
#include "foundation/KFRange.h"
#include "ui/KUView.h"

class KUImageView;

// Told when a finite frame animation has played its last pass.
class KUImageViewAnimationDelegate {
public:
    virtual void imageViewAnimationDidFinish(KUImageView* imageView) = 0;
    virtual ~KUImageViewAnimationDelegate() = default;
};

// Placements of the image inside the view, beside the content modes of every view.
enum KUImageViewContentMode : u32 {
    KUContentModeCenter = 5,
    KUContentModeTop = 6,
    KUContentModeBottom = 7,
    KUContentModeLeft = 8,
    KUContentModeRight = 9,
    KUContentModeTopLeft = 10,
    KUContentModeTopRight = 11,
    KUContentModeBottomLeft = 12,
    KUContentModeBottomRight = 13,
};

class KUImageView : public KUView {
public:
    KUImageView();
    KUImageView(float x, float y, float width, float height);
    // Shows the texture at its own size.
    explicit KUImageView(KGTexture* texture);
    // Restored from the archive; without a size it takes the size of the image it names.
    explicit KUImageView(KFDictionary* dictionary);

    KFObject* copy() const override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    bool scalesContentOnResize() const override;
    bool usesImageFrames() const override;
    KFRect frameForImageAtIndex(u32 index) const override;
    KFRect textureRectForImageAtIndex(u32 index) const override;
    void layoutSubviews() override;
    bool imagesHideRect(const KFRect& rect) const override;
    // Filtering off draws every image with nearest filtering and gives it its flag back.
    void draw() override;
    // Steps the frame animation while the view is visible.
    void update(float elapsed) override;

    virtual void setImage(KGTexture* texture);
    virtual KGTexture* image() const;
    // In texture points; a width or height of −1 is worked out from the image and the cell.
    virtual void setImageRect(float x, float y, float width, float height);
    virtual KFRect imageRect() const;
    virtual void setAnimationCellSize(float width, float height);
    virtual KFSize animationCellSize() const;
    virtual void setAnimationFrames(KFRange frames);
    virtual KFRange animationFrames() const;
    virtual void setAnimationDuration(float seconds);
    virtual float animationDuration() const;
    // Further passes after the first; −1 repeats for ever.
    virtual void setAnimationRepeatCount(s32 count);
    virtual s32 animationRepeatCount() const;
    virtual void setAnimatesWhenHidden(bool animates);
    virtual bool animatesWhenHidden() const;
    // Not retained.
    virtual void setAnimationDelegate(KUImageViewAnimationDelegate* delegate);
    virtual void setFilteringEnabled(bool enabled);
    virtual KFRect textureRect() const;
    virtual void rewindAnimation();

    // The cell index shown, fractional, and where layout put the image.
    float currentFrame() const { return mCurrentFrame; }
    KFRect imageFrame() const { return mImageFrame; }
    bool isFilteringEnabled() const { return mFilteringEnabled; }

    ~KUImageView() override;

private:
    void initializeImageView();
    bool isShown() const;
    void advance(float elapsed);

    KFRect mImageRect;
    KFRect mImageFrame;
    KFSize mAnimationCellSize;
    KFRange mAnimationFrames;
    float mAnimationDuration;
    s32 mAnimationRepeatCount;
    float mCurrentFrame;
    s32 mRemainingRepeats;
    bool mAnimatesWhenHidden;
    bool mFilteringEnabled;
    KUImageViewAnimationDelegate* mAnimationDelegate;
    // A finite animation that has ended stays on its last frame until it is wound back.
    bool mAnimationFinished;
};
