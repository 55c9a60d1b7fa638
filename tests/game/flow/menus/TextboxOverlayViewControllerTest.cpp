/*
 * Drives a textbox overlay through its life: markup, letter-by-letter reveal, scrolling, page
 * turns, closing, and the order in which listeners and the script cue hear of it. Most tests
 * present a box on a host controller, give it the focus, then press keys and advance time in steps
 * of a sixtieth of a second, so delays are checked as step counts. A few build a box without
 * presenting it and call its methods directly. The drawing tests render a frame and read pixels
 * back, at two pixels to the point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/flow/GameViewController.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/menus/TextboxOverlayViewControllerListener.h"
#include "graphics/KGFont.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/OverlayTestSupport.h"
#include "ui/KULabel.h"
#include "ui/KUScrollView.h"

using namespace overlaytest;

namespace {

// Logs "finish" and "dismiss", and whether the "onDismiss" cue had run by then.
class LoggingListener : public TextboxOverlayViewControllerListener {
public:
    void textboxDidFinish(TextboxOverlayViewController*) override { log.push_back("finish"); }
    void textboxDidDismiss(TextboxOverlayViewController*) override {
        // The cue function set by the listener order test raises the Lua global "dismissed" from 0
        // to 1, so reading 1 here shows that the cue ran before this call. Where the global stays
        // 0, the entry is a plain "dismiss".
        log.push_back(maptest::luaNumber("dismissed") == 1.0 ? "dismiss after cue" : "dismiss");
    }
    std::vector<std::string> log;
};

class TextboxTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        mHost = new HostController();
        openWindow(mHost);
        // The host presents into its own view, so a box lies over the host's content and the
        // drawing tests can sample both.
        mHost->setPresentationView(mHost->view());
        // From here the window keeps the host alive and mHost is only a borrowed pointer.
        mHost->release();
        makeFirstResponder(mHost);
    }
    void TearDown() override {
        // Some tests name a leader for $name; clearing it keeps that name out of the tests that
        // follow.
        setPartyLeader(nullptr);
        OverlayTest::TearDown();
    }

    // A new box presented with animation, given its pages (as the script functions do) and
    // stepped until it has appeared; the host owns it.
    TextboxOverlayViewController* presentBox(std::vector<const char*> pages, float letterDuration) {
        TextboxOverlayViewController* box = new TextboxOverlayViewController();
        box->setLetterDuration(letterDuration);
        mHost->presentViewController(box, true);
        makeFirstResponder(box);
        // The host holds its own reference by now. A test that still uses the box after it has
        // left the host must retain it first.
        box->release();
        for (const char* page : pages)
            box->addText(KFString(page));
        // Bounded at 60 steps, one second, so that a transition that does not end fails the
        // expectation below instead of hanging the test.
        for (int i = 0; i < 60 && box->isTransitioning(); i++)
            step();
        EXPECT_FALSE(box->isTransitioning());
        return box;
    }
    static std::string label(TextboxOverlayViewController* box) { return text(box->textboxLabel()->text()); }
    static std::string page(TextboxOverlayViewController* box) { return text(box->currentText()); }

    HostController* mHost = nullptr;
};

} // namespace

TEST_F(TextboxTest, MarkupSetsAlignmentSpeakerHeaderAndLeaderName) {
    struct Row {
        const char* page;
        bool sixteenBit;
        const char* header; // null: no header shown
        const char* text;
        u32 alignment;
    };
    // "^c" gives alignment 1 and "^r" 2, while an unknown letter such as "^x" is still removed and
    // leaves 0. A header needs a name directly followed by a colon and a space, so "Elder:Hi",
    // "Elder : Hi" and ": Hi" stay whole. Only one space goes with the colon: "$name:  two spaces"
    // gives the header "Mira" and the text " two spaces". With 16-bit graphics off the speaker
    // stays in the text, but $name is still replaced.
    const Row rows[] = {
        {"^cHi", true, nullptr, "Hi", 1},
        {"^rHi", true, nullptr, "Hi", 2},
        {"^xHi", true, nullptr, "Hi", 0},
        {"^c", true, nullptr, "", 1},
        {"Elder: Hi $name", true, "Elder", "Hi Mira", 0},
        {"Elder: Hi $name", false, nullptr, "Elder: Hi Mira", 0},
        {"Elder:Hi", true, nullptr, "Elder:Hi", 0},
        {"Elder : Hi", true, nullptr, "Elder : Hi", 0},
        {": Hi", true, nullptr, ": Hi", 0},
        {"Elder:", true, nullptr, "Elder:", 0},
        {"$name:  two spaces", true, "Mira", " two spaces", 0},
    };
    // The game's graphics switch decides on headers.
    GameViewController* game = new GameViewController(KFString("Game"), nullptr, true, false);
    GameViewController::setSharedController(game);
    // After the game, which starts a party of its own.
    setPartyLeader("Mira");
    // A letter duration of 0 shows each page whole, so the label can be compared without waiting
    // for a reveal.
    TextboxOverlayViewController* box = presentBox({}, 0);
    KUView* header = box->view()->viewWithObjectID("headerView");
    KULabel* headerLabel = static_cast<KULabel*>(box->view()->viewWithObjectID("headerLabel"));
    for (const Row& row : rows) {
        if (game->faces()->is16BitEnabled() != row.sixteenBit)
            game->faces()->set16BitEnabled(row.sixteenBit);
        box->setText(KFString(row.page));
        // Gives the header time to settle, since its alpha is compared with exactly 1 or 0 below.
        stepFor(0.3f);
        EXPECT_EQ(label(box), row.text) << row.page;
        EXPECT_EQ(box->textboxLabel()->textAlignment(), row.alignment) << row.page;
        EXPECT_EQ(header->alpha(), row.header ? 1.0f : 0.0f) << row.page;
        if (row.header)
            EXPECT_EQ(text(headerLabel->text()), row.header) << row.page;
    }
    // The shared pointer does not keep the game alive: dropping this reference must also clear the
    // pointer, or later tests would find a dead controller.
    game->release();
    EXPECT_EQ(GameViewController::sharedController(), nullptr);
}

TEST_F(TextboxTest, InputIsDeadForThreeTenthsOfASecondAfterAppearing) {
    TextboxOverlayViewController* box = presentBox({"One", "Two"}, 0);
    // The frame of the appearance counts: 0.3 s is 18 frames with it.
    step(16);
    // 16 steps and the appearance frame make 17 frames, 17 / 60 = 0.283 s, one short of the limit.
    // The next step reaches 18 frames and the same key works.
    press("positive");
    EXPECT_EQ(page(box), "One") << "0.283 s after appearing";
    step();
    press("positive");
    EXPECT_EQ(page(box), "Two");
    // "negative" turns pages too; another key does nothing.
    step(10);
    press("up");
    EXPECT_FALSE(box->isClosing());
    // "Two" is the last page, so turning it closes the box.
    press("negative");
    EXPECT_TRUE(box->isClosing());
}

TEST_F(TextboxTest, APressMidRevealShowsTheRestAndTheNextPressesWaitAShortDelay) {
    // The 22 characters at 0.05 s each need about 1.1 s, so the reveal is still running after the
    // 0.3 s during which input is dead.
    TextboxOverlayViewController* box = presentBox({"Hello there, traveller", "Next"}, 0.05f);
    stepFor(0.3f);
    ASSERT_FALSE(box->textboxLabel()->isRevealComplete());
    press("positive");
    EXPECT_TRUE(box->textboxLabel()->isRevealComplete());
    EXPECT_EQ(page(box), "Hello there, traveller");
    // This press falls in the delay of 0.075 s that follows the completed reveal. The delay is 4.5
    // steps long: after 4 steps (0.067 s) a press is still ignored, after the fifth (0.083 s) it
    // turns the page.
    press("positive");
    step(4);
    press("positive");
    EXPECT_EQ(page(box), "Hello there, traveller") << "within 0.075 s";
    step();
    press("positive");
    EXPECT_EQ(page(box), "Next");
    EXPECT_FALSE(box->textboxLabel()->isRevealComplete()) << "the next page is revealed letter by letter";
}

TEST_F(TextboxTest, APageTallerThanTheBoxScrollsOneBoxHeightPerPress) {
    TextboxOverlayViewController* box = presentBox({"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", "After"}, 0);
    KUScrollView* scroll = static_cast<KUScrollView*>(box->view()->viewWithObjectID("textboxScrollView"));
    float boxHeight = scroll->size().height;
    // More than two box heights of text guarantee that one scroll does not reach the end, so the
    // first press below moves by a full box height.
    ASSERT_GT(scroll->contentSize().height, 2 * boxHeight);
    stepFor(0.3f);
    press("positive");
    // 7 steps are 0.117 s, about halfway through the 0.25 s scroll, so the offset must lie
    // strictly between start and end.
    step(7);
    EXPECT_TRUE(scroll->isScrollAnimating());
    EXPECT_GT(scroll->contentOffset().y, 0.0f);
    EXPECT_LT(scroll->contentOffset().y, boxHeight);
    // A press during the scroll must be ignored. If it started another scroll, the offset would
    // not come to rest at exactly one box height.
    press("positive");
    step(9);
    EXPECT_FALSE(scroll->isScrollAnimating()) << "0.25 s and a step";
    EXPECT_FLOAT_EQ(scroll->contentOffset().y, boxHeight);
    // A page of 2.4 box heights takes ceil(2.4) = 3 presses in all, two scrolls and the turn. One
    // scroll is already spent, which leaves 2.
    int expectedPresses = int(std::ceil(scroll->contentSize().height / boxHeight)) - 1;
    int presses = 0;
    // The cap of 10 presses ends the loop if the page does not turn.
    while (page(box) != "After" && presses < 10) {
        press("positive");
        // 20 steps, 0.33 s, outlast the 0.25 s scroll, so that each counted press takes effect.
        step(20);
        presses++;
    }
    EXPECT_EQ(page(box), "After");
    EXPECT_EQ(presses, expectedPresses) << "the rest of the page one box height a press, then the turn";
}

TEST_F(TextboxTest, AutoAdvanceTurnsEveryTwoSecondsAndCompletesAnUnfinishedReveal) {
    TextboxOverlayViewController* box = presentBox({}, 0);
    box->setAutoAdvanceTime(2.0f);
    box->addText(KFString("First"));
    box->addText(KFString("Second"));
    box->setLetterDuration(0.05f);
    // 55 characters at 0.05 s would take 2.75 s, so the 2 s limit arrives while letters are still
    // missing.
    box->addText(KFString("A third page far too long to be revealed in two seconds"));
    const char* third = "A third page far too long to be revealed in two seconds";
    // Steps until the condition holds (a key pressed halfway, which does nothing).
    auto stepsUntil = [&](auto condition) {
        int steps = 0;
        while (!condition() && steps < 400) {
            // Step 60 is halfway through a 2 s wait. During the third page's reveal this press
            // would show the rest early if keys worked, and the step count would then fall well
            // short of 120.
            if (steps == 60) {
                std::string before = page(box);
                press("positive");
                EXPECT_EQ(page(box), before) << "keys do nothing";
            }
            step();
            steps++;
        }
        // A condition that is not met gives 400, far outside the ranges expected below.
        return steps;
    };
    // 2 s is 120 steps, within one step of float rounding.
    EXPECT_NEAR(stepsUntil([&] { return page(box) == "Second"; }), 120, 1) << "2 s after appearing";
    EXPECT_NEAR(stepsUntil([&] { return page(box) == third; }), 120, 1) << "2 s after the last turn";
    EXPECT_NEAR(stepsUntil([&] { return box->textboxLabel()->isRevealComplete(); }), 120, 1)
        << "completed at once when its time is up";
    EXPECT_FALSE(box->isClosing());
    // The completed reveal starts the same 0.075 s delay as a key press would, 4.5 steps, and then
    // the last page closes the box without a further 2 s wait.
    int turn = stepsUntil([&] { return box->isClosing(); });
    EXPECT_GE(turn, 4) << "not before the 0.075 s delay";
    EXPECT_LE(turn, 6) << "as soon as it has passed";
}

TEST_F(TextboxTest, ANonBlockingAutoAdvancingCaptionNeverTakesTheFocus) {
    TextboxOverlayViewController* caption = new TextboxOverlayViewController();
    caption->setBlocksActorUpdates(false);
    caption->setAutoAdvanceTime(2.0f);
    mHost->presentViewController(caption, true);
    EXPECT_FALSE(makeFirstResponder(caption));
    EXPECT_NE(firstResponder(), caption);
    // The caption still does not block actors; turning off auto-advance alone is enough for it to
    // accept the focus.
    caption->setAutoAdvanceTime(0);
    EXPECT_TRUE(makeFirstResponder(caption)) << "waiting for the player, it takes input";
    caption->release();
}

TEST_F(TextboxTest, AfterTheLastPageListenersHearFinishThenTheCueThenDismiss) {
    ASSERT_TRUE(maptest::runLua("dismissed = 0\nfunction onBoxGone(box) dismissed = dismissed + 1 end\n"));
    LoggingListener listener;
    TextboxOverlayViewController* box = presentBox({"Only"}, 0);
    box->addListener(&listener);
    // Adding the same listener twice and adding null must both be harmless: the log below holds a
    // single "finish".
    box->addListener(&listener);
    box->addListener(nullptr);
    box->scriptHandler()->setFunctionForCue(KFString("onBoxGone"), KFString("onDismiss"), nullptr);
    // Keeps the box valid for the checks made after the host has let go of it.
    box->retain();
    stepFor(0.3f);
    press("positive");
    EXPECT_TRUE(box->isClosing());
    EXPECT_EQ(listener.log, std::vector<std::string>{"finish"});
    EXPECT_TRUE(box->isTransitioning()) << "leaving";
    // Further input while the box is leaving must not report a second "finish" or start the
    // closing again.
    press("positive");
    box->touchEnded(nullptr);
    EXPECT_TRUE(box->isClosing());
    stepFor(0.5f);
    EXPECT_EQ(box->parentViewController(), nullptr);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"finish", "dismiss after cue"}));
    // Exactly 1 also shows that the cue fired once only.
    EXPECT_EQ(maptest::luaNumber("dismissed"), 1.0);
    EXPECT_EQ(firstResponder(), mHost) << "the focus returned to the host";
    box->release();
}

TEST_F(TextboxTest, ABoxNeverPresentedStillTellsItsListeners) {
    LoggingListener listener;
    Owned<TextboxOverlayViewController> box(new TextboxOverlayViewController());
    box->addListener(&listener);
    box->setLetterDuration(0);
    // Loading the view by hand lets the page show, and calling update stands in for the frames
    // that a presented box would receive.
    box->view();
    box->addText(KFString("Alone"));
    box->update(0.2f);
    ASSERT_TRUE(box->isFinished());
    EXPECT_TRUE(box->handleContinue(nullptr));
    EXPECT_TRUE(box->isClosing());
    // There is no presentation to end, so "finish" comes without a "dismiss".
    EXPECT_EQ(listener.log, std::vector<std::string>{"finish"});
}

TEST_F(TextboxTest, AddTextQueuesBehindAPageAndShowsAtOnceOnAnIdleBox) {
    Owned<TextboxOverlayViewController> box(new TextboxOverlayViewController());
    box->view();
    EXPECT_EQ(label(box.get()), "Test") << "the interface's placeholder";
    box->addText(KFString("One"));
    EXPECT_EQ(label(box.get()), "One");
    box->addText(KFString("Two"));
    EXPECT_EQ(label(box.get()), "One");
    EXPECT_EQ(box->queuedPageCount(), 1u);
    // Drops the waiting "Two" and leaves the box idle, which is why "Three" appears at once
    // instead of queuing.
    box->clearText();
    EXPECT_EQ(box->queuedPageCount(), 0u);
    box->addText(KFString("Three"));
    EXPECT_EQ(label(box.get()), "Three");
    // Queued before the view exists, a page waits.
    Owned<TextboxOverlayViewController> unloaded(new TextboxOverlayViewController());
    unloaded->addText(KFString("Later"));
    EXPECT_EQ(unloaded->queuedPageCount(), 1u);
    EXPECT_FALSE(unloaded->isViewLoaded());
}

TEST_F(TextboxTest, HandleContinueTurnsThePageOnlyWithoutAutoAdvance) {
    TextboxOverlayViewController* box = presentBox({"One", "Two"}, 0);
    stepFor(0.3f);
    EXPECT_TRUE(box->handleContinue(nullptr));
    EXPECT_EQ(page(box), "Two");
    box->setAutoAdvanceTime(5.0f);
    step(10);
    // 10 steps, 0.167 s, are past the short delay, so auto-advance is what holds the page. The
    // call still returns true although it turns nothing.
    EXPECT_TRUE(box->handleContinue(nullptr));
    EXPECT_EQ(page(box), "Two");
}

TEST_F(TextboxTest, TheBoxAndItsHeaderDrawOverTheHost) {
    setPartyLeader("Mira");
    TextboxOverlayViewController* box = presentBox({"Elder: Welcome, $name!"}, 0);
    stepFor(0.4f);
    drawFrame();
    writeFrame("textbox_over_host");
    // The panel's fill (24, 40, 104) inside the box, the host's green above it.
    EXPECT_TRUE(pixelNear(2 * 120, 2 * 150, Rgba{24, 40, 104, 255}, 12));
    EXPECT_TRUE(pixelNear(2 * 120, 2 * 40, Rgba{51, 153, 51, 255}, 2));
    // The header sits over the box's top edge, left.
    EXPECT_TRUE(pixelNear(2 * 16, 2 * 100, Rgba{24, 40, 104, 255}, 12));
    // White letters in the box and the header.
    EXPECT_GT(countPixels(Rgba{255, 255, 255, 255}), 40);
    (void)box;
}

// A speaker's name longer than the box is cut inside it: the plate ends before the box's right
// edge and nothing of it shows on the host beyond; a tab reads as a space.
TEST_F(TextboxTest, ALongSpeakerNameStaysInsideTheBoxAndATabReadsAsASpace) {
    TextboxOverlayViewController* box =
        presentBox({"Bartholomew Quillfeather, Keeper of the Western Road: Hello\tthere"}, 0);
    stepFor(0.4f);
    drawFrame();
    writeFrame("textbox_long_speaker");
    KUView* header = box->view()->viewWithObjectID("headerView");
    ASSERT_NE(header, nullptr);
    KUView* container = header->superview();
    ASSERT_NE(container, nullptr);
    // Requires at least the left margin again on the right: a plate at x 8 in a box 200 wide may
    // reach 192 at most.
    EXPECT_LE(header->origin().x + header->size().width, container->size().width - header->origin().x);
    // A short name gives the height of a one-line plate, against which the long name is measured.
    box->setText(KFString("Elder: Hi"));
    stepFor(0.4f);
    float oneLine = header->size().height;
    box->setText(KFString("Bartholomew Quillfeather, Keeper of the Western Road: Hello\tthere"));
    stepFor(0.4f);
    drawFrame();
    EXPECT_EQ(header->size().height, oneLine) << "cut on one line, not wrapped";
    // Plate and box are converted to the coordinates of the box's view, so that the rows of one
    // can be scanned beside the edge of the other.
    KFRect plate = header->convertRectToView(KFMakeRect(0, 0, header->size().width, header->size().height),
                                             box->view());
    KFRect boxRect = container->convertRectToView(
        KFMakeRect(0, 0, container->size().width, container->size().height), box->view());
    // The host's green right of the box, all along the plate's rows.
    float right = boxRect.origin.x + boxRect.size.width;
    for (float y = plate.origin.y; y < plate.origin.y + plate.size.height; y += 1.0f) {
        for (float x = right; x < 240.0f; x += 1.0f) {
            ASSERT_TRUE(pixelNear(int(2 * x), int(2 * y), Rgba{51, 153, 51, 255}, 2)) << x << ", " << y;
        }
    }
    EXPECT_EQ(label(box), "Hello there");
}

// The dialogue's pixel font has only ASCII drawn: an accented letter shows its plain letter
// and a tab the space, instead of vanishing ("Caf nave").
TEST_F(TextboxTest, AccentedLettersAndTabsShowInTheDialogueFont) {
    KGFont* font = KGFont::fontNamed(KFString("pixChicago"), 8);
    ASSERT_NE(font, nullptr);
    // The numbers are Unicode code points, 0xE9 being e with an acute accent. Equal advances show
    // that the accented letter takes the same room as its plain one.
    const struct {
        u16 shown;
        char plain;
    } rows[] = {{0xE9, 'e'}, {0xEF, 'i'}, {0xC9, 'E'}, {0xF1, 'n'}, {0xFC, 'u'}, {0xC7, 'C'}, {'\t', ' '}};
    for (const auto& row : rows) {
        EXPECT_GT(font->advanceForCharacter(row.shown), 0.0f) << row.shown;
        EXPECT_EQ(font->advanceForCharacter(row.shown), font->advanceForCharacter(u16(row.plain))) << row.shown;
    }
    TextboxOverlayViewController* box = presentBox({"Cafe naive"}, 0);
    stepFor(0.4f);
    drawFrame();
    // The unaccented text sets the baseline: a letter left out of the accented version would lower
    // the count of white pixels.
    int plain = countPixels(Rgba{255, 255, 255, 255});
    // The bytes C3 A9 and C3 AF are UTF-8 for U+00E9 and U+00EF. The escapes end correctly because
    // a space and a "v" follow, neither of them a hexadecimal digit.
    box->setText(KFString("Caf\xC3\xA9 na\xC3\xAFve"));
    stepFor(0.4f);
    drawFrame();
    writeFrame("textbox_accents");
    EXPECT_GE(countPixels(Rgba{255, 255, 255, 255}), plain) << "every letter drawn";
}

// A listener that answers the last page by taking the box away at once: the box tells its
// listeners of the dismissal while the first walk of them is still under way, and that walk
// still reaches every listener it set out with.
TEST_F(TextboxTest, AListenerThatDismissesTheBoxAtOnceLeavesTheOthersTheirFinish) {
    class DismissingListener : public LoggingListener {
    public:
        void textboxDidFinish(TextboxOverlayViewController* box) override {
            LoggingListener::textboxDidFinish(box);
            // Without animation the dismissal is reported inside this call, before the box has
            // gone on to the next listener.
            box->dismiss(false);
        }
    };
    ASSERT_TRUE(maptest::runLua("dismissed = 0\n"));
    DismissingListener first;
    LoggingListener second;
    TextboxOverlayViewController* box = presentBox({"Only"}, 0);
    box->addListener(&first);
    box->addListener(&second);
    // The dismissal makes the host drop the box in the middle of the walk; this reference keeps it
    // usable until the checks are done.
    box->retain();
    stepFor(0.3f);
    press("positive");
    EXPECT_EQ(box->parentViewController(), nullptr);
    EXPECT_EQ(first.log, (std::vector<std::string>{"finish", "dismiss"}));
    // The nested walk reaches the second listener first with "dismiss", then the outer walk
    // resumes and delivers its "finish", so the order is reversed here.
    EXPECT_EQ(second.log, (std::vector<std::string>{"dismiss", "finish"}));
    box->release();
}
