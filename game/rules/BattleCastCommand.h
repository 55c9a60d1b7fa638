#pragma once
// BattleCastCommand: the source casts a spell: it must be able to speak and pay the magic
// points, then the spell goes on its target or on every target of its side. Each target's
// result gives its own lines, or, for a plain attack on four or more opponents, one line of
// the average; a spell with a counter-attack rate may make each target strike back.
#include <vector>

#include "foundation/KFRef.h"
#include "game/rules/BattleCommand.h"

class Spell;

class BattleCastCommand : public BattleCommand {
public:
    BattleCastCommand(BattleCommandHandler* handler, Spell* spell, const KFString& description);
    BattleCastCommand(BattleCommandHandler* handler, KFDictionary* dictionary);

    // The result's lines; an enemy that took damage plays its damage animation.
    virtual KFArray* resultCommands(const BattleResult& result);
    // The sound, the casting line, the casts; then the command finishes.
    virtual void perform();
    // Not retained; null when the dictionary named a spell the library lacks.
    virtual Spell* spell() const;
    // Casts without paying and keeps the result.
    virtual void castOn(Combatant* target);

    // Every party member for a spell on allies, else the caster's living opponents.
    // Never null; the caller's own list, however the roster changes while it walks it.
    KFRef<KFArray> targets() const;
    const std::vector<BattleResult>& results() const { return mResults; }
    const KFString& descriptionText() const { return mDescription; }

    void execute() override;
    void appendFollowUpCommands(KFArray* commands) override;
    bool isHostile() const override;
    KFString className() const override;

    ~BattleCastCommand() override;

private:
    bool showsLinesPerTarget() const;
    void appendLinesPerTarget(KFArray* commands);
    void appendCounterAttack(KFArray* commands, const BattleResult& result);
    BattleResult averageResult() const;
    void appendResultLines(KFArray* commands, const BattleResult& result);

    Spell* mSpell;
    KFString mDescription;
    std::vector<BattleResult> mResults;
};
