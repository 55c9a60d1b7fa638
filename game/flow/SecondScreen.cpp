/*
 * Answers which second screen the game talks to at the moment. An object set with setCurrent has
 * priority; failing that, a stateless link forwards each call to the shared controller if one
 * exists. The static helpers go through current(), so they follow the same choice and give null
 * when there is none.
 */
#include "game/flow/SecondScreen.h"

#include "game/flow/SecondaryViewController.h"

namespace {

// Not retained: whoever sets it has to clear it before being destroyed, as
// SecondaryViewController's destructor does.
SecondScreen* sCurrentSecondScreen = nullptr;

// The game's own second screen: the shared second-screen controller, while there is one.
class SharedSecondaryScreen : public SecondScreen {
public:
    KUViewController* secondScreenViewController() override { return controller(); }
    ControlView* controlView() override { return controller()->controlView(); }
    void setMiniMapImageName(const KFString& name) override { controller()->setMiniMapImageName(name); }
    void showBlinder(bool animated) override { controller()->showBlinder(animated); }
    void hideBlinder(bool animated) override { controller()->hideBlinder(animated); }
    void reset() override { controller()->reset(); }

private:
    // Asked only while current() answers this link, that is while the controller exists.
    static SecondaryViewController* controller() { return SecondaryViewController::sharedController(false); }
};

} // namespace

SecondScreen* SecondScreen::current() {
    if (sCurrentSecondScreen)
        return sCurrentSecondScreen;
    // Passing false only looks the controller up, so asking for the second screen never creates
    // one.
    if (!SecondaryViewController::sharedController(false))
        return nullptr;
    // One link is enough, since it keeps no controller and looks up the shared one on each call.
    static SharedSecondaryScreen link;
    return &link;
}

KUViewController* SecondScreen::currentController() {
    SecondScreen* secondScreen = current();
    return secondScreen ? secondScreen->secondScreenViewController() : nullptr;
}

ControlView* SecondScreen::currentControlView() {
    SecondScreen* secondScreen = current();
    return secondScreen ? secondScreen->controlView() : nullptr;
}

void SecondScreen::setCurrent(SecondScreen* secondScreen) {
    sCurrentSecondScreen = secondScreen;
}
