/*
 * Turns controller buttons and axes into key events, and keeps the connected controllers with
 * their player slots. A button change or axis edge goes through changeCode, which records it,
 * takes a free slot if the controller has none, and passes it to dispatchControllerButton, where
 * the player is added to the code and a key event is sent if the held state differs. addController
 * and removeController keep the shared registry in step and post the connection messages. The
 * keyboard's binding table and the choice of a key-driven or pad-driven interface are answered
 * here as well.
 */
#include "app/input/Controller.h"

#include <cstdio>

#include "app/KolvexApplication.h"
#include "app/input/PlatformInputDelegate.h"
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "foundation/KFSettings.h"
#include "ui/KUInputActions.h"
#include "ui/KUKeyHolding.h"

const char* const KFMessageControllerConnected = "KFMessageControllerConnected";
const char* const KFMessageControllerDisconnected = "KFMessageControllerDisconnected";

namespace {
// One player: at most one controller drives the game; every other sends "no player" codes.
const s32 kPlayerSlotCount = 1;
const u32 kKindDualShock4 = 1;
// Puts 15 in the bits where controllerKeyCode places a player from 0 to 7, so it matches no real
// player.
const u32 kNoPlayerBits = 0xF000000;

// Both containers list the same controllers: one finds them by identifier, the other keeps the
// order in which they were added. A change to one must be made to the other.
struct Registry {
    KFDictionary byIdentifier;
    KFArray inOrder;
};

// Made on first use and kept for the whole run.
Registry& registry() {
    static Registry* shared = new Registry();
    return *shared;
}

void post(const char* name, Controller* sender) {
    KFMessageDispatcher::sharedDispatcher()->postMessage(name, sender);
}

bool isValidSlot(s32 player) {
    return player >= 0 && player < kPlayerSlotCount;
}

// The edge an axis value makes against the previous one: +1 crossing into the pressed side,
// -1 leaving it, 0 for neither. `negative` asks about the side below -threshold.
int crossing(float value, float previous, float threshold, bool negative) {
    // With a threshold of 0.5, a move from 0.2 to 0.7 gives +1 on the positive side and the way
    // back gives -1. Both comparisons are strict, so exactly 0.5 counts as not pressed.
    bool now = negative ? value < -threshold : value > threshold;
    bool before = negative ? previous < -threshold : previous > threshold;
    return now == before ? 0 : (now ? 1 : -1);
}
} // namespace

Controller::Controller(s64 identifier, u32 kind)
    : mPlayer(-1), mIdentifier(identifier), mAxisValue{}, mKind(kind), mRegistered(false) {}

KFString Controller::className() const {
    return "Controller";
}

KFString Controller::description() const {
    return KFString::stringWithFormat("Controller(%p) identifier:%lld player:%d", static_cast<const void*>(this),
                                      static_cast<long long>(mIdentifier), mPlayer);
}

void Controller::didConnect() {}

void Controller::willDisconnect() {}

// A controller without a slot takes one at its first button change or axis edge. If none is free
// it stays at -1 and tries again at the next, so it can take over once the slot is given up.
void Controller::assignPlayerIfNeeded() {
    if (mPlayer != -1) {
        return;
    }
    s32 free = firstFreePlayer();
    if (free != -1) {
        setPlayer(free);
    }
}

// Listeners see a slot change as a disconnect, posted while mPlayer still holds the old slot, and
// then a connect with the new one. Until the controller is registered the slot changes without
// messages, which addController relies on.
void Controller::setPlayer(s32 player) {
    if (player == mPlayer) {
        return;
    }
    if (mRegistered && isValidSlot(mPlayer)) {
        post(KFMessageControllerDisconnected, this);
    }
    mPlayer = player;
    if (player == 0) {
        KFString glyphs = mKind == kKindDualShock4 ? KFString("ControllerPS4") : defaultControllerName();
        if (!glyphs.isEqualToString(controllerName())) {
            setControllerName(glyphs);
        }
    }
    if (mRegistered) {
        post(KFMessageControllerConnected, this);
    }
}

void Controller::changeCode(u32 code, bool pressed) {
    if (pressed) {
        mPressedCodes.addObject(int(code));
    } else {
        mPressedCodes.removeObject(int(code));
    }
    // The slot is settled before the dispatch, so even the first press carries its player number.
    // The recorded code has no player bits; they are added at dispatch.
    assignPlayerIfNeeded();
    dispatchControllerButton(code, pressed, mPlayer);
}

void Controller::buttonChanged(u32 code, bool pressed) {
    changeCode(code, pressed);
}

void Controller::axisChanged(u32 axis, float value, float threshold) {
    struct Edge {
        u32 axis;
        bool negative;
        u32 code;
    };
    static const Edge edges[] = {
        {0, true, ControllerButtonLeft}, {0, false, ControllerButtonRight},
        {1, true, ControllerButtonUp},   {1, false, ControllerButtonDown},
        {4, false, ControllerButtonLeftTrigger}, {5, false, ControllerButtonRightTrigger},
    };
    // Axes 0 and 1 have a code for each side, 4 and 5 only for the positive one. Turning the
    // others away also limits the index into mAxisValue to these four.
    if (axis != 0 && axis != 1 && axis != 4 && axis != 5) {
        return;
    }
    float previous = mAxisValue[axis];
    // Releases come before presses, so a stick flicked across the centre lets go of one side
    // before it takes the other.
    for (int pass = -1; pass <= 1; pass += 2) {
        // With a threshold of 0.5, axis 0 going from -0.8 to 0.9 releases left in the first pass
        // and presses right in the second.
        for (const Edge& edge : edges) {
            if (edge.axis == axis && crossing(value, previous, threshold, edge.negative) == pass) {
                changeCode(edge.code, pass > 0);
            }
        }
    }
    // The next call measures its edges from this value, so moves that stay on one side of the
    // threshold send nothing.
    mAxisValue[axis] = value;
}

// The record is emptied before the first release goes out, so handlers that run meanwhile find no
// codes in it. The releases skip changeCode, which would try to take a player slot for a
// controller that is leaving.
void Controller::releaseHeldButtons() {
    KFArray held = mPressedCodes.allObjects();
    mPressedCodes.removeAllObjects();
    for (u32 i = 0; i < held.count(); i++) {
        dispatchControllerButton(held.objectAtIndex(i)->unsignedIntValue(), false, mPlayer);
    }
}

Controller::~Controller() {
    setPlayer(-1);
}

void addController(Controller* controller, s32 player) {
    if (!controller) {
        return;
    }
    // The registry may hold the only other reference to what it replaces, and the caller's
    // controller may be that very one.
    KFRef<Controller> keptAlive(controller);
    // The dictionary keeps the key object itself.
    auto key = KFRef<KFNumber>::adopt(new KFNumber(static_cast<long long>(controller->identifier())));
    Registry& shared = registry();
    // Whatever is listed under this identifier goes through the full removal, so its keys are
    // released and the array keeps no second entry. That holds too when the same controller is
    // added twice.
    if (Controller* previous = static_cast<Controller*>(shared.byIdentifier.objectForKey(key))) {
        removeController(previous);
    }
    // mRegistered is still false, so no message goes out before the controller can be found in the
    // registry.
    controller->setPlayer(player);
    shared.byIdentifier.setObjectForKey(controller, key);
    shared.inOrder.addObject(controller);
    controller->mRegistered = true;
    controller->didConnect();
    // Without a slot nothing is announced yet; setPlayer posts the message when the controller
    // gets one.
    if (controller->player() != -1) {
        post(KFMessageControllerConnected, controller);
    }
}

void removeController(Controller* controller) {
    // The flag makes a second removal do nothing.
    if (!controller || !controller->mRegistered) {
        return;
    }
    KFRef<Controller> keptAlive(controller);
    // A key held on a controller that goes would stay held, and repeat, for good.
    controller->releaseHeldButtons();
    controller->willDisconnect();
    Registry& shared = registry();
    shared.byIdentifier.removeObjectForKey(
        KFRef<KFNumber>::adopt(new KFNumber(static_cast<long long>(controller->identifier()))));
    shared.inOrder.removeObject(controller);
    controller->mRegistered = false;
    // Posted after the registry has let go, so a listener that asks for controllers or free slots
    // sees the new state. keptAlive holds the object until the message has been delivered.
    post(KFMessageControllerDisconnected, controller);
}

Controller* controllerWithIdentifier(s64 identifier) {
    KFNumber key(static_cast<long long>(identifier));
    return static_cast<Controller*>(registry().byIdentifier.objectForKey(&key));
}

// Hands out a new array, so a caller may add or remove controllers while walking it.
KFRef<KFArray> allControllers() {
    auto copy = KFRef<KFArray>::adopt(new KFArray());
    copy->addObjectsFromArray(registry().inOrder, false);
    return copy;
}

// Passing -1 finds the registered controllers that hold no slot.
KFArray controllersForPlayer(s32 player) {
    KFArray found;
    const KFArray& all = registry().inOrder;
    for (u32 i = 0; i < all.count(); i++) {
        Controller* controller = static_cast<Controller*>(all.objectAtIndex(i));
        if (controller->player() == player) {
            found.addObject(controller);
        }
    }
    return found;
}

// Free slots are worked out from the registry at each call, so removing a controller frees its
// slot with no further step.
s32 firstFreePlayer() {
    for (s32 player = 0; player < kPlayerSlotCount; player++) {
        if (controllersForPlayer(player).count() == 0) {
            return player;
        }
    }
    return -1;
}

u32 playerSlotCount() {
    return kPlayerSlotCount;
}

// The player sits from bit 24 up, which the code itself must leave clear: 0x12 stays 0x12 for
// player 0, becomes 0x1000012 for player 1 and 0xF000012 for player -1.
u32 controllerKeyCode(u32 code, s32 player) {
    return player >= 0 && player <= 7 ? code | (u32(player) << 24) : code | kNoPlayerBits;
}

void dispatchControllerButton(u32 code, bool pressed, s32 player) {
    u32 key = controllerKeyCode(code, player);
    // With the debug setting on, the left trigger also raises the time scale to 4 until it is let
    // go. Its key event still follows.
    if (code == ControllerButtonLeftTrigger && KFSettings::sharedSettings()->boolForKey("debugMenuEnabled")) {
        if (PlatformInputDelegate* delegate = platformInputDelegate()) {
            delegate->setTimeScale(pressed ? 4.0f : 1.0f);
        }
    }
    // A press made while the focus took no key input is held too, and its release must clear it.
    bool held = isKeyHeld(key);
    // Only a change is passed on: pressing a key already held, or releasing one that is not, sends
    // nothing.
    if (pressed && !held) {
        handleKeyDown(key, 0, 0);
    } else if (!pressed && held) {
        handleKeyUp(key, 0);
    }
}

// Gives an empty table instead of null when there is no path or the file cannot be read, so
// callers need only test the count. The caller owns the result.
KFDictionary* loadKeyBindings(const KFString& path) {
    KFDictionary* table = path.isNull() ? nullptr : dictionaryWithPropertyListFile(path, false);
    return table ? table : new KFDictionary();
}

KFDictionary* builtInKeyBindings() {
    // The table "KeyBindings.plist" ships with (SDL key symbol, key code), so that a damaged or
    // missing file still leaves the keyboard working.
    static const s64 kBindings[][2] = {
    {8, 51}, {9, 48}, {13, 36}, {27, 53}, {32, 49}, {39, 39}, {44, 43}, {45, 27}, {46, 47},
    {47, 44}, {48, 29}, {49, 18}, {50, 19}, {51, 20}, {52, 21}, {53, 23}, {54, 22}, {55, 26},
    {56, 28}, {57, 25}, {59, 41}, {61, 24}, {91, 33}, {92, 42}, {93, 30}, {96, 50}, {97, 0},
    {98, 11}, {99, 8}, {100, 2}, {101, 14}, {102, 3}, {103, 5}, {104, 4}, {105, 34}, {106, 38},
    {107, 40}, {108, 37}, {109, 46}, {110, 45}, {111, 31}, {112, 35}, {113, 12}, {114, 15},
    {115, 1}, {116, 17}, {117, 32}, {118, 9}, {119, 13}, {120, 7}, {121, 16}, {122, 6}, {127, 117},
    {1073741881, 57}, {1073741882, 122}, {1073741883, 120}, {1073741884, 99}, {1073741885, 118},
    {1073741886, 96}, {1073741887, 97}, {1073741888, 98}, {1073741889, 100}, {1073741890, 101},
    {1073741891, 109}, {1073741892, 103}, {1073741893, 111}, {1073741898, 115}, {1073741899, 116},
    {1073741901, 119}, {1073741902, 121}, {1073741903, 124}, {1073741904, 123}, {1073741905, 125},
    {1073741906, 126}, {1073741912, 76}, {1073742048, 59}, {1073742049, 56}, {1073742050, 58},
    {1073742051, 55}, {1073742052, 62}, {1073742053, 60}, {1073742054, 61}, {1073742055, 55},
    };
    KFDictionary* table = new KFDictionary();
    for (const auto& binding : kBindings) {
        // The symbol is stored as decimal text, so the pair {13, 36} puts the number 36 under
        // "13".
        table->setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber(int(binding[1]))),
                               KFString::stringWithFormat("%lld", (long long)binding[0]));
    }
    return table;
}

// An empty table counts as a damaged file, since that is what loadKeyBindings gives on failure.
// Either way the caller receives a table it owns.
KFDictionary* keyBindingsFromFile(const KFString& path) {
    auto table = KFRef<KFDictionary>::adopt(loadKeyBindings(path));
    if (table->count() > 0) {
        return table.take();
    }
    table.reset();
    KFString name = path.isNull() ? KFString("KeyBindings.plist") : path;
    // Before the application object exists there is nothing to raise the alert, so the message
    // goes to standard error.
    if (KolvexApplication* application = KolvexApplication::existingSharedApplication()) {
        application->damagedFileAlert(name);
    } else {
        fprintf(stderr, "kolvex: the game file \"%s\" is damaged or unreadable\n", name.cString());
    }
    return builtInKeyBindings();
}

// The file is read at the first call only, so a damaged one is reported once. Callers share the
// one table and must not release it.
KFDictionary* keyBindings() {
    static KFDictionary* table =
        keyBindingsFromFile(KFEnvironment::sharedEnvironment()->pathForResource("KeyBindings.plist"));
    return table;
}

// Looks at slot 0 alone, so a pad that is connected but has not yet taken the slot does not count.
bool hasConnectedControllers() {
    return controllersForPlayer(0).count() > 0;
}

namespace {
// Set by a bound key, cleared by a touch: a desktop player without a pad still steers by focus.
bool gKeysDriveInterface = false;
} // namespace

void setKeysDriveInterface(bool drive) {
    gKeysDriveInterface = drive;
}

bool keysDriveInterface() {
    return gKeysDriveInterface;
}

// A pad in slot 0 is enough by itself, so clearing the flag changes the answer only when no pad
// holds that slot.
bool usesControllerInterface() {
    return hasConnectedControllers() || gKeysDriveInterface;
}
