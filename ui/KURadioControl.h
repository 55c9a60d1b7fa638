#pragma once
// KURadioControl: a control that may belong to a radio group, named by a string. Of each group
// at most one control is the selection at a time; one process-wide table maps every group
// name to its selection (and holds it). Making a control the selection deselects the previous
// one; four hooks tell the two controls, in the order will-deselect, will-select,
// did-deselect, did-select.
#include "ui/KUControl.h"

class KURadioControl : public KUControl {
public:
    KURadioControl();
    KURadioControl(float x, float y, float width, float height);

    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    virtual void radioWillSelect();
    virtual void radioDidSelect();
    virtual void radioWillDeselect();
    virtual void radioDidDeselect();
    // Nothing happens without a group name.
    virtual void setRadioSelected(bool selected);
    virtual bool isRadioSelected() const;
    // Leaves the old group's selection first; joining never selects.
    virtual void setRadioGroup(const KFString& name);
    virtual KFString radioGroup() const;

    ~KURadioControl() override;

private:
    KFString mRadioGroup;
};
