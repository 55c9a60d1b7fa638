/*
 * Rebuilds a property-list tree by recursion. copyNode sorts each object by its kind, and a
 * dictionary passes copyEntry to its visitor, which calls copyNode again for the value. A null
 * result means "leave this out": containers skip it and go on, and privateCopy returns it when the
 * root itself has no copy. Parents adopt what copyNode returns, so the reference made here is
 * released once the container has the node.
 */
#include "foundation/KFPropertyListCopy.h"

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNull.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFString.h"

namespace {

KFObject* copyNode(const KFObject* object, u32 depth);

// Each kind keeps its one-letter code, so the copy prints as the original does in every form.
KFNumber* numberCopy(const KFNumber* number) {
    switch (number->typeEncoding()[0]) {
    case 'b':
        return new KFNumber(number->boolValue());
    case 'i':
        return new KFNumber(number->intValue());
    case 'I':
        return new KFNumber(number->unsignedIntValue());
    case 'Q':
    case 'L':
    case 'S':
    case 'C':
        // The cast names one constructor overload, whatever integer type u64 stands for.
        return new KFNumber(static_cast<unsigned long long>(number->unsignedLongLongValue()));
    case 'f':
        return new KFNumber(number->floatValue());
    case 'd':
        return new KFNumber(number->doubleValue());
    default:
        return new KFNumber(static_cast<long long>(number->longLongValue()));
    }
}

// Travels through the visitor's untyped context pointer. The depth is the dictionary's own, so its
// values are copied at depth + 1.
struct DictionaryCopy {
    KFDictionary* copy;
    u32 depth;
};

void copyEntry(KFObject* key, KFObject* value, void* context) {
    DictionaryCopy* target = static_cast<DictionaryCopy*>(context);
    // Tested before the value is copied, so no subtree is built for an entry that will be dropped.
    if (propertyListKindOf(key) != KFObjectTypeString) {
        return;
    }
    auto valueCopy = KFRef<KFObject>::adopt(copyNode(value, target->depth + 1));
    if (!valueCopy) {
        return;
    }
    auto keyCopy = KFRef<KFObject>::adopt(key->copy());
    target->copy->setObjectForKey(valueCopy, keyCopy);
}

KFObject* copyNode(const KFObject* object, u32 depth) {
    // The root is at depth 0, so a node at depth 512 is still copied, while one at 513 is left out
    // and its parent stays.
    if (!object || depth > KFPropertyListMaximumDepth) {
        return nullptr;
    }
    switch (propertyListKindOf(object)) {
    case KFObjectTypeDictionary: {
        const KFDictionary* dictionary = static_cast<const KFDictionary*>(object);
        DictionaryCopy target{new KFDictionary(dictionary->count()), depth};
        dictionary->visitEntriesInMemoryOrder(copyEntry, &target);
        return target.copy;
    }
    case KFObjectTypeArray: {
        const KFArray* array = static_cast<const KFArray*>(object);
        KFArray* copy = new KFArray(array->count());
        for (u32 i = 0; i < array->count(); i++) {
            auto element = KFRef<KFObject>::adopt(copyNode(array->objectAtIndex(i), depth + 1));
            // A dropped element leaves no gap: three elements with an uncopyable second become
            // two, and the third moves to index 1.
            if (element) {
                copy->addObject(element);
            }
        }
        return copy;
    }
    case KFObjectTypeData:
    case KFObjectTypeString:
        // Both copy their bytes into storage of their own.
        return object->copy();
    case KFObjectTypeNumber:
        return numberCopy(static_cast<const KFNumber*>(object));
    case KFObjectTypeNull:
        return KFNull::null();
    default:
        return nullptr;
    }
}

} // namespace

KFObject* KFPropertyListCopy::privateCopy(const KFObject* root) {
    return copyNode(root, 0);
}
