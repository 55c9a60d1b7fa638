#pragma once
// KULabel: a string shown in one font, colour and alignment, with an optional drop shadow.
// Button titles, menu items, alert texts and the game's text boxes go through it. The text is
// rendered once into a texture (a second one for the shadow) and drawn until something
// changes; with a letter duration it is revealed letter by letter into a kept pixel buffer,
// as the game's dialogue does. Interface files make it as "KULabel".
#include "foundation/KFRange.h"
#include "ui/KUView.h"

class KGFont;
class KGFontLayout;

enum KULabelOverflow : u32 {
    // Laid out in the label's box, neither cut nor scaled.
    KULabelOverflowNone = 0,
    // The last line that fits ends in three dots.
    KULabelOverflowTruncate = 1,
    // Laid out in a box grown until the text fits, and drawn scaled down to the label.
    KULabelOverflowShrink = 2,
};

class KULabel : public KUView {
public:
    // Each starts transparent with white images, in the default font.
    KULabel();
    KULabel(float x, float y, float width, float height);
    explicit KULabel(KFDictionary* dictionary);

    KFObject* copy() const override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    // A real change of size renders the text again.
    void setSize(float width, float height) override;
    void displayRect(KFRect rect) override;
    // The size of the displayed text within the maximum; (0, 0) without text.
    KFSize sizeThatFits(KFSize size) const override;
    void sizeToFit() override;
    // Re-renders lost textures and reveals the letters that are due.
    void update(float elapsed) override;
    void drawImagesWithColor(const KFColor& color) override;
    bool scalesContentOnResize() const override;
    bool usesImageFrames() const override;
    // The text frame; the shadow's moved by the shadow offset.
    KFRect frameForImageAtIndex(u32 index) const override;

    virtual bool hasShadow() const;
    // Drops the rendering; the reveal starts again (in the same buffer and textures while
    // it reveals, so the next letters allocate nothing).
    virtual void resetTextRendering();
    virtual void setFont(KGFont* font);
    virtual KGFont* font() const;
    virtual void setText(const KFString& text);
    virtual KFString text() const;
    virtual void setTextColor(float r, float g, float b, float a);
    virtual KFColor textColor() const;
    // Low four bits horizontal (0 left, 1 centred, 2 right), next four vertical (0 top,
    // 1 middle, 2 bottom).
    virtual void setTextAlignment(u32 alignment);
    virtual u32 textAlignment() const;
    // Seconds per revealed letter; 0 or less shows the whole text at once.
    virtual void setLetterDuration(float seconds);
    virtual float letterDuration() const;
    virtual void setShadowColor(float r, float g, float b, float a);
    virtual KFColor shadowColor() const;
    virtual void setShadowOffset(float x, float y);
    virtual KFSize shadowOffset() const;
    virtual void setOverflowMode(u32 mode);
    virtual u32 overflowMode() const;
    virtual void setLocalizationEnabled(bool enabled);
    virtual bool isLocalizationEnabled() const;
    virtual bool isRevealComplete() const;
    // From 0: the letters rendered and those revealed but not yet rendered.
    virtual KFRange revealedRange() const;
    virtual KFRect textFrame() const;
    // The displayed text laid out at the text frame in the label's size; kept until the next
    // rendering. Null without a font.
    virtual KGFontLayout* fontLayout();

    // Process-wide: the colour every label's drawing is multiplied by, and whether only
    // white labels take it.
    static void setTintColor(float r, float g, float b, float a);
    static void setTintsOnlyWhiteLabels(bool onlyWhite);

    KGTexture* textTexture() const { return mTextTexture; }
    KGTexture* shadowTexture() const { return mShadowTexture; }
    // The reveal's pixel buffer in pixels; 0 × 0 when there is none.
    KFSize revealBufferSize() const;

    ~KULabel() override;

private:
    void initializeLabel();
    void updateDisplayedText();
    void discardAndRedisplay();
    void dropFontLayout();
    void freePixelBuffer();
    void dropRevealTextures();
    KFSize layoutBox();
    bool renderRevealedLetters();
    void renderWholeText(KFSize box);
    void revealTexture(KFRef<KGTexture>& texture, float scale, float width, float height);
    void showRevealTextures();
    void placeTextFrame();
    void revealDueLetters(float elapsed);

    KFRef<KGTexture> mShadowTexture;
    KFRef<KGTexture> mTextTexture;
    KFString mText;
    KFString mDisplayedText;
    KGFont* mFont;
    u32 mTextAlignment;
    KFRef<KGFontLayout> mFontLayout;
    KFColor mTextColor;
    KFColor mShadowColor;
    KFSize mShadowOffset;
    KFRect mTextFrame;
    float mLetterDuration;
    float mLetterTimer;
    u32 mRenderedCount;
    u32 mPendingCount;
    u32* mPixelBuffer;
    u32 mBufferWidth;
    u32 mBufferHeight;
    u32 mOverflowMode;
    bool mLocalizationEnabled;
};
