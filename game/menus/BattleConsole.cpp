/*
 * Drives a text box that is never presented itself: placeIn moves its container into the screen's
 * console view, and update has to be called regularly to step its text and the skip pause. Text
 * goes in through showText, or through showReadout when it must appear at once. continueOrSkip
 * works in two stages, first finishing the text and then skipping the running command.
 */
#include "game/menus/BattleConsole.h"

#include "foundation/KFRef.h"
#include "game/menus/BattleViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/BattleCommand.h"
#include "game/rules/BattleCommandHandler.h"
#include "ui/KUView.h"

namespace {
// A second skip press within this time is taken as the same press.
const float kBattleSkipPause = 0.2f;
// The container keeps to the console's size when the window changes shape.
const u32 kFlexibleWidthAndHeight = 0x12;
} // namespace

BattleConsole::BattleConsole(BattleViewController* screen)
    : KFObject(), mScreen(screen),
      mTextbox(KFRef<TextboxOverlayViewController>::adopt(new TextboxOverlayViewController())),
      mConsoleView(nullptr), mContainer(nullptr), mSkipDelay(0) {}

void BattleConsole::placeIn(KUView* consoleView) {
    mConsoleView = consoleView;
    mContainer = consoleView ? mTextbox->view()->viewWithObjectID("container") : nullptr;
    if (!mContainer) {
        return;
    }
    if (KUView* background = mTextbox->view()->viewWithObjectID("textboxBackgroundImageView")) {
        background->setAlpha(0);
    }
    mContainer->setAutoresizingMask(kFlexibleWidthAndHeight);
    mContainer->setAnchor(0, 0);
    mContainer->setOrigin(0, 0);
    mContainer->setSize(consoleView->size().width, consoleView->size().height);
    // Holds the container across the move, since leaving its old parent could otherwise release
    // the last reference to it.
    KFRef<KUView> held(mContainer);
    mContainer->removeFromSuperview();
    consoleView->addSubview(mContainer);
}

void BattleConsole::forgetPlace() {
    mConsoleView = nullptr;
    mContainer = nullptr;
}

void BattleConsole::showText(const KFString& text, float letterDuration, float autoAdvanceTime) {
    mTextbox->setLetterDuration(letterDuration);
    mTextbox->setAutoAdvanceTime(autoAdvanceTime);
    mTextbox->setText(text);
}

// A highlight moved on quickly never leaves the points half written.
void BattleConsole::showReadout(const KFString& text) {
    setTakesTaps(true);
    float pace = mTextbox->letterDuration();
    // The zero must be in place before setText and the old pace restored after it, or later
    // messages would also appear at once.
    mTextbox->setLetterDuration(0.0f);
    mTextbox->setText(text);
    mTextbox->setLetterDuration(pace);
}

void BattleConsole::clear() {
    mTextbox->clearText();
    setTakesTaps(false);
}

void BattleConsole::setTakesTaps(bool takes) {
    if (mContainer) {
        mContainer->setUserInputEnabled(takes);
    }
}

bool BattleConsole::isFinished() const {
    return !mContainer || mTextbox->isFinished();
}

void BattleConsole::continueOrSkip() {
    if (mSkipDelay > 0) {
        return;
    }
    if (!mTextbox->isFinished()) {
        mTextbox->advance();
        return;
    }
    // Only a press on finished text starts the pause; presses that advance the text may follow
    // each other freely.
    mSkipDelay = kBattleSkipPause;
    BattleCommandHandler* handler = mScreen ? mScreen->commandHandler() : nullptr;
    BattleCommand* current = handler ? handler->currentCommand() : nullptr;
    if (current && current->canSkip()) {
        current->skip();
    }
}

void BattleConsole::update(float elapsed) {
    mTextbox->update(elapsed);
    // Stops at 0: from 0.2, a step of 0.05 leaves 0.15, and a step of 0.25 leaves 0, not a
    // negative rest.
    mSkipDelay = mSkipDelay < elapsed ? 0 : mSkipDelay - elapsed;
}

BattleConsole::~BattleConsole() = default;
