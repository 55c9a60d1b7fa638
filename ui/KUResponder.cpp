/*
 * Passes input events up a tree of responders and keeps the process-wide first responder and key
 * observers. Most handlers here just call the same method on nextResponder, so an event climbs
 * until an override takes it or the chain ends. A change of first responder goes through
 * makeFirstResponder, which has the old holder resign, asks the new one to take over and then
 * posts a message. Tree links, observers and the first responder are plain addresses, so the
 * destructor has to take the object out of all three.
 */
#include "ui/KUResponder.h"
#include "ui/KUModalFocus.h"

#include "foundation/KFArray.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPointer.h"
#include "foundation/KFString.h"
#include "foundation/KFUndoManager.h"
#include "ui/KUInputActions.h"
#include "ui/KUResponderEventOrigin.h"
#include "ui/KUTouch.h"
#include "ui/KUWindow.h"

const char* const KFMessageResponderChanged = "KFMessageResponderChanged";

namespace {
// Not retained; the destructor of the holder passes the status on so that this never points at a
// dead object.
KUResponder* gFirstResponder = nullptr;
bool gFallbackInProgress = false;
// Set by shutDownInput and not cleared again in this code.
bool gInputShutDown = false;
// Set while something modal takes the status: the holder's refusal to resign does not count.
bool gOverrulingRefusal = false;

// Made on first use and kept for the whole run.
KFSet& observerSet() {
    // Never deleted, because responders destroyed while the program exits still call
    // removeKeyObserver.
    static KFSet* observers = new KFSet(4);
    return *observers;
}

// The set members are pointer values: two KFPointers holding the same address are equal.
void addPointer(KFSet& set, const void* pointer) {
    set.addObject(KFRef<KFPointer>::adopt(new KFPointer(const_cast<void*>(pointer), false)));
}

void removePointer(KFSet& set, const void* pointer) {
    // As members compare by address, a temporary on the stack is enough to find the stored one.
    KFPointer value(const_cast<void*>(pointer), false);
    set.removeObject(&value);
}

void dropAction(KFObject* origin, const char* name) {
    // An origin that is null or of another type gives null here, and nothing is marked.
    if (KUResponderEventOrigin* record = dynamic_cast<KUResponderEventOrigin*>(origin)) {
        record->actions().removeObject(KFString(name));
    }
}
} // namespace

KUResponder::KUResponder()
    : mParent(nullptr), mFirstChild(nullptr), mNextSibling(nullptr), mPreviousSibling(nullptr),
      mAcceptsFirstResponder(false) {}

KFString KUResponder::className() const {
    return "KUResponder";
}

void KUResponder::setAcceptsFirstResponder(bool accepts) {
    mAcceptsFirstResponder = accepts;
}

bool KUResponder::becomeFirstResponder() {
    // An override that returns false makes the change fail after the old holder has already
    // resigned, which leaves no first responder.
    return true;
}

bool KUResponder::resignFirstResponder() {
    // An override that returns false keeps the status, except against takeFirstResponder.
    return true;
}

KFSet KUResponder::touches() const {
    // The set is made only by the first addTouch, so a null member stands for no touches.
    return mTouches ? KFSet(mTouches->allObjects()) : KFSet();
}

bool KUResponder::inheritedOptionA() const {
    // Asks the direct parent, not nextResponder, so ancestors that are no event targets count too.
    // Without an override on the way up the answer is false.
    return mParent ? mParent->inheritedOptionA() : false;
}

bool KUResponder::inheritedOptionB() const {
    return mParent ? mParent->inheritedOptionB() : false;
}

bool KUResponder::isEventTarget() const {
    // An override that returns false makes nextResponder pass over this responder, though it stays
    // in the tree.
    return true;
}

bool KUResponder::acceptsFirstResponder() const {
    return mAcceptsFirstResponder;
}

bool KUResponder::containsResponder(const KUResponder* responder) const {
    if (gInputShutDown) {
        return false;
    }
    // The walk starts at the responder itself, so a responder contains itself; null is contained
    // nowhere.
    for (const KUResponder* r = responder; r; r = r->parent()) {
        if (r == this) {
            return true;
        }
    }
    return false;
}

bool KUResponder::containsFirstResponder() const {
    return containsResponder(gFirstResponder);
}

void KUResponder::performAction(KFObject* sender, u32 controlEvents) {
    // At the end of the chain the action is dropped silently, and so are the key, cancel and
    // clipboard calls below.
    if (KUResponder* next = nextResponder()) {
        next->performAction(sender, controlEvents);
    }
}

void KUResponder::keyDown(u32 keyCode, u32 modifierFlags) {
    if (KUResponder* next = nextResponder()) {
        next->keyDown(keyCode, modifierFlags);
    }
}

void KUResponder::keyUp(u32 keyCode, u32 modifierFlags) {
    if (KUResponder* next = nextResponder()) {
        next->keyUp(keyCode, modifierFlags);
    }
}

void KUResponder::keySequenceTyped(KFObject* origin, const KFArray& sequence) {
    if (KUResponder* next = nextResponder()) {
        next->keySequenceTyped(origin, sequence);
    }
}

void KUResponder::cancelOperation(KFObject* origin) {
    if (KUResponder* next = nextResponder()) {
        next->cancelOperation(origin);
    }
}

void KUResponder::copyToClipboard(KFObject* origin) {
    if (KUResponder* next = nextResponder()) {
        next->copyToClipboard(origin);
    }
}

void KUResponder::cutToClipboard(KFObject* origin) {
    if (KUResponder* next = nextResponder()) {
        next->cutToClipboard(origin);
    }
}

// The text actions: forward, or at the end of the chain mark the action unanswered.
#define KU_TEXT_ACTION(name)                                                                                 \
    void KUResponder::name(KFObject* origin) {                                                               \
        if (KUResponder* next = nextResponder()) {                                                           \
            next->name(origin);                                                                              \
        } else {                                                                                             \
            dropAction(origin, #name);                                                                       \
        }                                                                                                    \
    }
// The same for actions that also carry extendSelection. #name turns the method name into the
// string that is dropped, so renaming a method changes the string looked for in the record.
#define KU_MOVE_ACTION(name)                                                                                 \
    void KUResponder::name(KFObject* origin, bool extendSelection) {                                         \
        if (KUResponder* next = nextResponder()) {                                                           \
            next->name(origin, extendSelection);                                                             \
        } else {                                                                                             \
            dropAction(origin, #name);                                                                       \
        }                                                                                                    \
    }

// Each line defines one method of the class: the first becomes
// KUResponder::deleteBackward(KFObject* origin).
KU_TEXT_ACTION(deleteBackward)
KU_TEXT_ACTION(deleteForward)
KU_TEXT_ACTION(insertNewLine)
KU_MOVE_ACTION(moveLeft)
KU_MOVE_ACTION(moveRight)
KU_MOVE_ACTION(moveUp)
KU_MOVE_ACTION(moveDown)
KU_MOVE_ACTION(moveToBeginningOfLine)
KU_MOVE_ACTION(moveToEndOfLine)
KU_MOVE_ACTION(moveToBeginningOfDocument)
KU_MOVE_ACTION(moveToEndOfDocument)
KU_MOVE_ACTION(moveWordLeft)
KU_MOVE_ACTION(moveWordRight)
#undef KU_TEXT_ACTION
#undef KU_MOVE_ACTION

void KUResponder::insertText(KFObject* origin, const KFString& text) {
    if (KUResponder* next = nextResponder()) {
        next->insertText(origin, text);
    } else {
        // Ends like the macros above; the name is written out, so it must be kept in step by hand.
        dropAction(origin, "insertText");
    }
}

void KUResponder::pasteFromClipboard(KFObject* origin) {
    if (KUResponder* next = nextResponder()) {
        next->pasteFromClipboard(origin);
    }
}

void KUResponder::redo(KFObject* origin) {
    // undoManager already searches up the chain, so the manager may be an ancestor's. Forwarding
    // happens only when none is found, which still lets an ancestor's own override of redo answer.
    if (KFUndoManager* manager = undoManager()) {
        manager->redo();
    } else if (KUResponder* next = nextResponder()) {
        next->redo(origin);
    }
}

void KUResponder::selectAll(KFObject* origin) {
    if (KUResponder* next = nextResponder()) {
        next->selectAll(origin);
    }
}

void KUResponder::undo(KFObject* origin) {
    if (KFUndoManager* manager = undoManager()) {
        manager->undo();
    } else if (KUResponder* next = nextResponder()) {
        next->undo(origin);
    }
}

KFUndoManager* KUResponder::undoManager() const {
    // A responder with its own manager overrides this and so ends the search: the nearest manager
    // wins.
    KUResponder* next = nextResponder();
    return next ? next->undoManager() : nullptr;
}

u32 KUResponder::cursorForTouch(KUTouch* touch) {
    KUResponder* next = nextResponder();
    return next ? next->cursorForTouch(touch) : 11;
}

KFObject* KUResponder::contextMenuForTouch(KUTouch* touch) {
    KUResponder* next = nextResponder();
    return next ? next->contextMenuForTouch(touch) : nullptr;
}

// The touch events only travel up the chain.
#define KU_TOUCH_EVENT(name)                                                                                 \
    void KUResponder::name(KUTouch* touch) {                                                                 \
        if (KUResponder* next = nextResponder()) {                                                           \
            next->name(touch);                                                                               \
        }                                                                                                    \
    }
// An override that does not call the base version stops the event at that responder.
KU_TOUCH_EVENT(touchDidPassDragThreshold)
KU_TOUCH_EVENT(draggingEntered)
KU_TOUCH_EVENT(draggingUpdated)
KU_TOUCH_EVENT(draggingExited)
KU_TOUCH_EVENT(performDrop)
KU_TOUCH_EVENT(touchBegan)
KU_TOUCH_EVENT(touchMoved)
KU_TOUCH_EVENT(touchEnded)
KU_TOUCH_EVENT(touchCancelled)
KU_TOUCH_EVENT(mouseMoved)
#undef KU_TOUCH_EVENT

void KUResponder::scrollWheel(KFPoint* delta) {
    if (KUResponder* next = nextResponder()) {
        next->scrollWheel(delta);
    }
}

void KUResponder::setParent(KUResponder* parent) {
    // Unlinking needs the old mParent, so it comes before the assignment. The new parent must not
    // lie below this responder, or the loops that follow parents would never end.
    unlinkFromParent();
    mParent = parent;
    linkToParent();
}

void KUResponder::linkToParent() {
    if (!mParent) {
        return;
    }
    // New children go to the front, so adding A and then B lists B before A. mPreviousSibling must
    // be null here, which unlinkFromParent sees to.
    mNextSibling = mParent->mFirstChild;
    if (mNextSibling) {
        mNextSibling->mPreviousSibling = this;
    }
    mParent->mFirstChild = this;
}

void KUResponder::unlinkFromParent() {
    if (!mParent) {
        return;
    }
    // Without a previous sibling this is the first child, so the parent's pointer moves on
    // instead. Taking B out of A, B, C joins A to C; taking out A makes B the first.
    if (mPreviousSibling) {
        mPreviousSibling->mNextSibling = mNextSibling;
    } else {
        mParent->mFirstChild = mNextSibling;
    }
    if (mNextSibling) {
        mNextSibling->mPreviousSibling = mPreviousSibling;
    }
    // mParent is left as it was; the caller must change it, or a second unlink would treat this
    // responder as the parent's first child.
    mNextSibling = nullptr;
    mPreviousSibling = nullptr;
}

KFRef<KFSet> KUResponder::childResponders() const {
    // The set is built apart from the sibling links, so the tree may be relinked while a caller
    // walks it.
    auto children = KFRef<KFSet>::adopt(new KFSet());
    for (KUResponder* child = mFirstChild; child; child = child->mNextSibling) {
        addPointer(*children, child);
    }
    return children;
}

KUResponder* KUResponder::parent() const {
    return mParent;
}

KUResponder* KUResponder::nextResponder() const {
    // If the parent is no event target but the grandparent is, the grandparent is returned; null
    // means the chain has ended.
    for (KUResponder* r = mParent; r; r = r->parent()) {
        if (r->isEventTarget()) {
            return r;
        }
    }
    return nullptr;
}

KUResponder* KUResponder::rootResponder() const {
    // A responder without a parent is its own root.
    const KUResponder* r = this;
    while (r->parent()) {
        r = r->parent();
    }
    return const_cast<KUResponder*>(r);
}

void KUResponder::addTouch(KUTouch* touch) {
    if (!mTouches) {
        mTouches = KFRef<KFSet>::adopt(new KFSet(1));
    }
    addPointer(*mTouches, touch);
}

void KUResponder::removeTouch(KUTouch* touch) {
    if (mTouches) {
        removePointer(*mTouches, touch);
    }
}

void KUResponder::detachTouches() {
    if (!mTouches) {
        return;
    }
    // Each touch unregisters itself while the walk goes on: walk a snapshot.
    KFArray held = mTouches->allObjects();
    for (u32 i = 0; i < held.count(); i++) {
        // The casts rely on addTouch putting nothing but KFPointers to touches into the set.
        static_cast<KUTouch*>(static_cast<KFPointer*>(held.objectAtIndex(i))->pointerValue())->detachFromView();
    }
}

KUResponder::~KUResponder() {
    // The touches go first, while the set and the parent link are still intact for whatever
    // detaching calls.
    detachTouches();
    if (gFirstResponder == this) {
        // The parent gets the status without being asked and without a message. This must happen
        // before setParent(nullptr) clears mParent.
        gFirstResponder = mParent;
    }
    // An observer left behind would be called at the next key press.
    removeKeyObserver(this);
    setParent(nullptr);
    while (KUResponder* child = mFirstChild) {
        // Unlinking moves mFirstChild on, which ends the loop, and it needs the child's mParent,
        // so that is cleared afterwards. The children are not deleted; each becomes a root.
        child->unlinkFromParent();
        child->mParent = nullptr;
    }
}

// The shared state.

KUResponder* firstResponder() {
    return gFirstResponder;
}

namespace {
// Step 4 of a change: the old first responder hears the release of every held key, then is
// asked to resign. False when it keeps the status.
bool resignCurrentFirstResponder() {
    KFArray held = pressedKeys().allObjects();
    // After the change the old holder would no longer hear these releases and could take the keys
    // for still held. A keyUp handler may itself end the status, so the holder is tested again
    // before each key.
    for (u32 i = 0; i < held.count() && gFirstResponder; i++) {
        gFirstResponder->keyUp(held.objectAtIndex(i)->unsignedIntValue(), currentModifierFlags());
    }
    // The holder went away during the releases, so nobody is left to refuse.
    if (!gFirstResponder) {
        return true;
    }
    // Asked even when overruled: a holder may end an edit on the way out.
    bool resigned = gFirstResponder->resignFirstResponder();
    return resigned || gOverrulingRefusal;
}

// The change itself, once the fallback for null is settled.
bool changeFirstResponder(KUResponder* responder) {
    // Tested before the old holder is disturbed: a responder that does not accept the status costs
    // the holder nothing.
    if (responder && !responder->acceptsFirstResponder()) {
        return false;
    }
    if (gFirstResponder && !resignCurrentFirstResponder()) {
        return false;
    }
    // Nobody holds the status while the new responder is asked. If it declines, the status stays
    // empty and no message is posted.
    gFirstResponder = nullptr;
    if (responder && !responder->becomeFirstResponder()) {
        return false;
    }
    // Cleared before the message goes out, so a null passed in by one of its receivers falls back
    // to the window again.
    gFallbackInProgress = false;
    gFirstResponder = responder;
    KFMessageDispatcher* dispatcher = KFMessageDispatcher::sharedDispatcher();
    // Posted after the pointer is set, and without the responder, so receivers read the new holder
    // from firstResponder().
    dispatcher->postMessage(KFMessageResponderChanged, dispatcher);
    return true;
}
} // namespace

bool makeFirstResponder(KUResponder* responder) {
    // False also covers a responder that already holds the status, so it does not always mean a
    // refusal. Null while nobody holds the status ends here too, without the fallback.
    if (gInputShutDown || responder == gFirstResponder) {
        return false;
    }
    if (responder || gFallbackInProgress) {
        return changeFirstResponder(responder);
    }
    // The main window stands in for null. The flag lets a nested call, made while the window
    // takes the status, keep null as null; it ends with the call that set it, also when the
    // change was refused, so a later null falls back again.
    gFallbackInProgress = true;
    // Should this give null, the change still runs and leaves no first responder.
    bool changed = changeFirstResponder(windowForScreen(nullptr));
    gFallbackInProgress = false;
    return changed;
}

bool takeFirstResponder(KUResponder* responder) {
    if (!responder) {
        return false;
    }
    // The old value is put back instead of false, so a nested call does not end the overruling of
    // the outer one.
    bool wasOverruling = gOverrulingRefusal;
    gOverrulingRefusal = true;
    // Only the old holder is overruled; the new responder can still decline through
    // acceptsFirstResponder or becomeFirstResponder.
    bool changed = makeFirstResponder(responder);
    gOverrulingRefusal = wasOverruling;
    return changed;
}

void addKeyObserver(KUResponder* responder) {
    if (responder) {
        // Only the address is stored, so observing does not keep the responder alive; its
        // destructor removes it.
        addPointer(observerSet(), responder);
    }
}

void removeKeyObserver(KUResponder* responder) {
    if (responder) {
        removePointer(observerSet(), responder);
    }
}

const KFSet& keyObserverSet() {
    // This is the live set, not a copy: a caller whose observers may add or remove themselves
    // should walk allObjects() instead.
    return observerSet();
}

void shutDownInput() {
    setKeyInputEnabled(false);
    setTouchInputEnabled(false);
    setActionMappingEnabled(false);
    // From here on makeFirstResponder refuses every change, so the status cleared next stays
    // empty.
    gInputShutDown = true;
    // The holder is not asked to resign, hears no key releases and no message is posted.
    gFirstResponder = nullptr;
}

bool isInputShutDown() {
    return gInputShutDown;
}
