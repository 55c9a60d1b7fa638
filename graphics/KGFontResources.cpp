#include "graphics/KGFontResources.h"

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"

#include <png.h>
#include <tinyxml.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Fonts are made on worker threads too, and string reference counts are not atomic: the
// shared tables below hold plain std::strings and hand out fresh engine strings.
std::mutex& resourceLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& extraSearchPaths() {
    static std::vector<std::string> paths;
    return paths;
}

std::string defaultResourcePath() {
    const char* directory = getenv("KVX_RESOURCE_DIR");
    return directory && directory[0] ? directory : "resources";
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

u8* readWholeFile(const char* path, u32* length) {
    FILE* file = fopen(path, "rb");
    if (!file) return nullptr;
    u8* bytes = nullptr;
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    if (size >= 0 && size < 0x7fffffff && fseek(file, 0, SEEK_SET) == 0) {
        bytes = static_cast<u8*>(malloc(size > 0 ? size_t(size) : 1));
        if (bytes && fread(bytes, 1, size_t(size), file) != size_t(size)) {
            free(bytes);
            bytes = nullptr;
        }
    }
    fclose(file);
    *length = bytes ? u32(size) : 0;
    return bytes;
}

// Cached file bytes live until the program ends; each caller gets its own data object over
// them, so nothing here is shared between threads but the bytes, which nobody changes.
struct CachedFile {
    u8* bytes;
    u32 length;
};

std::map<std::string, CachedFile>& fileCache() {
    static std::map<std::string, CachedFile>* cache = new std::map<std::string, CachedFile>();
    return *cache;
}

// The XML property-list form, enough for metrics files: dictionaries, arrays, strings,
// numbers and booleans. Deeper trees than any metrics file are refused.
KFObject* objectFromPropertyListElement(const TiXmlElement* element, u32 depth) {
    if (!element || depth > 64) return nullptr;
    std::string kind = element->Value();
    const char* text = element->GetText() ? element->GetText() : "";
    if (kind == "dict") {
        KFDictionary* dictionary = new KFDictionary();
        for (const TiXmlElement* key = element->FirstChildElement("key"); key;
             key = key->NextSiblingElement("key")) {
            KFObject* value = objectFromPropertyListElement(key->NextSiblingElement(), depth + 1);
            if (!value) continue;
            dictionary->setObjectForKey(value, KFString(key->GetText() ? key->GetText() : ""));
            value->release();
        }
        return dictionary;
    }
    if (kind == "array") {
        KFArray* array = new KFArray();
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            KFObject* value = objectFromPropertyListElement(child, depth + 1);
            if (!value) continue;
            array->addObject(value);
            value->release();
        }
        return array;
    }
    if (kind == "string") return new KFString(text);
    if (kind == "integer") return new KFNumber(strtoll(text, nullptr, 10));
    if (kind == "real") return new KFNumber(strtod(text, nullptr));
    if (kind == "true" || kind == "false") return new KFNumber(kind == "true");
    return nullptr;
}

void writePropertyListElement(const KFObject* object, TiXmlElement* parent) {
    if (object->objectType() == KFObjectTypeDictionary) {
        const KFDictionary* dictionary = static_cast<const KFDictionary*>(object);
        TiXmlElement* element = new TiXmlElement("dict");
        KFArray keys = dictionary->allKeys();
        keys.sortUsingFunction(compareObjectDescriptions);
        for (u32 i = 0; i < keys.count(); i++) {
            TiXmlElement* key = new TiXmlElement("key");
            key->LinkEndChild(new TiXmlText(keys.objectAtIndex(i)->description().cString()));
            element->LinkEndChild(key);
            writePropertyListElement(dictionary->objectForKey(keys.objectAtIndex(i)), element);
        }
        parent->LinkEndChild(element);
        return;
    }
    if (object->objectType() == KFObjectTypeNumber) {
        const KFNumber* number = static_cast<const KFNumber*>(object);
        TiXmlElement* element = new TiXmlElement(number->isInteger() ? "integer" : "real");
        element->LinkEndChild(new TiXmlText(number->description().cString()));
        parent->LinkEndChild(element);
        return;
    }
    TiXmlElement* element = new TiXmlElement("string");
    element->LinkEndChild(new TiXmlText(object->description().cString()));
    parent->LinkEndChild(element);
}

} // namespace

KFString KGFontResources::pathForResource(const KFString& name) {
    if (name.isNull() || name.length() == 0) return KFString();
    std::string plain = name.cString();
    if (plain[0] == '/') return KFString(plain.c_str());
    std::vector<std::string> folders;
    {
        std::lock_guard<std::mutex> guard(resourceLock());
        folders = extraSearchPaths();
    }
    folders.push_back(defaultResourcePath());
    for (const std::string& folder : folders) {
        std::string candidate = folder + "/" + plain;
        if (isRegularFile(candidate)) return KFString(candidate.c_str());
    }
    return KFString(plain.c_str());
}

bool KGFontResources::fileExists(const KFString& path) {
    return !path.isNull() && path.length() > 0 && isRegularFile(path.cString());
}

void KGFontResources::addSearchPath(const KFString& path) {
    std::lock_guard<std::mutex> guard(resourceLock());
    extraSearchPaths().push_back(path.cString());
}

void KGFontResources::removeAllSearchPaths() {
    std::lock_guard<std::mutex> guard(resourceLock());
    extraSearchPaths().clear();
}

KFData* KGFontResources::dataWithContentsOfFile(const KFString& path, bool useCache) {
    if (path.isNull() || path.length() == 0) return nullptr;
    if (!useCache) {
        u32 length = 0;
        u8* bytes = readWholeFile(path.cString(), &length);
        return bytes ? new KFData(bytes, length, true) : nullptr;
    }
    std::lock_guard<std::mutex> guard(resourceLock());
    auto found = fileCache().find(path.cString());
    if (found == fileCache().end()) {
        CachedFile file;
        file.bytes = readWholeFile(path.cString(), &file.length);
        if (!file.bytes) return nullptr;
        found = fileCache().emplace(path.cString(), file).first;
    }
    return new KFData(found->second.bytes, found->second.length, false);
}

u8* KGFontResources::decodeImageFile(const KFString& path, s32* width, s32* height) {
    *width = 0;
    *height = 0;
    u32 length = 0;
    u8* bytes = path.isNull() ? nullptr : readWholeFile(path.cString(), &length);
    if (!bytes) return nullptr;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    u8* pixels = nullptr;
    if (png_image_begin_read_from_memory(&image, bytes, length)) {
        image.format = PNG_FORMAT_RGBA;
        // A header may claim any size; refuse pages no font would ever need.
        if (image.width > 0 && image.height > 0 && image.width <= 16384 && image.height <= 16384) {
            pixels = static_cast<u8*>(malloc(size_t(PNG_IMAGE_SIZE(image))));
        }
        if (pixels && png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
            *width = s32(image.width);
            *height = s32(image.height);
        } else {
            free(pixels);
            pixels = nullptr;
        }
    }
    png_image_free(&image);
    free(bytes);
    return pixels;
}

KFObject* KGFontResources::propertyListWithData(const KFData* data) {
    if (!data || data->length() == 0) return nullptr;
    std::string text(static_cast<const char*>(data->bytes()), data->length());
    TiXmlDocument document;
    document.Parse(text.c_str());
    const TiXmlElement* root = document.FirstChildElement("plist");
    return root ? objectFromPropertyListElement(root->FirstChildElement(), 0) : nullptr;
}

bool KGFontResources::writePropertyList(const KFObject* root, const KFString& path) {
    if (!root || path.isNull()) return false;
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* plist = new TiXmlElement("plist");
    plist->SetAttribute("version", "1.0");
    writePropertyListElement(root, plist);
    document.LinkEndChild(plist);
    return document.SaveFile(path.cString());
}

u32 KGFontResources::contentScale() {
    return 1;
}
