// GameViewController: the delegate of the second screen's pad. The pad's buttons and its exit
// come to the game here: running, the confirm action, the pause menu and the status bar.
#include "game/flow/GameViewController.h"

// The pad.

bool GameViewController::controlViewAcceptsInput() {
    return canHandleInput();
}

bool GameViewController::controlViewIsDemo() {
    return hasNoSaveData();
}

void GameViewController::controlViewRequestsExit(bool afterSave) {
    requestQuit(afterSave);
}

void GameViewController::controlViewRunPressed() {
    startRunning();
}

void GameViewController::controlViewRunReleased() {
    stopRunning();
}

bool GameViewController::controlViewPrimaryAction(KUTouch* touch) {
    return positiveAction(touch);
}

void GameViewController::controlViewMenuPressed() {
    showStatusMenu();
}

void GameViewController::controlViewShowStatus() {
    showStatus();
}

bool GameViewController::controlViewCanShowStatus() {
    return canShowStatusMenu();
}
