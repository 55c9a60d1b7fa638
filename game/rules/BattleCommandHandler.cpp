/*
 * Runs a battle's commands one after another from a queue. Adding or inserting starts the first
 * command when none is current. A finished command asks for the next through startNextCommand,
 * which goes on at once or, while the text box is busy, leaves the start to update and its pause.
 * An empty queue hands control back to the battle for its next turn.
 */
#include "game/rules/BattleCommandHandler.h"

#include "game/rules/Battle.h"
#include "game/rules/BattleCommand.h"
#include "game/rules/BattleTextListener.h"
#include "game/rules/BattleScreen.h"
#include "foundation/KFNumber.h"
#include "foundation/KFSettings.h"
#include "game/rules/ReusedList.h"

namespace {

// The pause after the text box has shown a line that outlived its command.
const float kDelayAfterTextbox = 2.0f;
const float kDefaultLetterDuration = 0.05f;

float letterDurationSetting() {
    KFObject* value = KFSettings::sharedSettings()->objectForKey("letterDuration");
    return value && value->objectType() == KFObjectTypeNumber ? value->floatValue() : kDefaultLetterDuration;
}

} // namespace

BattleCommandHandler::BattleCommandHandler(Battle* battle, BattleScreen* viewController)
    : mCurrentCommand(nullptr), mWaitingForTextbox(false), mStartDelay(0), mBattle(battle),
      mViewController(viewController), mTextListener(nullptr) {}

BattleCombatants* BattleCommandHandler::combatants() const {
    return mBattle ? mBattle->combatants() : nullptr;
}

void BattleCommandHandler::showText(const KFString& text, float autoAdvanceTime) {
    if (mTextListener) {
        mTextListener->battleTextShown(text, autoAdvanceTime);
    }
    if (mViewController) {
        // The player's text speed may have changed since the last line.
        mViewController->showConsoleText(text, letterDurationSetting(), autoAdvanceTime);
    }
}

void BattleCommandHandler::addCommand(BattleCommand* command) {
    if (!command) {
        return;
    }
    mQueue.addObject(command);
    if (!mCurrentCommand) {
        startNextCommand();
    }
}

void BattleCommandHandler::insertCommands(const KFArray& commands, u32 index) {
    for (u32 i = 0; i < commands.count(); i++) {
        // A position past the end is clamped, so the batch keeps its order: with 2 commands queued
        // and index 5, three new ones land at 2, 3 and 4.
        u32 at = index + i < mQueue.count() ? index + i : mQueue.count();
        mQueue.insertObjectAtIndex(commands.objectAtIndex(i), at);
    }
    if (!mCurrentCommand) {
        startNextCommand();
    }
}

// Without a screen, or on a screen without a console, no line is being read.
bool BattleCommandHandler::isTextboxFinished() const {
    return !mViewController || mViewController->isConsoleFinished();
}

void BattleCommandHandler::startNextCommand() {
    // A finished command stays current while the box is busy; update picks the start up from this
    // flag.
    if (mViewController && !isTextboxFinished()) {
        mWaitingForTextbox = true;
        return;
    }
    startNextCommandNow();
}

void BattleCommandHandler::setCurrentCommand(BattleCommand* command) {
    mCurrentCommand = command;
}

void BattleCommandHandler::startNextCommandNow() {
    mStartDelay = 0;
    if (mQueue.count() == 0) {
        // Cleared before nextTurn, so that a command added during that call finds none current and
        // starts.
        setCurrentCommand(nullptr);
        if (mBattle) {
            mBattle->nextTurn();
        }
        return;
    }
    BattleCommand* next = static_cast<BattleCommand*>(mQueue.objectAtIndex(0));
    // Made current first: mCurrentCommand holds a reference, so removing the queue's own cannot
    // free the command.
    setCurrentCommand(next);
    mQueue.removeObjectAtIndex(0);
    // A command's cue may end the battle that owns this queue: the queue is held until done.
    KFRef<BattleCommandHandler> hold(this);
    BattleCommand::run(next);
    if (mViewController) {
        mViewController->showSkipMode();
    }
}

void BattleCommandHandler::removeAllCommands() {
    mQueue.removeAllObjects();
    // A command still executing holds its own reference (BattleCommand::run).
    setCurrentCommand(nullptr);
}

KFRef<KFArray> BattleCommandHandler::takeList() {
    if (mSpareLists.empty()) {
        return KFRef<KFArray>::adopt(new KFArray());
    }
    KFRef<KFArray> list = std::move(mSpareLists.back());
    mSpareLists.pop_back();
    return list;
}

void BattleCommandHandler::giveBackList(KFRef<KFArray> list) {
    // A count of 1 means the parameter holds the only reference, so callers must move theirs in; a
    // reference kept elsewhere makes it 2 and the list is not pooled.
    if (!list || list->retainCount() != 1) {
        return;
    }
    emptyList(list.get());
    mSpareLists.push_back(std::move(list));
}

void BattleCommandHandler::update(float dt) {
    if (mCurrentCommand) {
        mCurrentCommand->update(dt);
    }
    if (mWaitingForTextbox && (!mViewController || isTextboxFinished())) {
        mWaitingForTextbox = false;
        // The pause already loses dt in this same step: at 0.5 per step, 2.0 falls to 1.5 now and
        // the next command starts three steps later.
        mStartDelay = kDelayAfterTextbox;
    }
    if (mStartDelay > 0) {
        mStartDelay -= dt;
        if (mStartDelay <= 0) {
            startNextCommandNow();
        }
    }
}

BattleCommandHandler::~BattleCommandHandler() {
    setCurrentCommand(nullptr);
}
