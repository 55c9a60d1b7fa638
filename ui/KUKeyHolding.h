#pragma once
// Keys held across a change of what is in front. The alert view, the view controllers'
// presentation, the navigation controller and the window's root change call it; the key
// handling in KUInputActions keeps the held keys it names from acting.
#include "foundation/KFSet.h"

// Something new came to the front (an alert, a screen, an overlay): the keys held now neither
// repeat into it nor hand it their release; a fresh press after the release acts. Modifier
// keys are not held back.
void withholdHeldKeys();

// Keys the player holds now: those whose press reached a responder and those pressed while the
// focus took no key input (through a transition, while an overlay appeared), which nobody heard.
KFRef<KFSet> heldKeys();
bool isKeyHeld(u32 keyCode);

// Hands a held key to the first responder as a press (a direction held through a text box moves
// the player as it closes); its repeats and its release then go there too. False when the key is
// not held or nothing has the focus.
bool handHeldKeyToFirstResponder(u32 keyCode);
