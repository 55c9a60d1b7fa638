#pragma once
// KFUndoManager: records changes in named groups on an undo stack and replays them
// backwards and forwards. A change is a snapshot of an object's saved state (kept as JSON)
// or an action that undoes itself; undoing a group records the current state into an
// inverse group on the other stack. Text fields own one; the responder chain drives it.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "foundation/KFSet.h"
#include "foundation/KFString.h"

class KFData;
class KFUndoableAction;
class KFUndoManagerObserver;

class KFUndoManager : public KFObject {
public:
    KFUndoManager();
    KFUndoManager(const KFUndoManager&) = delete;
    KFUndoManager& operator=(const KFUndoManager&) = delete;

    // Records the object's current state (a null object is ignored). Outside an open group
    // the snapshot forms a group of its own, named `actionName`, and the redo history ends.
    virtual void registerObjectState(const KFString& actionName, KFObject* object);
    // Records an action (retained), merged with the group's previous action when it can be.
    virtual void registerAction(const KFString& actionName, KFUndoableAction* action);
    virtual void undo();
    virtual void redo();
    // The newest group's name on each stack, or the empty string.
    virtual KFString undoActionName() const;
    virtual KFString redoActionName() const;

    // Groups several registrations into one step; groups nest, and only the outermost end
    // closes the group (onto the redo stack when asked, else the undo stack).
    virtual void beginGroup();
    virtual void endGroup(bool toRedoStack);
    virtual void setActionName(const KFString& name);

    // While disabled (counted, so callers may nest), nothing is recorded.
    virtual void disableRegistration();
    virtual void enableRegistration();

    // Observers are not retained; adding one twice keeps one entry.
    virtual void addObserver(KFUndoManagerObserver* observer);
    virtual void removeObserver(KFUndoManagerObserver* observer);

    bool canUndo() const { return mUndoStack.count() > 0; }
    bool canRedo() const { return mRedoStack.count() > 0; }
    u32 undoGroupCount() const { return mUndoStack.count(); }
    u32 redoGroupCount() const { return mRedoStack.count(); }

    ~KFUndoManager() override;

protected:
    // The snapshot of an object's state (a new data the caller owns), or null when the
    // state has no stored form; a group left without entries is never pushed.
    virtual KFData* snapshotOfObject(KFObject* object);

private:
    enum NoticeKind { NoticeCloseGroup, NoticeUndo, NoticeRedo };

    static KFString groupName(const KFArray& stack);
    // Replays the newest group of `from` (backwards for an undo, forwards for a redo)
    // and leaves its inverse on the other stack.
    void replay(bool undoing);
    void replaySnapshot(KFDictionary* entry, const KFString& name);
    void replayAction(KFUndoableAction* action, const KFString& name, bool undoing);
    // Starting to record the other kind of entry throws the whole history away, except
    // while a group is being replayed: that group must survive its own undo.
    void switchMode(bool toActions);
    // A registration outside any open group records a group of its own, named for it.
    bool beginOwnGroup(const KFString& actionName);
    void endOwnGroup(bool began);
    void tellObservers(NoticeKind kind);

    bool mActionMode;
    KFArray mUndoStack;
    KFArray mRedoStack;
    KFRef<KFDictionary> mOpenGroup;
    u32 mGroupDepth;
    u32 mDisabledCount;
    bool mUndoing;
    bool mRedoing;
    KFSet mObservers;
    // Set for the whole of an undo or redo, observer notices included, so a nested call
    // from an observer or an action is ignored.
    bool mReplaying;
};
