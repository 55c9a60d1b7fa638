#pragma once
// KGFontResources: how image fonts decode their glyph page. A small PNG reader kept in this one
// place, to give way to the engine's image decoder.
#include "foundation/KFData.h"
#include "foundation/KFString.h"

class KGFontResources : public KFObject {
public:
    // The file decoded to 8-bit RGBA rows from the top: a malloc'd buffer the caller frees,
    // or null when the file is missing or is no image.
    static u8* decodeImageFile(const KFString& path, s32* width, s32* height);
};
