/*
 * Turns SDL events into calls on the responder system, the registered controllers and the
 * installed delegate. handlePlatformInputEvent sorts out keyboard and finger events and leaves the
 * rest to handleDeviceEvent, which finds a controller by its joystick instance identifier.
 * Added-device events open a handle and pass it to controllerAttached, which gives it to a new
 * Controller_SDL or closes it; a removal takes the controller out again. Mapping lines have to
 * reach SDL before devices are opened, because SDL decides by them which joysticks it reports as
 * game controllers.
 */
#include "app/input/PlatformInputBridge.h"

#include "app/input/Controller_SDL.h"
#include "app/input/PlatformInputDelegate.h"
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFLineFile.h"
#include "foundation/KFRef.h"
#include "foundation/KFSettings.h"
#include "ui/KUInputActions.h"

namespace {
// Lock states are not modifiers a player holds: num lock on must not spoil the Shift test.
const u16 kLockModifiers = KMOD_NUM | KMOD_CAPS | KMOD_MODE | KMOD_SCROLL;

// Null both for an identifier nobody registered and for a registered controller of another class,
// so callers need only one test.
Controller_SDL* controllerFor(SDL_JoystickID identifier) {
    return dynamic_cast<Controller_SDL*>(controllerWithIdentifier(identifier));
}

// The key code a platform key symbol is bound to, or -1 (an unbound key, or a binding that is
// not a number).
s64 boundKey(SDL_Keycode symbol) {
    // The table is keyed by the symbol's decimal text: the A key, symbol 97, is looked up as "97".
    // The s64 result keeps -1 apart from every u32 key code.
    KFString name = KFString::stringWithFormat("%d", int(symbol));
    KFObject* value = keyBindings()->objectForKey(name);
    return value && value->objectType() == KFObjectTypeNumber ? s64(value->unsignedIntValue()) : -1;
}

void setTimeScale(float scale) {
    if (PlatformInputDelegate* delegate = platformInputDelegate()) {
        delegate->setTimeScale(scale);
    }
}

void toggleFullScreen() {
    KFSettings* settings = KFSettings::sharedSettings();
    // The window starts full screen: a missing setting counts as full screen.
    bool fullScreen = settings->objectForKey("useFullScreen") ? settings->boolForKey("useFullScreen") : true;
    // Asks for the opposite of the stored setting and writes no setting itself.
    if (PlatformInputDelegate* delegate = platformInputDelegate()) {
        delegate->applyWindowMode(!fullScreen);
    }
}

// The order decides who gets a key: first the full-screen toggle, then the debug key, then the
// bindings. The first two go by scancode, the key's place on the keyboard, so they stay put under
// any layout, while bindings follow the symbol the layout gives. F without Ctrl, Alt or GUI falls
// through to its binding.
void keyPressed(const SDL_KeyboardEvent& key) {
    u16 modifiers = key.keysym.mod & ~kLockModifiers;
    if (key.keysym.scancode == SDL_SCANCODE_F && (modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) {
        toggleFullScreen();
        return;
    }
    // With the setting off, this key is an ordinary one and can be bound.
    if (key.keysym.scancode == SDL_SCANCODE_GRAVE && KFSettings::sharedSettings()->boolForKey("debugMenuEnabled")) {
        setTimeScale(modifiers == (KMOD_LSHIFT | KMOD_RSHIFT) ? 0.25f : 4.0f);
        return;
    }
    s64 code = boundKey(key.keysym.sym);
    if (code >= 0) {
        // Set before the key is delivered, so whatever handles it already finds the keys in
        // charge. An unbound key leaves the mode as it was.
        setKeysDriveInterface(true);
        handleKeyDown(u32(code), 0, 0);
    }
}

void keyReleased(const SDL_KeyboardEvent& key) {
    s64 code = boundKey(key.keysym.sym);
    if (code >= 0) {
        handleKeyUp(u32(code), 0);
    }
}

void fingerEvent(const SDL_TouchFingerEvent& finger) {
    if (finger.type == SDL_FINGERDOWN) {
        // Done ahead of the delegate test, so a touch ends key-driven mode even when nobody
        // receives touches.
        setKeysDriveInterface(false);
    }
    PlatformInputDelegate* delegate = platformInputDelegate();
    if (!delegate) {
        return;
    }
    KFSize size = delegate->drawableSize();
    // SDL reports a finger as a fraction of the window: 0.5 across a drawable 1920 pixels wide
    // becomes 960.
    float x = finger.x * size.width;
    float y = finger.y * size.height;
    // A finger is a single tap with no button and no modifier keys.
    const u32 flags = 0;
    if (finger.type == SDL_FINGERDOWN) {
        // The finger's identifier goes along with each call, which lets the receiver tell several
        // fingers apart.
        delegate->touchBegan(finger.fingerId, flags, 1, x, y);
    } else if (finger.type == SDL_FINGERMOTION) {
        delegate->touchMoved(finger.fingerId, flags, x, y);
    } else {
        delegate->touchEnded(finger.fingerId, flags, x, y);
    }
}

// An added event carries a device index, good only for opening; the later events name the device
// by its instance identifier, so that is what the controller is registered under.
void joystickAdded(int deviceIndex) {
    if (SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex)) {
        controllerAttached(nullptr, joystick, SDL_JoystickInstanceID(joystick));
    }
}

void gameControllerAdded(int deviceIndex) {
    if (SDL_GameController* gameController = SDL_GameControllerOpen(deviceIndex)) {
        // The identifier comes from the joystick beneath the game controller. Both views of one
        // device therefore share it, and controllerAttached can recognise the second as a device
        // it already has.
        controllerAttached(gameController, nullptr, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gameController)));
    }
}

// The controller of a device's joystick events: only a plain joystick listens to them.
Controller_SDL* plainJoystick(SDL_JoystickID identifier) {
    // SDL also sends raw joystick events for a device opened as a game controller. Dropping them
    // here keeps one press from being counted twice.
    Controller_SDL* controller = controllerFor(identifier);
    return controller && controller->isPlainJoystick() ? controller : nullptr;
}

Controller_SDL* gameController(SDL_JoystickID identifier) {
    Controller_SDL* controller = controllerFor(identifier);
    return controller && !controller->isPlainJoystick() ? controller : nullptr;
}

// An event of a known type counts as taken even when no controller matches it; only types without
// a case go back to the main loop.
bool handleDeviceEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_JOYAXISMOTION:
        if (Controller_SDL* controller = plainJoystick(event.jaxis.which)) {
            controller->axisMoved(event.jaxis.axis, event.jaxis.value);
        }
        return true;
    case SDL_JOYHATMOTION:
        if (Controller_SDL* controller = plainJoystick(event.jhat.which)) {
            controller->hatChanged(event.jhat.value);
        }
        return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (Controller_SDL* controller = plainJoystick(event.jbutton.which)) {
            controller->joystickButtonChanged(event.jbutton.button, event.type == SDL_JOYBUTTONDOWN);
        }
        return true;
    case SDL_JOYDEVICEADDED:
        joystickAdded(event.jdevice.which);
        return true;
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMOVED:
        // Both removal events hold the instance identifier in the same place, so jdevice reads
        // either. When both arrive for one device, the second finds nothing left to remove.
        controllerDetached(event.jdevice.which);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (Controller_SDL* controller = gameController(event.caxis.which)) {
            controller->axisMoved(event.caxis.axis, event.caxis.value);
        }
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (Controller_SDL* controller = gameController(event.cbutton.which)) {
            controller->gameControllerButtonChanged(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
        }
        return true;
    case SDL_CONTROLLERDEVICEADDED:
        gameControllerAdded(event.cdevice.which);
        return true;
    default:
        return false;
    }
}

bool sameHandles(Controller_SDL* controller, SDL_GameController* gameController, SDL_Joystick* joystick) {
    return controller->gameController() == gameController && controller->joystick() == joystick;
}

// The handles an attachment brought but nobody takes: each open holds a reference on the device.
void closeHandles(SDL_GameController* gameController, SDL_Joystick* joystick) {
    if (gameController) {
        SDL_GameControllerClose(gameController);
    }
    if (joystick) {
        SDL_JoystickClose(joystick);
    }
}
} // namespace

bool handlePlatformInputEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        keyPressed(event.key);
        return true;
    case SDL_KEYUP:
        keyReleased(event.key);
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        fingerEvent(event.tfinger);
        return true;
    default:
        return handleDeviceEvent(event);
    }
}

void controllerAttached(SDL_GameController* gameController, SDL_Joystick* joystick, s64 identifier) {
    if (!gameController && !joystick) {
        return;
    }
    Controller_SDL* existing = controllerFor(SDL_JoystickID(identifier));
    bool plainAttachment = joystick && !gameController;
    // Opening a device again gives the same SDL handle with one more reference, which has to be
    // given back here. A game controller arriving where only a plain joystick stands passes this
    // test and is registered.
    if (existing && (sameHandles(existing, gameController, joystick) ||
                     (plainAttachment && !existing->isPlainJoystick()))) {
        closeHandles(gameController, joystick);
        return;
    }
    const char* name = gameController ? SDL_GameControllerName(gameController) : SDL_JoystickName(joystick);
    // SDL may have no name for a device, hence the null test before the search; such a device gets
    // kind 0.
    u32 kind = name && SDL_strstr(name, "DualShock 4") ? 1 : 0;
    addController(KFRef<Controller_SDL>::adopt(
                      new Controller_SDL(identifier, kind, gameController, gameController ? nullptr : joystick)),
                  -1);
}

void controllerDetached(s64 identifier) {
    // An identifier with no controller is ignored, so a repeated detach does no harm.
    if (Controller* controller = controllerWithIdentifier(identifier)) {
        removeController(controller);
    }
}

u32 addGameControllerMappingsFromFile(const KFString& path) {
    // A controller table no folder holds adds nothing and is no failure: it is not read.
    if (KFEnvironment::sharedEnvironment()->wasLookedUpAndMissing(path)) {
        return 0;
    }
    // The text comes with a reference this function owns; adopting it releases it on every return
    // path.
    auto text = KFRef<KFString>::adopt(KFLineFile::textOfFile(path));
    if (!text) {
        return 0;
    }
    u32 taken = 0;
    KFArray lines = text->componentsSeparatedByString("\n");
    for (u32 i = 0; i < lines.count(); i++) {
        const KFString* line = static_cast<const KFString*>(lines.objectAtIndex(i));
        if (line->byteLength() == 0 || line->cString()[0] == '#') {
            continue;
        }
        // SDL answers 1 for a new mapping, 0 for an updated one and -1 for an error, so a line
        // that replaces an earlier mapping counts too.
        if (SDL_GameControllerAddMapping(line->cString()) >= 0) {
            taken++;
        }
    }
    return taken;
}

u32 addGameControllerMappings() {
    return addGameControllerMappingsFromFile(KFEnvironment::sharedEnvironment()->pathForResource("GameController.ini"));
}
