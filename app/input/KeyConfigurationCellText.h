#pragma once
// What the key-configuration cells share: they show their text twice (on the plain label and on
// the one their selected background shows; either may be missing from an interface file), and
// they show a key by its glyph image at the glyph's own width, or by its name where the key has
// no glyph image.
#include "foundation/KFEnvironment.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"

inline void setKeyConfigurationCellText(KULabel* label, KULabel* selectedLabel, const KFString& text) {
    if (label) {
        label->setText(text);
    }
    if (selectedLabel) {
        selectedLabel->setText(text);
    }
}

// The key's glyph image; null when the resources hold none (a texture of a missing file would
// draw as a black square).
inline KGTexture* keyConfigurationGlyph(u32 keyCode) {
    KFString name = glyphTextureNameForKey(keyCode);
    if (name.isNull() || name.byteLength() == 0) {
        return nullptr;
    }
    return KGTexture::hasPicture(name) ? KGTexture::textureNamed(name) : nullptr;
}

// The width of a glyph drawn at the given height, in proportion; 0 without a glyph.
inline float keyConfigurationGlyphWidth(KGTexture* glyph, float height) {
    KFSize size = glyph ? glyph->size() : KFSize();
    return size.width > 0.0f && size.height > 0.0f ? size.width * height / size.height : 0.0f;
}

// The key's name for a cell; "Unknown key %d" with the code when the key has none.
inline KFString keyConfigurationKeyName(s32 keyCode) {
    KFString text = describeKeyBinding((u32)keyCode, 0);
    if (text.isNull() || text.byteLength() == 0) {
        text = KFString::stringWithFormat("Unknown key %d", (int)keyCode);
    }
    return text;
}
