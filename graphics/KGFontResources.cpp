#include "graphics/KGFontResources.h"

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"

#include <png.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The XML property-list form, enough for metrics files: dictionaries, arrays, strings,
// numbers and booleans. Deeper trees than any metrics file are refused.
KFObject* objectFromPropertyListElement(const TiXmlElement* element, u32 depth) {
    if (!element || depth > 64)
        return nullptr;
    std::string kind = element->Value();
    const char* text = element->GetText() ? element->GetText() : "";
    if (kind == "dict") {
        KFDictionary* dictionary = new KFDictionary();
        for (const TiXmlElement* key = element->FirstChildElement("key"); key;
             key = key->NextSiblingElement("key")) {
            KFObject* value = objectFromPropertyListElement(key->NextSiblingElement(), depth + 1);
            if (!value)
                continue;
            dictionary->setObjectForKey(value, KFString(key->GetText() ? key->GetText() : ""));
            value->release();
        }
        return dictionary;
    }
    if (kind == "array") {
        KFArray* array = new KFArray();
        for (const TiXmlElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            KFObject* value = objectFromPropertyListElement(child, depth + 1);
            if (!value)
                continue;
            array->addObject(value);
            value->release();
        }
        return array;
    }
    if (kind == "string")
        return new KFString(text);
    if (kind == "integer")
        return new KFNumber(strtoll(text, nullptr, 10));
    if (kind == "real")
        return new KFNumber(strtod(text, nullptr));
    if (kind == "true" || kind == "false")
        return new KFNumber(kind == "true");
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

u8* KGFontResources::decodeImageFile(const KFString& path, s32* width, s32* height) {
    *width = 0;
    *height = 0;
    KFData* data = KFData::dataWithContentsOfFile(path, false);
    if (!data)
        return nullptr;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    u8* pixels = nullptr;
    if (png_image_begin_read_from_memory(&image, data->bytes(), data->length())) {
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
    data->release();
    return pixels;
}

KFObject* KGFontResources::propertyListWithData(const KFData* data) {
    if (!data || data->length() == 0)
        return nullptr;
    std::string text(static_cast<const char*>(data->bytes()), data->length());
    TiXmlDocument document;
    document.Parse(text.c_str());
    const TiXmlElement* root = document.FirstChildElement("plist");
    return root ? objectFromPropertyListElement(root->FirstChildElement(), 0) : nullptr;
}

bool KGFontResources::writePropertyList(const KFObject* root, const KFString& path) {
    if (!root || path.isNull())
        return false;
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* plist = new TiXmlElement("plist");
    plist->SetAttribute("version", "1.0");
    writePropertyListElement(root, plist);
    document.LinkEndChild(plist);
    TiXmlPrinter printer;
    document.Accept(&printer);
    KFData data(printer.CStr(), u32(printer.Size()));
    return data.writeToFile(path, false, nullptr);
}
