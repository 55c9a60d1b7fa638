/*
 * Turns the class name in an archive dictionary into a new view. One shared dictionary maps names
 * to boxed creator functions; it fills itself with the framework's own classes the first time
 * anyone registers or looks up a name. A lookup unboxes the creator and calls it with the archive
 * dictionary.
 */
#include "ui/KUViewClassRegistry.h"

#include <cstdlib>

#include "foundation/KFDictionary.h"
#include "foundation/KFPointer.h"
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

namespace {
// Boxes the function pointer, since C++ does not guarantee that one can be converted to the void
// pointer KFPointer carries.
struct CreatorCell {
    KUViewCreator creator;
};

// Takes the registry as an argument because it also runs while viewClassRegistry() is still
// initialising its static; calling that function from here would re-enter the initialisation.
void storeCreator(KFDictionary* registry, const KFString& name, KUViewCreator creator) {
    CreatorCell* cell = static_cast<CreatorCell*>(std::malloc(sizeof(CreatorCell)));
    if (!cell) {
        // Without memory nothing is stored, so an earlier creator of that name stays in force.
        return;
    }
    cell->creator = creator;
    registry->setObjectForKey(KFRef<KFPointer>::adopt(new KFPointer(cell, true)), name);
}
} // namespace

KFDictionary* viewClassRegistry() {
    static KFDictionary* registry = [] {
        KFDictionary* classes = new KFDictionary(15);
        storeCreator(classes, "KUView", viewClassCreator<KUView>);
        storeCreator(classes, "KUImageView", viewClassCreator<KUImageView>);
        storeCreator(classes, "KULabel", viewClassCreator<KULabel>);
        storeCreator(classes, "KUParticleView", viewClassCreator<KUParticleView>);
        storeCreator(classes, "KUProgressBar", viewClassCreator<KUProgressBar>);
        storeCreator(classes, "KUSplitView", viewClassCreator<KUSplitView>);
        storeCreator(classes, "KUSlider", viewClassCreator<KUSlider>);
        storeCreator(classes, "KUSwitch", viewClassCreator<KUSwitch>);
        storeCreator(classes, "KURotaryView", viewClassCreator<KURotaryView>);
        storeCreator(classes, "KUButton", viewClassCreator<KUButton>);
        storeCreator(classes, "KUDropDown", viewClassCreator<KUDropDown>);
        storeCreator(classes, "KUMatrixView", viewClassCreator<KUMatrixView>);
        storeCreator(classes, "KUOutlineView", viewClassCreator<KUOutlineView>);
        storeCreator(classes, "KUScrollView", viewClassCreator<KUScrollView>);
        storeCreator(classes, "KUTableCell", viewClassCreator<KUTableCell>);
        storeCreator(classes, "KUTableView", viewClassCreator<KUTableView>);
        storeCreator(classes, "KUTextField", viewClassCreator<KUTextField>);
        return classes;
    }();
    return registry;
}

// The built-in classes are in place before the new entry is stored, so registering "KUButton"
// replaces the built-in one even as the very first call.
void registerViewClass(const KFString& name, KUViewCreator creator) {
    if (!name.isNull() && creator) {
        storeCreator(viewClassRegistry(), name, creator);
    }
}

KUView* createViewOfClass(const KFString& name, KFDictionary* dictionary) {
    if (name.isNull()) {
        return nullptr;
    }
    KFPointer* holder = static_cast<KFPointer*>(viewClassRegistry()->objectForKey(name));
    if (!holder) {
        return nullptr;
    }
    // The casts are unchecked: every value in the registry must be a KFPointer to a CreatorCell.
    // The creator needs no null test because registerViewClass refuses null ones.
    return static_cast<CreatorCell*>(holder->pointerValue())->creator(dictionary);
}

KUView* createViewFromDictionary(KFDictionary* dictionary) {
    if (!dictionary) {
        return nullptr;
    }
    KFObject* name = dictionary->objectForKey("class");
    // The type is tested before the cast below, as an archive may hold any object under "class".
    if (!name || name->objectType() != KFObjectTypeString) {
        return nullptr;
    }
    return createViewOfClass(*static_cast<KFString*>(name), dictionary);
}
