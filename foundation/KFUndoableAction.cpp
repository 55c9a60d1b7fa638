/*
 * Supplies the defaults an action inherits: undo and redo change nothing, merging declines, and
 * the delegate is only stored and returned, with no call to it.
 */
#include "foundation/KFUndoableAction.h"

KFUndoableAction::KFUndoableAction() : mDelegate(nullptr) {}

void KFUndoableAction::setDelegate(KFUndoableActionDelegate* delegate) {
    mDelegate = delegate;
}

KFUndoableActionDelegate* KFUndoableAction::delegate() const {
    return mDelegate;
}

void KFUndoableAction::undo() {}

void KFUndoableAction::redo() {}

KFUndoableAction* KFUndoableAction::actionByMergingWithPreviousAction(KFUndoableAction*) {
    return nullptr;
}

KFUndoableAction::~KFUndoableAction() {}
