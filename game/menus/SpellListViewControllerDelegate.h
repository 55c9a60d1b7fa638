#pragma once
// SpellListViewControllerDelegate: what the owner of a spell list hears: the highlighted
// spell, the spell picked (with the target a selector chose, or none), the list closed.
class Combatant;
class Spell;
class SpellListViewController;

class SpellListViewControllerDelegate {
public:
    virtual void spellHighlighted(SpellListViewController*, Spell*) {}
    virtual void spellChosen(SpellListViewController* list, Spell* spell, Combatant* target) = 0;
    virtual void spellListDismissed(SpellListViewController* list) = 0;
    virtual ~SpellListViewControllerDelegate() = default;
};
