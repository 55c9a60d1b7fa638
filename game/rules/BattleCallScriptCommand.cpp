#include "game/rules/BattleCallScriptCommand.h"

#include "foundation/KFRef.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/world/Actor.h"
#include "game/world/ScriptCaller.h"
#include "game/world/WorldScripts.h"

BattleCallScriptCommand::BattleCallScriptCommand(BattleCommandHandler* handler, KFDictionary* dictionary)
    : BattleCommand(handler), mCode(stringForKey(dictionary, "execute")),
      mDescription(stringForKey(dictionary, "description")) {}

// The code may end the battle, which would free the queue that holds this command and the
// battle's command handler: both are held until the command has finished.
void BattleCallScriptCommand::execute() {
    KFRef<BattleCallScriptCommand> hold(this);
    KFRef<Battle> battle = handler() ? handler()->battle() : nullptr;
    auto lines = KFRef<KFArray>::adopt(new KFArray());
    appendLine(lines, textWithNames(mDescription));
    runCode();
    finish(lines, true, false);
}

void BattleCallScriptCommand::runCode() {
    if (mCode.length() == 0) {
        return;
    }
    BattleCombatants* roster = combatants();
    Actor* actor = roster ? roster->actorForCombatant(sourceCombatant()) : nullptr;
    auto noGlobals = KFRef<KFDictionary>::adopt(new KFDictionary());
    if (actor) {
        KFRef<Actor> heldActor(actor);
        if (ScriptCaller* cues = actor->scriptHandler())
            cues->runScript(mCode, noGlobals);
        return;
    }
    // No actor to own the call: the code still runs in the one script state.
    if (auto scripts = KFRef<ScriptCaller>::adopt(WorldScripts::makeScriptCaller(this)))
        scripts->runScript(mCode, noGlobals);
}

void BattleCallScriptCommand::timerFired(KFTimer*) {
    KFRef<BattleCallScriptCommand> hold(this);
    complete();
}

KFDictionary BattleCallScriptCommand::stateDictionary() const {
    KFDictionary state;
    state.setStringForKey("BattleCallScriptCommand", KFString("class"));
    state.setStringForKey(mDescription, KFString("description"));
    return state;
}

KFString BattleCallScriptCommand::className() const {
    return KFString("BattleCallScriptCommand");
}

BattleCallScriptCommand::~BattleCallScriptCommand() {}
