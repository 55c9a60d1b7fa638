#pragma once
// SecondScreen: what the game view controller asks of the second-screen controller, under
// that controller's own operation names: the overlay host and the view tree it presents in,
// the on-screen pad, the mini map's thumbnail, the blinder and the reset at the end of a game.
// The shared second-screen controller answers it while it exists; a stand-in set with
// setCurrent answers instead (the tests use one). Without either the game runs on the main
// screen alone. Not an engine object.
#include "foundation/KFString.h"

class ControlView;
class KUViewController;

class SecondScreen {
public:
    // The stand-in, else the shared second-screen controller, else null.
    static SecondScreen* current();
    // Null puts the shared controller back.
    static void setCurrent(SecondScreen* secondScreen);
    // The current second screen's controller and pad, or null without a second screen.
    static KUViewController* currentController();
    static ControlView* currentControlView();

    // The controller itself: overlays presented on it count as the game's overlays, and the
    // mini-map views are looked up in its view while a second window shows it.
    virtual KUViewController* secondScreenViewController() = 0;
    virtual ControlView* controlView() = 0;
    // The empty string shows no image.
    virtual void setMiniMapImageName(const KFString& name) = 0;
    virtual void showBlinder(bool animated) = 0;
    virtual void hideBlinder(bool animated) = 0;
    // Every overlay dismissed at once and the mini-map image cleared.
    virtual void reset() = 0;

    virtual ~SecondScreen() = default;
};
