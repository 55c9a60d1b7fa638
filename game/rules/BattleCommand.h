#pragma once
// BattleCommand: everything that happens in a battle once the orders are given (an attack,
// a line of text, a sleeping turn, a poison tick, the end) is a command. A command runs once
// when the queue reaches it and finishes once: it puts what must follow it (its result
// lines, the source's poison or regeneration tick) at the front of the queue and lets the
// queue go on. The factory reads the command dictionaries of scripts and enemies.
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "game/rules/BattleResult.h"

class BattleCombatants;
class BattleCommandHandler;
class BattleField;
class BattleSurroundings;
class Combatant;

class BattleCommand : public KFObject {
public:
    explicit BattleCommand(BattleCommandHandler* handler);
    BattleCommand(const BattleCommand&) = delete;
    BattleCommand& operator=(const BattleCommand&) = delete;

    // A new command (caller owns) by the dictionary's "action", or null for an action that
    // is missing or unknown, and for a text without "text".
    static BattleCommand* commandWithDictionary(BattleCommandHandler* handler, KFDictionary* dictionary);
    // The seconds a text dictionary's line stays: at least 2.0, and 2.0 for anything not finite.
    static float textDurationForDictionary(KFDictionary* dictionary);
    // Holds a reference for the whole execution, so the queue may drop the command meanwhile.
    static void run(BattleCommand* command);
    // The string's bytes for a format, "" for a null string; valid for the full expression.
    static const char* textOf(const KFString& string);
    // A combatant's display name, empty for none.
    static KFString nameOf(Combatant* combatant);
    // The dictionary's string under the key; empty for a missing key or another kind of value.
    static KFString stringForKey(KFDictionary* dictionary, const char* key);

    virtual void retargetIfNeeded(bool allowDead);
    virtual void execute();
    virtual void complete();
    virtual void appendFollowUpCommands(KFArray* commands);
    virtual void setSourceCombatant(Combatant* combatant);
    virtual Combatant* sourceCombatant() const;
    virtual void setTargetCombatant(Combatant* combatant);
    virtual Combatant* targetCombatant() const;
    virtual bool canSkip() const;
    virtual bool isHostile() const;
    // Runs when the command is chosen for a round, before anybody acts.
    virtual void prepare();
    virtual void update(float dt);

    // Completes the command when it may be skipped; holds a reference for the call.
    void skip();
    // The finish procedure: follow-ups, the focus line, the end check or the status ticks,
    // all at the front of the queue; then the queue moves on when this command is current.
    void finish(KFArray* commands, bool checkEnd, bool forceEnd);
    // New text commands (caller owns the array) for one result, in the order they show.
    KFArray* textCommandsForResult(const BattleResult& result);

    bool isFinished() const { return mIsFinished; }
    bool resetsFocus() const { return mResetsFocus; }
    BattleCommandHandler* handler() const { return mHandler; }
    // The game around the battle's screen; none off screen or on a screen in no game.
    BattleSurroundings* surroundings() const;

    KFString description() const override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    ~BattleCommand() override;

protected:
    BattleCombatants* combatants() const;
    // The field of the command's battle; null without a battle or a field to play on.
    BattleField* field() const;
    // A line for the list, 2.0 seconds unless told.
    void appendLine(KFArray* commands, const KFString& line, float seconds = 2.0f);
    // The command's own line in the text box, turning by itself after 5.0 seconds.
    void showLine(const KFString& line);
    // "$sourceName" and "$targetName" by the display names of source and target, when set.
    KFString textWithNames(const KFString& text) const;

private:
    void appendEndCheckOrTicks(KFArray* commands, bool checkEnd, bool forceEnd);
    void appendStatusTicks(KFArray* commands);
    void appendNumberLines(KFArray* commands, const BattleResult& result);
    void appendStatusLines(KFArray* commands, const BattleResult& result);
    void appendStealAndCaptureLines(KFArray* commands, const BattleResult& result);
    // A living member of the target's side drawn at random, or the target itself.
    Combatant* replacementTarget();

    bool mIsFinished;
    bool mResetsFocus;
    BattleCommandHandler* mHandler;
    Combatant* mSourceCombatant;
    Combatant* mTargetCombatant;
};
