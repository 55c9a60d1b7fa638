#pragma once
// MonologueViewControllerDelegate: told when a monologue has left the screen. The game view
// controller opens the map behind the chapter's opening text with it.
class MonologueViewController;

class MonologueViewControllerDelegate {
public:
    virtual void monologueDidFinish(MonologueViewController* monologue) = 0;
    virtual ~MonologueViewControllerDelegate() = default;
};
