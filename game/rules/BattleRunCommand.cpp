#include "game/rules/BattleRunCommand.h"

#include "app/audio/AudioEngine.h"
#include "foundation/KFRef.h"
#include "foundation/KFTimer.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleDismissCommand.h"
#include "game/rules/BattleScreen.h"
#include "game/rules/BattleSurroundings.h"
#include "game/rules/RandomSource.h"
#include "game/world/WorldHost.h"

namespace {

const float kRollDelay = 1.0f;
// Compared with the roll in double precision: 0.66f lies above 0.66.
const double kEscapeChance = 0.66;
// Said only once the roll has let the member go: the line shown while it rolls is the attempt.
const char* const kEscapedLine = "$sourceName turned and ran away...";

} // namespace

BattleRunCommand::BattleRunCommand(BattleCommandHandler* handler, const KFString& description)
    : BattleCommand(handler), mDescription(description.isNull() ? KFString("") : description), mTimer(nullptr) {}

BattleRunCommand::BattleRunCommand(BattleCommandHandler* handler, KFDictionary* dictionary)
    : BattleCommand(handler), mDescription(stringForKey(dictionary, "description")), mTimer(nullptr) {}

void BattleRunCommand::execute() {
    showLine(textWithNames(mDescription));
    cancelTimer();
    mTimer.resetAdopting(KFTimer::scheduledTimer(false, this, nullptr, kRollDelay));
}

void BattleRunCommand::timerFired(KFTimer* timer) {
    if (!timer || timer != mTimer) {
        return;
    }
    // Finishing moves the queue on, which may drop the queue's reference to this command.
    KFRef<BattleRunCommand> hold(this);
    auto lines = KFRef<KFArray>::adopt(new KFArray());
    bool escaped = rollForEscape(lines);
    cancelTimer();
    finish(lines, escaped, escaped);
}

bool BattleRunCommand::rollForEscape(KFArray* lines) {
    // The roll comes first: a failed roll reads the same whether or not the battle may be left.
    float roll = RandomSource::roll();
    if (roll >= kEscapeChance) {
        appendLine(lines, "But there was no way out!");
        return false;
    }
    BattleCombatants* roster = combatants();
    Combatant* source = sourceCombatant();
    if (!roster || !roster->isPartyMember(source)) {
        if (roster && hasGameViewController()) {
            roster->removeCombatant(source);
        }
        return false;
    }
    Battle* battle = roster->battle();
    if (battle && battle->isInescapable()) {
        appendLine(lines, "But the enemy won't allow it!");
        return false;
    }
    AudioEngine::sharedEngine()->playSound("sfxRunAway");
    appendLine(lines, textWithNames(KFString(kEscapedLine)));
    lines->addObject(KFRef<BattleCommand>::adopt(new BattleDismissCommand(handler(), BattleOutcomeRanAway)));
    return true;
}

bool BattleRunCommand::hasGameViewController() const {
    BattleScreen* screen = handler() ? handler()->viewController() : nullptr;
    // Off screen, the game screen is there while it hosts the world.
    if (!screen) {
        return WorldHost::currentHost() != nullptr;
    }
    BattleSurroundings* game = screen->surroundings();
    return game && game->hasGameViewController();
}

void BattleRunCommand::cancelTimer() {
    if (mTimer) {
        mTimer->invalidate();
        mTimer.reset();
    }
}

KFDictionary BattleRunCommand::stateDictionary() const {
    KFDictionary state = BattleCommand::stateDictionary();
    state.setStringForKey("run", KFString("action"));
    state.setStringForKey(mDescription, KFString("description"));
    return state;
}

KFString BattleRunCommand::className() const {
    return KFString("BattleRunCommand");
}

BattleRunCommand::~BattleRunCommand() {
    cancelTimer();
}
