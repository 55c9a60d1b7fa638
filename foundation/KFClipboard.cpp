/*
 * Sends each value to one of three stores according to its type, and reads it back through the
 * same choice in storageForType. JSON and pasteboard reads build a new object each time and park
 * it in a holder, because callers receive a pointer they do not own; the next read through that
 * holder replaces it. Clipboards are made on first request and found again by name in a shared
 * registry.
 */
#include "foundation/KFClipboard.h"

#include "foundation/KFData.h"
#include "foundation/KFJSONPropertyList.h"
#include "foundation/platform/KFObjectBridge.h"
#include "foundation/platform/KFPasteboard.h"

namespace {

// Written by setObjectForType and looked up by readPropertyList, so both must use the same key.
const char* const kWrapperKey = "object";

KFDictionary& registry() {
    static KFDictionary* shared = new KFDictionary();
    return *shared;
}

// The object made by the last pasteboard read of any clipboard. Never destroyed: the
// process's end must not run a release after the foundation's shared objects are gone.
KFRef<KFObject>& lastPasteboardObject() {
    static KFRef<KFObject>* held = new KFRef<KFObject>();
    return *held;
}

} // namespace

KFClipboard::KFClipboard() : mName("") {}

KFClipboard* KFClipboard::generalClipboard() {
    return clipboardWithName(KFClipboardGeneralName);
}

KFClipboard* KFClipboard::clipboardWithName(const KFString& name) {
    KFDictionary& clipboards = registry();
    // The cast needs no check because this method is the only place that puts entries in the
    // registry.
    KFClipboard* clipboard = static_cast<KFClipboard*>(clipboards.objectForKey(name));
    if (!clipboard) {
        auto made = KFRef<KFClipboard>::adopt(new KFClipboard());
        made->mName = name;
        clipboards.setObjectForKey(made, name);
        clipboard = made;
    }
    return clipboard;
}

// The prefix is tested first, so "com.kolvex.plist" becomes JSON and any other type with that
// prefix stays an object. Types outside the prefix stay objects too, except plain text.
KFClipboard::Storage KFClipboard::storageForType(const KFString& type) {
    if (type.hasPrefix("com.kolvex")) {
        return type.isEqualToCString(KFClipboardTypePropertyList) ? StoredAsJSON : StoredAsObject;
    }
    return type.isEqualToCString(KFClipboardTypePlainText) ? StoredOnPasteboard : StoredAsObject;
}

KFPasteboard* KFClipboard::pasteboard() const {
    if (mName.isEqualToCString(KFClipboardGeneralName)) {
        return KFPasteboard::generalPasteboard();
    }
    return KFPasteboard::pasteboardWithName(mName, true);
}

// ---------------------------------------------------------------------------------------
// Writing

void KFClipboard::setObjectForType(KFObject* object, const KFString& type) {
    switch (storageForType(type)) {
    case StoredOnPasteboard:
        pasteboard()->setValueForPasteboardType(foundationObjectWithObject(object), type);
        return;
    case StoredAsJSON: {
        if (!object) {
            mValues.removeObjectForKey(type);
            return;
        }
        // The wrapper gives the JSON a dictionary at its root whatever kind of object is stored.
        // The value is turned into bytes now, so later changes to the object do not reach the
        // clipboard.
        auto wrapper = KFRef<KFDictionary>::adopt(new KFDictionary(1));
        wrapper->setObjectForKey(object, KFString(kWrapperKey));
        auto data = KFRef<KFData>::adopt(jsonDataWithPropertyList(wrapper));
        if (data) {
            mValues.setObjectForKey(data, type);
        }
        return;
    }
    case StoredAsObject:
        if (object) {
            mValues.setObjectForKey(object, type);
        } else {
            mValues.removeObjectForKey(type);
        }
        return;
    }
}

void KFClipboard::setStringForType(const KFString& text, const KFString& type) {
    setObjectForType(KFRef<KFString>::adopt(new KFString(text)), type);
}

// ---------------------------------------------------------------------------------------
// Reading

KFObject* KFClipboard::objectForType(const KFString& type) {
    switch (storageForType(type)) {
    case StoredOnPasteboard:
        return readPasteboard(type);
    case StoredAsJSON:
        return readPropertyList(type);
    case StoredAsObject:
        break;
    }
    return mValues.objectForKey(type);
}

// Parses the stored bytes anew on each call, so two reads give different objects. A missing value,
// or one that does not parse to a dictionary, gives null.
KFObject* KFClipboard::readPropertyList(const KFString& type) {
    KFData* data = dynamic_cast<KFData*>(mValues.objectForKey(type));
    KFObject* tree = data ? jsonPropertyListWithData(data) : nullptr;
    // The holder takes the whole tree before the root is checked, so a root of another kind is
    // still released later. The returned object lives inside this tree, which is why the tree must
    // be kept.
    mLastObject.resetAdopting(tree);
    KFDictionary* wrapper = dynamic_cast<KFDictionary*>(tree);
    return wrapper ? wrapper->objectForKey(kWrapperKey) : nullptr;
}

// A read that yields null also replaces the held object, ending the life of the text from the read
// before.
KFObject* KFClipboard::readPasteboard(const KFString& type) {
    KFObject* object = objectWithFoundationObject(pasteboard()->valueForPasteboardType(type));
    lastPasteboardObject().resetAdopting(object);
    return object;
}

// mLastObject is not touched, so a property list already handed out outlives the clearing.
void KFClipboard::clear() {
    mValues.removeAllObjects();
    if (!mName.isEqualToCString(KFClipboardGeneralName)) {
        KFPasteboard::removePasteboardWithName(mName);
    }
}

KFClipboard::~KFClipboard() {}
