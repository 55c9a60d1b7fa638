#pragma once
// SecondaryViewController: the second screen, one per game. Its view holds the mini map of the
// current map, the on-screen control pad and the menus scripts open (shops, inns, lists,
// battles...), which are presented here and go into its overlay container. The view lives in
// the second window while one is open (presented there over black) and otherwise lies over the
// main window as a transparent layer, so the same menus appear over the game; the game's
// application moves it through the second-window notifications. Presentation notices are
// passed on to the game on the main screen, which freezes the map while a menu is up here.
// While it lives it is the game's current second screen.
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "game/flow/SecondScreen.h"
#include "ui/KUViewController.h"

class ControlView;
class KGTexture;
class KUImageView;

class SecondaryViewController : public KUViewController, public SecondScreen {
public:
    // The shared controller; with create, made when there is none. The game's application makes
    // it at start; everybody else asks without creating.
    static SecondaryViewController* sharedController(bool create);
    // Retains the controller and releases the one it replaces; null leaves none until the next
    // sharedController(true). Tests drop the one a game's application made during them.
    static void setSharedController(SecondaryViewController* controller);

    // "SecondaryView.kinterface" from the resources, or the interface file given.
    SecondaryViewController();
    explicit SecondaryViewController(const KFString& interfaceFile);
    SecondaryViewController(const SecondaryViewController&) = delete;
    SecondaryViewController& operator=(const SecondaryViewController&) = delete;

    KFString className() const override;

    // Once the view is loaded: the mini map shows the texture of that name, or no image for the
    // empty string; a shown mini map without an image is hidden (a hidden one stays hidden).
    void setMiniMapImageName(const KFString& name) override;
    // The shown texture's name, or the empty string.
    virtual KFString miniMapImageName();
    // The pad, made with the controller; the game listens to it for input.
    ControlView* controlView() override;
    // The blinder covers the second screen while a map transition covers the main one: alpha 1
    // or 0, over 0.5 s when animated.
    void showBlinder(bool animated) override;
    void hideBlinder(bool animated) override;
    // Every overlay dismissed at once, and no mini-map image.
    void reset() override;
    // Itself: the overlay host on the second screen.
    KUViewController* secondScreenViewController() override;

    // Hands the focus to the newest overlay here, else to a text box over the map, else to the
    // pad; keeps it only with none of them.
    bool becomeFirstResponder() override;
    void viewDidLoad() override;
    // Each passed on to the game view controller on the main screen.
    void willPresentViewController(KUViewController* child, bool animated) override;
    void didPresentViewController(KUViewController* child, bool animated) override;
    void willDismissViewController(KUViewController* child, bool animated) override;
    void didDismissViewController(KUViewController* child, bool animated) override;
    // The view moves into the second window (black) and back over the main window
    // (transparent), with its overlays; the first responder stays.
    void secondaryWindowDidAppear(KUWindow* window, bool animated) override;
    void secondaryWindowDidDisappear(KUWindow* window, bool animated) override;
    // Input and the overlay container follow the overlays, the main screen's indicator follows
    // an overlay shown in a second window, and a mini map too large for the view is fitted.
    void update(float elapsed) override;
    // The root takes input while an overlay is up or a game drives the pad; the answer follows
    // that rule as it stands now, not as the last update left it.
    bool acceptsFirstResponder() const override;

    // Whether the mini map has been scaled to fit; it never goes back.
    bool isMiniMapFitted() const { return mMiniMapFitted; }
    bool isIndicatorShown() const { return mIndicatorShown; }
    KUView* overlayContainerView() const { return mOverlayContainerView; }
    KUView* blinderView() const { return mBlinder; }
    KUView* miniMapView() const { return mMiniMapView; }
    KUImageView* miniMapImageView() const { return mMiniMapImageView; }

    // Releases the pad; the shared controller's slot and the current second screen empty with
    // it.
    ~SecondaryViewController() override;

protected:
    // The window the view lies over while no second window is open.
    virtual KUWindow* mainWindow();
    // The controller at the top of the main window's navigation stack (the game, or a menu).
    virtual KUViewController* mainScreenController();
    // Whether an overlay presented on the main screen takes the focus from the second screen:
    // a text box over the map that accepts it does.
    virtual bool overlayTakesFocus(KUViewController* overlay);
    // Shows or hides the main screen's second-window indicator, animated.
    virtual void setIndicatorVisible(bool visible);

private:
    typedef void (KUViewController::*PresentationNotice)(KUViewController* child, bool animated);

    void initializeSecondaryView();
    void tellMainScreen(PresentationNotice notice, KUViewController* child, bool animated);
    void setBlinderAlpha(float alpha, bool animated);
    void keepRootSized();
    void updateIndicator(bool hasOverlay);
    void refreshInputEnabled(bool hasOverlay);
    void fitMiniMap();
    KUResponder* focusTakerOnMainScreen();

    KUView* mOverlayContainerView;
    KUView* mBlinder;
    KUView* mMiniMapView;
    KUImageView* mMiniMapImageView;
    KFRef<ControlView> mControlView;
    bool mIndicatorShown;
    bool mMiniMapFitted;
    bool mMovingBetweenWindows;
};
