// Presenting and dismissing view controllers as overlays.
#include "support/ViewControllerTestSupport.h"
#include "ui/KUAnimationState.h"
#include "ui/KUScrollView.h"

namespace {

class KUViewControllerPresentationTest : public ViewControllerTest {
protected:
    // A scroll view's bar pictures stay in the shared caches.
    void warm() override {
        ViewControllerTest::warm();
        KUScrollView column;
    }
    void SetUp() override {
        ViewControllerTest::SetUp();
        for (const char* name :
             {KFMessageViewControllerOverlayWillAppear, KFMessageViewControllerOverlayDidAppear,
              KFMessageViewControllerOverlayWillDisappear, KFMessageViewControllerOverlayDidDisappear}) {
            mLoggers.push_back(new MessageLogger(name, &log));
        }
    }
    void TearDown() override {
        for (MessageLogger* logger : mLoggers) {
            logger->stop();
            logger->release();
        }
        mLoggers.clear();
        ViewControllerTest::TearDown();
    }

    // A loaded controller whose log entries start from here.
    LoggingController* make(const char* name) {
        LoggingController* controller = new LoggingController(name, &log);
        controller->view();
        log.clear();
        return controller;
    }

    // Gives the controller's animator a state that moves its root view's alpha.
    static void addState(LoggingController* controller, const char* state, float alpha,
                         float duration = 0.5f) {
        KUAnimator* animator = controller->animator();
        animator->setDuration(state, duration);
        animator->setAlpha(state, controller->view(), alpha);
    }

    std::vector<std::string> log;

private:
    std::vector<MessageLogger*> mLoggers;
};

typedef std::vector<std::string> Log;

TEST_F(KUViewControllerPresentationTest, PresentingWithoutAnimationRunsEveryStepWithinTheCall) {
    LoggingController* presenter = make("P");
    LoggingController* child = make("C");
    presenter->presentViewController(child, false);
    EXPECT_EQ(log,
              Log({"C.viewWillAppear", "P.willPresent", "OverlayWillAppear", "P.secondaryWindowWillDisappear",
                   "C.secondaryWindowWillDisappear", "P.secondaryWindowDidDisappear",
                   "C.secondaryWindowDidDisappear", "C.viewDidAppear", "P.didPresent", "OverlayDidAppear"}));
    KUView* view = child->view();
    EXPECT_EQ(view->superview(), presenter->view());
    EXPECT_EQ(view->autoresizingMask(), 0x12u);
    EXPECT_EQ(view->size().width, 100.0f);
    EXPECT_EQ(view->parent(), child);
    EXPECT_EQ(child->parent(), presenter);
    EXPECT_EQ(child->parentViewController(), presenter);
    EXPECT_EQ(presenter->topChildViewController(), child);
    EXPECT_TRUE(presenter->view()->isUserInputEnabled());
    presenter->presentViewController(child, false);
    EXPECT_EQ(presenter->childViewControllers()->count(), 1u) << "already shown: nothing happens";
    log.clear();
    child->dismiss(false);
    EXPECT_EQ(log, Log({"C.viewWillDisappear", "P.willDismiss", "OverlayWillDisappear", "C.viewDidDisappear",
                        "P.didDismiss", "OverlayDidDisappear"}));
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(presenter->childViewControllers()->count(), 0u);
    child->release();
    presenter->release();
}

// The presentation view refuses input until the appear state has ended; "appearPush" is
// preferred to "appear", and "disappearPop" to "disappear" as the start pose.
TEST_F(KUViewControllerPresentationTest, AnAnimatedPresentationRefusesInputUntilTheAppearStateEnds) {
    struct Row {
        const char* what;
        bool appearPush, appear, disappearPop, disappear;
        float pose;  // alpha right after presenting
        float shown; // alpha once shown
    };
    const Row rows[] = {
        {"all four states", true, true, true, true, 0.0f, 0.9f},
        {"no push or pop states", false, true, false, true, 0.1f, 0.2f},
        {"no states", false, false, false, false, 1.0f, 1.0f},
    };
    for (const Row& row : rows) {
        LoggingController* presenter = make("P");
        LoggingController* child = make("C");
        if (row.appearPush)
            addState(child, "appearPush", 0.9f);
        if (row.appear)
            addState(child, "appear", 0.2f);
        if (row.disappearPop)
            addState(child, "disappearPop", 0.0f);
        if (row.disappear)
            addState(child, "disappear", 0.1f);
        presenter->presentViewController(child, true);
        EXPECT_EQ(child->view()->alpha(), row.pose) << row.what;
        EXPECT_FALSE(presenter->view()->isUserInputEnabled()) << row.what;
        EXPECT_NE(std::find(log.begin(), log.end(), "C.viewWillAppear(animated)"), log.end()) << row.what;
        int updates = 0;
        while (!presenter->view()->isUserInputEnabled() && updates < 10) {
            presenter->update(0.25f);
            updates++;
        }
        EXPECT_EQ(updates, row.appear ? 3 : 1) << row.what << ": the update after the end completes it";
        EXPECT_EQ(child->view()->alpha(), row.shown) << row.what;
        EXPECT_EQ(log.back(), "OverlayDidAppear") << row.what;
        EXPECT_NE(std::find(log.begin(), log.end(), "C.viewDidAppear(animated)"), log.end()) << row.what;
        presenter->dismissViewController(child, false);
        child->release();
        presenter->release();
    }
}

TEST_F(KUViewControllerPresentationTest, AnAnimatedDismissalEndsWhenTheDisappearStateHasEnded) {
    LoggingController* presenter = make("P");
    LoggingController* child = make("C");
    addState(child, "disappearPush", 0.0f, 0.25f);
    presenter->presentViewController(child, false);
    log.clear();
    presenter->dismissViewController(child, true);
    EXPECT_EQ(log, Log({"C.viewWillDisappear(animated)", "P.willDismiss(animated)", "OverlayWillDisappear"}));
    EXPECT_FALSE(presenter->view()->isUserInputEnabled());
    presenter->update(0.25f);
    presenter->update(0.25f);
    EXPECT_EQ(log.back(), "OverlayDidDisappear");
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_TRUE(presenter->view()->isUserInputEnabled());
    EXPECT_EQ(child->view()->alpha(), 0.0f);
    child->release();
    presenter->release();
}

// Dismissed while it still appears, the overlay completes both transitions.
TEST_F(KUViewControllerPresentationTest, ADismissalBegunDuringTheAppearStateCompletes) {
    LoggingController* presenter = make("P");
    LoggingController* child = make("C");
    addState(child, "appear", 0.5f, 0.5f);
    addState(child, "disappear", 0.0f, 0.75f);
    presenter->presentViewController(child, true);
    presenter->update(0.25f);
    presenter->dismissViewController(child, true);
    for (int i = 0; i < 8; i++) {
        presenter->update(0.25f);
    }
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_EQ(child->view()->superview(), nullptr);
    EXPECT_TRUE(presenter->view()->isUserInputEnabled());
    EXPECT_EQ(log.back(), "OverlayDidDisappear");
    child->release();
    presenter->release();
}

TEST_F(KUViewControllerPresentationTest, DismissingTheFirstResponderHandsTheStatusBack) {
    struct Row {
        const char* what;
        int children;
        int dismissed;     // index of the child dismissed
        int expectedOwner; // -1: the presenter, else a child's index
    };
    const Row rows[] = {
        {"the only child", 1, 0, -1},
        {"the later of two", 2, 1, 0},
    };
    for (const Row& row : rows) {
        LoggingController* presenter = make("P");
        ASSERT_TRUE(makeFirstResponder(presenter)) << row.what;
        std::vector<LoggingController*> children;
        for (int i = 0; i < row.children; i++) {
            children.push_back(make(i ? "B" : "A"));
            presenter->presentViewController(children.back(), false);
            EXPECT_EQ(firstResponder(), children.back()) << row.what << ": a new overlay takes the status";
        }
        presenter->dismissViewController(children[row.dismissed], false);
        KUResponder* expected =
            row.expectedOwner < 0 ? static_cast<KUResponder*>(presenter) : children[row.expectedOwner];
        EXPECT_EQ(firstResponder(), expected) << row.what;
        makeFirstResponder(nullptr);
        for (LoggingController* child : children) {
            child->release();
        }
        presenter->release();
    }
}

// A screen that puts the focus on its first control whenever it is asked to take it, as a
// screen opening does.
class FirstControlController : public KUViewController {
public:
    bool becomeFirstResponder() override {
        makeFirstResponder(first);
        return false;
    }
    KUView* first = nullptr;
};

// A screen (taken over) whose one column scrolls: a control at its top and one far down, the
// opener, which the column is scrolled to show.
struct ColumnScreen {
    explicit ColumnScreen(KUViewController* controller) : screen(controller) {
        root = new KUView(0, 0, 100, 100);
        column = new KUScrollView(0, 0, 100, 50);
        column->setContentSize(100, 200);
        top = new KUView(0, 0, 100, 20);
        opener = new KUView(0, 150, 100, 20);
        top->setAcceptsFirstResponder(true);
        opener->setAcceptsFirstResponder(true);
        column->addSubview(top);
        column->addSubview(opener);
        root->addSubview(column);
        screen->setView(root);
        column->setContentOffset(0, 120);
    }
    ColumnScreen(const ColumnScreen&) = delete;
    ColumnScreen& operator=(const ColumnScreen&) = delete;
    ~ColumnScreen() {
        for (KUView* view : {top, opener, static_cast<KUView*>(column), root})
            view->release();
        screen->release();
    }

    KUViewController* screen;
    KUView* root;
    KUScrollView* column;
    KUView* top;
    KUView* opener;
};

// The control that opened an overlay takes the focus back when the overlay goes, and the column
// it stands in scrolls to show it whole (it was scrolled away meanwhile); only when that control
// can no longer take the focus does the screen choose afresh.
TEST_F(KUViewControllerPresentationTest, TheControlThatOpenedAnOverlayTakesTheFocusBackInSight) {
    const struct {
        const char* what;
        bool openerHidden;
        bool openerHasFocus;
    } rows[] = {{"the opener still there", false, true}, {"the opener hidden meanwhile", true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FirstControlController* screen = new FirstControlController();
        ColumnScreen shown(screen);
        KUScrollView* column = shown.column;
        KUView* top = shown.top;
        KUView* opener = shown.opener;
        screen->first = top;
        ASSERT_TRUE(makeFirstResponder(opener));
        LoggingController* overlay = make("O");
        screen->presentViewController(overlay, false);
        ASSERT_EQ(firstResponder(), overlay);
        column->setContentOffset(0, 0);
        opener->setHidden(row.openerHidden);
        screen->dismissViewController(overlay, false);
        for (int i = 0; i < 45; i++)
            column->update(1.0f / 60.0f);
        EXPECT_EQ(firstResponder(), row.openerHasFocus ? static_cast<KUResponder*>(opener) : top);
        if (row.openerHasFocus)
            EXPECT_FLOAT_EQ(column->contentOffset().y, 120.0f) << "the opener's bottom at the column's";
        makeFirstResponder(nullptr);
        overlay->release();
    }
}

// Every way the focus comes back to a shown screen follows one rule: the control that had it
// last takes it back and its column scrolls to show it whole, whether an overlay went, the
// screen was handed the focus again, or the control came back from hiding after its overlay
// went. The screen chooses as screens do (its own memory, then its first control).
TEST_F(KUViewControllerPresentationTest, EveryWayTheFocusComesBackShowsTheControlWhole) {
    enum class Way { OverlayGoes, ScreenTakesTheFocusAgain, OpenerShownAgainAfterItsOverlayWent };
    const struct {
        const char* what;
        Way way;
    } rows[] = {
        {"an overlay goes", Way::OverlayGoes},
        {"the screen takes the focus again", Way::ScreenTakesTheFocusAgain},
        {"the opener comes back after its overlay went", Way::OpenerShownAgainAfterItsOverlayWent},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        KUViewController* screen = new KUViewController();
        ColumnScreen shown(screen);
        KUScrollView* column = shown.column;
        KUView* opener = shown.opener;
        screen->viewWillAppear(false);
        screen->viewDidAppear(false);
        ASSERT_TRUE(makeFirstResponder(opener));
        LoggingController* overlay = make("O");
        if (row.way == Way::ScreenTakesTheFocusAgain) {
            makeFirstResponder(nullptr);
            column->setContentOffset(0, 0);
            makeFirstResponder(screen);
        } else {
            screen->presentViewController(overlay, false);
            ASSERT_EQ(firstResponder(), overlay);
            column->setContentOffset(0, 0);
            opener->setHidden(row.way == Way::OpenerShownAgainAfterItsOverlayWent);
            screen->dismissViewController(overlay, false);
            opener->setHidden(false);
        }
        for (int i = 0; i < 45; i++) {
            screen->update(1.0f / 60.0f);
            column->update(1.0f / 60.0f);
        }
        EXPECT_EQ(firstResponder(), opener);
        EXPECT_FLOAT_EQ(column->contentOffset().y, 120.0f) << "the opener's bottom at the column's";
        makeFirstResponder(nullptr);
        screen->viewWillDisappear(false);
        screen->viewDidDisappear(false);
        overlay->release();
    }
}

TEST_F(KUViewControllerPresentationTest, WithoutASecondaryWindowPresentingTellsEveryControllerItIsGone) {
    LoggingController* presenter = make("P");
    LoggingController* first = make("A");
    LoggingController* second = make("B");
    presenter->presentViewController(first, false);
    log.clear();
    presenter->presentViewController(second, false);
    Log hooks;
    for (const std::string& entry : log) {
        if (entry.find("secondaryWindow") != std::string::npos) {
            hooks.push_back(entry);
        }
    }
    EXPECT_EQ(hooks, Log({"P.secondaryWindowWillDisappear", "A.secondaryWindowWillDisappear",
                          "B.secondaryWindowWillDisappear", "P.secondaryWindowDidDisappear",
                          "A.secondaryWindowDidDisappear", "B.secondaryWindowDidDisappear"}));
    first->release();
    second->release();
    presenter->release();
}

// A presenter that goes away while its overlay still appears stops listening to the overlay's
// animator, so finishing the appear state later tells nobody that is gone.
TEST_F(KUViewControllerPresentationTest, AFreedPresenterIsNeverToldLater) {
    LoggingController* presenter = make("P");
    LoggingController* child = make("C");
    addState(child, "appear", 0.5f, 0.25f);
    presenter->presentViewController(child, true);
    presenter->release();
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_EQ(child->view()->superview(), nullptr);
    for (int i = 0; i < 3; i++) {
        child->update(0.25f);
    }
    EXPECT_EQ(child->view()->alpha(), 0.5f);
    child->release();
}

TEST_F(KUViewControllerPresentationTest, NothingIsPresentedWithoutAPresentationView) {
    LoggingController* presenter = new LoggingController("P", &log);
    LoggingController* child = make("C");
    EXPECT_EQ(presenter->presentationView(), nullptr) << "no view yet, and none is loaded for it";
    presenter->presentViewController(child, false);
    EXPECT_EQ(child->parentViewController(), nullptr);
    presenter->presentViewController(nullptr, false);
    KUView elsewhere(0, 0, 300, 200);
    elsewhere.setContentSize(300, 200);
    presenter->setPresentationView(&elsewhere);
    presenter->presentViewController(child, false);
    EXPECT_EQ(child->view()->superview(), &elsewhere);
    EXPECT_EQ(child->view()->size().width, 300.0f);
    EXPECT_EQ(child->presentationView(), &elsewhere) << "found up the chain of presenters";
    presenter->dismissAllViewControllers(false);
    EXPECT_EQ(elsewhere.subviews().count(), 0u);
    child->release();
    presenter->release();
}

// The overlays take a screen change first and play their pose for it at once; the controller
// that hears the change plays none itself.
TEST_F(KUViewControllerPresentationTest, ScreenChangesPlayTheOverlaysPoses) {
    LoggingController* presenter = make("P");
    LoggingController* child = make("C");
    addState(presenter, "dualScreen", 0.25f);
    addState(child, "dualScreen", 0.5f);
    addState(child, "singleScreen", 0.75f);
    addState(child, "secondaryWindowAppear", 0.0f, 0.0f);
    presenter->presentViewController(child, false);
    KUScreen* screen = screenNamed("secondaryScreen");
    presenter->willEnterDualScreen(screen);
    presenter->didEnterDualScreen(screen);
    EXPECT_EQ(child->view()->alpha(), 0.0f) << "\"dualScreen\", then the secondary-window pose";
    EXPECT_EQ(presenter->view()->alpha(), 1.0f);
    presenter->willEnterSingleScreen(screen);
    presenter->didEnterSingleScreen(screen);
    EXPECT_EQ(child->view()->alpha(), 0.75f);
    EXPECT_EQ(presenter->view()->alpha(), 1.0f);
    presenter->dismissAllViewControllers(false);
    child->release();
    presenter->release();
}

class LockedController : public LoggingController {
public:
    using LoggingController::LoggingController;
    bool canToggleSecondaryScreen() override { return false; }
};

TEST_F(KUViewControllerPresentationTest, AnOverlayMayForbidTogglingTheSecondScreen) {
    LoggingController* presenter = make("P");
    LockedController* locked = new LockedController("L", &log);
    EXPECT_TRUE(presenter->canToggleSecondaryScreen());
    presenter->presentViewController(locked, false);
    EXPECT_FALSE(presenter->canToggleSecondaryScreen());
    presenter->dismissViewController(locked, false);
    EXPECT_TRUE(presenter->canToggleSecondaryScreen());
    locked->release();
    presenter->release();
}

} // namespace

// Overlays stacked one over another: while an opaque one settled over the whole presentation
// view covers those presented before it, they are hidden (a stack draws what its top draws);
// a see-through or smaller one hides nothing; what was hidden shows again as soon as the one
// over it starts to leave, and a view hidden by its own controller stays hidden.
TEST_F(KUViewControllerPresentationTest, OverlaysWhollyCoveredByAnOpaqueOneAboveAreNotDrawn) {
    struct Row {
        const char* what;
        float topAlpha;
        float topBackground;
        float topWidth;
        bool coversBelow;
    };
    const Row rows[] = {
        {"an opaque overlay over the whole view", 1.0f, 1.0f, 100.0f, true},
        {"a see-through background", 1.0f, 0.5f, 100.0f, false},
        {"a fading overlay", 0.5f, 1.0f, 100.0f, false},
        {"a narrower overlay", 1.0f, 1.0f, 60.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LoggingController* presenter = make("P");
        LoggingController* first = make("A");
        LoggingController* second = make("B");
        LoggingController* top = make("C");
        addState(top, "disappear", 0.0f, 0.5f);
        presenter->presentViewController(first, false);
        presenter->presentViewController(second, false);
        second->view()->setHidden(true);
        presenter->presentViewController(top, false);
        top->view()->setBackgroundColor(0, 0, 0, row.topBackground);
        top->view()->setAlpha(row.topAlpha);
        top->view()->setSize(row.topWidth, top->view()->size().height);
        presenter->update(0.1f);
        EXPECT_EQ(first->view()->isHidden(), row.coversBelow);
        EXPECT_TRUE(second->view()->isHidden()) << "hidden by its own controller";
        EXPECT_FALSE(top->view()->isHidden());
        presenter->dismissViewController(top, true);
        EXPECT_FALSE(first->view()->isHidden()) << "shown before the top starts to uncover it";
        EXPECT_TRUE(second->view()->isHidden()) << "hidden by its own controller";
        presenter->update(0.1f);
        EXPECT_FALSE(first->view()->isHidden()) << "the leaving overlay covers nothing";
        presenter->dismissAllViewControllers(false);
        for (LoggingController* controller : {top, second, first, presenter})
            controller->release();
    }
}
