#pragma once
// Keys held across a change of what is in front. The alert view, the view controllers'
// presentation, the navigation controller and the window's root change call it; the key
// handling in KUInputActions keeps the held keys it names from acting.

// Something new came to the front (an alert, a screen, an overlay): the keys held now neither
// repeat into it nor hand it their release; a fresh press after the release acts. Modifier
// keys are not held back.
void withholdHeldKeys();
