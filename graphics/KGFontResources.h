#pragma once
// KGFontResources: what image fonts read besides their files — the decoded glyph page and the
// property-list form of their metrics. Both are small stand-ins kept in this one place, to be
// replaced by calls to the engine's image decoder and property-list reader.
#include "foundation/KFData.h"
#include "foundation/KFString.h"

class KGFontResources : public KFObject {
public:
    // The file decoded to 8-bit RGBA rows from the top: a malloc'd buffer the caller frees,
    // or null when the file is missing or is no image.
    static u8* decodeImageFile(const KFString& path, s32* width, s32* height);

    // The bytes as a property list in its XML form (caller owns), or null when they hold none.
    static KFObject* propertyListWithData(const KFData* data);
    // Writes the tree as an XML property list; false when nothing was written.
    static bool writePropertyList(const KFObject* root, const KFString& path);
};
