#pragma once
// KGFontResources: the few services that fonts take from the rest of the engine — turning a
// resource name into a path, testing and reading files, decoding a glyph page and the content
// scale. Fonts call nothing else outside the graphics layer, so the resource search, the
// file-data cache and the image decoder plug in here, in one place.
#include "foundation/KFData.h"
#include "foundation/KFString.h"

class KGFontResources : public KFObject {
public:
    // The full path of a resource: the first search folder that holds the name, else the
    // name itself. The folders start with $KVX_RESOURCE_DIR (or "resources").
    static KFString pathForResource(const KFString& name);
    static bool fileExists(const KFString& path);
    // Extra folders searched before the default one (tests point this at their fixtures).
    static void addSearchPath(const KFString& path);
    static void removeAllSearchPaths();

    // A new data (caller owns) with the whole file, or null when it cannot be read. With
    // `useCache` the same file is read from disk only once.
    static KFData* dataWithContentsOfFile(const KFString& path, bool useCache);

    // The file decoded to 8-bit RGBA rows from the top: a malloc'd buffer the caller frees,
    // or null when the file is missing or is no image.
    static u8* decodeImageFile(const KFString& path, s32* width, s32* height);

    // The bytes as a property list (caller owns), or null when they hold none.
    static KFObject* propertyListWithData(const KFData* data);
    // Writes the tree as a property list in the default (XML) form; false when nothing was written.
    static bool writePropertyList(const KFObject* root, const KFString& path);

    // The whole-number scale of the display; fonts load their files at size × scale.
    static u32 contentScale();
};
