#pragma once
// GameCenterDelegate: puts the game service's own screen on the platform window's root view
// controller and hears when the player leaves it, so that the service screen that asked for
// it closes as well. On this platform the root view controller is the main window's, which
// presents above every engine screen, and the service's screen is the engine's leaderboard
// screen, which the application makes (installed with setServiceScreenMaker). When the
// player leaves the service, the keys go back to whatever held them before it opened.
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"
#include <functional>

class KUResponder;
class KUViewController;

class GameCenterDelegate : public KFObject {
public:
    typedef std::function<KUViewController*()> ServiceScreenMaker;

    GameCenterDelegate();
    GameCenterDelegate(const GameCenterDelegate&) = delete;
    GameCenterDelegate& operator=(const GameCenterDelegate&) = delete;
    // Made on first use; lives until the program ends.
    static GameCenterDelegate* sharedGameCenterDelegate();
    // The application's leaderboard screen (not retained for the caller). Until one is
    // installed, or with null, a leaderboard screen of the delegate's own is made on first use.
    static void setServiceScreenMaker(ServiceScreenMaker maker);

    // The root view controller screens are presented on, or null (logged) without a window.
    virtual KUViewController* rootViewController() const;
    // Presents the service's screen on the root view controller, animated, and gives it the
    // keys; false (nothing presented) without a root view controller.
    virtual bool presentServiceScreen();
    // Asks the root view controller to dismiss what was presented, animated.
    virtual void dismissServiceScreen();
    // The presented service screen, or null.
    virtual KUViewController* serviceScreen() const;
    // Told by a leaderboard screen that leaves; when it is the presented service screen, the
    // player has finished with the service.
    virtual void serviceScreenDidLeave(KUViewController* screen);
    // The player closed the service's screen: the service screen dismisses itself, animated.
    virtual void gameCenterViewControllerDidFinish(KUViewController* screen);

    KFString className() const override;
    ~GameCenterDelegate() override;

private:
    KUViewController* makeServiceScreen();
    void forgetServiceScreen();
    void giveFocusBack();

    KFRef<KUViewController> mServiceScreen;
    KFRef<KUViewController> mPresenter;
    KFRef<KUViewController> mOwnScreen;
    // The first responder when the service screen opened, held until the keys go back.
    KFRef<KUResponder> mFocusBefore;
};
