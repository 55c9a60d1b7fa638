#pragma once
// The focus taken by what is modal. The alert view calls it as it shows and while it stays up;
// the first-responder state itself lives in KUResponder.
class KUResponder;

// As makeFirstResponder, for what is modal (an alert): the holder hears the release of held keys
// and is asked to resign as usual, but cannot keep the status by refusing (a text box that holds
// it until read). False for null or when the responder itself does not take it.
bool takeFirstResponder(KUResponder* responder);
