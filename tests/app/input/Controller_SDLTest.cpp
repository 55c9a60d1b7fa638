// Real pads through SDL: virtual game controllers and plain joysticks attached, pressed and
// unplugged, their events drained into the bridge as the main loop does.
#include <algorithm>

#include "foundation/KFEnvironment.h"
#include "support/ControllerTestSupport.h"
#include "support/FileTestSupport.h"

namespace {

class Controller_SDLTest : public ControllerInputTest {};

Controller_SDL* controllerOf(const VirtualPad& pad) {
    // Gives null when nothing is registered under the pad's id, and also when the controller found
    // there is of another class, so callers check the result before using it.
    return dynamic_cast<Controller_SDL*>(controllerWithIdentifier(pad.id()));
}

TEST_F(Controller_SDLTest, GamepadIsAddedAsGameControllerAndKeepsItsName) {
    VirtualPad& pad = add(VirtualPad::gamepad("Virtual DualShock 4"));
    // Asserted because the next two lines index the list. The order matters as well: the game
    // controller event comes first and registers the pad, so the joystick event for the same
    // device finds it taken.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(u32(SDL_CONTROLLERDEVICEADDED), seen[0]);
    EXPECT_EQ(u32(SDL_JOYDEVICEADDED), seen[1]);
    Controller_SDL* controller = controllerOf(pad);
    ASSERT_NE(nullptr, controller);
    EXPECT_NE(nullptr, controller->gameController());
    EXPECT_EQ(nullptr, controller->joystick());
    EXPECT_FALSE(controller->isPlainJoystick());
    EXPECT_EQ(1u, controller->kind());
    EXPECT_STREQ("Virtual DualShock 4", SDL_GameControllerName(controller->gameController()));
    EXPECT_EQ(1u, allControllers()->count()) << "its joystick view changes nothing";
    EXPECT_EQ(-1, controller->player());
}

TEST_F(Controller_SDLTest, PlainJoystickIsNoGameController) {
    VirtualPad& stick = add(VirtualPad::joystick("Plain Stick", 30, 1));
    Controller_SDL* controller = controllerOf(stick);
    ASSERT_NE(nullptr, controller);
    EXPECT_TRUE(controller->isPlainJoystick());
    EXPECT_EQ(0u, controller->kind());
    // The stick had no player before this press. The code carries 0 in the player bits and not
    // 0xF, so the press first took player 0 and then sent its key.
    stick.button(0, true);
    pump();
    EXPECT_EQ((std::vector<u32>{0x100000}), downCodes());
}

TEST_F(Controller_SDLTest, FirstPadThatPressesTakesPlayerZero) {
    VirtualPad& first = add(VirtualPad::gamepad("Virtual Pad One"));
    VirtualPad& second = add(VirtualPad::gamepad("Virtual Pad Two"));
    second.button(SDL_CONTROLLER_BUTTON_A, true);
    // Drained before the other pad presses, so that the order of the two presses is certain. The
    // later press comes from a pad without a player and carries 0xF.
    pump();
    first.button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    EXPECT_EQ(0, playerOf(second));
    EXPECT_EQ(-1, playerOf(first));
    EXPECT_EQ((std::vector<u32>{0x100000, 0xF100000}), downCodes());
    EXPECT_TRUE(usesControllerInterface());
}

TEST_F(Controller_SDLTest, GameControllerButtonsMapToTheirCodes) {
    // The codes are no plain offset from SDL's numbers: SDL counts X as 2 and Y as 3, while here Y
    // is 0x100002 and X is 0x100003. The directional pad sends the same four codes as the left
    // stick, 0x100020 to 0x100023.
    const std::pair<int, u32> cases[] = {
        {SDL_CONTROLLER_BUTTON_A, 0x100000},          {SDL_CONTROLLER_BUTTON_B, 0x100001},
        {SDL_CONTROLLER_BUTTON_X, 0x100003},          {SDL_CONTROLLER_BUTTON_Y, 0x100002},
        {SDL_CONTROLLER_BUTTON_BACK, 0x10000e},       {SDL_CONTROLLER_BUTTON_START, 0x10000f},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x100008}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x100009},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x100023},    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x100022},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x100020},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x100021},
    };
    VirtualPad& pad = add(VirtualPad::gamepad("Virtual Pad"));
    for (const auto& c : cases) {
        // With the record emptied each round, the lists compared below hold one press and one
        // release of this button, and a stray second key would show.
        clearKeys();
        pad.button(c.first, true);
        pump();
        pad.button(c.first, false);
        pump();
        EXPECT_EQ((std::vector<u32>{c.second}), downCodes()) << "button " << c.first;
        EXPECT_EQ((std::vector<u32>{c.second}), upCodes()) << "button " << c.first;
    }
}

TEST_F(Controller_SDLTest, UnmappedButtonsPressNoKey) {
    VirtualPad& pad = add(VirtualPad::gamepad("Virtual Pad"));
    VirtualPad& stick = add(VirtualPad::joystick("Plain Stick", 30, 1));
    for (int button : {SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK,
                       SDL_CONTROLLER_BUTTON_MISC1}) {
        pad.button(button, true);
        pump();
        pad.button(button, false);
        pump();
    }
    // 24 is the first index past the joystick table, whose last code belongs to 23, so both
    // presses must be dropped and leave nothing held.
    stick.button(24, true);
    pump();
    stick.button(29, true);
    pump();
    EXPECT_TRUE(downCodes().empty());
    EXPECT_TRUE(upCodes().empty());
    EXPECT_EQ(0u, pressedKeys().count());
}

TEST_F(Controller_SDLTest, JoystickButtonsMapByTheirTable) {
    // In these rows 8 and 10, and 15 and 23, lie eight below the low byte of their code, for
    // example 15 + 8 = 0x17. Between them 11 to 14 are the directions up, down, left and right. An
    // index without a code gives 0xFFFFFFFF, which is -1 read as unsigned.
    const std::pair<u32, u32> cases[] = {
        {0, 0x100000}, {3, 0x100003}, {4, 0x100008}, {5, 0x100009}, {6, 0x100006}, {7, 0x100007},
        {8, 0x100010}, {10, 0x100012}, {11, 0x100023}, {12, 0x100022}, {13, 0x100020}, {14, 0x100021},
        {15, 0x100017}, {23, 0x10001f}, {24, 0xFFFFFFFF}, {200, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, Controller_SDL::joystickButtonCode(c.first)) << c.first;
    }
    VirtualPad& stick = add(VirtualPad::joystick("Plain Stick", 30, 1));
    // The table is asked directly above; this press shows that a real event goes through it too.
    stick.button(12, true);
    pump();
    EXPECT_EQ((std::vector<u32>{0x100022}), downCodes());
}

TEST_F(Controller_SDLTest, StickPressesPastHalfItsRange) {
    VirtualPad& pad = add(VirtualPad::gamepad("Virtual Pad"));
    // The moves build on each other. -10000 is within half the range and lets go of left, so the
    // next -20000 presses it anew; the last move crosses to the other side in a single event.
    const std::pair<s16, std::vector<u32>> moves[] = {
        {-20000, {0x100020}}, {-10000, {}}, {-20000, {0x100020}}, {20000, {0x100021}},
    };
    for (const auto& move : moves) {
        clearKeys();
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, move.first);
        pump();
        EXPECT_EQ(move.second, downCodes()) << move.first;
    }
    // The record was emptied before the last move, so the one release in it belongs to that move.
    EXPECT_EQ((std::vector<u32>{0x100020}), upCodes()) << "-20000 to 20000 let go of left";
    EXPECT_TRUE(pressedKeys().containsObject(int(0x100021)));
    EXPECT_FALSE(pressedKeys().containsObject(int(0x100020)));
}

TEST_F(Controller_SDLTest, TriggersPressAndRelease) {
    VirtualPad& pad = add(VirtualPad::gamepad("Virtual Pad"));
    // A virtual trigger's raw axis runs from -32768 (released) to 32767 (pulled).
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pump();
    std::vector<u32> downs = downCodes();
    // Both triggers were pulled before one drain, and the test does not depend on which of them is
    // reported first.
    std::sort(downs.begin(), downs.end());
    EXPECT_EQ((std::vector<u32>{0x10000a, 0x10000b}), downs);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    pump();
    EXPECT_EQ((std::vector<u32>{0x10000a}), upCodes());
}

TEST_F(Controller_SDLTest, HeldButtonPressedAgainSendsNoSecondKeyDown) {
    VirtualPad& pad = add(VirtualPad::gamepad("Virtual Pad"));
    // Built by hand so that two presses arrive with no release between them. Both are consumed,
    // yet the second sends no key because the button is already held.
    SDL_Event press = blankEvent(SDL_CONTROLLERBUTTONDOWN);
    press.cbutton.which = pad.id();
    press.cbutton.button = SDL_CONTROLLER_BUTTON_B;
    press.cbutton.state = SDL_PRESSED;
    EXPECT_TRUE(handlePlatformInputEvent(press));
    EXPECT_TRUE(handlePlatformInputEvent(press));
    EXPECT_EQ((std::vector<u32>{0x100001}), downCodes());
}

TEST_F(Controller_SDLTest, DualShockTakesThePS4GlyphsAndAnotherPadGivesThemBack) {
    VirtualPad& ps4 = add(VirtualPad::gamepad("Virtual DualShock 4"));
    ps4.button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    EXPECT_STREQ("ControllerPS4", controllerName().cString());
    // The key code is the same for both pads. The file name is put together from the current glyph
    // set's name, so 0x100000 gives "ControllerPS4ButtonA.png" here and "ControllerButtonA.png"
    // for the other pad.
    KFString glyph = glyphTextureNameForKey(0x100000);
    EXPECT_STREQ("ControllerPS4ButtonA.png", glyph.cString());
    EXPECT_TRUE(pathExists(KFEnvironment::sharedEnvironment()->pathForResource(glyph).cString()));
    // Unplugged and drained first, so that player 0 is free when the other pad presses; otherwise
    // that pad would not become player 0 and the glyph set would stay.
    ps4.detach();
    pump();
    VirtualPad& other = add(VirtualPad::gamepad("Virtual Pad"));
    other.button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    EXPECT_STREQ("Controller", controllerName().cString());
    EXPECT_STREQ("ControllerButtonA.png", glyphTextureNameForKey(0x100000).cString());
}

// A face button's code shows the glyph of that very button, so that the screens name the button
// the player presses (B, on the right, confirms; A, below, cancels).
TEST_F(Controller_SDLTest, EachFaceButtonShowsItsOwnGlyph) {
    VirtualPad& pad = add(VirtualPad::gamepad("Virtual Pad"));
    const std::pair<int, const char*> cases[] = {
        {SDL_CONTROLLER_BUTTON_A, "ControllerButtonA.png"},
        {SDL_CONTROLLER_BUTTON_B, "ControllerButtonB.png"},
        {SDL_CONTROLLER_BUTTON_X, "ControllerButtonX.png"},
        {SDL_CONTROLLER_BUTTON_Y, "ControllerButtonY.png"},
    };
    for (const auto& [button, glyph] : cases) {
        SCOPED_TRACE(glyph);
        pad.button(button, true);
        pump();
        pad.button(button, false);
        pump();
        // Guards back() below, which must not be called on an empty list. The record is not
        // emptied in this loop, so the last entry is the button just pressed.
        ASSERT_FALSE(downCodes().empty());
        EXPECT_STREQ(glyph, glyphTextureNameForKey(downCodes().back()).cString());
    }
    // As asked here the action gives its pad key, and the glyph for it has to be B: this ties the
    // action table to the picture the screens show.
    const u32 confirm = keyForAction(KFString("positive"), false, true);
    EXPECT_STREQ("ControllerButtonB.png", glyphTextureNameForKey(confirm).cString());
    const u32 cancel = keyForAction(KFString("negative"), false, true);
    EXPECT_STREQ("ControllerButtonA.png", glyphTextureNameForKey(cancel).cString());
}

TEST_F(Controller_SDLTest, EveryDefaultGlyphHasAPS4Counterpart) {
    // The glyphs are the engine's.
    std::string folder = std::string(KFEnvironment::sharedEnvironment()->resourcePath().cString()) + "/" +
                         KFEnvironment::kEnginePart;
    int glyphs = 0;
    for (const std::string& name : folderEntries(folder)) {
        if (name.rfind("Controller", 0) == 0 && name.rfind("ControllerPS4", 0) != 0) {
            // substr(10) cuts off the ten letters of "Controller", so "ControllerButtonA.png" is
            // looked for as "ControllerPS4ButtonA.png".
            EXPECT_TRUE(pathExists(folder + "/ControllerPS4" + name.substr(10))) << name;
            glyphs++;
        }
    }
    // The count also keeps the test from passing on a wrong or empty folder, where the loop would
    // check nothing.
    EXPECT_EQ(17, glyphs) << "sixteen buttons and Unknown";
}

TEST_F(Controller_SDLTest, ConnectAndDisconnectMessages) {
    MessageCounter connected(KFMessageControllerConnected);
    MessageCounter disconnected(KFMessageControllerDisconnected);
    VirtualPad& pad = add(VirtualPad::gamepad("Virtual Pad"));
    // Plugging in registers the pad but gives it no player, and the message waits for the player
    // that the first press brings.
    EXPECT_EQ(0, connected.count);
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    pump();
    EXPECT_EQ(1, connected.count);
    pad.detach();
    pump();
    EXPECT_EQ(1, disconnected.count);
    EXPECT_EQ(0u, allControllers()->count());
    EXPECT_FALSE(usesControllerInterface());
    // Start is still down when the pad goes, and no release comes from the device itself, so
    // removal has to send the key up.
    EXPECT_EQ((std::vector<u32>{0x10000f}), upCodes()) << "unplugged while held";
    connected.stop();
    disconnected.stop();
}

TEST_F(Controller_SDLTest, ReaddedPadHasNoPlayerUntilItPresses) {
    VirtualPad& pad = add(VirtualPad::gamepad("Virtual Pad"));
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    // Kept before unplugging, for SDL gives a device a new instance id each time it is attached.
    // The player is tied to the registered controller and does not come back with the same pad.
    SDL_JoystickID oldId = pad.id();
    pad.detach();
    pump();
    VirtualPad& again = add(VirtualPad::gamepad("Virtual Pad"));
    EXPECT_NE(oldId, again.id());
    EXPECT_EQ(-1, playerOf(again));
    EXPECT_FALSE(usesControllerInterface());
    again.button(SDL_CONTROLLER_BUTTON_B, true);
    pump();
    EXPECT_EQ(0, playerOf(again));
}

TEST_F(Controller_SDLTest, HatDiagonalPressesUpAndHasNoPlayer) {
    // Up wins over right on a diagonal, so one direction is down at a time: turning from right-up
    // to right releases 0x100023 and presses 0x100021. These codes have 0 in the player bits
    // although the pad has no player, unlike a button press from such a pad.
    VirtualPad& stick = add(VirtualPad::joystick("Plain Stick", 16, 1));
    stick.hat(SDL_HAT_RIGHTUP);
    pump();
    EXPECT_EQ((std::vector<u32>{0x100023}), downCodes());
    clearKeys();
    stick.hat(SDL_HAT_RIGHT);
    pump();
    EXPECT_EQ((std::vector<u32>{0x100023}), upCodes());
    EXPECT_EQ((std::vector<u32>{0x100021}), downCodes());
    EXPECT_EQ(-1, playerOf(stick)) << "the hat assigns no player";
    clearKeys();
    stick.hat(SDL_HAT_CENTERED);
    pump();
    EXPECT_EQ((std::vector<u32>{0x100021}), upCodes());
}

TEST_F(Controller_SDLTest, EventsOfTheOtherViewAreConsumedAndIgnored) {
    VirtualPad& pad = add(VirtualPad::gamepad("Virtual Pad"));
    VirtualPad& stick = add(VirtualPad::joystick("Plain Stick", 16, 1));
    // A game controller is also a joystick to SDL, and its events may come in both forms. The
    // three events here are a joystick event for the game controller, a controller event for the
    // plain stick and one for an id nobody has: each is reported as handled but presses nothing.
    // The trackball event is of a kind the bridge does not take, so it is passed on.
    SDL_Event joystickButton = blankEvent(SDL_JOYBUTTONDOWN);
    joystickButton.jbutton.which = pad.id();
    SDL_Event controllerButton = blankEvent(SDL_CONTROLLERBUTTONDOWN);
    controllerButton.cbutton.which = stick.id();
    SDL_Event unknown = controllerButton;
    unknown.cbutton.which = 12345;
    SDL_Event ball = blankEvent(SDL_JOYBALLMOTION);
    for (const SDL_Event& event : {joystickButton, controllerButton, unknown}) {
        EXPECT_TRUE(handlePlatformInputEvent(event)) << event.type;
    }
    EXPECT_FALSE(handlePlatformInputEvent(ball));
    EXPECT_TRUE(downCodes().empty());
    // SDL's own joystick events of a game controller (its axes at rest) change nothing either.
    EXPECT_TRUE(unconsumed.empty());
}

TEST_F(Controller_SDLTest, UnpluggedPadsLeaveNoDeviceOpen) {
    VirtualPad& pad = add(VirtualPad::gamepad("Virtual Pad"));
    VirtualPad& stick = add(VirtualPad::joystick("Plain Stick", 16, 1));
    // A second added event for a registered device opens it once more, and closes it again.
    SDL_Event again = blankEvent(SDL_CONTROLLERDEVICEADDED);
    // For an added event this field holds the device index, not the instance id that the other
    // events carry.
    again.cdevice.which = pad.deviceIndex();
    handlePlatformInputEvent(again);
    EXPECT_EQ(2u, allControllers()->count());
    pad.detach();
    stick.detach();
    pump();
    EXPECT_EQ(0u, allControllers()->count());
    // SDL finds a joystick by its instance id while it is open. SDL counts how often a device was
    // opened, so an unmatched open from the repeated event would leave the pad to be found here.
    EXPECT_EQ(nullptr, SDL_JoystickFromInstanceID(pad.id()));
    EXPECT_EQ(nullptr, SDL_JoystickFromInstanceID(stick.id()));
}

} // namespace
