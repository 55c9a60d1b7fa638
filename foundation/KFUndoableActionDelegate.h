#pragma once
// KFUndoableActionDelegate: told around each undo and redo of an action, so whatever the
// action edits can suspend its own change tracking while the action replays.
// Not an engine object: classes of any kind implement it beside their own base.
class KFUndoableAction;

class KFUndoableActionDelegate {
public:
    virtual void undoableActionWillUndo(KFUndoableAction* action) = 0;
    virtual void undoableActionDidUndo(KFUndoableAction* action) = 0;
    virtual void undoableActionWillRedo(KFUndoableAction* action) = 0;
    virtual void undoableActionDidRedo(KFUndoableAction* action) = 0;
    virtual ~KFUndoableActionDelegate() = default;
};
