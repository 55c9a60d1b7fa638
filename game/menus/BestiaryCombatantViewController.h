#pragma once
// BestiaryCombatantViewController: the bestiary's entry page for one kind of enemy: its
// fighting figures and rewards, its picture over the background of the place it was met.
// "left" and "right" page to the previous or next kind the party has met, wrapping round.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "ui/KUViewController.h"

class Combatant;
class KUButton;
class KUImageView;
class KULabel;

class BestiaryCombatantViewController : public KUViewController {
public:
    // "BestiaryCombatant.kinterface".
    BestiaryCombatantViewController();
    BestiaryCombatantViewController(const BestiaryCombatantViewController&) = delete;
    BestiaryCombatantViewController& operator=(const BestiaryCombatantViewController&) = delete;

    // Retained; the list paged through.
    virtual void setCombatants(KFArray* combatants);
    virtual KFArray* combatants() const;
    // Not retained (the list keeps it); the page refreshes.
    virtual void setCombatant(Combatant* combatant);
    virtual Combatant* combatant() const;
    virtual void refresh();
    virtual void close();
    virtual void showPreviousCombatant();
    virtual void showNextCombatant();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    KFString className() const override;

    ~BestiaryCombatantViewController() override;

private:
    void page(s32 step);
    void showPictures();
    KULabel* labelNamed(const char* objectID);

    Combatant* mCombatant;
    KFRef<KFArray> mCombatants;
    KUButton* mDismissButton;
    KUButton* mPreviousCombatantButton;
    KUButton* mNextCombatantButton;
    KUImageView* mCombatantImageView;
    KUImageView* mBackgroundImageView;
};
