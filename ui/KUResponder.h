#pragma once
// KUResponder: the base of everything that receives user input (views, view controllers, the
// application). Responders form a tree through a non-owning parent link; an event a responder
// does not handle goes to its next responder, up to the end of the chain, where it is dropped.
// One responder at a time is the first responder: it gets the key presses and the text
// actions made from them. The key decoding itself lives in KUInputActions.
#include "foundation/KFPoint.h"
#include "foundation/KFRef.h"
#include "foundation/KFSet.h"

class KFArray;
class KFUndoManager;
class KUTouch;

class KUResponder : public KFObject {
public:
    KUResponder();
    KUResponder(const KUResponder&) = delete;
    KUResponder& operator=(const KUResponder&) = delete;

    KFString className() const override;

    virtual void setAcceptsFirstResponder(bool accepts);
    // Hooks of makeFirstResponder: answering false refuses (or, after handing the status
    // on with makeFirstResponder, tells the outer call that its responder did not take it).
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    // A new set (by value) of the touches registered now.
    virtual KFSet touches() const;
    virtual bool inheritedOptionA() const;
    virtual bool inheritedOptionB() const;
    // False takes the responder out of the chain walk (nextResponder skips it).
    virtual bool isEventTarget() const;
    virtual bool acceptsFirstResponder() const;
    // The argument itself or one of its ancestors is this responder.
    virtual bool containsResponder(const KUResponder* responder) const;
    virtual bool containsFirstResponder() const;

    // Events and actions. By default each goes to the next responder and answers what it
    // answers (nothing at the end of the chain).
    virtual void performAction(KFObject* sender, u32 controlEvents);
    virtual void keyDown(u32 keyCode, u32 modifierFlags);
    virtual void keyUp(u32 keyCode, u32 modifierFlags);
    virtual void keySequenceTyped(KFObject* origin, const KFArray& sequence);
    // Ends an edit without keeping its changes (a text field puts its committed text back).
    virtual void cancelOperation(KFObject* origin);
    virtual void copyToClipboard(KFObject* origin);
    virtual void cutToClipboard(KFObject* origin);

    // The text-editing actions. At the end of the chain each takes its own name out of a
    // KUResponderEventOrigin, which is how the key handling learns that nobody answered.
    virtual void deleteBackward(KFObject* origin);
    virtual void deleteForward(KFObject* origin);
    virtual void insertNewLine(KFObject* origin);
    virtual void insertText(KFObject* origin, const KFString& text);
    virtual void moveLeft(KFObject* origin, bool extendSelection);
    virtual void moveRight(KFObject* origin, bool extendSelection);
    virtual void moveUp(KFObject* origin, bool extendSelection);
    virtual void moveDown(KFObject* origin, bool extendSelection);
    virtual void moveToBeginningOfLine(KFObject* origin, bool extendSelection);
    virtual void moveToEndOfLine(KFObject* origin, bool extendSelection);
    virtual void moveToBeginningOfDocument(KFObject* origin, bool extendSelection);
    virtual void moveToEndOfDocument(KFObject* origin, bool extendSelection);
    virtual void moveWordLeft(KFObject* origin, bool extendSelection);
    virtual void moveWordRight(KFObject* origin, bool extendSelection);

    virtual void pasteFromClipboard(KFObject* origin);
    // The nearest undo manager up the chain undoes or redoes; without one the action goes on.
    virtual void redo(KFObject* origin);
    virtual void selectAll(KFObject* origin);
    virtual void undo(KFObject* origin);
    virtual KFUndoManager* undoManager() const;

    // Pointer and touch events. cursorForTouch answers 11, the default cursor kind, at the
    // end of the chain.
    virtual u32 cursorForTouch(KUTouch* touch);
    virtual KFObject* contextMenuForTouch(KUTouch* touch);
    virtual void touchDidPassDragThreshold(KUTouch* touch);
    virtual void draggingEntered(KUTouch* touch);
    virtual void draggingUpdated(KUTouch* touch);
    virtual void draggingExited(KUTouch* touch);
    virtual void performDrop(KUTouch* touch);
    virtual void touchBegan(KUTouch* touch);
    virtual void touchMoved(KUTouch* touch);
    virtual void touchEnded(KUTouch* touch);
    virtual void touchCancelled(KUTouch* touch);
    virtual void mouseMoved(KUTouch* touch);
    virtual void scrollWheel(KFPoint* delta);

    // The chain. Nothing here is retained. The responder parent is also the object tree's
    // parent (KFObject::parent), for views as for controllers.
    virtual void setParent(KUResponder* parent);
    KUResponder* parent() const override;
    virtual KUResponder* nextResponder() const;
    virtual KUResponder* rootResponder() const;

    void addTouch(KUTouch* touch);
    void removeTouch(KUTouch* touch);
    // A new set of the responders whose parent is this one (pointers in KFPointer values).
    KFRef<KFSet> childResponders() const;

    // When this responder is the first responder, its parent takes the status silently.
    ~KUResponder() override;

protected:
    // Every touch still registered leaves this responder (KUTouch::detachFromView). Views call
    // it first thing in their destructor, while they are still whole views.
    void detachTouches();

private:
    void linkToParent();
    void unlinkFromParent();

    KUResponder* mParent;
    // The children, linked through the children themselves: a cell that leaves its table and
    // joins it again on every reuse moves without any allocation.
    KUResponder* mFirstChild;
    KUResponder* mNextSibling;
    KUResponder* mPreviousSibling;
    KFRef<KFSet> mTouches;
    bool mAcceptsFirstResponder;
};

// The shared first-responder state (main thread only).
KUResponder* firstResponder();
// False when refused: input shut down, the responder already first, one that does not
// accept, a resign or a become that answers false. Null means the main screen's window.
bool makeFirstResponder(KUResponder* responder);
// Observers hear every key press, release and completed sequence besides the first
// responder. Not retained; a responder leaves the observers when it is destroyed.
void addKeyObserver(KUResponder* responder);
void removeKeyObserver(KUResponder* responder);
// The observers, as pointer values (KFPointer). A walk that calls out walks a snapshot of
// them (`allObjects`), as an observer may leave while it is told.
const KFSet& keyObserverSet();
// Ends all input for good: no key, touch or action input and no first responder.
void shutDownInput();
bool isInputShutDown();

// The message posted once for every change of first responder, with the message dispatcher
// itself as the sender.
extern const char* const KFMessageResponderChanged;
