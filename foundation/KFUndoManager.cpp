/*
 * Records changes in groups and replays the newest group of a stack. A registration goes into
 * mOpenGroup, or opens and closes a group of its own when none is open; closing moves a group with
 * entries onto a stack and tells the observers. Undo and redo share one replay, which opens a
 * fresh group, walks the old entries from last to first and records each again before applying it,
 * so the fresh group becomes the step for the opposite direction. Meanwhile mReplaying keeps the
 * history from being cleared, stops merging and blocks nested replays.
 */
#include "foundation/KFUndoManager.h"

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFJSONPropertyList.h"
#include "foundation/KFPointer.h"
#include "foundation/KFUndoManagerObserver.h"
#include "foundation/KFUndoableAction.h"
#include "foundation/KFUndoableActionDelegate.h"

// A group maps the first two keys to its entry array and its name. An entry is either an action
// itself or a dictionary that maps the last two keys to an object and its JSON data.
static const char* const kEntriesKey = "objectStates";
static const char* const kActionNameKey = "actionName";
static const char* const kObjectKey = "object";
static const char* const kStateKey = "state";

KFUndoManager::KFUndoManager()
    : mActionMode(true), mGroupDepth(0), mDisabledCount(0), mUndoing(false),
      mRedoing(false), mReplaying(false) {}

// ---------------------------------------------------------------------------------------
// Recording

void KFUndoManager::registerObjectState(const KFString& actionName, KFObject* object) {
    // The disabled test must come first: beginGroup does nothing while disabled, so mOpenGroup
    // could be null where the entry is added.
    if (!object || mDisabledCount > 0) {
        return;
    }
    switchMode(false);
    bool beganGroup = beginOwnGroup(actionName);
    auto data = KFRef<KFData>::adopt(snapshotOfObject(object));
    if (data) {
        auto entry = KFRef<KFDictionary>::adopt(new KFDictionary(2));
        entry->setObjectForKey(data, KFString(kStateKey));
        entry->setObjectForKey(object, KFString(kObjectKey));
        static_cast<KFArray*>(mOpenGroup->objectForKey(kEntriesKey))->addObject(entry);
    }
    endOwnGroup(beganGroup);
    mActionMode = false;
}

void KFUndoManager::registerAction(const KFString& actionName, KFUndoableAction* action) {
    if (!action || mDisabledCount > 0) {
        return;
    }
    switchMode(true);
    bool beganGroup = beginOwnGroup(actionName);
    KFArray* entries = static_cast<KFArray*>(mOpenGroup->objectForKey(kEntriesKey));
    // Null when the list is empty or ends in a snapshot, and then the action is simply added. A
    // group opened just for this action starts empty, so merging happens only inside a group that
    // was already open.
    KFUndoableAction* previous = dynamic_cast<KFUndoableAction*>(entries->lastObject());
    // An inverse group is recorded back to front; merging there would fuse the steps in
    // the wrong order, so replayed actions always stay separate.
    auto merged = KFRef<KFUndoableAction>::adopt(
        (previous && !mReplaying) ? action->actionByMergingWithPreviousAction(previous) : nullptr);
    // The merged action takes the previous one's slot, so two steps that merge still count as one
    // entry.
    if (merged) {
        entries->replaceObjectAtIndex(entries->count() - 1, merged);
    } else {
        entries->addObject(action);
    }
    endOwnGroup(beganGroup);
    mActionMode = true;
}

// The result tells endOwnGroup whether this registration opened the group; a group opened by
// someone else must stay open for its owner to close.
bool KFUndoManager::beginOwnGroup(const KFString& actionName) {
    if (mOpenGroup) {
        return false;
    }
    beginGroup();
    setActionName(actionName);
    return true;
}

void KFUndoManager::endOwnGroup(bool began) {
    if (began) {
        endGroup(false);
        mRedoStack.removeAllObjects();
    }
}

KFData* KFUndoManager::snapshotOfObject(KFObject* object) {
    // The state is stored as serialised data, so later changes to the object do not alter the
    // snapshot.
    KFDictionary state = object->stateDictionary();
    return jsonDataWithPropertyList(&state);
}

void KFUndoManager::switchMode(bool toActions) {
    // The callers set mActionMode after recording. With two action groups on the undo stack,
    // registering a snapshot empties both stacks first, and that snapshot's group is then the only
    // one.
    if (mActionMode == toActions || mReplaying) {
        return;
    }
    mUndoStack.removeAllObjects();
    mRedoStack.removeAllObjects();
}

// ---------------------------------------------------------------------------------------
// Groups

void KFUndoManager::beginGroup() {
    if (mDisabledCount > 0) {
        return;
    }
    // Nested calls only raise the depth and share the outermost group's entries: begin, begin,
    // end, end gives depths 1, 2, 1, 0 and one closed group.
    if (mGroupDepth == 0) {
        mOpenGroup.resetAdopting(new KFDictionary(2));
        mOpenGroup->setObjectForKey(KFRef<KFArray>::adopt(new KFArray()), KFString(kEntriesKey));
        mOpenGroup->setStringForKey(KFString("Action"), KFString(kActionNameKey));
    }
    mGroupDepth++;
}

void KFUndoManager::endGroup(bool toRedoStack) {
    // An end without a begin is ignored. A begin or end made while disabled does not move the
    // depth, so both calls of a pair must see the same enabled state.
    if (mDisabledCount > 0 || mGroupDepth == 0) {
        return;
    }
    mGroupDepth--;
    if (mGroupDepth > 0) {
        return;
    }
    // The group leaves mOpenGroup before observers are told, so a registration made from a notice
    // does not land in the group just closed.
    KFRef<KFDictionary> group = std::move(mOpenGroup);
    if (static_cast<KFArray*>(group->objectForKey(kEntriesKey))->count() > 0) {
        (toRedoStack ? mRedoStack : mUndoStack).addObject(group);
        // A change made outside a replay invalidates whatever could have been redone,
        // whether or not the caller grouped it.
        if (!toRedoStack && !mReplaying) {
            mRedoStack.removeAllObjects();
        }
        tellObservers(NoticeCloseGroup);
    }
}

void KFUndoManager::setActionName(const KFString& name) {
    if (mDisabledCount > 0 || !mOpenGroup) {
        return;
    }
    mOpenGroup->setStringForKey(name, KFString(kActionNameKey));
}

void KFUndoManager::disableRegistration() {
    mDisabledCount++;
}

void KFUndoManager::enableRegistration() {
    // An extra enable leaves the count at 0; the unsigned count would otherwise wrap to 4294967295
    // and keep recording off.
    if (mDisabledCount > 0) {
        mDisabledCount--;
    }
}

// ---------------------------------------------------------------------------------------
// Replaying

void KFUndoManager::undo() {
    replay(true);
}

void KFUndoManager::redo() {
    replay(false);
}

void KFUndoManager::replay(bool undoing) {
    KFArray& from = undoing ? mUndoStack : mRedoStack;
    if (from.count() == 0 || mReplaying) {
        return;
    }
    // Set before anything is recorded, because switchMode, registerAction and endGroup all test
    // it.
    mReplaying = true;
    (undoing ? mUndoing : mRedoing) = true;
    KFString name = groupName(from);
    beginGroup();
    setActionName(name);

    // The group leaves its stack below; it must outlive its own replay.
    KFRef<KFDictionary> group(static_cast<KFDictionary*>(from.lastObject()));
    KFArray* entries = static_cast<KFArray*>(group->objectForKey(kEntriesKey));
    // Entries A, B, C are undone as C, B, A and recorded in that order, so a redo, also walking
    // from the end, applies A, B, C. Testing before the decrement ends the unsigned loop at 0 and
    // skips an empty list.
    for (u32 i = entries->count(); i-- > 0;) {
        KFObject* entry = entries->objectAtIndex(i);
        if (KFUndoableAction* action = dynamic_cast<KFUndoableAction*>(entry)) {
            replayAction(action, name, undoing);
        } else if (KFDictionary* snapshot = dynamic_cast<KFDictionary*>(entry)) {
            replaySnapshot(snapshot, name);
        }
    }
    // Usually the group is still on top; if replayed code changed the stack, it is searched for
    // instead.
    if (from.lastObject() == group) {
        from.removeLastObject();
    } else {
        from.removeObject(group);
    }
    group.reset();
    // The inverse of an undo goes to the redo stack, that of a redo to the undo stack. The
    // replayed group is already off its stack, so observers of this close see both stacks updated.
    endGroup(undoing);

    (undoing ? mUndoing : mRedoing) = false;
    tellObservers(undoing ? NoticeUndo : NoticeRedo);
    mReplaying = false;
}

void KFUndoManager::replaySnapshot(KFDictionary* entry, const KFString& name) {
    KFObject* object = entry->objectForKey(kObjectKey);
    KFData* state = dynamic_cast<KFData*>(entry->objectForKey(kStateKey));
    if (!object || !state) {
        return;
    }
    // The current state must be recorded before restoreState overwrites it, or the inverse would
    // hold the state being restored.
    registerObjectState(name, object);
    auto tree = KFRef<KFObject>::adopt(jsonPropertyListWithData(state));
    if (KFDictionary* dictionary = dynamic_cast<KFDictionary*>(tree.get())) {
        object->restoreState(dictionary);
    }
}

void KFUndoManager::replayAction(KFUndoableAction* action, const KFString& name, bool undoing) {
    // Recording it again may replace the entry that held it; it must outlive its own replay.
    KFRef<KFUndoableAction> held(action);
    // The same action object goes into the inverse group, not a copy; the direction of the replay
    // decides whether undo() or redo() is called on it.
    registerAction(name, action);
    // Read once, so the "will" and "did" calls reach the same delegate even if the action's
    // delegate changes in between; it must stay alive until the second call.
    KFUndoableActionDelegate* delegate = action->delegate();
    if (undoing) {
        if (delegate) {
            delegate->undoableActionWillUndo(action);
        }
        action->undo();
        if (delegate) {
            delegate->undoableActionDidUndo(action);
        }
    } else {
        if (delegate) {
            delegate->undoableActionWillRedo(action);
        }
        action->redo();
        if (delegate) {
            delegate->undoableActionDidRedo(action);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Names, observers, history

KFString KFUndoManager::groupName(const KFArray& stack) {
    // The last group is the one the next replay takes. An empty stack and an unnamed group both
    // give the empty string; canUndo and canRedo tell them apart.
    KFDictionary* group = static_cast<KFDictionary*>(stack.lastObject());
    KFString* name = group ? dynamic_cast<KFString*>(group->objectForKey(kActionNameKey)) : nullptr;
    if (!name || name->byteLength() == 0) {
        return KFString("");
    }
    return *name;
}

KFString KFUndoManager::undoActionName() const {
    return groupName(mUndoStack);
}

KFString KFUndoManager::redoActionName() const {
    return groupName(mRedoStack);
}

void KFUndoManager::addObserver(KFUndoManagerObserver* observer) {
    if (!observer) {
        return;
    }
    // The holder keeps a bare pointer, so an observer must be removed before it is destroyed.
    mObservers.addObject(KFRef<KFPointer>::adopt(new KFPointer(observer, false)));
}

void KFUndoManager::removeObserver(KFUndoManagerObserver* observer) {
    // A temporary holder is enough, since holders match by the pointer they carry.
    KFPointer holder(observer, false);
    mObservers.removeObject(&holder);
}

void KFUndoManager::tellObservers(NoticeKind kind) {
    // Observers may remove themselves or others while being told; the snapshot keeps the
    // walk valid and the membership test skips those already gone.
    KFArray snapshot = mObservers.allObjects();
    // An observer added during this walk is not in the snapshot and first hears of the next
    // notice.
    for (u32 i = 0; i < snapshot.count(); i++) {
        KFPointer* holder = static_cast<KFPointer*>(snapshot.objectAtIndex(i));
        if (!mObservers.containsObject(holder)) {
            continue;
        }
        // The cast must name the same type that addObserver wrapped, as the pointer may have
        // passed through an untyped form.
        KFUndoManagerObserver* observer = static_cast<KFUndoManagerObserver*>(holder->pointerValue());
        switch (kind) {
        case NoticeCloseGroup:
            observer->undoManagerDidCloseGroup(this);
            break;
        case NoticeUndo:
            observer->undoManagerDidUndo(this);
            break;
        case NoticeRedo:
            observer->undoManagerDidRedo(this);
            break;
        }
    }
}

KFUndoManager::~KFUndoManager() {}
