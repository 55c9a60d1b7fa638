/*
 * Keeps one selected control for each radio group in a table shared by the whole process. A
 * control stores only its group name, and isRadioSelected asks the table. The table is written in
 * setRadioSelected alone; changing the group and destroying the control go through it to give up
 * the selection. The archive carries the group name but not the selection.
 */
#include "ui/KURadioControl.h"

#include "foundation/KFDictionary.h"

namespace {
// Group name to selected control, for the whole run.
KFDictionary& selections() {
    // Never deleted, so a control destroyed while the program exits can still look up its group.
    static KFDictionary* table = new KFDictionary(4);
    return *table;
}
} // namespace

KURadioControl::KURadioControl() : mRadioGroup("") {}

KURadioControl::KURadioControl(float x, float y, float width, float height)
    : KUControl(x, y, width, height), mRadioGroup("") {}

void KURadioControl::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    KUControl::restoreState(state);
    if (KFObject* group = state->objectForKey("radioGroup")) {
        setRadioGroup(group->description());
    }
}

KFDictionary KURadioControl::stateDictionary() const {
    KFDictionary archive = KUControl::stateDictionary();
    archive.setStringForKey(mRadioGroup, KFString("radioGroup"));
    return archive;
}

KFString KURadioControl::className() const {
    return "KURadioControl";
}

void KURadioControl::radioWillSelect() {}
void KURadioControl::radioDidSelect() {}
void KURadioControl::radioWillDeselect() {}
void KURadioControl::radioDidDeselect() {}

// The retains keep each control alive while its hooks run: the table lets go of the old
// selection in between.
void KURadioControl::setRadioSelected(bool selected) {
    if (mRadioGroup.isNull() || mRadioGroup.length() == 0) {
        return;
    }
    // A hook may change mRadioGroup; the local copy keeps lookup and update on the same key.
    KFString group(mRadioGroup);
    KURadioControl* current = static_cast<KURadioControl*>(selections().objectForKey(group));
    // Selecting the current selection again, or deselecting a control that is not it, matches
    // neither branch and calls no hook.
    if (selected && current != this) {
        // The group lets go of the one it held when this one takes its place.
        KFRef<KURadioControl> held(current);
        if (current) {
            current->radioWillDeselect();
        }
        radioWillSelect();
        // isRadioSelected changes its answer here: the two will-hooks before it still see the old
        // selection, the two did-hooks after it the new one.
        selections().setObjectForKey(this, group);
        if (current) {
            current->radioDidDeselect();
        }
        radioDidSelect();
    } else if (!selected && current == this) {
        KFRef<KURadioControl> hold(this);
        radioWillDeselect();
        selections().removeObjectForKey(group);
        radioDidDeselect();
    }
}

bool KURadioControl::isRadioSelected() const {
    return mRadioGroup.length() > 0 && selections().objectForKey(mRadioGroup) == this;
}

void KURadioControl::setRadioGroup(const KFString& name) {
    // This must come before the name changes, because the table entry is found by the old name.
    // Setting the same name again also ends the selection.
    setRadioSelected(false);
    // Null is stored as an empty string, which means no group.
    mRadioGroup = name.isNull() ? KFString("") : KFString(name);
}

KFString KURadioControl::radioGroup() const {
    return KFString(mRadioGroup);
}

KURadioControl::~KURadioControl() {
    // In a destructor the call and its hooks run the versions of this class, not a subclass's
    // overrides.
    setRadioSelected(false);
}
