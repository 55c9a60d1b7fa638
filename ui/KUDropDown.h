#pragma once
// KUDropDown: a button that shows the current one of a list of options and, when pressed, pops
// up a menu of all of them; picking one selects it, shows it on the button, checks it in the
// menu and sends KUControlEventValueChanged to the targets. Interface files create it as
// "KUDropDown" with its "options".
#include "ui/KUButton.h"
#include "ui/KUMenuListener.h"

class KUMenu;

class KUDropDown : public KUButton, public KUMenuListener {
public:
    // Restored from the dictionary when it is not null.
    explicit KUDropDown(KFDictionary* dictionary);

    // "options" (an array) fills the menu before the button's own keys are read.
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;
    // The perform action alone opens the menu (a disabled drop-down too) and reaches no target.
    void sendActionsForControlEvents(u32 events) override;

    // KUMenuListener: the options follow the menu's items.
    void menuWillPopUp(KUMenu* menu) override;
    void menuDidSelectItem(KUMenu* menu, KUView* itemView) override;
    void menuDidAddItem(KUMenu* menu, KUView* itemView) override;
    void menuDidRemoveItem(KUMenu* menu, KUView* itemView) override;

    // Views become items as they are; anything else a titled item of its description.
    virtual void setOptions(const KFArray* options);
    virtual KFArray options() const;
    // The same index sends nothing; an index out of range is stored and sends 4096 but shows
    // and checks nothing.
    virtual void setSelectedIndex(u32 index);
    virtual u32 selectedIndex() const;
    virtual KUMenu* menu() const;

    // Leaves the menu's listeners and closes it: the menu may live on in its popover.
    ~KUDropDown() override;

    // The label's text for a label, else the view's description.
    static KFString optionText(const KUView* view);

private:
    void showOption(KUView* view);

    KFRef<KUMenu> mMenu;
    KFArray mOptions;
    u32 mSelectedIndex;
};
