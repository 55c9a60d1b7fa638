#pragma once
// KFUndoManagerObserver: told when an undo manager closes a recorded group and after each
// undo and redo, so an editor can refresh its menu titles or its modified mark.
// Not an engine object: classes of any kind implement it beside their own base.
class KFUndoManager;

class KFUndoManagerObserver {
public:
    virtual void undoManagerDidCloseGroup(KFUndoManager* manager) = 0;
    virtual void undoManagerDidRedo(KFUndoManager* manager) = 0;
    virtual void undoManagerDidUndo(KFUndoManager* manager) = 0;
    virtual ~KFUndoManagerObserver() = default;
};
