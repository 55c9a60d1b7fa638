// The menus' state keepers, through the listener every test program installs: each test of a
// pair finds no text box of the shared queue waiting, then leaves one box up on a host it still
// holds as it ends and another box waiting behind it, as a test whose scripts opened two boxes
// over a screen that outlives it (the shared game screen) and that ended before either was read.
// The programs run shuffled, so either may run second; it would find the first one's box still
// waiting, to come up over its own screen once its first box is read, had the listener not
// emptied the queue.
#include <gtest/gtest.h>

#include "foundation/KFEnvironment.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/menus/TextboxQueue.h"
#include "support/OverlayTestSupport.h"

using namespace overlaytest;

namespace {

// The host the test of the pair that ran last still holds, with its box up.
HostController* gHeldHost = nullptr;

class TextboxQueueKeeperTest : public OverlayTest {
protected:
    // The pair's host goes with the suite, so no later suite finds it standing.
    static void TearDownTestSuite() {
        if (gHeldHost)
            gHeldHost->release();
        gHeldHost = nullptr;
    }

    static TextboxOverlayViewController* newTextbox() {
        KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString("Textbox.kinterface"));
        return new TextboxOverlayViewController(path);
    }

    static void findNoBoxWaitingAndLeaveTwo(const char* leftBy) {
        TextboxQueue* queue = TextboxQueue::sharedQueue();
        EXPECT_EQ(queue->waitingCount(), 0u) << "the other test's box still waits";
        if (gHeldHost)
            gHeldHost->release();
        gHeldHost = new HostController();
        gHeldHost->setPresentationView(gHeldHost->view());
        KFArray pages;
        pages.addObject(KFString(leftBy));
        for (int i = 0; i < 2; i++) {
            TextboxOverlayViewController* box = newTextbox();
            ASSERT_NE(box->textboxLabel(), nullptr);
            EXPECT_TRUE(queue->showTextbox(box, pages, gHeldHost));
            box->release();
        }
        EXPECT_EQ(gHeldHost->childViewControllers()->count(), 1u) << "the first box up, the second waiting";
        EXPECT_EQ(queue->waitingCount(), 1u);
    }
};

} // namespace

TEST_F(TextboxQueueKeeperTest, OneTestOfThePairLeavesABoxUpOnAHostItHoldsAndOneWaiting) {
    findNoBoxWaitingAndLeaveTwo("leftByOne");
}

TEST_F(TextboxQueueKeeperTest, TheOtherLeavesItsOwnAndFindsNoneOfTheFirsts) {
    findNoBoxWaitingAndLeaveTwo("leftByTheOther");
}
