#pragma once
// Key input of the user interface: the entry points the application's input handler calls for
// every key press and release (keyboard keys and game-controller buttons alike, as 32-bit key
// codes), the held keys and modifier flags, key repeat, key sequences, the translation of
// editing keys into the responder chain's text actions, and the player's action-to-key table
// ("positive", "up", ...) that every menu asks. Main thread only.
//
// A key code: bits 0-19 the key (the Apple keyboard numbering, or a controller's button
// number), bits 20-21 the device kind (0 keyboard, 1 game controller), bits 24-27 the
// controller number, bit 31 a change of modifiers only.
#include "foundation/KFArray.h"
#include "foundation/KFSet.h"
#include "foundation/KFString.h"

class KFDictionary;
class KGTexture;
class KUResponder;

enum KUModifierFlags : u32 {
    KUModifierShift = 0x20000,
    KUModifierControl = 0x40000,
    KUModifierAlternate = 0x80000,
    KUModifierFunction = 0x800000,
    // Added to the flags of a key press that repeats a held key.
    KUModifierRepeat = 0x2000000,
};

enum KUKeyCode : u32 {
    KUKeyReturn = 0x24,
    KUKeyTab = 0x30,
    KUKeySpace = 0x31,
    KUKeyDelete = 0x33,
    KUKeyEscape = 0x35,
    KUKeyCommand = 0x37,
    KUKeyShift = 0x38,
    KUKeyOption = 0x3A,
    KUKeyControl = 0x3B,
    KUKeyRightShift = 0x3C,
    KUKeyRightOption = 0x3D,
    KUKeyRightControl = 0x3E,
    KUKeyFunction = 0x3F,
    KUKeyKeypadEnter = 0x4C,
    KUKeyForwardDelete = 0x75,
    KUKeyLeftArrow = 0x7B,
    KUKeyRightArrow = 0x7C,
    KUKeyDownArrow = 0x7D,
    KUKeyUpArrow = 0x7E,
    // A controller button is this plus its number (controller 0).
    KUKeyControllerButton = 0x100000,
    KUKeyControllerNumberMask = 0x0F000000,
};

// Entry points.
void handleKeyDown(u32 keyCode, u32 modifierBits, u32 options);
void handleKeyUp(u32 keyCode, u32 modifierBits);
void updateKeyRepeat(float elapsed);

// Switches. Ignored once input is shut down.
void setKeyInputEnabled(bool enabled);
bool isKeyInputEnabled();
void setTouchInputEnabled(bool enabled);
bool isTouchInputEnabled();
void setActionMappingEnabled(bool enabled);
bool isActionMappingEnabled();
void setKeyRepeatInterval(double initialDelay, double interval);
void resetKeyRepeatDelay();

// State.
u32 currentModifierFlags();
// A copy of the held keys (KFNumber codes).
KFSet pressedKeys();
u32 lastInputDeviceKind();
u32 inputDeviceKindOfKey(u32 keyCode);
// The modifier flag a key stands for, given the keys held now.
u32 modifierFlagForKey(u32 keyCode);
// Whether a key press may reach the responder: not inside a view with user input off.
bool acceptsKeyInput(KUResponder* responder);

// Key sequences: arrays of KFNumber key codes and KFString action names. Retained while
// registered.
void addKeySequence(KFArray* sequence);
void removeKeySequence(KFArray* sequence);

// The controller glyph set's name; empty reads as the default.
void setControllerName(const KFString& name);
KFString controllerName();
KFString defaultControllerName();
// Loads "KUKeyCodeConversion.plist" (when not loaded) or drops it.
void setKeyCodeConversionEnabled(bool enabled);
bool isKeyCodeConversionEnabled();

// The action table in the settings ("actionKeyMappings"), seeded from
// "KUResponderDefaultActionKeyMappings.plist" for missing actions. Owned by the settings. A
// stored table that a device could not play with (see isPlayableActionKeyTable) is named once
// and left in the settings as it is; the shipped keys are played on that device (the player's
// on the other), in a table of their own that saveActionKeyMappings stores once the player has
// changed it.
KFDictionary* loadActionKeyMappings();
void saveActionKeyMappings(KFDictionary* mappings);
void resetActionKeyMappings();
// What play needs of a key table, the one rule for the stored table, the shipped one and the
// key-configuration screen's changes, judged on the keyboard and on the pad apart (a player
// may own only one): on each, every one of "up", "down", "left", "right", "positive",
// "negative" and "menu" has a key that none of the others has (one key on two of them is fine
// while each keeps one of its own). An action missing, or whose list holds only the waiting
// placeholder, plays the shipped keys; a list that is no list plays none.
bool isPlayableActionKeyTable(const KFDictionary* mappings);
// The first of those actions the table leaves without a key of its own, and the device kind
// (0 keyboard, 1 pad) where; the null string when the table can be played with.
KFString actionWithoutKeyOfItsOwn(const KFDictionary* mappings, u32* device = nullptr);
// The devices (bit 0 keyboard, bit 1 pad) on which a stored table was refused since last
// asked, for the player to be told once; 0 when none.
u32 takeRefusedActionKeyDevices();
// "the keyboard", "the pad" or "the keyboard and the pad" for those bits.
KFString describeInputDevices(u32 devices);
// The engine's own keys, played when the shipped table cannot be read or played with: a new
// table on each call, the caller's to change.
KFRef<KFDictionary> builtInActionKeyMappings();
// Whether the key is bound to the action. Asked for every held key every frame: neither form
// allocates (the C string's is the one the callers' literals take, without a string built).
bool isKeyForAction(u32 keyCode, const KFString& action);
bool isKeyForAction(u32 keyCode, const char* action);
// Whether a key bound to the action is held; asked every frame, so it copies nothing.
bool isActionKeyHeld(const KFString& action);
KFArray keysForAction(const KFString& action);
// The first key of the action on a wanted device kind; KFNotFound when none.
u32 keyForAction(const KFString& action, bool wantKeyboard, bool wantController);
bool isPositiveAction(u32 keyCode);
bool isNegativeAction(u32 keyCode, bool includeHome);

// Display: a key's name ("Return", "a (Gamepad 2)") and its glyph image, or null.
KFString describeKeyBinding(u32 keyCode, u32 modifierFlags);
KGTexture* glyphTextureForKey(u32 keyCode);
// The image name glyphTextureForKey loads ("Keyboard_Up_Arrow.png", "ControllerButtonA.png"),
// or the null string when the key has none.
KFString glyphTextureNameForKey(u32 keyCode);
KGTexture* glyphTextureForAction(const KFString& action, bool wantKeyboard, bool wantController);

// Back to the state at start (tables unloaded, nothing held, repeat 0.5 s then 0.1 s). The
// tests use it; shut-down input stays shut down.
void resetInputState();
