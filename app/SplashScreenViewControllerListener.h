#pragma once
// SplashScreenViewControllerListener: hears a splash screen appear and go. The game's
// application listens to push the next splash of its chain, or the main menu, once a splash
// has gone. Both operations are empty by default.
class SplashScreenViewController;

class SplashScreenViewControllerListener {
public:
    virtual void splashScreenDidAppear(SplashScreenViewController* splash);
    // The splash's root view has been dropped by now; its name stays readable through
    // SplashScreenViewController::rootViewName.
    virtual void splashScreenDidDisappear(SplashScreenViewController* splash);
    virtual ~SplashScreenViewControllerListener() = default;
};
