/*
 * Checks that a radio group has at most one selected control, first with bare controls and then
 * with buttons. A table shared by all controls maps a group to its selection and holds a reference
 * to it, so a selected control outlives its last release elsewhere. For that reason the tests
 * deselect what they selected before they finish, which also frees the group names for the tests
 * that follow.
 */
#include "ui/KURadioControl.h"

#include <string>
#include <vector>

#include "foundation/KFDictionary.h"
#include "support/ControlTestSupport.h"
#include "support/UITestSupport.h"
#include "ui/KUButton.h"

namespace {

class KURadioControlTest : public UITest {
protected:
    // The group table and the default font live for the whole run.
    void warm() override {
        // Selecting fills the group table and deselecting empties the entry again. Without the
        // second call the table would keep this button alive after the release.
        KUButton* button = new KUButton(0, 0, 10, 10);
        button->setRadioGroup("warm");
        button->setSelected(true);
        button->setSelected(false);
        button->release();
    }
};

// All hooked controls write to this one list, which makes the order of calls across two controls
// visible. Tests clear it just before the step they check.
std::vector<std::string> gHooks;

class HookedRadio : public KURadioControl {
public:
    explicit HookedRadio(const char* name) : mName(name) {}
    void radioWillSelect() override { gHooks.push_back(mName + ".radioWillSelect"); }
    void radioDidSelect() override { gHooks.push_back(mName + ".radioDidSelect"); }
    void radioWillDeselect() override { gHooks.push_back(mName + ".radioWillDeselect"); }
    void radioDidDeselect() override { gHooks.push_back(mName + ".radioDidDeselect"); }

private:
    std::string mName;
};

TEST_F(KURadioControlTest, SelectingTheSecondOfAGroupRunsTheHooksInOrder) {
    gHooks.clear();
    HookedRadio* first = new HookedRadio("first");
    HookedRadio* second = new HookedRadio("second");
    first->setRadioGroup("a");
    second->setRadioGroup("a");
    EXPECT_FALSE(first->isRadioSelected()) << "joining never selects";
    first->setRadioSelected(true);
    gHooks.clear();
    // Both "will" hooks run before either "did" hook, and in each pair the control that loses the
    // selection comes first.
    second->setRadioSelected(true);
    EXPECT_EQ(gHooks, std::vector<std::string>({"first.radioWillDeselect", "second.radioWillSelect",
                                                "first.radioDidDeselect", "second.radioDidSelect"}));
    EXPECT_FALSE(first->isRadioSelected());
    EXPECT_TRUE(second->isRadioSelected());
    gHooks.clear();
    second->setRadioSelected(true);
    first->setRadioSelected(false);
    EXPECT_TRUE(gHooks.empty()) << "selecting the selection again or deselecting another does nothing";
    // The table holds the selection: releasing it leaves it alive until it is deselected.
    second->release();
    EXPECT_TRUE(second->isRadioSelected());
    // The table's reference is the last one, so this call may destroy the control and it must not
    // be used afterwards. The recorded names are copies and can still be compared.
    second->setRadioSelected(false);
    EXPECT_EQ(gHooks, std::vector<std::string>({"second.radioWillDeselect", "second.radioDidDeselect"}));
    first->release();
}

TEST_F(KURadioControlTest, AControlWithoutAGroupIsNeverSelected) {
    gHooks.clear();
    // A control on the stack works here because without a group the table never takes a reference
    // to it.
    HookedRadio control("lonely");
    control.setRadioSelected(true);
    EXPECT_FALSE(control.isRadioSelected());
    EXPECT_TRUE(gHooks.empty());
    KFDictionary archive = control.stateDictionary();
    // The key is written even when there is no group. Restoring from it must leave the copy
    // without a group too.
    EXPECT_STREQ(archive.objectForKey("radioGroup")->description().cString(), "");
    KURadioControl copy;
    copy.restoreState(&archive);
    EXPECT_EQ(copy.radioGroup().length(), 0u);
}

TEST_F(KURadioControlTest, ChangingGroupLeavesTheOldGroupWithoutASelection) {
    KURadioControl* moving = new KURadioControl();
    KURadioControl* other = new KURadioControl();
    KURadioControl* inB = new KURadioControl();
    moving->setRadioGroup("a");
    other->setRadioGroup("a");
    inB->setRadioGroup("b");
    moving->setRadioSelected(true);
    inB->setRadioSelected(true);
    EXPECT_TRUE(moving->isRadioSelected() && inB->isRadioSelected()) << "two groups, two selections";
    // The control is selected in "a" when it moves. It gives that selection up and does not carry
    // it into "b", where it would push out the existing one.
    moving->setRadioGroup("b");
    EXPECT_FALSE(moving->isRadioSelected());
    EXPECT_FALSE(other->isRadioSelected());
    EXPECT_TRUE(inB->isRadioSelected()) << "the new group keeps its selection";
    other->setRadioSelected(true);
    EXPECT_TRUE(other->isRadioSelected()) << "group a is free again";
    // Deselecting makes the table drop its references, so the releases below are the last ones.
    other->setRadioSelected(false);
    inB->setRadioSelected(false);
    for (KURadioControl* control : {moving, other, inB}) {
        control->release();
    }
}

TEST_F(KURadioControlTest, ButtonsOfOneGroupDeselectEachOther) {
    KUButton* first = new KUButton(0, 0, 20, 20);
    KUButton* second = new KUButton(0, 30, 20, 20);
    EventRecorder firstTarget, secondTarget;
    first->addTarget(&firstTarget);
    second->addTarget(&secondTarget);
    first->setRadioGroup("tabs");
    second->setRadioGroup("tabs");
    first->setSelected(true);
    EXPECT_TRUE(first->isRadioSelected());
    // Drops the event from the first button's own selection, so that exactly one event per button
    // is left to compare.
    firstTarget.events.clear();
    second->setSelected(true);
    EXPECT_EQ(firstTarget.events, std::vector<u32>({KUControlEventSelectedChanged}));
    EXPECT_EQ(secondTarget.events, std::vector<u32>({KUControlEventSelectedChanged}));
    EXPECT_FALSE(first->isSelected());
    EXPECT_TRUE(second->isSelected());
    // Leaves the group empty, so the table no longer holds the button when it is released.
    second->setSelected(false);
    EXPECT_FALSE(second->isRadioSelected());
    // Without a group a button is selected alone.
    KUButton alone;
    // This differs from a bare radio control, which refuses to be selected while it has no group.
    alone.setSelected(true);
    EXPECT_TRUE(alone.isSelected());
    first->release();
    second->release();
}

} // namespace
