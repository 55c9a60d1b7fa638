/*
 * Plays a queue of text lines one by one, each brightening through grey levels, holding, then
 * darkening. update runs the phases on one shared timer and level. takeNextLine supplies a line
 * when the view appears and after each fade-out, and the waiting phase picks it up on a later
 * update. Once no line is left, finishLines dismisses the view or has the delegate start the
 * chapter.
 */
#include "game/menus/MonologueViewController.h"

#include "game/menus/MonologueViewControllerDelegate.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUNavigationController.h"

namespace {
// 0, 20, 74, 109, 188, 214 and 255 out of 255.
const float kGreyLadder[MonologueViewController::kTopLevel + 1] = {
    0.0f, 0.0784314f, 0.2901961f, 0.4274510f, 0.7372549f, 0.8392157f, 1.0f};
const float kLevelDuration = 1.0f / 15.0f;
const float kHoldDuration = 4.0f;
} // namespace

MonologueViewController::MonologueViewController()
    : KUViewController(KFString("Monologue")), mLabel(nullptr), mPhase(PhaseWaiting), mTimer(0.0f), mLevel(0),
      mDelegate(nullptr) {}

KFString MonologueViewController::className() const {
    return KFString("MonologueViewController");
}

float MonologueViewController::greyOfLevel(s32 level) {
    return kGreyLadder[level < 0 ? 0 : (level > kTopLevel ? kTopLevel : level)];
}

// The array is used in place: takeNextLine removes lines from it, so the caller's array empties as
// the monologue plays.
void MonologueViewController::setLines(KFArray* lines) {
    mLines = lines;
}

// MARK: Lines

// Save data may hold anything under "introText": what is not a string is no line.
void MonologueViewController::takeNextLine() {
    mCurrentLine = nullptr;
    while (mLines && mLines->count() > 0 && !mCurrentLine) {
        KFObject* line = mLines->objectAtIndex(0);
        if (line->objectType() == KFObjectTypeString) {
            mCurrentLine = static_cast<KFString*>(line);
        }
        // Removed whether or not it was a string, so the loop ends: a number, "A" and "B" give "A"
        // and leave "B".
        mLines->removeObjectAtIndex(0);
    }
    if (!mCurrentLine) {
        finishLines();
    }
}

void MonologueViewController::finishLines() {
    KUNavigationController* navigation = navigationController();
    if (!navigation) {
        dismiss(true);
        return;
    }
    // The chapter's game is the delegate's to start: the menus know no game screen.
    if (mDelegate)
        mDelegate->monologueStartsChapter(this, navigation);
}

// MARK: The frame

void MonologueViewController::update(float elapsed) {
    KUViewController::update(elapsed);
    switch (mPhase) {
    case PhaseWaiting:
        if (mCurrentLine) {
            // The label goes to the lowest level before its text changes, so a new line does not
            // flash up bright.
            mLevel = 0;
            showLevel();
            if (mLabel) {
                mLabel->setText(*mCurrentLine);
            }
            mCurrentLine = nullptr;
            mPhase = PhaseFadingIn;
        }
        break;
    case PhaseFadingIn:
        fadeIn(elapsed);
        break;
    case PhaseHolding:
        hold(elapsed);
        break;
    case PhaseFadingOut:
        fadeOut(elapsed);
        break;
    }
}

void MonologueViewController::fadeIn(float elapsed) {
    // A step comes once the timer is less than the frame's time, at most one a frame, and the
    // excess time is dropped. The timer starts at 0, so the first step needs no wait.
    if (mTimer >= elapsed) {
        mTimer -= elapsed;
    } else if (mLevel < kTopLevel) {
        mLevel++;
        mTimer = kLevelDuration;
    } else {
        mPhase = PhaseHolding;
        mTimer = kHoldDuration;
    }
    showLevel();
}

void MonologueViewController::hold(float elapsed) {
    if (mTimer >= elapsed) {
        mTimer -= elapsed;
        return;
    }
    mPhase = PhaseFadingOut;
    mTimer = 0.0f;
}

void MonologueViewController::fadeOut(float elapsed) {
    if (mTimer >= elapsed) {
        mTimer -= elapsed;
    } else if (mLevel > 0) {
        mLevel--;
        mTimer = kLevelDuration;
    } else {
        // The phase is set before takeNextLine, which may find no line and leave this screen;
        // nothing after that call touches the controller.
        mPhase = PhaseWaiting;
        mTimer = 0.0f;
        showLevel();
        takeNextLine();
        return;
    }
    showLevel();
}

void MonologueViewController::showLevel() {
    if (mLabel) {
        float grey = greyOfLevel(mLevel);
        mLabel->setTextColor(grey, grey, grey, 1.0f);
    }
}

// MARK: Input

void MonologueViewController::endLineEarly() {
    // The fade-out starts from the level reached: a line cut at level 2 goes to 1, then 0. While
    // waiting or already fading out, input does nothing.
    if (mPhase == PhaseFadingIn || mPhase == PhaseHolding) {
        mPhase = PhaseFadingOut;
        mTimer = 0.0f;
    }
}

void MonologueViewController::keyDown(u32 keyCode, u32) {
    if (isPositiveAction(keyCode)) {
        endLineEarly();
    }
}

void MonologueViewController::touchEnded(KUTouch*) {
    endLineEarly();
}

// MARK: Lifecycle

void MonologueViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    mLabel = dynamic_cast<KULabel*>(view()->viewWithObjectID("monologueLabel"));
    mPhase = PhaseWaiting;
}

void MonologueViewController::viewDidAppear(bool animated) {
    KUViewController::viewDidAppear(animated);
    // With no lines set, this finishes the monologue at once.
    takeNextLine();
}

// The base behaviour (the disappear message) is not run.
void MonologueViewController::viewDidDisappear(bool) {
    if (mDelegate) {
        mDelegate->monologueDidFinish(this);
    }
}

MonologueViewController::~MonologueViewController() {
    // The lines go before the line taken, which the members' order would not do.
    setLines(nullptr);
}
