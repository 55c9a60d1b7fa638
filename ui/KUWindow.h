#pragma once
// KUWindow: the top view of a screen's view tree, a subview of its KUScreen, scaled to the
// screen by its window base. It adds what a desktop-style window has: an optional chrome of
// named subviews (body, resize margin, title label, content area, close, minimise and maximise
// buttons, two shadows), a root view controller filling the content area, maximising and
// minimising, dragging and edge resizing, a minimum size and a frame kept in the settings.
// Every chrome operation works when the named subviews exist and does nothing without them,
// so a window made with the default constructor is a bare transparent view that starts
// maximised and fills its screen. Opening, closing and the top and focus window changes are
// posted through the message dispatcher with the window as sender.
#include "foundation/KFSize.h"
#include "ui/KUWindowBase.h"

class KUAlertView;
class KUButton;
class KULabel;
class KUScreen;
class KUViewController;

class KUWindow : public KUWindowBase {
public:
    KUWindow();
    KUWindow(float x, float y, float width, float height);
    // The chrome subviews are found by their objectIDs in the archived tree.
    explicit KUWindow(KFDictionary* dictionary);

    KFString className() const override;

    // KUResponder.
    void setAcceptsFirstResponder(bool accepts) override;
    // Hands the status to the root view controller when it takes it (and then answers false).
    bool becomeFirstResponder() override;
    // The window's own flag alone (asking window() would ask itself again).
    bool acceptsFirstResponder() const override;
    // The close, maximise and minimise buttons' perform-action event.
    void performAction(KFObject* sender, u32 controlEvents) override;
    // The resize cursor over the resize margin: 5 to 8, or 0.
    u32 cursorForTouch(KUTouch* touch) override;
    void touchBegan(KUTouch* touch) override;
    void touchMoved(KUTouch* touch) override;
    // Slides the window back so that its body lies inside the screen.
    void touchEnded(KUTouch* touch) override;
    void touchCancelled(KUTouch* touch) override;

    // KUView.
    // Raised to the minimum size; saves the frame.
    void setSize(float width, float height) override;
    // The screen the window was last opened in.
    KUScreen* screen() const override;
    KUWindow* window() const override;
    // Top and focus window notices, the root view controller, following the screen's size
    // while maximised, then the views.
    void update(float elapsed) override;

    virtual void restoreAutosaveSettings();
    virtual void saveAutosaveSettings();
    // True once opened (also after a close).
    virtual bool isOpen() const;
    // The front-most alert view among the subviews, or null.
    virtual KUAlertView* alertView() const;
    // Retained; its view fills the content area and the window becomes its parent responder.
    virtual void setRootViewController(KUViewController* viewController);
    // With create, a missing root view controller is made (its view named
    // "<window name>_rootViewController_view").
    virtual KUViewController* rootViewController(bool create);
    // Docked at the top of the body view, above the content view; a key observer while there.
    virtual void setToolbarView(KUView* view);
    virtual KUView* toolbarView() const;
    // Applies the frame saved under the new name at once; an empty name saves nothing.
    virtual void setAutosaveName(const KFString& name);
    virtual KFString autosaveName() const;
    virtual void setTitle(const KFString& title);
    virtual KFString title() const;
    virtual void setMovable(bool movable);
    virtual bool isMovable() const;
    virtual void setResizable(bool resizable);
    virtual bool isResizable() const;
    virtual void setMaximized(bool maximized);
    virtual bool isMaximized() const;
    virtual void setMinimized(bool minimized);
    virtual bool isMinimized() const;
    virtual void setClosable(bool closable);
    virtual bool isClosable() const;
    virtual void setMaximizable(bool maximizable);
    virtual bool isMaximizable() const;
    virtual void setMinimizable(bool minimizable);
    virtual void setMinimumSize(const KFSize& size);
    virtual KFSize minimumSize() const;
    virtual bool isMinimizable() const;
    virtual void close();
    // Null opens it in "mainScreen".
    virtual void openInScreen(KUScreen* screen);

    // The chrome found at construction (each may be null).
    KUView* bodyView() const { return mBodyView; }
    KUView* resizeView() const { return mResizeView; }
    KUView* contentView() const { return mContentView; }
    // A window that only shows something over the others (popups): never its screen's window,
    // so neither the fallback first responder nor the presenter of the screens opened for the
    // player. Off by default.
    void setShowsOnly(bool showsOnly) { mShowsOnly = showsOnly; }
    bool showsOnly() const { return mShowsOnly; }
    // The edges the current resize touch holds: 1 top, 2 bottom, 4 left, 8 right.
    u32 resizeEdges() const { return mResizeEdges; }

    ~KUWindow() override;

private:
    void initializeWindow();
    KFRect bodyFrameInWindow() const;
    void fitToScreen();
    u32 edgesAtLocation(KUTouch* touch) const;
    void updateTopWindow();
    void updateFocusWindow();
    void post(const char* message);

    u32 mResizeEdges;
    bool mIsTopWindow;
    bool mIsFocusWindow;
    bool mShowsOnly = false;
    KUScreen* mScreen;
    KUView* mBodyView;
    KUView* mResizeView;
    KULabel* mTitleLabel;
    KUView* mContentView;
    KUButton* mCloseButton;
    KUButton* mMinimizeButton;
    KUButton* mMaximizeButton;
    KUView* mShadowImageView;
    KUView* mSelectedShadowImageView;
    KUView* mToolbarView;
    KFRef<KUViewController> mRootViewController;
    bool mIsMovable;
    bool mIsResizable;
    bool mIsClosable;
    bool mIsMaximizable;
    bool mIsMinimizable;
    bool mIsMaximized;
    bool mIsMinimized;
    KFSize mMinimumSize;
    KFPoint mRestoreOrigin;
    KFSize mRestoreSize;
    KFString mAutosaveName;
};

// The top window of the screen, passing over windows that only show something over the others
// (setShowsOnly). Null means the screen named "mainScreen". Null when the screen has no such
// window.
KUWindow* windowForScreen(KUScreen* screen);
// The window of the first responder; without one, or outside any window, the top window of
// "mainScreen".
KUWindow* focusWindow();
// The windows of every screen, screen by screen in registry order, each back to front.
KFArray allWindows();
// Whether the player sees where the keys go: a view (or a controller's view) in an open window,
// neither it nor a view above it hidden, and no screen presented over the controllers that hold
// it (an overlay that takes no focus covers nothing). A window counts while it is open; any
// other responder (the application) is left to its owner and counts.
bool isFocusFramed(KUResponder* responder);
// The focus never rests where nobody sees it: off a responder that is not framed it goes to the
// nearest framed controller up its chain, which hands it to its top screen or to the control it
// names, else to the main screen's window and the top screen there. A control only hidden keeps
// the keys for a second of calls first (a screen switching panels hands them on itself). Whether
// it moved. The application calls it once a frame, after every screen's work.
bool keepFocusFramed();
// Closes the previous secondary window and removes "secondaryScreen", then opens the new one
// (when not null) in a new "secondaryScreen". Not retained: its owner clears it before
// releasing it.
void setSecondaryWindow(KUWindow* window);
KUWindow* secondaryWindow();

// Posted with the window as sender.
extern const char* const KFMessageWindowWillOpen;
extern const char* const KFMessageWindowDidOpen;
extern const char* const KFMessageWindowWillClose;
extern const char* const KFMessageWindowDidClose;
extern const char* const KFMessageWindowDidBecomeTopWindow;
extern const char* const KFMessageWindowDidResignTopWindow;
extern const char* const KFMessageWindowDidBecomeFocusWindow;
extern const char* const KFMessageWindowDidResignFocusWindow;
