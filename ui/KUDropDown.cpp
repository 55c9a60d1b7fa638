#include "ui/KUDropDown.h"

#include "foundation/KFDictionary.h"
#include "graphics/KGTexture.h"
#include "ui/KULabel.h"
#include "ui/KUMenu.h"

namespace {
const u32 kNone = 0x7fffffff;
const char* const kCheckGroup = "dropDownRadioGroup";
} // namespace

KUDropDown::KUDropDown(KFDictionary* dictionary)
    : mMenu(KFRef<KUMenu>::adopt(new KUMenu())), mSelectedIndex(kNone) {
    mMenu->addListener(this);
    if (dictionary) {
        restoreState(dictionary);
    }
}

KFString KUDropDown::className() const {
    return "KUDropDown";
}

KFString KUDropDown::optionText(const KUView* view) {
    if (view && view->className().isEqualToCString("KULabel")) {
        return static_cast<const KULabel*>(view)->text();
    }
    return view ? view->description() : KFString("");
}

// MARK: Archive

void KUDropDown::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    KFObject* options = state->objectForKey("options");
    if (options && options->objectType() == KFObjectTypeArray) {
        setOptions(static_cast<KFArray*>(options));
    }
    KUButton::restoreState(state);
}

KFDictionary KUDropDown::stateDictionary() const {
    KFDictionary state = KUButton::stateDictionary();
    auto texts = KFRef<KFArray>::adopt(new KFArray(mOptions.count()));
    texts->addObjectsFromArray(mOptions, false);
    state.setObjectForKey(texts, KFString("options"));
    return state;
}

// MARK: Options

void KUDropDown::setOptions(const KFArray* options) {
    mMenu->removeAllItems();
    mOptions.removeAllObjects();
    for (u32 i = 0; options && i < options->count(); i++) {
        KFObject* option = options->objectAtIndex(i);
        if (KUView* view = dynamic_cast<KUView*>(option)) {
            mMenu->addItem(view, nullptr, nullptr, nullptr);
        } else if (option) {
            KFString text = option->description();
            mMenu->addItemWithTitle(text, text, nullptr, nullptr, nullptr);
        }
    }
}

KFArray KUDropDown::options() const {
    KFArray copy;
    copy.addObjectsFromArray(mOptions, false);
    return copy;
}

KUMenu* KUDropDown::menu() const {
    return mMenu;
}

u32 KUDropDown::selectedIndex() const {
    return mSelectedIndex;
}

void KUDropDown::setSelectedIndex(u32 index) {
    if (index == mSelectedIndex) {
        return;
    }
    mSelectedIndex = index;
    KUView* view = index < mMenu->numberOfItems() ? mMenu->viewAtIndex(index) : nullptr;
    if (view) {
        showOption(view);
        mMenu->setItemCheckedAtIndex(index, true, kCheckGroup);
    }
    sendActionsForControlEvents(KUControlEventValueChanged);
}

// A label's text becomes the title; any other view shows as its picture.
void KUDropDown::showOption(KUView* view) {
    if (view->className().isEqualToCString("KULabel")) {
        setTitle(static_cast<KULabel*>(view)->text(), KUControlStateNormal);
        setForegroundImage(nullptr, KUControlStateNormal);
        return;
    }
    setTitle(KFString(""), KUControlStateNormal);
    setForegroundImage(
        KFRef<KGTexture>::adopt(view->renderToTexture(nullptr, nullptr, nullptr, true, nullptr)),
        KUControlStateNormal);
}

// MARK: Menu notices

void KUDropDown::menuWillPopUp(KUMenu*) {}

void KUDropDown::menuDidSelectItem(KUMenu* menu, KUView* itemView) {
    setSelectedIndex(menu->indexOfView(itemView));
}

void KUDropDown::menuDidAddItem(KUMenu*, KUView* itemView) {
    mOptions.addObject(KFRef<KFString>::adopt(new KFString(optionText(itemView))));
    if (mSelectedIndex == kNone) {
        setSelectedIndex(0);
    }
}

void KUDropDown::menuDidRemoveItem(KUMenu* menu, KUView* itemView) {
    KFString text = optionText(itemView);
    for (u32 i = 0; i < mOptions.count(); i++) {
        if (static_cast<KFString*>(mOptions.objectAtIndex(i))->isEqualToString(text)) {
            mOptions.removeObjectAtIndex(i);
            break;
        }
    }
    u32 count = menu->numberOfItems();
    if (mSelectedIndex == kNone || mSelectedIndex >= count) {
        setSelectedIndex(count > 0 ? count - 1 : kNone);
    }
}

// MARK: Opening

void KUDropDown::sendActionsForControlEvents(u32 events) {
    if (events == KUControlEventPerformAction) {
        mMenu->popUp(this, nullptr);
        return;
    }
    KUButton::sendActionsForControlEvents(events);
}

KUDropDown::~KUDropDown() {
    mMenu->removeListener(this);
    mMenu->dismiss();
}
