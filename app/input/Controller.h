#pragma once
// Controller: one connected game controller or joystick as the engine sees it, whatever the
// platform. A process-wide registry keeps the controllers by their platform identifier, gives
// the one player slot to the first controller that presses a button, and turns presses and
// stick or trigger movements into key codes for the responder system, with the player number
// in the key code's high bits. Screens ask usesControllerInterface to choose between focus and
// controller glyphs or touch hints. The platform bridge (Controller_SDL) makes the controllers
// and feeds them. Main thread only.
#include "foundation/KFSet.h"

class KFArray;
class KFDictionary;

class Controller : public KFObject {
public:
    // kind 1: a controller whose name contains "DualShock 4" (PS4 glyphs); 0 otherwise.
    Controller(s64 identifier, u32 kind);
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    KFString className() const override;
    // "Controller(%p) identifier:%lld player:%d".
    KFString description() const override;

    // Called after registration and at removal; nothing by default.
    virtual void didConnect();
    virtual void willDisconnect();
    // Takes the first free player slot when this controller has none.
    virtual void assignPlayerIfNeeded();

    // Player 0 also chooses the glyph set for this controller's model.
    void setPlayer(s32 player);
    s32 player() const { return mPlayer; }
    s64 identifier() const { return mIdentifier; }
    u32 kind() const { return mKind; }
    bool isRegistered() const { return mRegistered; }

    // Input from the bridge: a button, or an axis on the platform's scale read as buttons
    // past ±threshold (axes 0 and 1 the left stick, 4 and 5 the triggers; others ignored).
    void buttonChanged(u32 code, bool pressed);
    void axisChanged(u32 axis, float value, float threshold);

    // Lets go of every button still held, as releases (the controller is going away).
    void releaseHeldButtons();

    // Gives up the player slot first.
    ~Controller() override;

private:
    friend void addController(Controller* controller, s32 player);
    friend void removeController(Controller* controller);

    void changeCode(u32 code, bool pressed);

    s32 mPlayer;
    s64 mIdentifier;
    KFSet mPressedCodes;
    // Indexed by axis number; only 0, 1, 4 and 5 are used.
    float mAxisValue[6];
    u32 mKind;
    bool mRegistered;
};

// Button codes: device kind 1 in bits 20-21, the player in bits 24-27.
enum ControllerButtonCode : u32 {
    ControllerButtonA = 0x100000,
    ControllerButtonB = 0x100001,
    ControllerButtonY = 0x100002,
    ControllerButtonX = 0x100003,
    ControllerButtonLeftShoulder = 0x100008,
    ControllerButtonRightShoulder = 0x100009,
    ControllerButtonLeftTrigger = 0x10000a,
    ControllerButtonRightTrigger = 0x10000b,
    ControllerButtonBack = 0x10000e,
    ControllerButtonStart = 0x10000f,
    ControllerButtonLeft = 0x100020,
    ControllerButtonRight = 0x100021,
    ControllerButtonDown = 0x100022,
    ControllerButtonUp = 0x100023,
    // A button the controller has no code for: dispatched as key code -1, which presses nothing.
    ControllerButtonNone = 0xFFFFFFFF,
};

// The registry. addController retains the controller, replaces one registered under the same
// identifier and gives it the player (-1 for none); removeController releases it.
void addController(Controller* controller, s32 player);
void removeController(Controller* controller);
Controller* controllerWithIdentifier(s64 identifier);
// The registered controllers, in registration order (all, or those with the player).
KFRef<KFArray> allControllers();
KFArray controllersForPlayer(s32 player);
// The lowest player slot no controller holds; -1 when all are held.
s32 firstFreePlayer();
u32 playerSlotCount();

// Sends a controller button to the responder system as the player's key code. With
// "debugMenuEnabled" on, the left trigger also fast-forwards time while held.
void dispatchControllerButton(u32 code, bool pressed, s32 player);
// code | player << 24 for players 0 to 7, code | 0xF000000 for any other (no player).
u32 controllerKeyCode(u32 code, s32 player);

// "KeyBindings.plist": "%d" of a platform key symbol -> the key code it presses. Read on first
// use and kept for the run, through keyBindingsFromFile.
KFDictionary* keyBindings();
// The file's table; when the file is missing, unreadable, damaged or empty, the damaged-file
// report and the built-in table (caller owns).
KFDictionary* keyBindingsFromFile(const KFString& path);
// The table the game ships in "KeyBindings.plist", built in (caller owns).
KFDictionary* builtInKeyBindings();
// The table in a file, or an empty one (caller owns it).
KFDictionary* loadKeyBindings(const KFString& path);

// A controller holds player 0.
bool hasConnectedControllers();
// Keys drive the interface from the first bound key press until the next touch.
void setKeysDriveInterface(bool drive);
bool keysDriveInterface();
// Focus and keys rather than touch: a controller holds player 0, or keys drive the interface.
bool usesControllerInterface();

// Posted with the controller as sender.
extern const char* const KFMessageControllerConnected;
extern const char* const KFMessageControllerDisconnected;
