/*
 * Fills the labels of a loaded interface with one combatant's figures and swaps in another party
 * member on request. A table pairs each statistic label's object ID with the function that writes
 * its text, and viewDidLoad looks the labels up in that table's order. refreshStatistics then
 * writes them all, after a change of party or member and before the page appears. Button events
 * and key presses end in the same two places, stepMember and close.
 */
#include "game/menus/CombatantStatusViewController.h"

#include "app/audio/AudioEngine.h"
#include "game/menus/MemberStepping.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"

namespace {

// Focus directions: up (1) and down (2).
const u32 kStatusPageFocusDirections = 1 | 2;

// Gives printf-style formatting an empty string where cString() is null. The pointer is borrowed
// from the string, so it must be used before that string goes away, as within a single call
// expression.
const char* cstr(const KFString& string) {
    return string.cString() ? string.cString() : "";
}

// Chances are printed as percentages multiplied in single precision, as the battle reads them.
double percent(float chance) {
    // A chance is a fraction of one: 0.125 becomes 12.5 and prints as "12.50%".
    float scaled = chance * 100.0f;
    return (double)scaled;
}

// The statistic labels in the order they are written, each with its text for a member.
struct Statistic {
    const char* objectID;
    KFString (*text)(Combatant*);
};
// The row number is also the index into mStatisticLabels, and the loops run to kStatisticCount
// (12) rather than to this table's own length. A row added or removed here needs the same change
// to that constant in the header, or the loops would miss a row or read past the end.
const Statistic kStatistics[] = {
    {"strengthLabel", [](Combatant* c) { return KFString::stringWithFormat("Strength: %d", c->strength()); }},
    {"agilityLabel", [](Combatant* c) { return KFString::stringWithFormat("Agility: %d", c->agility()); }},
    {"intelligenceLabel", [](Combatant* c) { return KFString::stringWithFormat("Intelligence: %d", c->intelligence()); }},
    {"vitalityLabel", [](Combatant* c) { return KFString::stringWithFormat("Vitality: %d", c->vitality()); }},
    {"luckLabel", [](Combatant* c) { return KFString::stringWithFormat("Luck: %d", c->luck()); }},
    {"attackLabel", [](Combatant* c) { return KFString::stringWithFormat("Attack: %d", c->attackPower()); }},
    {"defenseLabel", [](Combatant* c) { return KFString::stringWithFormat("Defense: %d", c->defense()); }},
    {"magicDefenseLabel", [](Combatant* c) { return KFString::stringWithFormat("Magic Def: %d", c->magicDefense()); }},
    {"hitPercentageLabel", [](Combatant* c) { return KFString::stringWithFormat("Hit: %0.2f%%", percent(c->hitChance())); }},
    {"evadePercentageLabel",
     [](Combatant* c) { return KFString::stringWithFormat("Evade: %0.2f%%", percent(c->evadeChance())); }},
    {"experienceLabel", [](Combatant* c) { return KFString::stringWithFormat("XP: %d", c->experience()); }},
    // A 32-bit difference: no further level (0x7fffffff) minus the experience stays in range.
    {"nextExperienceLabel",
     [](Combatant* c) {
         // Subtracting as unsigned avoids signed overflow. With 300 needed and 120 held the label
         // reads "Next: 180"; with 100 needed and 120 held the result wraps back to -20.
         s32 next = (s32)((u32)c->experienceForNextLevel() - (u32)c->experience());
         return KFString::stringWithFormat("Next: %d", next);
     }},
};

} // namespace

CombatantStatusViewController::CombatantStatusViewController(Combatant* combatant)
    : KUViewController(KFString("CombatantStatus")), mCombatant(combatant), mParty(nullptr), mDismissButton(nullptr),
      mCombatantNameLabel(nullptr), mPreviousCombatantButton(nullptr), mNextCombatantButton(nullptr),
      mStatisticLabels{} {}

void CombatantStatusViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    KUView* root = view();
    // The casts leave null where the interface has no such view or one of another class, so later
    // uses test the pointers first.
    mDismissButton = dynamic_cast<KUButton*>(root->viewWithObjectID("dismissButton"));
    mCombatantNameLabel = dynamic_cast<KULabel*>(root->viewWithObjectID("combatantNameLabel"));
    mPreviousCombatantButton = dynamic_cast<KUButton*>(root->viewWithObjectID("previousCombatantButton"));
    mNextCombatantButton = dynamic_cast<KUButton*>(root->viewWithObjectID("nextCombatantButton"));
    for (u32 i = 0; i < kStatisticCount; i++)
        mStatisticLabels[i] = dynamic_cast<KULabel*>(root->viewWithObjectID(kStatistics[i].objectID));
    // Left and right step between the members whichever button holds the focus: the page's
    // buttons hand the focus on up and down only, and pass left and right up to the page.
    for (KUButton* button : {mPreviousCombatantButton, mNextCombatantButton, mDismissButton})
        if (button)
            button->setFocusNavigationEnabled(true, kStatusPageFocusDirections);
}

// Catches up with a setParty call made before the view was loaded, when refreshStatistics had
// returned without writing.
void CombatantStatusViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    refreshStatistics();
}

void CombatantStatusViewController::setParty(Party* party) {
    mParty = party;
    refreshStatistics();
}

Party* CombatantStatusViewController::party() const {
    return mParty;
}

Combatant* CombatantStatusViewController::combatant() const {
    return mCombatant;
}

// A label the interface file lacks is passed over rather than written through a null pointer.
void CombatantStatusViewController::refreshStatistics() {
    // The label and button pointers are filled in by viewDidLoad, so before that there is nothing
    // to write to.
    if (!isViewLoaded())
        return;
    if (mCombatant && mCombatantNameLabel)
        mCombatantNameLabel->setText(
            KFString::stringWithFormat("%s - Level %d", cstr(mCombatant->displayName()), mCombatant->level()));
    for (u32 i = 0; mCombatant && i < kStatisticCount; i++) {
        if (mStatisticLabels[i])
            mStatisticLabels[i]->setText(kStatistics[i].text(mCombatant));
    }
    // Hiding follows the same test that stepMember makes, so a button that could do nothing isn't
    // shown.
    if (mPreviousCombatantButton)
        mPreviousCombatantButton->setHidden(mParty == nullptr);
    if (mNextCombatantButton)
        mNextCombatantButton->setHidden(mParty == nullptr);
}

// Makes no sound itself: both callers play the menu sound first.
void CombatantStatusViewController::close() {
    dismiss(true);
}

void CombatantStatusViewController::previousCombatant() {
    stepMember(-1);
}

void CombatantStatusViewController::nextCombatant() {
    stepMember(1);
}

void CombatantStatusViewController::stepMember(s32 step) {
    if (!mParty)
        return;
    // Played before the step is worked out, so the sound is heard even if no member comes back and
    // the page stays as it was.
    AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
    if (Combatant* member = steppedMember(mParty, mCombatant, step)) {
        mCombatant = member;
        refreshStatistics();
    }
}

void CombatantStatusViewController::performAction(KFObject* sender, u32 controlEvents) {
    // The null test on the sender matters because a button missing from the interface is a null
    // pointer too, and a null sender would compare equal to it.
    if (!(controlEvents & KUControlEventPerformAction) || !sender)
        return;
    if (sender == mPreviousCombatantButton) {
        previousCombatant();
    } else if (sender == mNextCombatantButton) {
        nextCombatant();
    } else if (sender == mDismissButton) {
        AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
        close();
    }
}

void CombatantStatusViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    (void)modifierFlags;
    if (isKeyForAction(keyCode, KFString("negative"))) {
        // A dismiss button that is present but takes no input blocks the key as well. If the
        // interface has no such button, the key still closes the page.
        if (mDismissButton && !mDismissButton->isUserInputEnabled())
            return;
        AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
        close();
        return;
    }
    // Zero means the key isn't a stepping key; any other value is the step itself.
    if (s32 step = memberStepForKey(keyCode))
        stepMember(step);
}

KFString CombatantStatusViewController::className() const {
    return "CombatantStatusViewController";
}

CombatantStatusViewController::~CombatantStatusViewController() = default;
