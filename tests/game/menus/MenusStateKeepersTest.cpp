// The menus' state keepers, through the listener every test program installs: each test of a
// pair finds no text box of the shared queue up or waiting, then leaves one box up on its window
// and another waiting behind it, as a test whose scripts opened two boxes and ended before either
// was read. The programs run shuffled, so either may run second; it would find the first one's
// box still waiting, to come up over its own map once its first box is read, had the listener
// not emptied the queue.
#include <gtest/gtest.h>

#include "foundation/KFEnvironment.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/menus/TextboxQueue.h"
#include "support/OverlayTestSupport.h"

using namespace overlaytest;

namespace {

class TextboxQueueKeeperTest : public OverlayTest {
protected:
    static TextboxOverlayViewController* newTextbox() {
        KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString("Textbox.kinterface"));
        return new TextboxOverlayViewController(path);
    }

    void findNoBoxesAndLeaveTwo(const char* leftBy) {
        TextboxQueue* queue = TextboxQueue::sharedQueue();
        EXPECT_EQ(queue->waitingCount(), 0u) << "the other test's box still waits";
        HostController* host = openHostWindow();
        KFArray pages;
        pages.addObject(KFString(leftBy));
        for (int i = 0; i < 2; i++) {
            TextboxOverlayViewController* box = newTextbox();
            ASSERT_NE(box->textboxLabel(), nullptr);
            EXPECT_TRUE(queue->showTextbox(box, pages, host));
            box->release();
        }
        EXPECT_EQ(host->childViewControllers()->count(), 1u) << "the first box up, the second waiting";
        EXPECT_EQ(queue->waitingCount(), 1u);
    }
};

} // namespace

TEST_F(TextboxQueueKeeperTest, OneTestOfThePairLeavesABoxUpAndOneWaiting) {
    findNoBoxesAndLeaveTwo("leftByOne");
}

TEST_F(TextboxQueueKeeperTest, TheOtherLeavesItsOwnAndFindsNoneOfTheFirsts) {
    findNoBoxesAndLeaveTwo("leftByTheOther");
}
