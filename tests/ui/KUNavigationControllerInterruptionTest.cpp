// Pushes, pops, presents and dismissals started while earlier ones still move: whatever the
// order and the frames between them, the window ends taking input, the stack's top alone is in
// the content view at (0, 0) and opaque, and the overlays shown are exactly those presented.
// Sequences are written as words ("push push:slide pop") and run with time stepped by hand.
#include <algorithm>
#include <random>
#include <sstream>

#include "support/ViewControllerTestSupport.h"
#include "ui/KUNavigationController.h"

namespace {

const float kStep = 1.0f / 60.0f;
const int kScreens = 4;
const int kOverlays = 2;
// Longer than any state or slide below, so that everything started has ended.
const int kSettleFrames = 90;

// Drives a real navigation controller and keeps a plain model beside it: stack and presented_ hold
// what should be there. Each word changes both, and expectSettled compares them once time has
// passed. A new operation has to update the model too, or every later comparison goes wrong.
class KUNavigationControllerInterruptionTest : public ViewControllerTest {
protected:
    void SetUp() override {
        ViewControllerTest::SetUp();
        navigation = makeNavigationWindow(&window);
        const char* screenNames[kScreens] = {"S0", "S1", "S2", "S3"};
        for (const char* name : screenNames) {
            screens.push_back(make(name, 400, 300));
        }
        overlays.push_back(make("O0", 200, 100));
        overlays.push_back(make("O1", 200, 100));
        makeFirstResponder(nullptr);
    }
    void TearDown() override {
        makeFirstResponder(nullptr);
        // The overlays go first and without animation, then the navigation controller and its
        // window. The screens and overlays are released last, as the test holds a reference to
        // each of them to the end.
        navigation->dismissAllViewControllers(false);
        navigation->release();
        window->release();
        for (LoggingController* controller : screens) {
            controller->release();
        }
        for (LoggingController* controller : overlays) {
            controller->release();
        }
        ViewControllerTest::TearDown();
    }

    // A loaded controller whose states fade its view out and in; the push and pop variants
    // take other times, so that the two sides of a transition seldom end in the same frame.
    static LoggingController* make(const char* name, float width, float height) {
        LoggingController* controller = new LoggingController(name, nullptr, width, height);
        KUAnimator* animator = controller->animator();
        // In frames of 1/60 s, a push brings the new view in over 24 and takes the old one out
        // over 18; a pop needs 9 and 6. One side is thus still moving when the other has finished,
        // which is where an interruption is hardest to get right.
        const struct {
            const char* state;
            float alpha;
            float duration;
        } states[] = {{"appear", 1.0f, 0.25f},      {"disappear", 0.0f, 0.25f}, {"appearPush", 1.0f, 0.4f},
                      {"disappearPop", 0.0f, 0.1f}, {"appearPop", 1.0f, 0.15f}, {"disappearPush", 0.0f, 0.3f}};
        for (const auto& entry : states) {
            animator->setDuration(entry.state, entry.duration);
            animator->setAlpha(entry.state, controller->view(), entry.alpha);
        }
        return controller;
    }

    // Nothing moves between calls, so "wait:5" is exactly five updates of the controller and the
    // window, in this order.
    void step(int frames) {
        for (int i = 0; i < frames; i++) {
            navigation->update(kStep);
            window->update(kStep);
        }
    }

    // The lowest screen not in the model's stack, or null when all four are on it. The push is
    // then left out on both sides, so no screen is pushed twice.
    LoggingController* firstScreenOffStack() const {
        for (LoggingController* screen : screens) {
            if (std::find(stack.begin(), stack.end(), screen) == stack.end()) {
                return screen;
            }
        }
        return nullptr;
    }
    // The first overlay, in creation order, that is or isn't presented; null if there is none. A
    // dismissal therefore takes O0 before O1, even if O1 was presented first.
    LoggingController* overlayWith(bool presented) const {
        for (LoggingController* overlay : overlays) {
            bool isPresented = std::find(presented_.begin(), presented_.end(), overlay) != presented_.end();
            if (isPresented == presented) {
                return overlay;
            }
        }
        return nullptr;
    }

    // One word: an operation, ":anim" or ":slide" for an animated one (a slide is animated),
    // or "wait:N" for N frames. The expected stack and overlays follow every operation.
    void run(const std::string& word) {
        // "push:slide" splits into "push" and "slide", which makes it animated with a slide
        // function. Plain "push" has nothing after the colon: not animated, no slide.
        size_t colon = word.find(':');
        std::string verb = word.substr(0, colon);
        std::string how = colon == std::string::npos ? "" : word.substr(colon + 1);
        bool animated = !how.empty();
        KUSlideTransition slide = how == "slide" ? slideTransitionRightToLeft : nullptr;
        if (verb == "wait") {
            // The number is required: std::stoi throws on an empty text.
            step(std::stoi(how));
        } else if (verb == "push") {
            if (LoggingController* next = firstScreenOffStack()) {
                navigation->pushViewController(next, animated, slide);
                stack.push_back(next);
            }
        } else if (verb == "pop") {
            // Sent to the controller even when the stack is empty, which it has to put up with;
            // only the model needs the guard.
            navigation->popViewController(animated, slide);
            if (!stack.empty()) {
                stack.pop_back();
            }
        } else if (verb == "root") {
            navigation->popToRootViewController(animated, slide);
            // With one screen or none, going to the root changes nothing.
            if (stack.size() > 1) {
                stack.resize(1);
            }
        } else if (verb == "present") {
            if (LoggingController* overlay = overlayWith(false)) {
                navigation->presentViewController(overlay, animated);
                presented_.push_back(overlay);
            }
        } else if (verb == "dismiss") {
            // With nothing presented, the word does nothing on either side.
            if (LoggingController* overlay = overlayWith(true)) {
                navigation->dismissViewController(overlay, animated);
                presented_.erase(std::find(presented_.begin(), presented_.end(), overlay));
            }
        } else {
            ADD_FAILURE() << "unknown word " << word;
        }
    }

    static std::string describe(KUView* view) {
        std::ostringstream text;
        text << textOf(view->name()) << " at (" << view->origin().x << ", " << view->origin().y << ") alpha "
             << view->alpha();
        return text.str();
    }

    // Where every controller of the test stands once everything has settled.
    void expectSettled(const std::string& sequence) {
        SCOPED_TRACE(sequence);
        EXPECT_FALSE(navigation->isTransitioning());
        EXPECT_TRUE(window->isUserInputEnabled()) << "the window takes input again";
        // Must stop here on a mismatch, since the loop below reads one controller for each entry
        // of the model.
        ASSERT_EQ(navigation->viewControllers().count(), stack.size());
        for (u32 i = 0; i < stack.size(); i++) {
            EXPECT_EQ(navigation->viewControllers().objectAtIndex(i), stack[i]) << "stack entry " << i;
        }
        const KFArray& content = navigation->contentView()->subviews();
        EXPECT_EQ(content.count(), stack.empty() ? 0u : 1u) << "only the top is in the content view";
        for (LoggingController* screen : screens) {
            KUView* view = screen->view();
            bool onTop = !stack.empty() && screen == stack.back();
            bool onStack = std::find(stack.begin(), stack.end(), screen) != stack.end();
            EXPECT_EQ(screen->navigationController(), onStack ? navigation : nullptr) << describe(view);
            if (!onTop) {
                EXPECT_EQ(view->superview(), nullptr) << describe(view) << " is shown though not on top";
                // Position and opacity of a screen that isn't shown are left open: an interrupted
                // fade may leave any value there.
                continue;
            }
            EXPECT_EQ(view->superview(), navigation->contentView()) << describe(view);
            EXPECT_EQ(view->origin().x, 0.0f) << describe(view);
            EXPECT_EQ(view->origin().y, 0.0f) << describe(view);
            EXPECT_EQ(view->alpha(), 1.0f) << describe(view);
        }
        for (LoggingController* overlay : overlays) {
            KUView* view = overlay->view();
            bool isPresented = std::find(presented_.begin(), presented_.end(), overlay) != presented_.end();
            EXPECT_EQ(overlay->parentViewController(), isPresented ? navigation : nullptr) << describe(view);
            // Overlays sit in the window itself, beside the navigation view and not in its content
            // view.
            EXPECT_EQ(view->superview(), isPresented ? window : nullptr) << describe(view);
            if (isPresented) {
                EXPECT_EQ(view->alpha(), 1.0f) << describe(view);
            }
        }
        EXPECT_EQ(navigation->childViewControllers()->count(), presented_.size());
        EXPECT_EQ(window->subviews().count(), 1 + presented_.size()) << "the navigation view and the overlays";
    }

    // Checks the state twice: after the sequence, and again after everything has been taken down.
    // A transition left half done by the first part shows at the latest in the second.
    void runSequence(const std::string& sequence) {
        std::istringstream words(sequence);
        std::string word;
        while (words >> word) {
            run(word);
        }
        step(kSettleFrames);
        expectSettled(sequence);
        // Back to an empty stack for the next sequence, which must work from here too.
        navigation->dismissAllViewControllers(false);
        // Cleared together with the real dismissal above. The pops go through run, which keeps the
        // stack in step by itself.
        presented_.clear();
        while (!stack.empty()) {
            run("pop");
        }
        step(kSettleFrames);
        expectSettled(sequence + " (emptied)");
    }

    KUWindow* window = nullptr;
    KUNavigationController* navigation = nullptr;
    std::vector<LoggingController*> screens;
    std::vector<LoggingController*> overlays;
    std::vector<LoggingController*> stack;
    std::vector<LoggingController*> presented_;
};

// The sequences that once stuck, each against the same checks.
TEST_F(KUNavigationControllerInterruptionTest, TransitionsStartedDuringOthersAllSettle) {
    // In "push push:slide wait:5 pop:anim", S0 is in place and S1 slides in; five frames later,
    // after about 0.08 s, S1 is popped again. Once settled, S0 alone must be in the content view,
    // at (0, 0) and opaque.
    const char* sequences[] = {
        "push push:slide pop",
        "push push:slide root",
        "push push:slide wait:5 pop:anim",
        "push push:anim pop",
        "push push:anim wait:10 pop:anim",
        "push push pop:anim pop:anim",
        "push push pop:slide wait:3 pop:anim",
        "push push:slide wait:20 pop:slide wait:20 push",
        "push:slide pop:anim push",
        "push push:slide wait:40 pop",
        "push push push:anim root:anim wait:2 push:slide",
        "push push:anim wait:8 push:slide wait:8 pop:anim",
        "present:anim wait:5 dismiss present",
        "present:anim wait:5 dismiss:anim wait:5 present",
        "present wait:1 dismiss:anim wait:5 dismiss present",
        "present:anim dismiss:anim present:anim",
        "push present:anim push:slide wait:4 dismiss:anim pop",
        "push push:anim wait:6 pop pop:anim push",
        "push push:anim wait:20 pop push",
    };
    // All sequences run on the same controller and window, so each also starts from whatever the
    // one before left behind.
    for (const char* sequence : sequences) {
        runSequence(sequence);
    }
}

// A seeded walk over every operation and gaps of 0 to 30 frames.
TEST_F(KUNavigationControllerInterruptionTest, ARandomWalkOfOperationsAlwaysSettles) {
    const char* operations[] = {"push",      "push:anim", "push:slide",  "pop",     "pop:anim",
                                "pop:slide", "root",      "root:anim",   "present", "present:anim",
                                "dismiss",   "dismiss:anim"};
    const int kOperations = sizeof(operations) / sizeof(operations[0]);
    // The standard fixes the numbers this generator gives for a seed, and the remainders below use
    // them directly. A distribution class could differ between libraries; this way a failing
    // sequence comes back on every run and platform.
    std::mt19937 random(20261215);
    for (int sequenceIndex = 0; sequenceIndex < 300; sequenceIndex++) {
        std::string sequence;
        // One to ten operations.
        int length = 1 + static_cast<int>(random() % 10);
        for (int i = 0; i < length; i++) {
            sequence += std::string(operations[random() % kOperations]) + " ";
            // One time in four there is no gap at all, otherwise 0 to 30 frames. Operations in the
            // same frame thus come up in about 27 of 100 cases instead of 3.
            int gap = static_cast<int>(random() % 4) == 0 ? 0 : static_cast<int>(random() % 31);
            if (gap > 0) {
                sequence += "wait:" + std::to_string(gap) + " ";
            }
        }
        // The words are kept as text, so a failure shows the whole sequence, which can be copied
        // into the list of the test above.
        runSequence(sequence);
        if (HasFailure()) {
            break; // the first failing sequence says enough
        }
    }
}

} // namespace
