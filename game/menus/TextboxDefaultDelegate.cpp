/*
 * Keeps the address of one responder while a text box is open and returns the focus to it on
 * dismissal. That address is first searched for in the responder trees of all screens, and dropped
 * if not found.
 */
#include "game/menus/TextboxDefaultDelegate.h"

#include "foundation/KFPointer.h"
#include "ui/KUResponder.h"
#include "ui/KUScreen.h"

namespace {

// Compares addresses only: the stored responder may have died since it was stored.
bool isBelow(const KUResponder* root, const KUResponder* target) {
    if (root == target) {
        return true;
    }
    KFArray children = root->childResponders()->allObjects();
    for (u32 i = 0; i < children.count(); i++) {
        const KUResponder* child =
            static_cast<const KUResponder*>(static_cast<KFPointer*>(children.objectAtIndex(i))->pointerValue());
        // Depth first; the first match ends the walk at every level.
        if (isBelow(child, target)) {
            return true;
        }
    }
    return false;
}

bool isOnAScreen(const KUResponder* target) {
    KFArray screens = allScreens();
    for (u32 i = 0; i < screens.count(); i++) {
        if (isBelow(static_cast<KUScreen*>(screens.objectAtIndex(i)), target)) {
            return true;
        }
    }
    return false;
}

} // namespace

TextboxDefaultDelegate::TextboxDefaultDelegate() : mPreviousFirstResponder(nullptr) {}

KFString TextboxDefaultDelegate::className() const {
    return KFString("TextboxDefaultDelegate");
}

void TextboxDefaultDelegate::setPreviousFirstResponder(KUResponder* responder) {
    mPreviousFirstResponder = responder;
}

// The box reports this before it starts its dismissal, so the focus waits for textboxDidDismiss.
void TextboxDefaultDelegate::textboxDidFinish(TextboxOverlayViewController*) {}

void TextboxDefaultDelegate::textboxDidDismiss(TextboxOverlayViewController*) {
    KUResponder* previous = mPreviousFirstResponder;
    // Cleared before the focus moves, so a repeated dismissal finds null and leaves the focus
    // alone.
    mPreviousFirstResponder = nullptr;
    if (previous && isOnAScreen(previous)) {
        makeFirstResponder(previous);
    }
}

TextboxDefaultDelegate::~TextboxDefaultDelegate() {}
