/*
 * Writes party members' names and points into numbered labels of the battle screen and colours the
 * marked one. Labels are looked up by objectID at every call and none is stored, so a reloaded
 * view needs no rewiring. members gates the public calls: without a roster or a loaded view they
 * do nothing.
 */
#include "game/menus/BattleStatusStrip.h"

#include <cstdio>
#include <functional>

#include "game/menus/BattleViewController.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/Combatant.h"
#include "ui/KULabel.h"

namespace {
// The member choosing a command is named in this colour.
const float kBattleHighlight[4] = {249 / 255.0f, 175 / 255.0f, 20 / 255.0f, 1};
// Each named member takes this much of the strip, beside its margins.
const float kSlotWidth = 52.0f;
const float kStripMargins = 16.0f;
const float kStripHeight = 48.0f;
} // namespace

BattleStatusStrip::BattleStatusStrip(BattleViewController* screen) : KFObject(), mScreen(screen) {}

// The roster's members while the screen's view is loaded; null otherwise.
const KFArray* BattleStatusStrip::members() const {
    // The pointer leads into the roster's own array, so it is for use within the call and not for
    // keeping.
    BattleCombatants* roster = mScreen->battleCombatants();
    return roster && mScreen->isViewLoaded() ? &roster->partyMembers() : nullptr;
}

// Both labels of a slot, or false when the interface lacks one.
bool BattleStatusStrip::slotLabels(u32 slot, KULabel** nameLabel, KULabel** statusLabel) const {
    // The longest name, "combatant" with a ten-digit slot and "StatusLabel", takes 30 characters
    // and the terminator, so 32 bytes suffice.
    char name[32];
    char status[32];
    snprintf(name, sizeof(name), "combatant%uNameLabel", slot);
    snprintf(status, sizeof(status), "combatant%uStatusLabel", slot);
    *nameLabel = dynamic_cast<KULabel*>(mScreen->viewWithObjectID(name));
    *statusLabel = dynamic_cast<KULabel*>(mScreen->viewWithObjectID(status));
    return *nameLabel && *statusLabel;
}

// Each slot with both labels, and its member (null for an empty slot).
void BattleStatusStrip::forEachSlot(const KFArray& list,
                                    const std::function<void(Combatant*, KULabel*, KULabel*)>& visit) const {
    for (u32 i = 0; i < kSlots; i++) {
        KULabel* nameLabel = nullptr;
        KULabel* statusLabel = nullptr;
        // A slot lacking a label is passed over without shifting the rest: slot 2 still shows
        // member 2.
        if (slotLabels(i, &nameLabel, &statusLabel)) {
            visit(i < list.count() ? static_cast<Combatant*>(list.objectAtIndex(i)) : nullptr, nameLabel, statusLabel);
        }
    }
}

void BattleStatusStrip::refresh() {
    const KFArray* list = members();
    if (!list) {
        return;
    }
    forEachSlot(*list, [](Combatant* member, KULabel* nameLabel, KULabel* statusLabel) {
        // Empty slots are blanked, so a member who has left does not linger in the labels.
        nameLabel->setText(member ? member->displayName() : KFString(""));
        statusLabel->setText(member ? KFString::stringWithFormat("H:%d\nM:%d", member->hitPoints(),
                                                                 member->magicPoints())
                                    : KFString(""));
    });
    if (KUView* strip = mScreen->viewWithObjectID("statusView")) {
        // Three members give 52 * 3 + 16 = 172 points.
        strip->setSize(kSlotWidth * list->count() + kStripMargins, kStripHeight);
    }
}

void BattleStatusStrip::mark(Combatant* marked) {
    const KFArray* list = members();
    if (!list) {
        return;
    }
    forEachSlot(*list, [marked](Combatant* member, KULabel* nameLabel, KULabel* statusLabel) {
        // An empty slot's member is null as well, so without the first test a null mark would
        // colour the empty slots. As written, a null mark turns all labels white.
        bool gold = marked && member == marked;
        for (KULabel* label : {nameLabel, statusLabel}) {
            if (gold) {
                label->setForegroundColor(kBattleHighlight[0], kBattleHighlight[1], kBattleHighlight[2],
                                          kBattleHighlight[3]);
            } else {
                label->setForegroundColor(1, 1, 1, 1);
            }
        }
    });
}

KUView* BattleStatusStrip::placeOfMember(Combatant* member) const {
    const KFArray* list = members();
    if (!list || !member) {
        return nullptr;
    }
    u32 slot = list->indexOfObject(member);
    KULabel* nameLabel = nullptr;
    KULabel* statusLabel = nullptr;
    // The slot bound comes first, so a member beyond the last slot, or one not in the party, never
    // reaches the label lookup.
    if (slot >= kSlots || !slotLabels(slot, &nameLabel, &statusLabel)) {
        return nullptr;
    }
    return nameLabel;
}
