#pragma once
// BattleStatusStrip: the battle screen's status strip: the name and "H:%d\nM:%d" of up to four
// party members in the slots "combatant%uNameLabel" / "combatant%uStatusLabel", the member
// choosing a command named in gold. The screen refreshes it when the roster changes, the
// command menu marks the member choosing, and the combatant selector points at a member's place.
#include <functional>

#include "foundation/KFObject.h"

class BattleViewController;
class KFArray;
class Combatant;
class KULabel;
class KUView;

class BattleStatusStrip : public KFObject {
public:
    // The screen is not retained: its view holds the labels and its battle the members.
    explicit BattleStatusStrip(BattleViewController* screen);
    BattleStatusStrip(const BattleStatusStrip&) = delete;
    BattleStatusStrip& operator=(const BattleStatusStrip&) = delete;

    static const u32 kSlots = 4;

    // Each slot shows its member's name and points; empty slots stay empty. The strip is as
    // wide as the members it names.
    virtual void refresh();
    // The member's slot in gold, every other one white; null marks nobody.
    virtual void mark(Combatant* marked);
    // The name label of the member's slot; null for anyone else or before the view is loaded.
    virtual KUView* placeOfMember(Combatant* member) const;

    ~BattleStatusStrip() override = default;

private:
    const KFArray* members() const;
    bool slotLabels(u32 slot, KULabel** nameLabel, KULabel** statusLabel) const;
    void forEachSlot(const KFArray& list, const std::function<void(Combatant*, KULabel*, KULabel*)>& visit) const;

    BattleViewController* mScreen;
};
