// Screen changes: an animated push and pop with a slide between two screens of 200 views each,
// frame by frame at 1/60 s (CPU per frame; the engine's allocations per frame between a
// transition's first and last frames, and in those two); and a menu of 200 items popping up in
// its popover, the screen's reduced backdrop included (time).
#include <benchmark/benchmark.h>

#include "UIBenchSupport.h"
#include "render/KCDrawingFunctions.h"
#include "ui/KUAnimator.h"
#include "ui/KUMenu.h"
#include "ui/KUNavigationController.h"
#include "ui/KUScreen.h"
#include "ui/KUWindow.h"

namespace {

const int kWidth = 480;
const int kHeight = 320;
// Handed to every update in Stage::frame, so a 0.5 s fade spans about 30 frames however long a
// frame really takes.
const float kStep = 1.0f / 60.0f;

// A screen of 200 small coloured views, fading out and in over 0.5 s.
class GridScreen : public KUViewController {
public:
    explicit GridScreen(float hue) : mHue(hue) {}
    void loadView() override {
        KUView* root = new KUView(0, 0, kWidth, kHeight);
        root->setContentSize(kWidth, kHeight);
        for (int i = 0; i < 200; i++) {
            // Twenty columns 24 apart and ten rows 32 apart: cell 199 lands at x 456, y 288 and
            // ends at 478 × 318, so the whole grid fits the 480 × 320 screen.
            KUView* cell = new KUView(float(i % 20) * 24, float(i / 20) * 32, 22, 30);
            cell->setBackgroundColor(mHue, float(i % 7) / 6, 0.5f, 1);
            root->addSubview(cell);
            cell->release();
        }
        setView(root);
        root->release();
    }
    // The same two controllers are pushed and popped over and over, so "appear" has to bring the
    // root view's alpha back to 1 after "disappear" took it to 0.
    void viewDidLoad() override {
        KUAnimator* states = animator();
        states->setDuration("disappear", 0.5f);
        states->setAlpha("disappear", view(), 0.0f);
        states->setDuration("appear", 0.5f);
        states->setAlpha("appear", view(), 1.0f);
    }

private:
    float mHue;
};

// The members are initialised in the order declared, before the constructor body links them:
// window into screen, then the controller's view into window.
struct Stage {
    KUScreen* screen = screenNamed("mainScreen");
    KUWindow* window = new KUWindow(0, 0, kWidth, kHeight);
    KUNavigationController* navigation = new KUNavigationController();
    Stage() {
        screen->addSubview(window);
        navigation->view()->setSize(kWidth, kHeight);
        window->addSubview(navigation->view());
    }
    // The controller's view leaves the window before the controller is released. The screen was
    // looked up by name, not created here, so it is cleared through removeAllScreens and not
    // released.
    ~Stage() {
        navigation->view()->removeFromSuperview();
        navigation->release();
        window->release();
        removeAllScreens();
    }
    // The transition and the views step first, then layout runs, so the drawing shows the state
    // this step reached.
    void frame() {
        navigation->update(kStep);
        screen->update(kStep);
        screen->updateIfNeeded(true);
        clearBuffers(1 | 2 | 4);
        screen->draw();
    }
};

// An iteration is one frame, not one transition; a push or pop spreads over many iterations, and
// the next starts once the last has ended.
void NavigationPushPop200ViewsFrame(benchmark::State& state) {
    if (!prepareUIBenchScreen(state, kWidth, kHeight)) {
        return;
    }
    GridScreen* first = new GridScreen(0.2f);
    GridScreen* second = new GridScreen(0.8f);
    u64 firstFrameAllocations = 0, lastFrameAllocations = 0, transitions = 0, frames = 0, allocations = 0;
    {
        // This scope destroys the stage before the two controllers are released below.
        Stage stage;
        stage.navigation->pushViewController(first, false, nullptr);
        // One push and pop untimed: views, textures and vertex buffers exist afterwards.
        for (bool push : {true, false}) {
            if (push) {
                stage.navigation->pushViewController(second, true, slideTransitionLeftToRight);
            } else {
                stage.navigation->popViewController(true, nullptr);
            }
            while (stage.navigation->isTransitioning()) {
                stage.frame();
            }
        }
        bool push = true;
        for (auto _ : state) {
            // An iteration that starts a transition runs two frames: the first here, untimed and
            // counted together with the push or pop, the second below, timed like the others.
            if (!stage.navigation->isTransitioning()) {
                state.PauseTiming();
                u64 before = engineAllocationCount();
                if (push) {
                    stage.navigation->pushViewController(second, true, slideTransitionLeftToRight);
                } else {
                    stage.navigation->popViewController(true, nullptr);
                }
                push = !push;
                stage.frame();
                firstFrameAllocations += engineAllocationCount() - before;
                transitions++;
                state.ResumeTiming();
            }
            u64 before = engineAllocationCount();
            stage.frame();
            u64 made = engineAllocationCount() - before;
            // The frame that ends a transition hands the focus over, registers the new top for
            // focus changes and posts the messages: it is counted on its own.
            if (stage.navigation->isTransitioning()) {
                allocations += made;
                frames++;
            } else {
                lastFrameAllocations += made;
            }
        }
        // The loop may stop after a push or in mid-transition, so the stack is first brought back
        // to its root, whichever screen is on top.
        stage.navigation->popToRootViewController(false, nullptr);
        stage.navigation->popViewController(false, nullptr);
    }
    first->release();
    second->release();
    // Without any counted frame the divisor is 1, which reports 0 instead of dividing by zero.
    state.counters["allocations"] = double(allocations) / double(frames ? frames : 1);
    state.counters["firstFrameAllocations"] = double(firstFrameAllocations) / double(transitions ? transitions : 1);
    state.counters["lastFrameAllocations"] = double(lastFrameAllocations) / double(transitions ? transitions : 1);
    state.counters["transitions"] = double(transitions);
}
BENCHMARK(NavigationPushPop200ViewsFrame)->Unit(benchmark::kMicrosecond);

void Menu200ItemsPopUp(benchmark::State& state) {
    if (!prepareUIBenchScreen(state, kWidth, kHeight)) {
        return;
    }
    KUScreen* screen = screenNamed("mainScreen");
    KUWindow* window = new KUWindow(0, 0, kWidth, kHeight);
    screen->addSubview(window);
    KUView* anchor = new KUView(200, 20, 80, 20);
    window->addSubview(anchor);
    // The window's reference keeps the anchor alive for the popUp calls in the loop.
    anchor->release();
    KUMenu* menu = new KUMenu();
    for (int i = 0; i < 200; i++) {
        menu->addItemWithTitle(KFString::stringWithFormat("Item %d", i), KFString::stringWithFormat("item%d", i),
                               nullptr, nullptr, nullptr);
    }
    for (auto _ : state) {
        menu->popUp(anchor, nullptr);
        state.PauseTiming();
        // Closed untimed, so that each popUp starts from a closed menu, and without animation, as
        // no frame runs here to step one.
        if (KUPopoverController* popover = menu->popoverController()) {
            popover->dismiss(false);
        }
        state.ResumeTiming();
    }
    state.counters["width"] = menu->size().width;
    state.counters["height"] = menu->size().height;
    menu->release();
    window->release();
    removeAllScreens();
}
BENCHMARK(Menu200ItemsPopUp)->Unit(benchmark::kMicrosecond);

} // namespace
