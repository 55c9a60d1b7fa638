#pragma once
// The platform input bridge: the main loop offers every SDL event here first. Keyboard keys go
// through "KeyBindings.plist" to the responder system (besides the full-screen toggle and the
// debug time-scale key), joystick and game-controller events to their Controller_SDL, and
// finger events to the application's touches through the PlatformInputDelegate. It answers
// whether it took the event; the main loop routes the rest. Main thread only.
#include <SDL2/SDL.h>

#include "foundation/KFString.h"

// True when the event was consumed (all input events, handled or not, except joystick balls).
bool handlePlatformInputEvent(const SDL_Event& event);

// A device opened as a game controller or a plain joystick: registered as a new Controller_SDL
// under its joystick instance identifier, which takes over the handle. A device already there
// with the same handle, or already there as a game controller when this is its plain-joystick
// view, changes nothing and the handle is closed again.
void controllerAttached(SDL_GameController* gameController, SDL_Joystick* joystick, s64 identifier);
void controllerDetached(s64 identifier);

// "GameController.ini": every line that is not empty and does not begin with "#" goes whole to
// SDL as a game-controller mapping (SDL ignores a line's carriage return, and a line it
// rejects adds nothing). Answers how many mappings SDL took; 0 for a missing file.
u32 addGameControllerMappingsFromFile(const KFString& path);
// The resource of that name, read at start before any device is opened.
u32 addGameControllerMappings();
