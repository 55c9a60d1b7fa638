// KUView: the keyboard focus. Whether a view takes it, and where direction keys and the tab
// key move it: a named neighbour, the nearest candidate that way, or the next tab stop.
#include "ui/KUView.h"

#include <vector>

#include "foundation/KFMessageDispatcher.h"
#include "ui/KUInputActions.h"
#include "ui/KUScrollView.h"
#include "ui/KUWindow.h"

// Responder behaviour.

bool KUView::acceptsFirstResponder() const {
    if (!KUResponder::acceptsFirstResponder() || !mUserInputEnabled) {
        return false;
    }
    // The window's own flag, not its answer for itself.
    KUWindow* enclosing = window();
    return !enclosing || enclosing->KUResponder::acceptsFirstResponder();
}

// Focus movement by direction keys takes these over; until then keys go up the chain.
namespace {
// The direction bit of a key: the last of up, down, left, right that the key is bound to.
u32 directionOfKey(u32 keyCode) {
    static const char* const names[4] = {"up", "down", "left", "right"};
    u32 direction = 0;
    for (u32 i = 0; i < 4; i++) {
        if (isKeyForAction(keyCode, KFString(names[i]))) {
            direction = 1u << i;
        }
    }
    return direction;
}
} // namespace

void KUView::keyDown(u32 keyCode, u32 modifierFlags) {
    KUView* target = nullptr;
    u32 direction = 0;
    if (isFocusNavigationEnabled()) {
        target = findFocusTarget(keyCode);
        if (target == this) {
            target = nullptr;
        }
        if (target) {
            direction = directionOfKey(keyCode);
        }
    }
    if (isTabStop() && isKeyForAction(keyCode, KFString("tab"))) {
        target = nextTabStop();
    }
    if (!target) {
        KUResponder::keyDown(keyCode, modifierFlags);
        return;
    }
    // The target may refuse; the move is announced all the same.
    // The move may close the screen that holds this view.
    KFRef<KUView> hold(this);
    makeFirstResponder(target);
    if (direction != 0) {
        target->didReceiveFocus(direction);
    }
    KFMessageDispatcher::sharedDispatcher()->postMessage(KFMessageViewNavigation, this);
}

void KUView::keyUp(u32 keyCode, u32 modifierFlags) {
    if (isFocusNavigationEnabled() && findFocusTarget(keyCode)) {
        return;
    }
    KUResponder::keyUp(keyCode, modifierFlags);
}

// 17. Focus.

KUView* KUView::firstFocusableView() {
    bool visible = !mHidden;
    for (const KUView* view = this; view && visible; view = view->mSuperview) {
        visible = view->mAlpha >= 0.5f && (view == this || !view->mHidden);
    }
    if (visible && acceptsFirstResponder()) {
        return this;
    }
    for (u32 i = 0; i < mSubviews->count(); i++) {
        if (KUView* found = static_cast<KUView*>(mSubviews->objectAtIndex(i))->firstFocusableView()) {
            return found;
        }
    }
    return nullptr;
}

namespace {
const u32 kFocusUp = 1;
const u32 kFocusDown = 2;
const u32 kFocusLeft = 4;
const u32 kFocusRight = 8;
// The off-axis distance counts this many times the on-axis one.
const float kOffAxisWeight = 2.0f;

bool isVisibleForFocus(const KUView* view) {
    for (; view; view = view->superview()) {
        if (!view->isUserInputEnabled() || view->isHidden() || view->alpha() == 0.0f) {
            return false;
        }
    }
    return true;
}

// A view that navigates (and can take the focus) stands for its whole subtree.
void collectFocusCandidates(KUView* view, std::vector<KUView*>& out) {
    if (view->isHidden() || view->alpha() == 0.0f) {
        return;
    }
    if (view->isFocusNavigationEnabled() && view->canTakeFocus()) {
        out.push_back(view);
        return;
    }
    const KFArray& subviews = view->subviews();
    for (u32 i = 0; i < subviews.count(); i++) {
        collectFocusCandidates(static_cast<KUView*>(subviews.objectAtIndex(i)), out);
    }
}

// Where a point of `view`'s superview lies at the top of the tree.
KFPoint pointAtTop(const KUView* view, KFPoint point) {
    const KUView* above = view->superview();
    return above ? above->convertPointToView(point, nullptr) : point;
}

// The requested directions of a key, limited to the view's allowed ones.
u32 requestedDirections(u32 keyCode, u32 allowed) {
    static const char* const names[4] = {"up", "down", "left", "right"};
    u32 requested = 0;
    for (u32 i = 0; i < 4; i++) {
        if ((allowed & (1u << i)) && isKeyForAction(keyCode, KFString(names[i]))) {
            requested |= 1u << i;
        }
    }
    return requested;
}

// The weighted distance to a candidate at (dx, dy) from the mover (dy > 0: above), or a
// negative value when it lies in none of the requested directions.
float focusDistance(u32 requested, float dx, float dy) {
    if (((requested & kFocusUp) && dy > 0.0f) || ((requested & kFocusDown) && dy < 0.0f)) {
        float off = kOffAxisWeight * dx;
        return dy * dy + off * off;
    }
    if (((requested & kFocusLeft) && dx > 0.0f) || ((requested & kFocusRight) && dx < 0.0f)) {
        float off = kOffAxisWeight * dy;
        return dx * dx + off * off;
    }
    return -1.0f;
}
} // namespace

KUView* KUView::findFocusTarget(u32 keyCode) {
    KUView* scope = focusGroup();
    if (!scope) {
        scope = mSuperview;
    }
    if (!scope) {
        return nullptr;
    }
    u32 requested = requestedDirections(keyCode, mNavigationDirections);
    if (requested == 0) {
        return nullptr;
    }
    for (u32 i = 0; i < 4; i++) {
        // A neighbour named by hand is taken out of sight too, but never one that refuses.
        if ((requested & (1u << i)) && mNavigationNeighbors[i] && mNavigationNeighbors[i]->acceptsFirstResponder()) {
            return mNavigationNeighbors[i];
        }
    }
    KFPoint p = pointAtTop(this, navigationPoint());
    std::vector<KUView*> candidates;
    collectFocusCandidates(scope, candidates);
    KUView* best = nullptr;
    float bestDistance = 2147483648.0f;
    for (KUView* candidate : candidates) {
        if (candidate == this) {
            continue;
        }
        KFPoint q = pointAtTop(candidate, candidate->center());
        float d = focusDistance(requested, p.x - q.x, p.y - q.y);
        if (d >= 0.0f && d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

// Focus only goes where it can stay: a view that would refuse it, or that nobody sees, is
// passed over rather than leaving the focus stuck in front of it.
bool KUView::canTakeFocus() const {
    return acceptsFirstResponder() && isVisibleForFocus(this);
}

void KUView::scrollIntoView(bool animated) {
    for (KUView* above = mSuperview; above; above = above->mSuperview) {
        if (KUScrollView* scroller = dynamic_cast<KUScrollView*>(above)) {
            scroller->scrollViewIntoView(this, animated);
        }
    }
}

KUView* KUView::focusGroup() const {
    for (KUView* view = mSuperview; view; view = view->mSuperview) {
        if (view->mObjectID.lowercaseString().containsString("group")) {
            return view;
        }
    }
    return nullptr;
}

namespace {
// The first tab stop in `view`'s subviews after `after` (from the first when it is not one of
// them), each subview's own subtree searched in turn.
KUView* nextTabStopInside(const KUView* view, const KUView* after) {
    const KFArray& subviews = view->subviews();
    u32 start = after ? view->indexOfSubview(after) : KFNotFound;
    start = start == KFNotFound ? 0 : start + 1;
    for (u32 i = start; i < subviews.count(); i++) {
        KUView* candidate = static_cast<KUView*>(subviews.objectAtIndex(i));
        if (candidate->isHidden() || candidate->alpha() == 0.0f) {
            continue;
        }
        if (candidate->isTabStop() && candidate->canTakeFocus()) {
            return candidate;
        }
        if (KUView* found = nextTabStopInside(candidate, nullptr)) {
            return found;
        }
    }
    return nullptr;
}
} // namespace

KUView* KUView::nextTabStop() {
    const KUView* current = this;
    for (KUView* above = mSuperview; above; current = above, above = above->mSuperview) {
        if (KUView* found = nextTabStopInside(above, current)) {
            return found;
        }
    }
    KUWindow* enclosing = window();
    return enclosing ? nextTabStopInside(enclosing, nullptr) : nullptr;
}
