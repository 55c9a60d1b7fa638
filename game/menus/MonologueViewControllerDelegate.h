#pragma once
// MonologueViewControllerDelegate: told when a monologue has left the screen, and asked to start
// the chapter when a monologue on a navigation controller has shown its last line. The game
// screen's map opening opens the map behind the chapter's opening text with it.
class KUNavigationController;
class MonologueViewController;

class MonologueViewControllerDelegate {
public:
    virtual void monologueDidFinish(MonologueViewController* monologue) = 0;
    // Pushes the chapter's game on the navigation controller.
    virtual void monologueStartsChapter(MonologueViewController* monologue, KUNavigationController* navigation) = 0;
    virtual ~MonologueViewControllerDelegate() = default;
};
