#include "foundation/KFClipboard.h"

#include "foundation/KFData.h"
#include "foundation/KFJSONPropertyList.h"
#include "foundation/platform/KFObjectBridge.h"
#include "foundation/platform/KFPasteboard.h"

namespace {

const char* const kWrapperKey = "object";

KFDictionary& registry() {
    static KFDictionary* shared = new KFDictionary();
    return *shared;
}

// The object made by the last pasteboard read of any clipboard.
KFObject* gLastPasteboardObject = nullptr;

} // namespace

KFClipboard::KFClipboard() : mLastObject(nullptr), mName("") {}

KFClipboard* KFClipboard::generalClipboard() {
    return clipboardWithName(KFClipboardGeneralName);
}

KFClipboard* KFClipboard::clipboardWithName(const KFString& name) {
    KFDictionary& clipboards = registry();
    KFClipboard* clipboard = static_cast<KFClipboard*>(clipboards.objectForKey(name));
    if (!clipboard) {
        clipboard = new KFClipboard();
        clipboard->mName = name;
        clipboards.setObjectForKey(clipboard, name);
        clipboard->release();
    }
    return clipboard;
}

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
        KFDictionary wrapper(1);
        wrapper.setObjectForKey(object, KFString(kWrapperKey));
        KFData* data = jsonDataWithPropertyList(&wrapper);
        if (data) {
            mValues.setObjectForKey(data, type);
            data->release();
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
    KFString* copy = new KFString(text);
    setObjectForType(copy, type);
    copy->release();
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

KFObject* KFClipboard::readPropertyList(const KFString& type) {
    KFData* data = dynamic_cast<KFData*>(mValues.objectForKey(type));
    KFObject* tree = data ? jsonPropertyListWithData(data) : nullptr;
    if (mLastObject) {
        mLastObject->release();
    }
    mLastObject = tree;
    KFDictionary* wrapper = dynamic_cast<KFDictionary*>(tree);
    return wrapper ? wrapper->objectForKey(kWrapperKey) : nullptr;
}

KFObject* KFClipboard::readPasteboard(const KFString& type) {
    KFObject* object = objectWithFoundationObject(pasteboard()->valueForPasteboardType(type));
    if (gLastPasteboardObject) {
        gLastPasteboardObject->release();
    }
    gLastPasteboardObject = object;
    return object;
}

void KFClipboard::clear() {
    mValues.removeAllObjects();
    if (!mName.isEqualToCString(KFClipboardGeneralName)) {
        KFPasteboard::removePasteboardWithName(mName);
    }
}

KFClipboard::~KFClipboard() {
    if (mLastObject) {
        mLastObject->release();
    }
}
