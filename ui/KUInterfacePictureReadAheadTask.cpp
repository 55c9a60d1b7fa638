/*
 * Collects picture names out of interface trees for the read-ahead that the base class runs.
 * gatherNames loads each interface file and hands its tree to collectPictureNames, which walks
 * nested dictionaries and arrays. For a dictionary it uses collectEntry as the visitor, which
 * either takes the names under a known picture key or sends the value back to collectPictureNames,
 * so the two recurse into each other. One vector is passed down through it all, as the visitors'
 * untyped context.
 */
#include "ui/KUInterfacePictureReadAheadTask.h"

#include <algorithm>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"

namespace {

// Values that are null, not strings or empty are passed over. The linear search keeps the order of
// first meeting, which a set would lose: "a", "b", "a" leaves "a", "b".
void addName(KFObject* value, std::vector<std::string>* names) {
    if (!value || value->objectType() != KFObjectTypeString) {
        return;
    }
    KFString text = value->description();
    if (text.isNull() || text.length() == 0) {
        return;
    }
    std::string name(text.cString(), text.byteLength());
    if (std::find(names->begin(), names->end(), name) == names->end()) {
        names->push_back(name);
    }
}

// The keys under which a view of an interface file names one picture, and those whose
// dictionary names one per control state.
const char* const kPictureKeys[] = {"imageName", "progressImageName", "trackImageName"};
const char* const kStatePictureKeys[] = {"stateBackgroundImages", "stateForegroundImages"};

bool isOneOf(KFObject* key, const char* const* keys, size_t count) {
    if (key->objectType() != KFObjectTypeString) {
        return false;
    }
    const KFString& text = *static_cast<KFString*>(key);
    for (size_t i = 0; i < count; i++) {
        if (text.isEqualToCString(keys[i])) {
            return true;
        }
    }
    return false;
}

// The key, a control state, is ignored: each value is itself a picture name.
void addStateName(KFObject*, KFObject* value, void* names) {
    addName(value, static_cast<std::vector<std::string>*>(names));
}

void collectEntry(KFObject* key, KFObject* value, void* context) {
    std::vector<std::string>* names = static_cast<std::vector<std::string>*>(context);
    if (isOneOf(key, kPictureKeys, sizeof(kPictureKeys) / sizeof(kPictureKeys[0]))) {
        addName(value, names);
    } else if (isOneOf(key, kStatePictureKeys, sizeof(kStatePictureKeys) / sizeof(kStatePictureKeys[0]))) {
        // Under a state key anything but a dictionary is dropped, not searched further.
        if (value->objectType() == KFObjectTypeDictionary) {
            static_cast<KFDictionary*>(value)->visitEntries(addStateName, names);
        }
    } else {
        // The recursion ends here for strings and numbers, since collectPictureNames goes into
        // dictionaries and arrays only.
        KUInterfacePictureReadAheadTask::collectPictureNames(value, names);
    }
}

} // namespace

KUInterfacePictureReadAheadTask::KUInterfacePictureReadAheadTask(
    const std::vector<std::string>& interfacePaths, const std::vector<std::string>& pictureNames)
    : KGPictureReadAheadTask(pictureNames), mInterfacePaths(interfacePaths) {}

void KUInterfacePictureReadAheadTask::collectPictureNames(KFObject* tree, std::vector<std::string>* names) {
    if (!tree || !names) {
        return;
    }
    if (tree->objectType() == KFObjectTypeDictionary) {
        static_cast<KFDictionary*>(tree)->visitEntries(collectEntry, names);
    } else if (tree->objectType() == KFObjectTypeArray) {
        KFArray* items = static_cast<KFArray*>(tree);
        for (u32 i = 0; i < items->count(); i++) {
            collectPictureNames(items->objectAtIndex(i), names);
        }
    }
}

KFString KUInterfacePictureReadAheadTask::className() const {
    return "KUInterfacePictureReadAheadTask";
}

// Read without the cache: the trees are the worker's alone, and the screens read their files
// themselves when they are made.
void KUInterfacePictureReadAheadTask::gatherNames(std::vector<std::string>* names) {
    for (const std::string& path : mInterfacePaths) {
        // The tree lives for one pass of the loop; the names outlast it because addName copies
        // them into std::string.
        if (auto tree =
                KFRef<KFDictionary>::adopt(dictionaryWithPropertyListFile(KFString(path.c_str()), false))) {
            collectPictureNames(tree, names);
        }
    }
}

KUInterfacePictureReadAheadTask::~KUInterfacePictureReadAheadTask() {}
