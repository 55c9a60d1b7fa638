#pragma once
// BattleScreen: what a battle and its commands ask of the screen that shows the battle: the
// party's input, the console's lines, the screen's script cues, its fade and dismissal, and
// the game around the screen (BattleSurroundings), which the end of a battle asks. The battle screen lives with
// the other screens above the rules and implements this beside its view controller base;
// the rules name only this. It hears the battle's roster as the battle's listener.
// Not an engine object: the screen that implements it is one.
#include "game/rules/BattleCombatantsListener.h"

class Battle;
class BattleSurroundings;
class Combatant;
class KFString;
class KUViewController;
class ScriptCaller;

class BattleScreen : public BattleCombatantsListener {
public:
    // The screen as a view controller: the defeat's fade covers its view, a caller keeps it
    // alive across its dismissal, and the enemy field's animators run under it.
    virtual KUViewController* screenController() = 0;
    // The battle the screen shows now, or null.
    virtual Battle* battle() const = 0;
    // Not retained; the old battle is detached and the new one attached. A battle that goes
    // while on the screen leaves it with none.
    virtual void setBattle(Battle* battle) = 0;
    // The screen's cue table; null in a program without scripts.
    virtual ScriptCaller* scriptHandler() const = 0;
    virtual void dismiss(bool animated) = 0;

    // Offers the command menu to the next member able to act; false when there is none.
    virtual bool beginNextMemberInput() = 0;
    virtual void endPartyInput() = 0;
    // Null marks nobody.
    virtual void highlightMember(Combatant* member) = 0;
    // Empties the queue and queues the end of the battle.
    virtual void finishBattle() = 0;

    // Replaces the console's line; an auto-advance time of 0 waits for the player. A screen
    // without a console shows nothing.
    virtual void showConsoleText(const KFString& text, float letterDuration, float autoAdvanceTime) = 0;
    // The console has shown all of its line, or there is none to show.
    virtual bool isConsoleFinished() const = 0;
    // Message mode: the commands run and the texts show.
    virtual void showSkipMode() = 0;
    // The controller whose view holds the enemy field: the screen itself or one it shows.
    virtual KUViewController* enemyController() = 0;

    // What the end of a battle asks of the game around the screen; null for a screen that
    // stands in no game.
    virtual BattleSurroundings* surroundings() = 0;

    ~BattleScreen() override = default;
};
