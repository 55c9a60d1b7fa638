// Reads arbitrary bytes as an interface file into a view tree, as the interface-file constructor
// does, then archives the tree and builds it again from the archive: the second tree must have
// the same classes and names in the same places. The address sanitizer catches any bad read or
// leak on the way. Every view class registers itself below as it joins the framework.
#include <string>

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFPropertyList.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"
#include "ui/KUParticleView.h"
#include "ui/KUView.h"
#include "ui/KUViewClassRegistry.h"
#include "ui/KUWindow.h"

namespace {
// Class and name of every view, depth first.
std::string treeOf(const KUView* view) {
    std::string text = std::string(view->className().cString()) + ":" +
                       (view->name().cString() ? view->name().cString() : "") + "(";
    const KFArray& subviews = view->subviews();
    for (u32 i = 0; i < subviews.count(); i++) {
        text += treeOf(static_cast<KUView*>(subviews.objectAtIndex(i))) + ",";
    }
    return text + ")";
}

void registerClasses() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        registerViewClass("KUWindow", viewClassCreator<KUWindow>);
        registerViewClass("KUImageView", viewClassCreator<KUImageView>);
        registerViewClass("KULabel", viewClassCreator<KULabel>);
        registerViewClass("KUParticleView", viewClassCreator<KUParticleView>);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    registerClasses();
    KFData data(bytes, u32(size));
    KFDictionary* root = dictionaryWithPropertyListData(&data);
    if (!root) {
        return 0;
    }
    KFObject* viewState = root->objectForKey("view");
    if (viewState && viewState->objectType() == KFObjectTypeDictionary) {
        KUView* view = new KUView(static_cast<KFDictionary*>(viewState));
        KUView* named = createViewFromDictionary(static_cast<KFDictionary*>(viewState));
        KFDictionary archive = view->archiveDictionary();
        KUView* again = createViewFromDictionary(&archive);
        if (!again || treeOf(again) != treeOf(view)) {
            __builtin_trap();
        }
        again->release();
        if (named) {
            named->release();
        }
        view->release();
    }
    root->release();
    return 0;
}
