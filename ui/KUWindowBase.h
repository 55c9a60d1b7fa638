#pragma once
// KUWindowBase: the root view of a window. It takes the window's size in pixels, gives its
// content a logical size (what the screens are designed for) and picks a scale that fits the
// one into the other, by default a whole number so that pixel art stays sharp. When the scale
// is not 1 the tree is drawn at the logical size into a render target whose texture is then
// drawn over the window: enlarged by a whole factor with nearest filtering, and smoothed only
// for what fraction is left. KUWindow builds on it.
#include "foundation/KFRef.h"
#include "ui/KUView.h"

class KUWindowBase : public KUView {
public:
    // The size of the render device, or the frame given.
    KUWindowBase();
    KUWindowBase(float x, float y, float width, float height);
    explicit KUWindowBase(KFDictionary* dictionary);

    KFString className() const override;
    // The window's size in pixels; the view itself takes the logical content size.
    void setSize(float width, float height) override;
    // True while the tree is drawn through a render target.
    bool isWindow() const override;
    u32 updateIfNeeded(bool recursive) override;
    void drawContentsDefault() override;

    virtual void updateScale();
    virtual void setMaximumScale(float scale);
    virtual float maximumScale() const;
    virtual void setMinimumScale(float scale);
    virtual float minimumScale() const;
    // Both sides above 0, or 0 × 0 for no scaling; anything else is ignored.
    virtual void setLogicalSize(KFSize size);
    virtual KFSize logicalSize() const;
    virtual void setRenderTargetFormat(u32 format);
    virtual u32 renderTargetFormat() const;
    // A margin kept free on each side; a border other than 0 × 0 clips to the bounds.
    virtual void setBorder(KFSize border);
    virtual KFSize border() const;
    // Above 0: the scale is a multiple of the step (whole numbers are then off).
    virtual void setScaleStep(float step);
    virtual float scaleStep() const;
    virtual void setWholeNumberScaling(bool whole);
    virtual bool wholeNumberScaling() const;
    virtual void setAlwaysUsesRenderTarget(bool always);
    virtual bool alwaysUsesRenderTarget() const;
    virtual void setNeverUsesRenderTarget(bool never);
    virtual bool neverUsesRenderTarget() const;
    virtual KFSize windowSize() const;
    virtual KFSize logicalContentSize() const;
    virtual float scale() const;
    virtual void updateScaleIfNeeded();

    // What the last frame drew through (for tests and benchmarks): the targets, and the whole
    // factor of the nearest-neighbour enlargement.
    KCRenderTarget* renderTarget() const { return mRenderTarget; }
    KCRenderTarget* upscaleTarget() const { return mUpscaleTarget; }
    KGTexture* renderTexture() const { return mRenderTexture; }
    KGTexture* upscaleTexture() const { return mUpscaleTexture; }
    u32 upscaleFactor() const { return mUpscaleFactor; }

    ~KUWindowBase() override;

private:
    void initializeWindowBase();
    void releaseRenderTarget();
    void markForUpdate();
    KGTexture* upscaled(u32 factor);
    void drawQuad(KGTexture* texture);
    void drawPicture(KGTexture* texture);

    bool mApplying;
    KFRef<KCRenderTarget> mUpscaleTarget;
    KFRef<KGTexture> mUpscaleTexture;
    KFRef<KCRenderTarget> mRenderTarget;
    KFRef<KCVertexBuffer> mQuad;
    KFRef<KGTexture> mRenderTexture;
    float mMaximumScale;
    float mMinimumScale;
    KFSize mLogicalSize;
    KFSize mWindowSize;
    KFSize mContentSize;
    float mScale;
    float mScaleStep;
    bool mWholeNumberScaling;
    bool mAlwaysUsesRenderTarget;
    bool mNeverUsesRenderTarget;
    u32 mRenderTargetFormat;
    KFSize mBorder;
    bool mNeedsUpdate;
    // The quad is filled only when the content size differs from the one it holds.
    KFSize mQuadSize;
    u32 mUpscaleFactor;
};
