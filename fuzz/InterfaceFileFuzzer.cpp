// Reads arbitrary bytes as an interface file into a view tree, as the interface-file constructor
// does, then archives the tree and builds it again from the archive: the second tree must have
// the same classes and names in the same places. The address sanitizer catches any bad read or
// leak on the way. Every view class registers itself below as it joins the framework. The
// "animator" goes the same way: read, played on the tree without animation, written and read
// again, it must keep the same states.
#include <string>

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFPropertyList.h"
#include "ui/KUAnimationState.h"
#include "ui/KUAnimator.h"
#include "ui/KUButton.h"
#include "ui/KUDropDown.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"
#include "ui/KUMatrixView.h"
#include "ui/KUOutlineView.h"
#include "ui/KUParticleView.h"
#include "ui/KUProgressBar.h"
#include "ui/KURotaryView.h"
#include "ui/KUScrollView.h"
#include "ui/KUSlider.h"
#include "ui/KUSplitView.h"
#include "ui/KUSwitch.h"
#include "ui/KUTableCell.h"
#include "ui/KUTableView.h"
#include "ui/KUTextField.h"
#include "ui/KUView.h"
#include "ui/KUViewClassRegistry.h"
#include "ui/KUWindow.h"

namespace {
// Class and name of every archived view, depth first. A view's own parts (a button's title
// and images) are rebuilt by its constructor with new objectIDs, so they are left out.
std::string treeOf(const KUView* view) {
    std::string text = std::string(view->className().cString()) + ":" +
                       (view->name().cString() ? view->name().cString() : "") + "(";
    const KFArray& subviews = view->subviews();
    for (u32 i = 0; i < subviews.count(); i++) {
        const KUView* subview = static_cast<KUView*>(subviews.objectAtIndex(i));
        if (!view->isInternalSubview(subview)) {
            text += treeOf(subview) + ",";
        }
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
        registerViewClass("KUProgressBar", viewClassCreator<KUProgressBar>);
        registerViewClass("KUSplitView", viewClassCreator<KUSplitView>);
        registerViewClass("KUSlider", viewClassCreator<KUSlider>);
        registerViewClass("KUSwitch", viewClassCreator<KUSwitch>);
        registerViewClass("KURotaryView", viewClassCreator<KURotaryView>);
        registerViewClass("KUButton", viewClassCreator<KUButton>);
        registerViewClass("KUDropDown", viewClassCreator<KUDropDown>);
        registerViewClass("KUMatrixView", viewClassCreator<KUMatrixView>);
        registerViewClass("KUOutlineView", viewClassCreator<KUOutlineView>);
        registerViewClass("KUScrollView", viewClassCreator<KUScrollView>);
        registerViewClass("KUTableCell", viewClassCreator<KUTableCell>);
        registerViewClass("KUTableView", viewClassCreator<KUTableView>);
        registerViewClass("KUTextField", viewClassCreator<KUTextField>);
    }
}
// State names and their durations, next states and objectIDs, in name order.
std::string statesOf(KUAnimator* animator) {
    KFDictionary archive = animator->stateDictionary();
    KFDictionary* states = static_cast<KFDictionary*>(archive.objectForKey("states"));
    KFArray names = states->allKeys().sortedArrayUsingFunction(compareObjectDescriptions);
    std::string text;
    for (u32 i = 0; i < names.count(); i++) {
        KFString name = *static_cast<KFString*>(names.objectAtIndex(i));
        KUAnimationState* state = animator->stateNamed(name, false);
        text += std::string(name.cString()) + "/" + std::to_string(state->duration()) + "/" +
                (state->nextState().cString() ? state->nextState().cString() : "") + "/" +
                std::to_string(state->objectIDs().count()) + ";";
    }
    return text;
}

void checkAnimator(KFDictionary* state, KFDictionary* viewState) {
    KUView* view = new KUView(viewState);
    KUAnimator* animator = new KUAnimator(state, nullptr);
    animator->setView(view);
    KFDictionary archive = animator->stateDictionary();
    KFDictionary* states = static_cast<KFDictionary*>(archive.objectForKey("states"));
    KFArray names = states->allKeys();
    for (u32 i = 0; i < names.count(); i++) {
        animator->playState(*static_cast<KFString*>(names.objectAtIndex(i)), false);
        animator->playState(*static_cast<KFString*>(names.objectAtIndex(i)), true);
        animator->update(0.25f);
    }
    KUAnimator* again = new KUAnimator(&archive, nullptr);
    if (statesOf(again) != statesOf(animator)) {
        __builtin_trap();
    }
    again->release();
    animator->release();
    view->release();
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
    KFObject* animatorState = root->objectForKey("animator");
    if (animatorState && animatorState->objectType() == KFObjectTypeDictionary) {
        checkAnimator(static_cast<KFDictionary*>(animatorState),
                      viewState && viewState->objectType() == KFObjectTypeDictionary
                          ? static_cast<KFDictionary*>(viewState)
                          : nullptr);
    }
    root->release();
    return 0;
}
