#pragma once
// KUViewController: the base of every screen (menus, the game on a map, battles, overlays,
// splash screens, the navigation and popover controllers). It owns one root view, loaded on
// first request from an interface file together with an animator; it sits in the responder
// chain between its root view and whatever contains it; it hears the lifecycle callbacks from
// whoever shows it and announces appearing and disappearing through the message dispatcher;
// and it presents other controllers over itself as overlays, with their "appear" and
// "disappear" states, steps its animator and its overlays every frame.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "foundation/KFTask.h"
#include "ui/KUAnimatorListener.h"
#include "ui/KUResponder.h"

class KUAnimator;
class KUNavigationController;
class KUPopoverController;
class KUScreen;
class KUView;
class KUWindow;

class KUViewController : public KUResponder, public KUAnimatorListener {
public:
    // Loads the controller's interface file and builds its view and animator: in the
    // foreground on the calling thread, or on a worker thread of its own; the results are
    // installed on the main thread when the task completes.
    class LoadTask : public KFTask {
    public:
        // Retains the controller.
        explicit LoadTask(KUViewController* viewController);

        KFString className() const override;
        void willRun() override;
        void run() override;
        void didSucceed() override;
        void didFail() override;

        ~LoadTask() override;

    private:
        void readInterfaceFile();
        void install();

        KFRef<KUViewController> mViewController;
        KFRef<KUView> mView;
        KFRef<KUAnimator> mAnimator;
        // Taken on the starting thread, with storage of their own: string reference counts
        // are not atomic, so the worker must not share the controller's.
        KFString mInterfaceName;
        bool mUsesInterfaceCache;
        // The named file is there (or was found) but gave no view.
        bool mInterfaceFileFailed;
        // The name is a resource's that the lookup did not find.
        bool mInterfaceResourceMissing;
    };

    KUViewController();
    // "Textbox" loads "Textbox.kinterface" from the resources; a name with an extension is used
    // as it is.
    explicit KUViewController(const KFString& interfaceFile);
    KUViewController(const KUViewController&) = delete;
    KUViewController& operator=(const KUViewController&) = delete;

    // KFObject.
    // "KUViewController(address)->objectID of the view", or "null" without a view.
    KFString name() const override;
    void setTag(s32 tag) override;
    s32 tag() const override;
    // Remembers the view that takes first-responder status while the controller is shown.
    void handleMessage(s32 tag, KFObject* sender, const KFString& name) override;
    // "view" and "animator" install a new view and animator; no hook runs, no state plays.
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    // KUResponder.
    // Hands the status on to the newest overlay, the view that had focus last time, or the
    // view's first focusable view; false when it did.
    bool becomeFirstResponder() override;
    bool inheritedOptionA() const override;
    bool inheritedOptionB() const override;
    bool acceptsFirstResponder() const override;

    // The interface file and the view.
    // Another name unloads the view; the next call to view loads the new file.
    virtual void setInterfaceName(const KFString& name);
    virtual KFString interfaceName() const;
    virtual void setUsesInterfaceCache(bool uses);
    virtual KFString title() const;
    // Loads the view when there is none (waiting for a background load to end); never null.
    virtual KUView* view();
    // The resource an interface name reads ("Textbox" is "Textbox.kinterface"; a name with an
    // extension or an absolute path as it is); null for no name or no such resource.
    static KFString pathOfInterface(const KFString& interfaceName);
    // True once a load found the interface file there, or found it earlier as a resource, but
    // got no view from it (unreadable, damaged, gone, a link that leads nowhere): the view is
    // then only the plain stand-in, the load has reported the file to the file system's
    // listeners, and the screen is not shown (presentViewController refuses it). The file's
    // path in interfaceFilePath.
    virtual bool interfaceFileFailed() const;
    virtual KFString interfaceFilePath() const;
    virtual bool isViewLoaded() const;
    // Starts loading unless the view exists or a load runs.
    virtual void loadViewAsync(bool inBackground);
    // The controller steps into the responder chain above the view; null unloads.
    virtual void setView(KUView* view);
    // Loads the view first when there is no animator yet.
    virtual KUAnimator* animator();
    virtual void setAnimator(KUAnimator* animator);

    // 1. Hooks and options.
    // Called when the interface file gave no view; an override builds one and calls setView.
    virtual void loadView();
    virtual void setInheritedOptionA(bool option);
    virtual void setInheritedOptionB(bool option);
    // False when one of the presented overlays says so.
    virtual bool canToggleSecondaryScreen();
    // The root view's first focusable view; null without a view.
    virtual KUResponder* initialFirstResponder();

    // 2. Presenting overlays over this controller.
    virtual void presentViewController(KUViewController* child, bool animated);
    virtual void dismissViewController(KUViewController* child, bool animated);
    virtual void dismissAllViewControllers(bool animated);
    // Leaves whatever shows this controller: its presenter, its popover, or the navigation
    // stack it tops (a controller below the top stays).
    virtual void dismiss(bool animated);
    // Completes a presentation or dismissal when the overlay's state has ended.
    void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                KFObject* userInfo) override;

    // 3. Loading and appearing hooks.
    virtual void interfaceWillLoad();
    // On the load task's thread, with the view built from the file.
    virtual void interfaceDidLoad(KUView* view);
    virtual void viewWillLoad();
    virtual void viewDidLoad();
    virtual void viewWillUnload();
    virtual void viewDidUnload();
    virtual void viewWillAppear(bool animated);
    // Starts remembering focus changes inside the view.
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    virtual void willPresentViewController(KUViewController* child, bool animated);
    virtual void didPresentViewController(KUViewController* child, bool animated);
    virtual void willDismissViewController(KUViewController* child, bool animated);
    virtual void didDismissViewController(KUViewController* child, bool animated);

    // 4. The second screen. Each passes the call on to the overlays first.
    virtual void secondaryWindowWillAppear(KUWindow* window, bool animated);
    virtual void secondaryWindowDidAppear(KUWindow* window, bool animated);
    virtual void secondaryWindowWillDisappear(KUWindow* window, bool animated);
    virtual void secondaryWindowDidDisappear(KUWindow* window, bool animated);
    virtual void willEnterDualScreen(KUScreen* screen);
    virtual void didEnterDualScreen(KUScreen* screen);
    virtual void willEnterSingleScreen(KUScreen* screen);
    virtual void didEnterSingleScreen(KUScreen* screen);

    // 5. The frame's work: the animator, then the overlays in order.
    virtual void update(float elapsed);
    virtual void draw();

    // Relatives.
    virtual KUViewController* parentViewController() const;
    virtual KUNavigationController* navigationController() const;
    virtual KUPopoverController* popoverController() const;
    // Set by the navigation controller whose stack holds this controller and by the popover that
    // shows it; neither is retained.
    void setNavigationController(KUNavigationController* navigationController);
    void setPopoverController(KUPopoverController* popoverController);
    // Created empty on first use; presentation order.
    virtual KFArray* childViewControllers();
    virtual KUViewController* topChildViewController() const;
    // The view the overlays go into: set here, else one set up the chain of presenters,
    // navigation controllers and popovers, else the topmost one's window or root view. Not
    // retained.
    virtual void setPresentationView(KUView* view);
    virtual KUView* presentationView() const;

    // Dismisses the overlays without animation and unloads the view.
    ~KUViewController() override;

private:
    void initialize();
    void rememberFocusedView();
    void finishPresentation(KUViewController* child, bool animated);
    void finishDismissal(KUViewController* child, bool animated);
    void playOnChild(KUViewController* child, const char* state, const char* fallback, bool animated);
    void stopChildTransition(KUViewController* child);
    KUView* focusedViewInside() const;
    void rememberFocus(KUView* view);
    bool returnFocus(KUView* opener);
    void holdFocusReturn(KUView* opener);
    void returnHeldFocus();
    bool coversItsContainer(KUViewController* child) const;
    void hideChildrenUnderCover();
    void showChild(KUViewController* child);

    KFString mInterfaceName;
    bool mUsesInterfaceCache;
    bool mInterfaceFileFailed;
    KFRef<KUView> mView;
    KFString mTitle;
    KFRef<KUAnimator> mAnimator;
    KUViewController* mParentViewController;
    KUNavigationController* mNavigationController;
    KUPopoverController* mPopoverController;
    KUView* mPresentationView;
    KFRef<KFArray> mChildViewControllers;
    // The control of this controller's own view (never an overlay's) that had the focus last:
    // the one it goes back to when an overlay goes or the controller takes the focus again.
    KFRef<KUView> mLastFocused;
    // An opener that could not take the focus back when its overlay went (its panel still
    // hidden, coming back), and the responder the focus went to instead, known by address
    // alone.
    KFRef<KUView> mHeldFocusReturn;
    const void* mFocusHeldBy;
    // The overlays whose appear state still runs; a dismissal completes their appearing first.
    KFRef<KFSet> mAppearingChildren;
    // The overlays whose disappear state still runs: presenting one again lets it finish
    // leaving first, dismissing it again does not start it over.
    KFRef<KFSet> mDisappearingChildren;

    bool mInheritedOptionA;
    bool mInheritedOptionB;
    LoadTask* mLoadTask;
    u32 mTag;
    // Set while the destructor dismisses the overlays: first-responder status is not handed to
    // a controller that is going away.
    bool mTearingDown;
    // Set on an overlay whose view its presenter hid while a later overlay covered it whole.
    bool mHiddenUnderCover;
};

// Posted by the lifecycle hooks, with the controller as sender.
extern const char* const KFMessageViewControllerWillAppear;
extern const char* const KFMessageViewControllerDidAppear;
extern const char* const KFMessageViewControllerWillDisappear;
extern const char* const KFMessageViewControllerDidDisappear;
// Posted while an overlay is presented and dismissed, with the overlay as sender.
extern const char* const KFMessageViewControllerOverlayWillAppear;
extern const char* const KFMessageViewControllerOverlayDidAppear;
extern const char* const KFMessageViewControllerOverlayWillDisappear;
extern const char* const KFMessageViewControllerOverlayDidDisappear;
