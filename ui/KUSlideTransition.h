#pragma once
// Slide transitions: how a container controller (the navigation controller) moves one
// controller's view out and the next one's in, over 0.5 s along "easeInOut". Each is known by
// name, so the container can store the one a controller came in with and leave with its
// reverse.

class KFString;
class KUView;
class KUViewController;

// (container, outgoing, incoming); the distance is the container's view size.
typedef void (*KUSlideTransition)(KUViewController* container, KUViewController* from, KUViewController* to);

void slideTransitionLeftToRight(KUViewController* container, KUViewController* from, KUViewController* to);
void slideTransitionRightToLeft(KUViewController* container, KUViewController* from, KUViewController* to);
void slideTransitionTopToBottom(KUViewController* container, KUViewController* from, KUViewController* to);
void slideTransitionBottomToTop(KUViewController* container, KUViewController* from, KUViewController* to);

// "leftToRight", "rightToLeft", "topToBottom" or "bottomToTop"; the null string for any other
// function.
KFString slideTransitionName(KUSlideTransition transition);
// Null for any other name.
KUSlideTransition slideTransitionNamed(const KFString& name);
// The transition in the opposite direction; null for any other function.
KUSlideTransition reverseSlideTransition(KUSlideTransition transition);
// Stops a slide still moving the view and puts it back at (0, 0), where the container shows
// it. A view taken out of the window mid-slide would otherwise resume the slide whenever it is
// shown again.
void stopSlideTransition(KUView* view);
