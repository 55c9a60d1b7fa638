/*
 * Moves two controllers' views across their container at the same time by animating their origins,
 * and ties each direction to a name and an opposite through one table. The four public functions
 * differ only in the signs they hand to slide(). Lookups compare function pointers or names with
 * the table, so a direction without a row has neither name nor reverse. stopSlideTransition() goes
 * to the view's own animators to end a slide early.
 */
#include "ui/KUSlideTransition.h"

#include "foundation/KFEasingFunction.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"
#include "ui/KUAnimator.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"

namespace {
const float kSlideDuration = 0.5f;
// The key under which KUView::animateOrigin keeps its private animator.
const char* const kOriginAnimatorKey = "_KUView_origin";

struct NamedTransition {
    const char* name;
    KUSlideTransition transition;
    KUSlideTransition reverse;
};

// Each row's reverse must have a row that points back, so that reversing twice gives the first
// transition again.
const NamedTransition kTransitions[] = {
    {"leftToRight", slideTransitionLeftToRight, slideTransitionRightToLeft},
    {"rightToLeft", slideTransitionRightToLeft, slideTransitionLeftToRight},
    {"topToBottom", slideTransitionTopToBottom, slideTransitionBottomToTop},
    {"bottomToTop", slideTransitionBottomToTop, slideTransitionTopToBottom},
};

// Null for a null or unlisted function; the callers turn that into the null string or a null
// reverse.
const NamedTransition* entryFor(KUSlideTransition transition) {
    for (const NamedTransition& entry : kTransitions) {
        if (entry.transition == transition) {
            return &entry;
        }
    }
    return nullptr;
}

// The outgoing view moves by (dx, dy) times the container's size; the incoming one is placed
// at the opposite side and moves to (0, 0). The outgoing animation starts first.
void slide(KUViewController* container, KUViewController* from, KUViewController* to, float dx, float dy) {
    KFSize size = container ? container->view()->size() : KFSize();
    float x = dx * size.width;
    float y = dy * size.height;
    // Either controller may be null, for a slide with only one side.
    if (from) {
        from->view()->animateOrigin(x, y, kSlideDuration, 0.0f, easingEaseInOut, nullptr);
    }
    if (to) {
        KUView* incoming = to->view();
        // Placed before its animation starts, as animateOrigin() is given only the end point. With
        // a width of 320 and dx = 1, the outgoing view ends at x = 320 while this one goes from
        // -320 to 0.
        incoming->setOrigin(-x, -y);
        incoming->animateOrigin(0.0f, 0.0f, kSlideDuration, 0.0f, easingEaseInOut, nullptr);
    }
}
} // namespace

void slideTransitionLeftToRight(KUViewController* container, KUViewController* from, KUViewController* to) {
    slide(container, from, to, 1.0f, 0.0f);
}

void slideTransitionRightToLeft(KUViewController* container, KUViewController* from, KUViewController* to) {
    slide(container, from, to, -1.0f, 0.0f);
}

void slideTransitionTopToBottom(KUViewController* container, KUViewController* from, KUViewController* to) {
    slide(container, from, to, 0.0f, 1.0f);
}

void slideTransitionBottomToTop(KUViewController* container, KUViewController* from, KUViewController* to) {
    slide(container, from, to, 0.0f, -1.0f);
}

KFString slideTransitionName(KUSlideTransition transition) {
    const NamedTransition* entry = entryFor(transition);
    return entry ? KFString(entry->name) : KFString();
}

KUSlideTransition slideTransitionNamed(const KFString& name) {
    for (const NamedTransition& entry : kTransitions) {
        if (name.isEqualToCString(entry.name)) {
            return entry.transition;
        }
    }
    return nullptr;
}

KUSlideTransition reverseSlideTransition(KUSlideTransition transition) {
    const NamedTransition* entry = entryFor(transition);
    return entry ? entry->reverse : nullptr;
}

void stopSlideTransition(KUView* view) {
    if (!view) {
        return;
    }
    if (KFDictionary* running = view->animators()) {
        KFString key(kOriginAnimatorKey);
        if (KUAnimator* slide = static_cast<KUAnimator*>(running->objectForKey(key))) {
            // Stopped also when an update of the view still holds it.
            slide->setView(nullptr);
            running->removeObjectForKey(key);
        }
    }
    // Done even when no slide was found, and only after the animator is detached, so that the
    // slide cannot move the view off this origin again.
    view->setOrigin(0.0f, 0.0f);
}
