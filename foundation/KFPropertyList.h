#pragma once
// Property lists: the stored form of settings, saves, interface files and game data.
// This front end recognises which of the three forms (XML, binary, JSON) a block of bytes
// holds, loads property-list files through an optional process-wide cache, and writes a
// tree in a chosen form. Owned results give the caller one reference to release.
#include "foundation/KFObject.h"

class KFData;
class KFDictionary;
class KFFileSystemListener;
class KFString;

typedef u32 KFPropertyListFormat;
enum : u32 {
    KFPropertyListFormatDefault = 0, // XML
    KFPropertyListFormatXML = 1,
    KFPropertyListFormatBinary = 2,
    KFPropertyListFormatJSON = 3,
};

// Readers refuse trees nested deeper than this, so hostile files cannot exhaust the stack.
static const u32 KFPropertyListMaximumDepth = 512;
// The binary form lets one object be referenced from many places. Its reader refuses a
// document whose tree, with every shared object copied where it is referenced (as a
// re-save, a description or a deep copy would), has more objects than this: far beyond
// any real file, and far below what would exhaust memory.
static const u64 KFPropertyListMaximumExpandedCount = 10000000;

// The kind a writer takes an object for (KFObjectTypeDictionary, Array, Data, String,
// Number or Null), testing the classes in that order; KFObjectTypeObject for any other.
// The object's own objectType names the one class to test first, so a tree's objects
// cost one type test each.
u32 propertyListKindOf(const KFObject* object);

KFObject* propertyListWithData(const KFData* data);
KFObject* propertyListWithFile(const KFString& path, bool useCache);
KFDictionary* dictionaryWithPropertyListData(const KFData* data);
KFDictionary* dictionaryWithPropertyListFile(const KFString& path, bool useCache);
KFData* dataWithPropertyList(const KFObject* root, KFPropertyListFormat format);
// False, and nothing written, when the tree gives no bytes in that form.
bool writePropertyList(const KFObject* root, const KFString& path, KFPropertyListFormat format,
                       bool asynchronous, KFFileSystemListener* listener);

// The cache: a hit is the very tree the cache holds (not retained; callers share it and
// treat it as read-only).
KFObject* cachedPropertyList(const KFString& path);
void cachePropertyList(const KFString& path, KFObject* object);
u32 propertyListCacheCount();

static const u32 KFPropertyListCacheLimit = 64;
