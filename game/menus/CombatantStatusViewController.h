#pragma once
// CombatantStatusViewController: the status menu's page of one party member's statistics:
// name and level, the five qualities with their equipment bonuses, attack, defense, magic
// defense, hit and evade chances, experience and what the next level still needs. "left" and
// "right" (or the controller's L2 and R2) step through the party's active members.
#include "ui/KUViewController.h"

class Combatant;
class KUButton;
class KULabel;
class Party;

class CombatantStatusViewController : public KUViewController {
public:
    // "CombatantStatus.kinterface"; the member is not retained (the party keeps it).
    explicit CombatantStatusViewController(Combatant* combatant);
    CombatantStatusViewController(const CombatantStatusViewController&) = delete;
    CombatantStatusViewController& operator=(const CombatantStatusViewController&) = delete;

    // Not retained; without a party the member buttons hide and stepping does nothing.
    virtual void setParty(Party* party);
    virtual Party* party() const;
    virtual Combatant* combatant() const;
    // Every label that the interface file has, then the member buttons' visibility.
    virtual void refreshStatistics();
    virtual void close();
    // The member before or after this one among the active members, wrapping round.
    virtual void previousCombatant();
    virtual void nextCombatant();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32, u32) override {}
    KFString className() const override;

    ~CombatantStatusViewController() override;

private:
    enum { kStatisticCount = 12 };
    void stepMember(s32 step);

    Combatant* mCombatant;
    Party* mParty;
    KUButton* mDismissButton;
    KULabel* mCombatantNameLabel;
    KUButton* mPreviousCombatantButton;
    KUButton* mNextCombatantButton;
    KULabel* mStatisticLabels[kStatisticCount];
};
