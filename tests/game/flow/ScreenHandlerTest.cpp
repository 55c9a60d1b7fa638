// The screen handler: SDL's display notices, pushed as real events and routed by the main loop,
// open and close the external display's window and two-screen mode; with one display nothing
// is made; the main function's start-up registers the shared handler.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "app/MainLoop.h"
#include "app/platform/ScreenNotificationCenter.h"
#include "game/flow/ScreenHandler.h"
#include "support/AppTestSupport.h"
#include "support/SecondScreenTestSupport.h"
#include "support/UIDrawingTestSupport.h"

namespace {

// Each test queues notices with push() and hands them on with pump(); the handler hears of nothing
// until pump() runs. mHandler stays null until listen() makes one, so a test can work with the
// shared handler instead.
class ScreenHandlerTest : public UIDrawingTest {
protected:
    void SetUp() override {
        UIDrawingTest::SetUp();
        KFSettings::sharedSettings()->setAutoSave(false);
        mApplication = new RecordingApplication();
        mApplication->mainWindow();
        mLoop.attach(SDL_GL_GetCurrentWindow(), mApplication);
        // Creating and attaching the window can leave events in SDL's queue. They are thrown away
        // so that pump() meets only the notices a test pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // Null when a test never called listen() or has already released its handler. Otherwise
        // the handler leaves the center's list before the fixture gives up its reference, so the
        // center is handed a live object.
        if (mHandler) {
            ScreenNotificationCenter::sharedCenter()->removeListener(mHandler);
            mHandler->release();
        }
        mLoop.detach();
        mApplication->setDualScreenEnabled(false, true);
        mApplication->dispose();
        removeAllScreens();
        UIDrawingTest::TearDown();
    }

    void listen(bool secondDisplay) {
        mHandler = new TestScreenHandler(mApplication, secondDisplay);
        ScreenNotificationCenter::sharedCenter()->addListener(mHandler);
    }
    // The display index is fixed at 1, the second display, since SDL counts from 0. SDL_PushEvent
    // answers 1 for a queued event, 0 for a filtered one and a negative number on failure. A
    // failed ASSERT leaves only push(), so the test carries on with the failure recorded.
    static void push(u8 kind) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_DISPLAYEVENT;
        event.display.display = 1;
        event.display.event = kind;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // The display notices in the queue go where the main loop sends them; the rest is dropped.
    void pump() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_DISPLAYEVENT) {
                mLoop.routeEvent(event);
            }
        }
    }
    int opens() const {
        int count = 0;
        for (const std::string& line : mApplication->log) {
            // A search with rfind from position 0 can match only at the start of the line, so this
            // counts the lines that begin with the name, whatever follows it.
            count += line.rfind("secondaryWindowDidOpen", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    RecordingApplication* mApplication = nullptr;
    TestScreenHandler* mHandler = nullptr;
    MainLoop mLoop;
};

} // namespace

TEST_F(ScreenHandlerTest, AConnectedDisplayGetsAFullScreenWindowAndTwoScreensTurnOn) {
    listen(true);
    push(SDL_DISPLAYEVENT_CONNECTED);
    pump();
    SDL_Window* external = mHandler->externalWindow();
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(mHandler->askedDisplays, std::vector<int>{1});
    u32 flags = SDL_GetWindowFlags(external);
    EXPECT_TRUE(flags & SDL_WINDOW_FULLSCREEN);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_STREQ(SDL_GetWindowTitle(external), "");
    EXPECT_TRUE(mApplication->isDualScreenEnabled());
    ASSERT_NE(secondaryWindow(), nullptr);
    EXPECT_EQ(opens(), 1);
}

TEST_F(ScreenHandlerTest, ASecondConnectionWhileTheWindowExistsChangesNothing) {
    listen(true);
    push(SDL_DISPLAYEVENT_CONNECTED);
    pump();
    SDL_Window* external = mHandler->externalWindow();
    KUWindow* window = secondaryWindow();
    push(SDL_DISPLAYEVENT_CONNECTED);
    pump();
    EXPECT_EQ(mHandler->externalWindow(), external);
    EXPECT_EQ(secondaryWindow(), window);
    // Still the one question from the first notice: the second is turned away before the handler
    // looks for a display.
    EXPECT_EQ(mHandler->askedDisplays.size(), 1u);
    EXPECT_EQ(opens(), 1);
}

TEST_F(ScreenHandlerTest, ADisconnectedDisplayTakesItsWindowAndTwoScreensWithIt) {
    listen(true);
    push(SDL_DISPLAYEVENT_CONNECTED);
    pump();
    // The ID is kept because the pointer is no use once the window is destroyed; SDL answers null
    // for the ID of a window that is gone.
    u32 id = SDL_GetWindowID(mHandler->externalWindow());
    push(SDL_DISPLAYEVENT_DISCONNECTED);
    pump();
    EXPECT_EQ(mHandler->externalWindow(), nullptr);
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
    EXPECT_FALSE(mApplication->isDualScreenEnabled());
    EXPECT_EQ(secondaryWindow(), nullptr);
    // Connected again later: a new window.
    push(SDL_DISPLAYEVENT_CONNECTED);
    pump();
    EXPECT_NE(mHandler->externalWindow(), nullptr);
    EXPECT_EQ(opens(), 2);
}

TEST_F(ScreenHandlerTest, WithOneDisplayAConnectionNoticeMakesNothing) {
    ASSERT_EQ(SDL_GetNumVideoDisplays(), 1);
    listen(false);
    push(SDL_DISPLAYEVENT_CONNECTED);
    pump();
    // The handler does ask for display 1 here, so it is the lack of a display that stops it, not
    // the notice being ignored.
    EXPECT_EQ(mHandler->askedDisplays, std::vector<int>{1});
    EXPECT_EQ(mHandler->externalWindow(), nullptr);
    EXPECT_FALSE(mApplication->isDualScreenEnabled());
    EXPECT_EQ(secondaryWindow(), nullptr);
    EXPECT_TRUE(mApplication->log.empty() || opens() == 0);
}

TEST_F(ScreenHandlerTest, OtherDisplayNoticesAreNotScreenConnections) {
    listen(true);
    push(SDL_DISPLAYEVENT_ORIENTATION);
    pump();
    EXPECT_TRUE(mHandler->askedDisplays.empty());
    EXPECT_EQ(mHandler->externalWindow(), nullptr);
}

TEST_F(ScreenHandlerTest, AHandlerGoingAwayDestroysItsWindowAndHearsNoMore) {
    listen(true);
    push(SDL_DISPLAYEVENT_CONNECTED);
    pump();
    u32 id = SDL_GetWindowID(mHandler->externalWindow());
    mHandler->release();
    // Cleared so that TearDown does not release it a second time. There is no removeListener()
    // call before the release: the release alone has to take the handler out of the center's
    // reach, or the next notice would go to a dead object.
    mHandler = nullptr;
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
    push(SDL_DISPLAYEVENT_DISCONNECTED);
    pump();
    // Nobody turned two screens off.
    EXPECT_TRUE(mApplication->isDualScreenEnabled());
}

TEST_F(ScreenHandlerTest, TheMainFunctionsStartUpRegistersTheSharedHandler) {
    ScreenNotificationCenter* center = ScreenNotificationCenter::sharedCenter();
    ScreenHandler::install();
    center->startUp();
    ScreenHandler* shared = ScreenHandler::sharedScreenHandler();
    EXPECT_TRUE(center->hasListener(shared));
    // With one display start-up tells it of nothing, and a notice makes nothing.
    EXPECT_EQ(shared->externalWindow(), nullptr);
    push(SDL_DISPLAYEVENT_CONNECTED);
    pump();
    EXPECT_EQ(shared->externalWindow(), nullptr);
    // TearDown knows only mHandler, so the shared handler and the registration are taken back
    // here; left in place, the shared handler would go on hearing the notices of later tests.
    center->removeListener(shared);
    ScreenNotificationCenter::setRegistration(nullptr);
}
