#include "foundation/KFPropertyList.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFBinaryPropertyList.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFFileInputStream.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFInlineString.h"
#include "foundation/KFJSONPropertyList.h"
#include "foundation/KFNull.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyListCacheItem.h"
#include "foundation/KFString.h"
#include "foundation/KFThreadSafeDictionary.h"
#include "foundation/KFXMLPropertyList.h"

namespace {

// Made on first use and never destroyed: trees handed out from it may outlive any owner.
KFThreadSafeDictionary* propertyListCache() {
    static KFThreadSafeDictionary* cache = new KFThreadSafeDictionary();
    return cache;
}

bool hasPrefix(const KFData* data, const char* prefix) {
    size_t length = strlen(prefix);
    return data->length() >= length && memcmp(data->bytes(), prefix, length) == 0;
}

// The cached tree with one more reference for the caller, or null. The item is held while
// the tree is retained so that a trim on another thread cannot free it in between.
KFObject* retainedCachedPropertyList(const KFString& path) {
    auto item = KFRef<KFPropertyListCacheItem>::adopt(
        static_cast<KFPropertyListCacheItem*>(propertyListCache()->retainedObjectForKey(path)));
    if (!item) {
        return nullptr;
    }
    item->touch();
    return KFRef<KFObject>(item->object()).take();
}

void trimPropertyListCache() {
    KFThreadSafeDictionary* cache = propertyListCache();
    if (cache->count() <= KFPropertyListCacheLimit) {
        return;
    }
    // Access times are copied before sorting: another thread may touch an item meanwhile,
    // and a sort whose keys change under it has no defined order.
    struct Entry {
        KFRef<KFPropertyListCacheItem> item;
        double lastAccess;
        u64 accessOrder;
    };
    KFArray keys = cache->allKeys();
    std::vector<Entry> entries;
    for (u32 i = 0; i < keys.count(); i++) {
        auto item = KFRef<KFPropertyListCacheItem>::adopt(
            static_cast<KFPropertyListCacheItem*>(cache->retainedObjectForKey(keys.objectAtIndex(i))));
        if (item) {
            double lastAccess = item->lastAccess();
            u64 accessOrder = item->accessOrder();
            entries.push_back({std::move(item), lastAccess, accessOrder});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.lastAccess != b.lastAccess ? a.lastAccess < b.lastAccess : a.accessOrder < b.accessOrder;
    });
    size_t keep = KFPropertyListCacheLimit / 2;
    size_t removeCount = entries.size() > keep ? entries.size() - keep : 0;
    for (size_t i = 0; i < entries.size(); i++) {
        if (i < removeCount) {
            cache->removeObjectForKey(entries[i].item->path());
        }
        entries[i].item.reset();
    }
}

} // namespace

namespace {

bool isOfKind(const KFObject* object, u32 kind) {
    switch (kind) {
    case KFObjectTypeDictionary:
        return dynamic_cast<const KFDictionary*>(object);
    case KFObjectTypeArray:
        return dynamic_cast<const KFArray*>(object);
    case KFObjectTypeData:
        return dynamic_cast<const KFData*>(object);
    case KFObjectTypeString:
        return dynamic_cast<const KFString*>(object);
    case KFObjectTypeNumber:
        return dynamic_cast<const KFNumber*>(object);
    case KFObjectTypeNull:
        return dynamic_cast<const KFNull*>(object);
    default:
        return false;
    }
}

// The classes a document is read into answer by their exact type, which costs a comparison,
// where a cast walks the class tree (a wide dictionary's writing asked 200,000 times).
u32 kindOfCommonClass(const KFObject* object) {
    const std::type_info& type = typeid(*object);
    if (type == typeid(KFInlineString) || type == typeid(KFString)) {
        return KFObjectTypeString;
    }
    if (type == typeid(KFNumber)) {
        return KFObjectTypeNumber;
    }
    if (type == typeid(KFDictionary)) {
        return KFObjectTypeDictionary;
    }
    if (type == typeid(KFArray)) {
        return KFObjectTypeArray;
    }
    return KFObjectTypeObject;
}

} // namespace

u32 propertyListKindOf(const KFObject* object) {
    if (!object) {
        return KFObjectTypeObject;
    }
    u32 common = kindOfCommonClass(object);
    if (common != KFObjectTypeObject) {
        return common;
    }
    u32 hint = object->objectType();
    if (isOfKind(object, hint)) {
        return hint;
    }
    for (u32 kind : {KFObjectTypeDictionary, KFObjectTypeArray, KFObjectTypeData, KFObjectTypeString,
                     KFObjectTypeNumber, KFObjectTypeNull}) {
        if (isOfKind(object, kind)) {
            return kind;
        }
    }
    return KFObjectTypeObject;
}

KFObject* propertyListWithData(const KFData* data) {
    if (!data || !data->bytes()) {
        return nullptr;
    }
    if (hasPrefix(data, "<?xml")) {
        return xmlPropertyListWithData(data);
    }
    if (hasPrefix(data, "bplist00")) {
        return binaryPropertyListWithData(data);
    }
    if (isJSONPropertyListData(data)) {
        return jsonPropertyListWithData(data);
    }
    return nullptr;
}

KFObject* propertyListWithFile(const KFString& path, bool useCache) {
    if (useCache) {
        if (KFObject* cached = retainedCachedPropertyList(path)) {
            return cached;
        }
    }
    KFObject* object = nullptr;
    {
        auto data = KFRef<KFData>::adopt(KFData::dataWithContentsOfFile(path, false));
        if (!data) {
            return nullptr;
        }
        object = propertyListWithData(data);
    }
    // A game file read whole that is no property list (cut, emptied, noise) is named here, where
    // every table, map setting and screen of the game is read, rather than taken for an empty one.
    if (!object && KFFileSystem::isResourceFile(path)) {
        KFFileSystem::sharedFileSystem()->reportFailure(path, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
    }
    if (object && useCache) {
        cachePropertyList(path, object);
    }
    return object;
}

namespace {

// The tree handed over when it is a dictionary; anything else is let go.
KFDictionary* takeDictionary(KFObject* object) {
    auto held = KFRef<KFObject>::adopt(object);
    return dynamic_cast<KFDictionary*>(object) ? static_cast<KFDictionary*>(held.take()) : nullptr;
}

} // namespace

KFDictionary* dictionaryWithPropertyListData(const KFData* data) {
    return takeDictionary(propertyListWithData(data));
}

KFDictionary* dictionaryWithPropertyListFile(const KFString& path, bool useCache) {
    return takeDictionary(propertyListWithFile(path, useCache));
}

KFData* dataWithPropertyList(const KFObject* root, KFPropertyListFormat format) {
    switch (format) {
    case KFPropertyListFormatDefault:
    case KFPropertyListFormatXML:
        return xmlDataWithPropertyList(root);
    case KFPropertyListFormatBinary:
        return binaryDataWithPropertyList(root);
    case KFPropertyListFormatJSON:
        return jsonDataWithPropertyList(root);
    default:
        return nullptr;
    }
}

bool writePropertyList(const KFObject* root, const KFString& path, KFPropertyListFormat format,
                       bool asynchronous, KFFileSystemListener* listener) {
    auto data = KFRef<KFData>::adopt(dataWithPropertyList(root, format));
    return data && data->writeToFile(path, asynchronous, listener);
}

bool writeXMLPropertyList(const KFObject* root, const KFString& path, bool asynchronous,
                          KFFileSystemListener* listener) {
    return writePropertyList(root, path, KFPropertyListFormatXML, asynchronous, listener);
}

bool writeBinaryPropertyList(const KFObject* root, const KFString& path, bool asynchronous,
                             KFFileSystemListener* listener) {
    return writePropertyList(root, path, KFPropertyListFormatBinary, asynchronous, listener);
}

bool writeJSONPropertyList(const KFObject* root, const KFString& path, bool asynchronous,
                           KFFileSystemListener* listener) {
    return writePropertyList(root, path, KFPropertyListFormatJSON, asynchronous, listener);
}

KFObject* binaryPropertyListWithFile(const KFString& path, bool indexMode) {
    KFFileHandle* handle = KFFileSystem::sharedFileSystem()->openFile(path, true);
    if (!handle) {
        return nullptr;
    }
    // The stream owns the handle and closes it.
    KFFileInputStream stream(handle);
    return binaryPropertyListWithStream(&stream, indexMode);
}

KFObject* cachedPropertyList(const KFString& path) {
    // The cache still holds its own reference: the caller borrows the tree from it.
    return KFRef<KFObject>::adopt(retainedCachedPropertyList(path)).get();
}

void cachePropertyList(const KFString& path, KFObject* object) {
    if (!object) {
        return;
    }
    {
        auto item = KFRef<KFPropertyListCacheItem>::adopt(new KFPropertyListCacheItem(path, object));
        // Keyed by the item's own copy of the path, never by a buffer the caller still shares.
        auto key = KFRef<KFString>::adopt(new KFString(item->path()));
        propertyListCache()->setObjectForKey(item, key);
    }
    trimPropertyListCache();
}

u32 propertyListCacheCount() {
    return propertyListCache()->count();
}
