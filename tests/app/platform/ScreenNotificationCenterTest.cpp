// The screen notification centre: display notices pushed through SDL reach its listeners by way
// of the main loop, other events do not, a listener leaving while one is told is not told, and
// start-up runs the registration the game installed.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "app/MainLoop.h"
#include "app/platform/ScreenConnectionListener.h"
#include "app/platform/ScreenNotificationCenter.h"
#include "support/AppTestSupport.h"
#include "support/UIDrawingTestSupport.h"

namespace {

// The tests push or post screen notices at the one shared centre and compare a text log in which
// two named listeners record what they were told, so a single vector comparison checks who was
// told and in what order. Events go in through push(), come out of SDL's queue in drain() and pass
// through the fixture's own MainLoop to the centre. The centre outlives each test, so whatever a
// test adds to it has to be taken off again.
class RecordingListener : public ScreenConnectionListener {
public:
    explicit RecordingListener(std::vector<std::string>* log, const char* name) : mLog(log), mName(name) {}
    // Not owned. While set, every notice removes that listener from inside the callback, when the
    // centre is still telling its listeners.
    ScreenConnectionListener* leavesOnNotice = nullptr;

    void screenDidConnect(KFObject* notice) override { note("connect", notice); }
    void screenDidDisconnect(KFObject* notice) override { note("disconnect", notice); }

private:
    void note(const char* what, KFObject* notice) {
        // A notice object would add " (notice)" to the entry, so expecting plain "first connect"
        // also checks that the argument is null.
        mLog->push_back(mName + " " + what + (notice ? " (notice)" : ""));
        if (leavesOnNotice) {
            ScreenNotificationCenter::sharedCenter()->removeListener(leavesOnNotice);
        }
    }
    std::vector<std::string>* mLog;
    std::string mName;
};

// What the test registration writes to and registers.
std::vector<std::string>* gRegistered = nullptr;
ScreenConnectionListener* gRegisteredListener = nullptr;

class ScreenNotificationCenterTest : public UIDrawingTest {
protected:
    void SetUp() override {
        UIDrawingTest::SetUp();
        gRegistered = &mLog;
        gRegisteredListener = &mFirst;
        // Events left in SDL's queue would otherwise be routed by drain() and could add entries to
        // the log.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        ScreenNotificationCenter* center = ScreenNotificationCenter::sharedCenter();
        // The listeners are fixture members, so they must leave before the fixture is destroyed.
        // One that already left is removed again here.
        center->removeListener(&mFirst);
        center->removeListener(&mSecond);
        ScreenNotificationCenter::setRegistration(nullptr);
        gRegistered = nullptr;
        UIDrawingTest::TearDown();
    }
    static void push(u32 type, u8 kind) {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        // SDL_Event is a union, so for a user event this byte lands in that event's own fields.
        event.display.event = kind;
        SDL_PushEvent(&event);
    }
    // What a pass does with the queue before its tick: every event routed.
    void drain() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_DISPLAYEVENT || event.type == SDL_USEREVENT) {
                mLoop.routeEvent(event);
            }
        }
    }

    std::vector<std::string> mLog;
    RecordingListener mFirst{&mLog, "first"};
    RecordingListener mSecond{&mLog, "second"};
    MainLoop mLoop;
};

} // namespace

TEST_F(ScreenNotificationCenterTest, DisplayNoticesReachEveryListenerThroughTheMainLoop) {
    ScreenNotificationCenter* center = ScreenNotificationCenter::sharedCenter();
    center->addListener(&mFirst);
    center->addListener(&mSecond);
    // The second add must neither duplicate mFirst nor move it: the log shows it once per notice,
    // ahead of mSecond.
    center->addListener(&mFirst);
    push(SDL_DISPLAYEVENT, SDL_DISPLAYEVENT_CONNECTED);
    push(SDL_DISPLAYEVENT, SDL_DISPLAYEVENT_ORIENTATION);
    // Carries the same kind byte as a real connect, so only a check of the event type keeps it out
    // of the log.
    push(SDL_USEREVENT, SDL_DISPLAYEVENT_CONNECTED);
    push(SDL_DISPLAYEVENT, SDL_DISPLAYEVENT_DISCONNECTED);
    drain();
    EXPECT_EQ(mLog, (std::vector<std::string>{"first connect", "second connect", "first disconnect",
                                              "second disconnect"}));
}

TEST_F(ScreenNotificationCenterTest, AListenerLeavingDuringANoticeIsNotToldIt) {
    ScreenNotificationCenter* center = ScreenNotificationCenter::sharedCenter();
    center->addListener(&mFirst);
    center->addListener(&mSecond);
    // mFirst was added first and is told first, so mSecond is gone before its turn comes.
    mFirst.leavesOnNotice = &mSecond;
    center->postScreenDidConnect();
    center->postScreenDidDisconnect();
    EXPECT_EQ(mLog, (std::vector<std::string>{"first connect", "first disconnect"}));
    EXPECT_FALSE(center->hasListener(&mSecond));
}

TEST_F(ScreenNotificationCenterTest, StartUpRunsTheInstalledRegistrationAndWithOneDisplayTellsNothing) {
    ASSERT_EQ(SDL_GetNumVideoDisplays(), 1);
    ScreenNotificationCenter* center = ScreenNotificationCenter::sharedCenter();
    center->startUp();
    EXPECT_TRUE(mLog.empty());
    ScreenNotificationCenter::setRegistration([] {
        gRegistered->push_back("registered");
        ScreenNotificationCenter::sharedCenter()->addListener(gRegisteredListener);
    });
    // The listener added by the registration gets no connect entry, since the log holds
    // "registered" alone.
    center->startUp();
    EXPECT_EQ(mLog, std::vector<std::string>{"registered"});
    EXPECT_TRUE(center->hasListener(&mFirst));
}
