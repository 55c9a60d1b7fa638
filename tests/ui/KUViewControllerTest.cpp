#include "ui/KUViewController.h"

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"

#include "support/FileTestSupport.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/KUAnimationState.h"

namespace {

class KUViewControllerTest : public ViewControllerTest {};

// Counts the load and unload hooks.
class CountingController : public KUViewController {
public:
    using KUViewController::KUViewController;
    void viewDidLoad() override { loads++; }
    void viewWillUnload() override { willUnloads++; }
    void viewDidUnload() override { didUnloads++; }
    int loads = 0;
    int willUnloads = 0;
    int didUnloads = 0;
};

TEST_F(KUViewControllerTest, AnInterfaceNameLoadsItsFileAndThePlatformState) {
    for (const char* name : {"Textbox", "Textbox.kinterface"}) {
        CountingController controller{KFString(name)};
        KUView* view = controller.view();
        EXPECT_EQ(textOf(view->name()), "textbox") << name;
        EXPECT_EQ(view->subviews().count(), 2u) << name;
        EXPECT_EQ(view->parent(), &controller) << name;
        EXPECT_EQ(view->alpha(), 0.75f) << name << ": the \"iOS\" state is applied at load";
        EXPECT_EQ(view->origin().x, 0.0f) << name << ": other platforms' states are not";
        EXPECT_TRUE(controller.animator()->hasState("appear")) << name;
        EXPECT_EQ(controller.animator()->view(), view) << name;
        EXPECT_EQ(controller.loads, 1) << name;
    }
}

TEST_F(KUViewControllerTest, WithoutAFileTheControllerGetsAPlainViewAndAnEmptyAnimator) {
    for (const char* name : {"", "Missing"}) {
        CountingController controller{KFString(name)};
        KUView* view = controller.view();
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(view->size().width, 32.0f) << name;
        EXPECT_EQ(view->size().height, 32.0f) << name;
        EXPECT_EQ(textOf(view->className()), "KUView") << name;
        ASSERT_NE(controller.animator(), nullptr) << name;
        KFDictionary archive = controller.animator()->stateDictionary();
        EXPECT_EQ(static_cast<KFDictionary*>(archive.objectForKey("states"))->count(), 0u) << name;
        EXPECT_EQ(controller.loads, 1) << name;
    }
}

// A file that is there but gives no view leaves only the plain stand-in: the controller says
// so, so that whoever shows it can refuse an empty screen. A missing file is no failure (the
// controller may build its view in code), and neither is a file that loads.
TEST_F(KUViewControllerTest, AnInterfaceFileThatIsThereButGivesNoViewIsAFailure) {
    TemporaryFolder folder;
    struct Row {
        const char* name;
        std::string path;
        bool fails;
    };
    const Row rows[] = {
        {"loads", "Textbox", false},
        {"none", "", false},
        {"missing", folder.file("Missing.kinterface"), false},
        {"empty", folder.write("Empty.kinterface", ""), true},
        {"noise", folder.write("Noise.kinterface", "\x01\x7f garbage \xff"), true},
        {"cut", folder.write("Cut.kinterface", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>view</key>"),
         true},
        {"no view", folder.write("NoView.kinterface", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>"),
         true},
        {"folder", folder.makeFolder("Folder.kinterface"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CountingController controller{KFString(row.path.c_str())};
        // The cache would keep what the temporary files gave beyond the test.
        controller.setUsesInterfaceCache(false);
        ASSERT_NE(controller.view(), nullptr);
        EXPECT_EQ(controller.interfaceFileFailed(), row.fails);
        if (row.fails) {
            EXPECT_EQ(textOf(controller.interfaceFilePath()), row.path);
        }
    }
}

// A resource the game names is one it ships: a link that leads nowhere, a file found by the
// lookup and gone when read, or a name the lookup does not find at all, leaves only the plain
// stand-in. Each is a failure (the load tells the file system's listeners), and the screen is
// not presented: the presenter goes on as it was.
TEST_F(KUViewControllerTest, AResourceInterfaceGoneOrLoopingIsAFailureAndIsNotPresented) {
    TemporaryFolder folder;
    const std::string plain = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>view</key><dict>"
                              "<key>class</key><string>KUView</string></dict></dict></plist>";
    folder.write("Whole.kinterface", plain);
    folder.write("Gone.kinterface", plain);
    ASSERT_EQ(symlink("Loop.kinterface", folder.file("Loop.kinterface").c_str()), 0);
    // The fixture puts the search paths back after the test.
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    environment->addSearchPath(KFString(folder.path().c_str()));
    // Found by the lookup, then removed before the read.
    KFString found = environment->pathForResource("Gone.kinterface");
    ASSERT_EQ(textOf(found), folder.file("Gone.kinterface"));
    ASSERT_EQ(unlink(folder.file("Gone.kinterface").c_str()), 0);
    struct Row {
        const char* name;
        bool fails;
    };
    const Row rows[] = {{"Whole", false}, {"Gone", true}, {"Loop", true}, {"NoSuchScreen", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KUViewController host;
        KUView* root = new KUView(0, 0, 240, 160);
        host.setView(root);
        root->release();
        CountingController* screen = new CountingController(KFString(row.name));
        screen->setUsesInterfaceCache(false);
        // A screen that loads is shown as ever (the tests of presenting show it); one that failed
        // is refused.
        if (row.fails)
            host.presentViewController(screen, false);
        else
            screen->view();
        EXPECT_EQ(screen->interfaceFileFailed(), row.fails);
        EXPECT_EQ(screen->parentViewController(), nullptr);
        EXPECT_EQ(root->subviews().count(), 0u);
        screen->release();
    }
}

TEST_F(KUViewControllerTest, AskingForTheViewTwiceLoadsOnce) {
    CountingController controller("Textbox");
    KUView* first = controller.view();
    EXPECT_EQ(controller.view(), first);
    EXPECT_EQ(controller.loads, 1);
    EXPECT_TRUE(controller.isViewLoaded());
}

TEST_F(KUViewControllerTest, ABackgroundLoadIsSteppedToItsEndByView) {
    CountingController* controller = new CountingController("Textbox");
    controller->loadViewAsync(true);
    controller->loadViewAsync(true);
    KUView* view = controller->view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view->name()), "textbox");
    EXPECT_EQ(view->alpha(), 0.75f);
    EXPECT_EQ(controller->loads, 1);
    EXPECT_TRUE(runtime_test_detail::settleWorkers());
    controller->release();
}

TEST_F(KUViewControllerTest, ANewInterfaceNameUnloadsAndTheNextViewLoadsTheNewFile) {
    CountingController controller("Textbox");
    controller.view();
    controller.setInterfaceName("Textbox");
    EXPECT_EQ(controller.willUnloads, 0);
    EXPECT_TRUE(controller.isViewLoaded());
    controller.setInterfaceName("Menu");
    EXPECT_EQ(controller.willUnloads, 1);
    EXPECT_EQ(controller.didUnloads, 1);
    EXPECT_FALSE(controller.isViewLoaded());
    EXPECT_EQ(textOf(controller.view()->name()), "menu");
    EXPECT_FALSE(controller.animator()->hasState("appear")) << "the new file has no animator";
    EXPECT_EQ(controller.loads, 2);
}

// The animator stays, but a state that ran on the old view stops with it: nothing writes to
// the freed tree.
TEST_F(KUViewControllerTest, UnloadingStopsTheStatesRunningOnTheOldView) {
    KUViewController controller("Textbox");
    KUAnimator* animator = controller.animator();
    controller.view()->setOrigin(0, 300);
    animator->animateToState("appear");
    animator->update(0.25f);
    EXPECT_TRUE(animator->isAnimating());
    controller.setInterfaceName("Menu");
    EXPECT_EQ(controller.animator(), animator) << "until the next load";
    EXPECT_FALSE(animator->isAnimating());
    EXPECT_EQ(animator->view(), nullptr);
    animator->update(0.25f);
}

TEST_F(KUViewControllerTest, FocusReturnsToTheViewThatHadItLastTime) {
    KUViewController* controller = new KUViewController("Textbox");
    KUView* text = controller->view()->viewWithObjectID("textboxText");
    KUView* button = controller->view()->viewWithObjectID("textboxButton");
    text->setAcceptsFirstResponder(true);
    button->setAcceptsFirstResponder(true);
    // The controller hands the status on, so the call reports that it kept none itself.
    EXPECT_FALSE(makeFirstResponder(controller));
    EXPECT_EQ(firstResponder(), text) << "the first focusable view at first";
    controller->viewDidAppear(false);
    makeFirstResponder(button);
    controller->viewWillDisappear(false);
    makeFirstResponder(nullptr);
    makeFirstResponder(text);
    makeFirstResponder(nullptr);
    EXPECT_EQ(firstResponder(), nullptr);
    makeFirstResponder(controller);
    EXPECT_EQ(firstResponder(), button);
    makeFirstResponder(nullptr);
    controller->release();
}

TEST_F(KUViewControllerTest, TheLifecycleHooksPostTheirMessages) {
    std::vector<std::string> log;
    MessageLogger willAppear(KFMessageViewControllerWillAppear, &log);
    MessageLogger didAppear(KFMessageViewControllerDidAppear, &log);
    MessageLogger willDisappear(KFMessageViewControllerWillDisappear, &log);
    MessageLogger didDisappear(KFMessageViewControllerDidDisappear, &log);
    KUViewController* controller = new KUViewController();
    KFMessageDispatcher* dispatcher = KFMessageDispatcher::sharedDispatcher();
    controller->viewWillAppear(false);
    controller->viewDidAppear(false);
    EXPECT_EQ(dispatcher->registrationCount(controller), 1u) << "listens for focus changes while shown";
    controller->viewWillDisappear(false);
    EXPECT_EQ(dispatcher->registrationCount(controller), 0u);
    controller->viewDidDisappear(false);
    EXPECT_EQ(log, std::vector<std::string>({"WillAppear", "DidAppear", "WillDisappear", "DidDisappear"}));
    controller->release();
    for (MessageLogger* logger : {&willAppear, &didAppear, &willDisappear, &didDisappear}) {
        logger->stop();
    }
}

TEST_F(KUViewControllerTest, TheArchiveHoldsTheViewAndTheAnimator) {
    KUViewController source("Textbox");
    source.view();
    KFDictionary archive = source.stateDictionary();
    CountingController copy;
    copy.restoreState(&archive);
    EXPECT_EQ(copy.loads, 0) << "restoring calls no hook";
    ASSERT_TRUE(copy.isViewLoaded());
    EXPECT_EQ(textOf(copy.view()->name()), "textbox");
    EXPECT_TRUE(copy.animator()->hasState("appear"));
    KFDictionary viewState;
    KFDictionary unknownClass;
    viewState.setStringForKey("KUNothingLikeThis", KFString("class"));
    unknownClass.setObjectForKey(&viewState, KFString("view"));
    copy.restoreState(&unknownClass);
    EXPECT_EQ(copy.view()->size().width, 32.0f);
}

} // namespace
