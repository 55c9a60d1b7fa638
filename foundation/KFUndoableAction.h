#pragma once
// KFUndoableAction: a recorded change that knows how to take itself back and do itself
// again, for edits too large to snapshot whole. The undo manager keeps actions on the same
// stacks as state snapshots; subclasses supply undo, redo and, optionally, merging.
#include "foundation/KFObject.h"

class KFUndoableActionDelegate;

class KFUndoableAction : public KFObject {
public:
    KFUndoableAction();
    KFUndoableAction(const KFUndoableAction&) = delete;
    KFUndoableAction& operator=(const KFUndoableAction&) = delete;

    // Not retained.
    virtual void setDelegate(KFUndoableActionDelegate* delegate);
    virtual KFUndoableActionDelegate* delegate() const;
    virtual void undo();
    virtual void redo();
    // A new action (caller owns) doing what `previous` and then this action did, or null
    // when the two stay separate steps. `previous` was recorded just before this one.
    virtual KFUndoableAction* actionByMergingWithPreviousAction(KFUndoableAction* previous);

    ~KFUndoableAction() override;

private:
    KFUndoableActionDelegate* mDelegate;
};
