#pragma once
// CombatantListOverlayDelegate: what the owner of a combatant selector hears: the selector's
// two presentations about to show, the focused candidate, the answer just before the selector
// leaves and again once it has gone (null: cancelled). Every call has an empty default.
class Combatant;
class CombatantSelectorViewController;

class CombatantListOverlayDelegate {
public:
    virtual void combatantListWillAppear(CombatantSelectorViewController*) {}
    virtual void combatantListWillShowList(CombatantSelectorViewController*) {}
    virtual void combatantHighlighted(CombatantSelectorViewController*, Combatant*) {}
    virtual void combatantChosen(CombatantSelectorViewController*, Combatant*) {}
    virtual void combatantSelected(CombatantSelectorViewController*, Combatant*) {}
    virtual ~CombatantListOverlayDelegate() = default;
};
