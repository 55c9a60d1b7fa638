// The input bridge's cost per controller event, as the main loop hands them over: a stick
// wobbling inside its dead zone (most of a pad's events), and a button pressed and released
// on to a first responder.
#include <benchmark/benchmark.h>

#include "app/input/Controller_SDL.h"
#include "app/input/PlatformInputBridge.h"
#include "ui/KUInputActions.h"
#include "ui/KUResponder.h"

namespace {

const s64 kPad = 1;

// A registered pad with no device behind it: the bridge only looks it up by identifier.
struct PadScene {
    KUResponder responder;
    PadScene() {
        responder.setAcceptsFirstResponder(true);
        makeFirstResponder(&responder);
        Controller_SDL* pad = new Controller_SDL(kPad, 0, nullptr, nullptr);
        addController(pad, -1);
        pad->release();
    }
    ~PadScene() {
        removeController(controllerWithIdentifier(kPad));
        makeFirstResponder(nullptr);
        resetInputState();
    }
};

SDL_Event controllerEvent(u32 type) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.cbutton.which = kPad;
    return event;
}

void StickInsideDeadZone(benchmark::State& state) {
    PadScene scene;
    SDL_Event event = controllerEvent(SDL_CONTROLLERAXISMOTION);
    event.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    s16 value = 0;
    for (auto _ : state) {
        value = s16((value + 1237) % 12000);
        event.caxis.value = value;
        benchmark::DoNotOptimize(handlePlatformInputEvent(event));
    }
}
BENCHMARK(StickInsideDeadZone);

void ButtonPressAndRelease(benchmark::State& state) {
    PadScene scene;
    SDL_Event down = controllerEvent(SDL_CONTROLLERBUTTONDOWN);
    SDL_Event up = controllerEvent(SDL_CONTROLLERBUTTONUP);
    down.cbutton.button = up.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    for (auto _ : state) {
        handlePlatformInputEvent(down);
        handlePlatformInputEvent(up);
    }
}
BENCHMARK(ButtonPressAndRelease);

} // namespace
