#pragma once
// BattleTargetSelection: the target of a member's command. It shows the combatant selector
// (the enemies for a hostile command, else the party), writes the highlighted candidate's
// description into the console, and answers the command menu: the command with its target
// chosen, or back to the spell list, the inventory or the commands when the choice is cancelled.
// A cast or use aimed at someone its spell cannot help is refused, and the console says why.
// The command menu asks it for a target; every selector on the battle screen (the inventory's
// too) tells it what is highlighted.
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"
#include "game/menus/CombatantListOverlayDelegate.h"

class BattleCommand;
class BattleCommandMenu;
class BattleConsole;
class BattleViewController;
class Combatant;
class CombatantSelectorViewController;
class Spell;

class BattleTargetSelection : public KFObject, public CombatantListOverlayDelegate {
public:
    // None is retained: the screen presents the selector and owns the console and the menu.
    BattleTargetSelection(BattleViewController* screen, BattleConsole* console);
    BattleTargetSelection(const BattleTargetSelection&) = delete;
    BattleTargetSelection& operator=(const BattleTargetSelection&) = delete;

    // The menu that hears the answers; not retained.
    virtual void setCommandMenu(BattleCommandMenu* menu) { mMenu = menu; }
    // The enemy selector for a hostile command, else the party selector; always shown, even
    // for a single candidate. The selector holds the command as its user info.
    virtual void chooseTarget(BattleCommand* command, bool allowsDeadTargets);
    // The selector while it is shown.
    virtual CombatantSelectorViewController* selector() const { return mSelector; }
    // A selector still shown goes at once, without telling anyone.
    virtual void dropSelector();

    void combatantHighlighted(CombatantSelectorViewController* selector, Combatant* combatant) override;
    // Sent from the selector's own disappearance (null: cancelled).
    void combatantSelected(CombatantSelectorViewController* selector, Combatant* combatant) override;

    ~BattleTargetSelection() override;

private:
    void answerTarget(BattleCommand* command, Combatant* target);
    void refuseTarget(Spell* spell, Combatant* target);

    BattleViewController* mScreen;
    BattleConsole* mConsole;
    BattleCommandMenu* mMenu;
    KFRef<CombatantSelectorViewController> mSelector;
};
