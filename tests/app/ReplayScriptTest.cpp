// ReplayScript: the text of a replay read into timed steps, and its faults named by line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/ReplayScript.h"
#include "app/platform/ScreenNotificationCenter.h"
#include "support/GLTestContext.h"

namespace {

const char* const kDisplayLine =
    "line 1: a display line is display connect W H, display disconnect or display shot FILE";

// One row of the rejection table: a replay text and the exact error that parsing it must leave.
// Both are literals, so nothing here is owned or freed.
struct Rejected {
    const char* text;
    const char* error;
};

} // namespace

// Covers absolute passes, +N passes, comments at the start and end of a line, and a blank line,
// all in one text that parses. The pad axis value is the lowest a signed 16-bit number holds, so
// the lower bound is accepted.
TEST(ReplayScriptTest, ReadsStepsAtPassesAndAfterTheLineBefore) {
    ReplayScript replay;
    ASSERT_TRUE(replay.parse("# a leg\n"
                             "240 key down Return   # the title\n"
                             "+4 key up Return\n"
                             "\n"
                             "+0 pad button down b\n"
                             "300 pad axis leftx -32768\n"
                             "+0 touch down 12 700\n"
                             "+2 touch move 40 710\n"
                             "+1 touch up 40 710\n"
                             "+7 shot /tmp/frame.png\n"
                             "+0 dump /tmp/state.json\n"
                             "+1 quit\n"))
        << replay.error();
    const std::vector<ReplayScript::Step>& steps = replay.steps();
    // This has to stop the test on a mismatch, since the loop below indexes two arrays of ten
    // entries by the number of steps.
    ASSERT_EQ(steps.size(), 10u);
    // +N counts from the step before it, not from the start: 240, then +4 gives 244, and +0 stays
    // at 244. After the absolute 300, the steps +0, +2, +1, +7, +0 and +1 give 300, 302, 303, 310,
    // 310 and 311.
    const u32 passes[] = {240, 244, 244, 300, 300, 302, 303, 310, 310, 311};
    const ReplayScript::Kind kinds[] = {ReplayScript::KeyDown, ReplayScript::KeyUp, ReplayScript::PadButton,
                                       ReplayScript::PadAxis, ReplayScript::Touch, ReplayScript::Touch,
                                       ReplayScript::Touch,   ReplayScript::Shot,  ReplayScript::Dump,
                                       ReplayScript::Quit};
    for (size_t i = 0; i < steps.size(); i++) {
        EXPECT_EQ(steps[i].pass, passes[i]) << "step " << i;
        EXPECT_EQ(steps[i].kind, kinds[i]) << "step " << i;
    }
    EXPECT_EQ(steps[0].code, SDLK_RETURN);
    EXPECT_EQ(steps[2].code, SDL_CONTROLLER_BUTTON_B);
    // For a pad button the value is the state, 1 for down, while code holds the button. A touch
    // step instead keeps the SDL event type in value and its pixel in x and y.
    EXPECT_EQ(steps[2].value, 1);
    EXPECT_EQ(steps[3].code, SDL_CONTROLLER_AXIS_LEFTX);
    EXPECT_EQ(steps[3].value, -32768);
    EXPECT_EQ(steps[4].value, SDL_FINGERDOWN);
    EXPECT_EQ(steps[5].value, SDL_FINGERMOTION);
    EXPECT_EQ(steps[6].value, SDL_FINGERUP);
    EXPECT_EQ(steps[5].x, 40);
    EXPECT_EQ(steps[5].y, 710);
    EXPECT_EQ(steps[7].file, "/tmp/frame.png");
    // Lines count from 1 and include comments and blanks: the key up is the second step but stands
    // on the third line, after the opening comment.
    EXPECT_EQ(steps[1].line, 3u);
    EXPECT_TRUE(replay.usesPad());
}

// Each row holds one fault, and the message must match word for word. Pass 0 is refused because
// passes start at 1, and a huge +N is refused as a pass even after a good line. Wording depends on
// where parsing stops: a second file after shot is "not a step", while six words on a key line are
// "too many words".
TEST(ReplayScriptTest, NamesTheFirstFaultyLine) {
    const Rejected cases[] = {
        {"10 key down Return\n", "the replay does not end in quit"},
        {"", "the replay does not end in quit"},
        {"10 key down NoSuchKey\n20 quit\n", "line 1: no such key"},
        {"10 pad button down z9\n20 quit\n", "line 1: no such pad button"},
        {"10 pad axis nowhere 5\n20 quit\n", "line 1: no such pad axis"},
        {"10 pad axis leftx 40000\n20 quit\n", "line 1: not a step: key, pad button, pad axis, touch, shot, dump, remove, display or quit"},
        {"20 quit\n10 quit\n", "line 2: steps go forward"},
        {"0 quit\n", "line 1: a step is a pass number or +N"},
        {"+x quit\n", "line 1: a step is a pass number or +N"},
        {"10 shot a.png b.png\n20 quit\n", "line 1: not a step: key, pad button, pad axis, touch, shot, dump, remove, display or quit"},
        {"10 key down Return now please\n20 quit\n", "line 1: too many words"},
        {"10 remove\n20 quit\n", "line 1: not a step: key, pad button, pad axis, touch, shot, dump, remove, display or quit"},
        {"10 remove a b\n20 quit\n", "line 1: not a step: key, pad button, pad axis, touch, shot, dump, remove, display or quit"},
        {"10 jump\n20 quit\n", "line 1: not a step: key, pad button, pad axis, touch, shot, dump, remove, display or quit"},
        {"10 quit\n+99999999 quit\n", "line 2: a step is a pass number or +N"},
        {"10 touch press 1 2\n20 quit\n", "line 1: not a step: key, pad button, pad axis, touch, shot, dump, remove, display or quit"},
        {"10 touch down -1 2\n20 quit\n", "line 1: not a step: key, pad button, pad axis, touch, shot, dump, remove, display or quit"},
        {"10 touch down 1\n20 quit\n", "line 1: a finger is at two whole pixels"},
        {"10 touch up 1 2.5\n20 quit\n", "line 1: a finger is at two whole pixels"},
        {"10 display connect 1920\n20 quit\n", kDisplayLine},
        {"10 display connect 0 1080\n20 quit\n", kDisplayLine},
        {"10 display disconnect now\n20 quit\n", kDisplayLine},
        {"10 display shot\n20 quit\n", kDisplayLine},
        {"10 display plug\n20 quit\n", kDisplayLine},
    };
    for (const Rejected& c : cases) {
        ReplayScript replay;
        EXPECT_FALSE(replay.parse(c.text)) << c.text;
        EXPECT_EQ(replay.error(), c.error) << c.text;
        // A refused text leaves no steps at all, even when earlier lines were good, as with "10
        // quit" before the oversized +99999999.
        EXPECT_TRUE(replay.steps().empty()) << c.text;
    }
}

TEST(ReplayScriptTest, KeysGoIntoSDLsQueueAtTheirPassAndTheScriptEnds) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event event;
    // Events left by start-up or by earlier tests are thrown away first; the list below records
    // every event type, so one stray event would break the comparison.
    while (SDL_PollEvent(&event)) {
    }
    ReplayScript replay;
    ASSERT_TRUE(replay.parse("3 key down Up\n+2 key up Up\n+0 quit\n"));
    std::vector<std::pair<u32, u32>> seen; // pass, event type
    // Each turn follows the order of a frame: beginPass queues the input, the poll takes it out,
    // and passDrawn closes the pass. Polling within the same turn is what ties an event to its
    // pass.
    for (u32 pass = 1; pass <= 6; pass++) {
        replay.beginPass(pass);
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
                EXPECT_EQ(event.key.keysym.sym, SDLK_UP);
            }
            seen.push_back({pass, event.type});
        }
        replay.passDrawn(pass, 0, 0, nullptr);
    }
    // Key down at 3, key up at 3 + 2 = 5, and quit at 5 + 0 = 5, after the key up because steps
    // sharing a pass keep their order in the script. Pass 6 must add nothing.
    const std::vector<std::pair<u32, u32>> wanted = {{3, SDL_KEYDOWN}, {5, SDL_KEYUP}, {5, SDL_QUIT}};
    EXPECT_EQ(seen, wanted);
    EXPECT_TRUE(replay.finished());
    EXPECT_EQ(replay.failures(), 0u);
}

// A finger reaches SDL's queue as the touch screen's own events would: its place a share of the
// drawable, which the input bridge scales back to the replay's pixel.
TEST(ReplayScriptTest, FingersGoIntoSDLsQueueAtTheirPixelOfTheWindow) {
    // The finger's place is divided by the drawable's size, so the context has to exist before any
    // pass begins.
    ASSERT_TRUE(GLTestContext::ensure()) << GLTestContext::error();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    ReplayScript replay;
    ASSERT_TRUE(replay.parse("2 touch down 120 80\n+1 touch move 240 160\n+1 touch up 480 320\n+0 quit\n"));
    struct Seen {
        u32 pass, type;
        float x, y;
    };
    std::vector<Seen> seen;
    for (u32 pass = 1; pass <= 4; pass++) {
        replay.beginPass(pass);
        while (SDL_PollEvent(&event)) {
            // Other events are passed over here, among them the quit that shares pass 4 with the
            // last finger.
            if (event.type == SDL_FINGERDOWN || event.type == SDL_FINGERMOTION || event.type == SDL_FINGERUP) {
                seen.push_back({pass, event.type, event.tfinger.x, event.tfinger.y});
            }
        }
    }
    ASSERT_EQ(seen.size(), 3u);
    // The shares imply a 480 by 320 drawable: 120/480 and 80/320 are both 0.25, 240/480 and
    // 160/320 are 0.5, and the far corner gives exactly 1.0. A test context of another size would
    // need new numbers here.
    const Seen wanted[] = {{2, SDL_FINGERDOWN, 0.25f, 0.25f}, {3, SDL_FINGERMOTION, 0.5f, 0.5f}, {4, SDL_FINGERUP, 1.0f, 1.0f}};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(seen[i].pass, wanted[i].pass) << i;
        EXPECT_EQ(seen[i].type, wanted[i].type) << i;
        EXPECT_FLOAT_EQ(seen[i].x, wanted[i].x) << i;
        EXPECT_FLOAT_EQ(seen[i].y, wanted[i].y) << i;
    }
}

// A second display comes and goes as SDL reports a real one, and while it stands the platform's
// displays have one more, of the size the line gave, for the screen handler to make its window at.
TEST(ReplayScriptTest, ADisplayIsPluggedInAndTakenAwayAtItsPasses) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    // Counted before the replay connects anything, so the test holds on a machine with any number
    // of displays. Indexes start at 0, so this count is also the index the added display will get.
    int platform = SDL_GetNumVideoDisplays();
    ReplayScript replay;
    ASSERT_TRUE(replay.parse("2 display connect 1920 1080\n+3 display disconnect\n+1 quit\n")) << replay.error();
    std::vector<std::pair<u32, u32>> seen; // pass, display event
    std::vector<int> counts;
    for (u32 pass = 1; pass <= 6; pass++) {
        replay.beginPass(pass);
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_DISPLAYEVENT) {
                seen.push_back({pass, event.display.event});
            }
        }
        counts.push_back(ScreenNotificationCenter::displayCount());
        // Pass 3 lies between the connect at 2 and the disconnect at 2 + 3 = 5, so the bounds must
        // be those of the script's line.
        if (pass == 3) {
            SDL_Rect bounds = {0, 0, 0, 0};
            ASSERT_TRUE(ScreenNotificationCenter::displayBounds(platform, &bounds));
            EXPECT_EQ(bounds.w, 1920);
            EXPECT_EQ(bounds.h, 1080);
        }
    }
    const std::vector<std::pair<u32, u32>> wanted = {{2, SDL_DISPLAYEVENT_CONNECTED}, {5, SDL_DISPLAYEVENT_DISCONNECTED}};
    EXPECT_EQ(seen, wanted);
    // One entry per pass from 1 to 6: the extra display counts from pass 2 through 4, and is
    // already gone when pass 5 is counted, since beginPass acts before the count.
    const std::vector<int> wantedCounts = {platform, platform + 1, platform + 1, platform + 1, platform, platform};
    EXPECT_EQ(counts, wantedCounts);
    SDL_Rect bounds;
    EXPECT_FALSE(ScreenNotificationCenter::displayBounds(platform, &bounds)) << "gone with the display";
    // The simulated display is set through a static call and does not belong to the replay, so it
    // is cleared here rather than left to outlive this test.
    ScreenNotificationCenter::setSimulatedDisplay(nullptr);
}

// A file gone while the game runs: removed before its pass's input, a link and not what it leads
// to; one that is not there counts as a failure of the replay.
TEST(ReplayScriptTest, RemoveTakesAFileAwayAtItsPass) {
    // A writable array and not a literal pointer, because mkdtemp writes the folder's real name
    // over the X characters.
    char folder[] = "/tmp/replay-remove-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string file = std::string(folder) + "/Battle.kinterface";
    std::string link = std::string(folder) + "/Link.kinterface";
    FILE* made = fopen(file.c_str(), "w");
    ASSERT_NE(made, nullptr);
    fclose(made);
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    ReplayScript replay;
    ASSERT_TRUE(replay.parse("3 remove " + link + "\n+1 remove " + std::string(folder) + "/Nothing\n+1 quit\n"))
        << replay.error();
    ASSERT_EQ(replay.steps()[0].kind, ReplayScript::Remove);
    // The step is due at pass 3, so beginning pass 2 must leave the link in place.
    replay.beginPass(2);
    EXPECT_EQ(access(link.c_str(), F_OK), 0);
    replay.beginPass(3);
    struct stat info;
    // lstat looks at the link itself. access follows it, and would also fail on a link left
    // dangling, so it could not tell a removed link from a removed target.
    EXPECT_NE(lstat(link.c_str(), &info), 0) << "the link is gone";
    EXPECT_EQ(access(file.c_str(), F_OK), 0) << "what it led to stays";
    EXPECT_EQ(replay.failures(), 0u);
    // Pass 3 + 1 = 4 removes a name that was never made, which raises the failure count from 0 to
    // 1.
    replay.beginPass(4);
    EXPECT_EQ(replay.failures(), 1u);
    // rmdir takes only an empty folder, so the file goes first; the replay has already removed the
    // link.
    unlink(file.c_str());
    rmdir(folder);
}

// A file that cannot be read fails before any line is parsed, so the error names the path and has
// no line number.
TEST(ReplayScriptTest, AMissingFileIsRefused) {
    ReplayScript replay;
    EXPECT_FALSE(replay.load("/nonexistent/road.replay"));
    EXPECT_EQ(replay.error(), "cannot read /nonexistent/road.replay");
}
