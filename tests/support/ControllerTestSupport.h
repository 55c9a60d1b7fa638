#pragma once
// Helpers for the controller and input-bridge tests. Pads are real: SDL's virtual joysticks,
// attached and driven through SDL and read back through its event queue, which the fixture
// drains into handlePlatformInputEvent as the main loop does. The fixture starts every test
// with an empty controller registry, a recording first responder and a recording delegate,
// and checks that the test left no object (and no open device) behind.
#include <SDL2/SDL.h>

#include <deque>
#include <string>
#include <vector>

#include "app/input/Controller.h"
#include "app/input/Controller_SDL.h"
#include "app/input/PlatformInputBridge.h"
#include "app/input/PlatformInputDelegate.h"
#include "support/UITestSupport.h"

// What the bridge handed on to the application.
class RecordingInputDelegate : public PlatformInputDelegate {
public:
    struct Touch {
        char phase; // 'b'egan, 'm'oved, 'e'nded
        s64 finger;
        u32 flags;
        u32 tapCount; // 0 after the beginning
        float x, y;
    };
    void setTimeScale(float scale) override { timeScales.push_back(scale); }
    void applyWindowMode(bool fullScreen) override { windowModes.push_back(fullScreen); }
    KFSize drawableSize() override { return size; }
    void touchBegan(s64 finger, u32 flags, u32 tapCount, float x, float y) override {
        touches.push_back({'b', finger, flags, tapCount, x, y});
    }
    void touchMoved(s64 finger, u32 flags, float x, float y) override {
        touches.push_back({'m', finger, flags, 0, x, y});
    }
    void touchEnded(s64 finger, u32 flags, float x, float y) override {
        touches.push_back({'e', finger, flags, 0, x, y});
    }

    KFSize size = KFMakeSize(0.0f, 0.0f);
    std::vector<float> timeScales;
    std::vector<bool> windowModes;
    std::vector<Touch> touches;
};

// One virtual device. Its handle is the one the bridge opened (found by instance identifier),
// so the test holds no reference of its own on the device.
class VirtualPad {
public:
    // A game-controller pad: SDL maps it with its standard layout, or by a mapping added for
    // its GUID (which needs a vendor and a product id).
    static VirtualPad gamepad(const char* name, u16 vendor = 0, u16 product = 0) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = name;
        return VirtualPad(SDL_JoystickAttachVirtualEx(&desc));
    }
    // A plain joystick, which SDL does not take for a game controller.
    static VirtualPad joystick(const char* name, int buttons, int hats) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 6;
        desc.nbuttons = u16(buttons);
        desc.nhats = u16(hats);
        desc.name = name;
        return VirtualPad(SDL_JoystickAttachVirtualEx(&desc));
    }

    SDL_JoystickID id() const { return mId; }
    bool attached() const { return mId >= 0; }
    SDL_Joystick* handle() const { return SDL_JoystickFromInstanceID(mId); }
    void button(int button, bool down) const { SDL_JoystickSetVirtualButton(handle(), button, down ? 1 : 0); }
    void axis(int axis, s16 value) const { SDL_JoystickSetVirtualAxis(handle(), axis, value); }
    void hat(u8 value) const { SDL_JoystickSetVirtualHat(handle(), 0, value); }
    // Its place in SDL's device list now (which moves as devices come and go), or -1.
    int deviceIndex() const {
        for (int i = 0; i < SDL_NumJoysticks(); i++) {
            if (SDL_JoystickGetDeviceInstanceID(i) == mId) {
                return i;
            }
        }
        return -1;
    }
    // Unplugs the device; its removal events wait in the queue.
    void detach() const {
        int index = deviceIndex();
        if (index >= 0) {
            SDL_JoystickDetachVirtual(index);
        }
    }

private:
    explicit VirtualPad(int deviceIndex)
        : mId(deviceIndex >= 0 ? SDL_JoystickGetDeviceInstanceID(deviceIndex) : -1) {}
    SDL_JoystickID mId;
};

class ControllerInputTest : public UITest {
protected:
    void SetUp() override {
        startJoysticks();
        drainEvents();
        addResourceFolder();
        UITest::SetUp();
        KFSettings* settings = KFSettings::sharedSettings();
        settings->removeObjectForKey("debugMenuEnabled");
        settings->removeObjectForKey("useFullScreen");
        mResponder = new RecordingResponder();
        mResponder->setAcceptsFirstResponder(true);
        makeFirstResponder(mResponder);
        setPlatformInputDelegate(&mDelegate);
    }

    void TearDown() override {
        for (VirtualPad& pad : mPads) {
            pad.detach();
        }
        pump();
        removeAllControllers();
        // A key typed through the bridge leaves the keys driving the interface.
        setKeysDriveInterface(false);
        for (const VirtualPad& pad : mPads) {
            EXPECT_EQ(nullptr, SDL_JoystickFromInstanceID(pad.id())) << "a device left open";
        }
        setPlatformInputDelegate(nullptr);
        KFSettings* settings = KFSettings::sharedSettings();
        settings->removeObjectForKey("debugMenuEnabled");
        settings->removeObjectForKey("useFullScreen");
        makeFirstResponder(nullptr);
        mResponder->release();
        UITest::TearDown();
    }

    // The registry's and the binding table's storage, made before the baseline.
    void warm() override {
        keyBindings();
        Controller* controller = new Controller(-99, 0);
        addController(controller, -1);
        controller->buttonChanged(ControllerButtonA, true);
        controller->buttonChanged(ControllerButtonA, false);
        removeController(controller);
        controller->release();
        setControllerName(defaultControllerName());
    }

    // Attaches a pad and lets the bridge see it arrive.
    VirtualPad& add(VirtualPad pad) {
        EXPECT_TRUE(pad.attached()) << SDL_GetError();
        mPads.push_back(pad);
        pump();
        return mPads.back();
    }

    // Drains SDL's queue into the bridge; the types it left go to `unconsumed`.
    void pump() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            seen.push_back(event.type);
            if (!handlePlatformInputEvent(event)) {
                unconsumed.push_back(event.type);
            }
        }
    }

    // An event of that type with every field zero.
    static SDL_Event blankEvent(u32 type) {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        return event;
    }

    // A keyboard event as SDL sends it.
    static SDL_Event keyEvent(u32 type, SDL_Keycode symbol, SDL_Scancode scancode, u16 modifiers = 0) {
        SDL_Event event = blankEvent(type);
        event.key.keysym.sym = symbol;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = modifiers;
        return event;
    }

    std::vector<u32> downCodes() const { return codes(mResponder->downs); }
    std::vector<u32> upCodes() const { return codes(mResponder->ups); }
    void clearKeys() {
        mResponder->downs.clear();
        mResponder->ups.clear();
    }
    static s32 playerOf(const VirtualPad& pad) {
        Controller* controller = controllerWithIdentifier(pad.id());
        return controller ? controller->player() : -2;
    }

    RecordingResponder* mResponder = nullptr;
    RecordingInputDelegate mDelegate;
    // A deque: a test keeps references to its pads while it adds more.
    std::deque<VirtualPad> mPads;
    std::vector<u32> seen;
    std::vector<u32> unconsumed;

private:
    static void removeAllControllers() {
        KFRef<KFArray> left = allControllers();
        for (u32 i = 0; i < left->count(); i++) {
            removeController(static_cast<Controller*>(left->objectAtIndex(i)));
        }
    }

    static std::vector<u32> codes(const std::vector<KeyEvent>& events) {
        std::vector<u32> out;
        for (const KeyEvent& event : events) {
            out.push_back(event.code);
        }
        return out;
    }

    // Started once and never quit, like the GL context.
    static void startJoysticks() {
        // A test program that has made a GL window, none of them focused, would otherwise
        // lose every pad event.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        static bool started = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
        ASSERT_TRUE(started) << SDL_GetError();
    }

    // The shipped bindings, glyphs and mappings are found as the game finds them. Kept for the
    // run: the binding table is read once.
    static void addResourceFolder() {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        KFString folder = environment->resourcePath();
        KFArray paths = environment->searchPaths();
        for (u32 i = 0; i < paths.count(); i++) {
            if (static_cast<KFString*>(paths.objectAtIndex(i))->isEqualToString(folder)) {
                return;
            }
        }
        environment->addSearchPath(folder);
    }

    static void drainEvents() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }
};
