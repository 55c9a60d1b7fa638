/*
 * Copies property-list trees into platform values and back by walking them recursively. Both
 * directions work alike: a public function starts a private helper at depth 0, the helper tests
 * the kind of node, and containers call the helper again for each child with depth plus one. A
 * child that cannot be converted comes back as nil or null, and its container leaves it out.
 * Nothing is kept between calls.
 */
#include "foundation/platform/KFObjectBridge.h"

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFString.h"

namespace {

KFPlatformValue platformValue(const KFObject* object, u32 depth) {
    // The root has depth 0, so nodes at depth KFPropertyListMaximumDepth still convert and those
    // one level further down become nil. This bounds the recursion and so the stack it uses.
    if (!object || depth > KFPropertyListMaximumDepth) {
        return KFPlatformValue();
    }
    if (const KFArray* array = dynamic_cast<const KFArray*>(object)) {
        KFPlatformValue result = KFPlatformValue::arrayValue();
        u32 count = array->count();
        for (u32 i = 0; i < count; i++) {
            KFPlatformValue element = platformValue(array->objectAtIndex(i), depth + 1);
            // Skipping a nil closes the gap: if the middle one of three elements has no
            // counterpart, the third moves from index 2 to index 1.
            if (!element.isNil()) {
                result.addElement(element);
            }
        }
        return result;
    }
    if (const KFDictionary* dictionary = dynamic_cast<const KFDictionary*>(object)) {
        KFPlatformValue result = KFPlatformValue::mapValue();
        KFArray keys = dictionary->allKeys();
        for (u32 i = 0; i < keys.count(); i++) {
            KFPlatformValue key = platformValue(keys.objectAtIndex(i), depth + 1);
            // The lookup uses the original key object, since the converted key means nothing to
            // the engine dictionary.
            KFPlatformValue value = platformValue(dictionary->objectForKey(keys.objectAtIndex(i)), depth + 1);
            if (!key.isNil() && !value.isNil()) {
                result.setValueForKey(value, key);
            }
        }
        return result;
    }
    if (const KFNumber* number = dynamic_cast<const KFNumber*>(object)) {
        return KFPlatformValue::numberValue(number->doubleValue());
    }
    if (const KFString* string = dynamic_cast<const KFString*>(object)) {
        return KFPlatformValue::stringValue(string->cString() ? string->cString() : "");
    }
    if (const KFData* data = dynamic_cast<const KFData*>(object)) {
        return KFPlatformValue::bytesValue(data->bytes(), data->length());
    }
    return KFPlatformValue();
}

// Returns an object the caller owns, or null past the depth limit and for kinds without a
// counterpart.
KFObject* engineObject(const KFPlatformValue& value, u32 depth) {
    if (depth > KFPropertyListMaximumDepth) {
        return nullptr;
    }
    switch (value.kind()) {
    case KFPlatformValue::KindArray: {
        KFArray* array = new KFArray(value.elementCount());
        for (u32 i = 0; i < value.elementCount(); i++) {
            // Adopting takes over the ownership that the recursive call hands back, so the loop
            // has nothing to release by hand.
            auto element = KFRef<KFObject>::adopt(engineObject(value.elementAtIndex(i), depth + 1));
            if (element) {
                array->addObject(element);
            }
        }
        return array;
    }
    case KFPlatformValue::KindMap: {
        KFDictionary* dictionary = new KFDictionary(value.elementCount());
        for (u32 i = 0; i < value.elementCount(); i++) {
            auto key = KFRef<KFObject>::adopt(engineObject(value.keyAtIndex(i), depth + 1));
            auto element = KFRef<KFObject>::adopt(engineObject(value.elementAtIndex(i), depth + 1));
            // A pair needs both halves. When one is null, the ref holding the other lets it go at
            // the end of the pass.
            if (key && element) {
                dictionary->setObjectForKey(element, key);
            }
        }
        return dictionary;
    }
    // Booleans come back as plain numbers, so a round trip does not preserve the difference
    // between the two kinds.
    case KFPlatformValue::KindBool:
    case KFPlatformValue::KindNumber:
        return new KFNumber(value.number());
    case KFPlatformValue::KindString:
        return new KFString(value.text().data(), u32(value.text().size()), KFStringEncodingDetect);
    case KFPlatformValue::KindBytes:
        return new KFData(value.text().data(), u32(value.text().size()));
    default:
        return nullptr;
    }
}

} // namespace

KFPlatformValue foundationObjectWithObject(const KFObject* object) {
    return platformValue(object, 0);
}

KFObject* objectWithFoundationObject(const KFPlatformValue& value) {
    return engineObject(value, 0);
}
