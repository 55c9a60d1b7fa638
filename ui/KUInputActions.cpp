#include "ui/KUInputActions.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <utility>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFMutableString.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPointer.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "foundation/KFSettings.h"
#include "graphics/KGTexture.h"
#include "ui/KUKeyHolding.h"
#include "ui/KUResponder.h"
#include "ui/KUResponderEventOrigin.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"

namespace {
const char* const kActionKeyMappingsKey = "actionKeyMappings";
const char* const kDefaultMappingsFile = "KUResponderDefaultActionKeyMappings.plist";
const char* const kConversionFile = "KUKeyCodeConversion.plist";

struct InputState {
    bool keyInputEnabled = true;
    bool touchInputEnabled = true;
    bool actionMappingEnabled = true;
    KFSet pressedKeys;
    // Held keys that were down when something new came to the front, each with the responder
    // that had the focus then: they go on acting there, but not on what appeared.
    std::vector<std::pair<u32, const KUResponder*>> withheldKeys;
    // Keys pressed while the focus took no key input (a transition, an appearing overlay) and
    // not released yet: held, but heard by nobody until handed to a responder.
    KFSet unheardKeys;
    u32 modifierFlags = 0;
    u32 lastDeviceKind = 0;
    bool repeatEnabled = true;
    double repeatDelay = 0.5;
    double repeatInterval = 0.1;
    double repeatCountdown = 0.0;
    KFRef<KFSet> sequences;
    KFRef<KFSet> candidates;
    u32 matchIndex = 0;
    KFString controllerName = "Controller";
    KFRef<KFDictionary> defaultMappings;
    // The shipped table is read once a run, whatever came of it: a damaged one is named once.
    bool defaultMappingsRead = false;
    KFRef<KFDictionary> conversion;
    // The settings' change count of the stored table when it was judged: a table stored since
    // is judged again (the lookups on every key press and frame skip the judging), wherever
    // it was allocated.
    u64 judgedChangeCount = 0;
    // The shipped keys played while the stored table is refused; the stored table itself stays
    // in the settings as the player left it.
    KFRef<KFDictionary> standInMappings;
    // The devices of a refused stored table not yet told to the player (takeRefusedKeyDevices).
    u32 refusedKeyDevices = 0;
};

// Made on first use and kept for the whole run.
InputState& input() {
    static InputState* state = new InputState();
    return *state;
}

bool isDictionary(const KFObject* object) {
    return object && object->objectType() == KFObjectTypeDictionary;
}

bool isArray(const KFObject* object) {
    return object && object->objectType() == KFObjectTypeArray;
}

bool isNumber(const KFObject* object) {
    return object && object->objectType() == KFObjectTypeNumber;
}

KFDictionary* loadResourceTable(const char* name) {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(name);
    return path.isNull() ? nullptr : dictionaryWithPropertyListFile(path, false);
}

// The actions play cannot do without: the moves and the two answers, which every screen asks,
// and the way to the menus, where the keys are changed again.
const char* const kNeededActions[] = {"up", "down", "left", "right", "positive", "negative", "menu"};

// The keys of the engine, played when the shipped table cannot be: the same as
// scripts/make_input_tables.py writes into the shipped table (a test holds them together).
struct BuiltInKeys {
    const char* action;
    std::vector<u32> keys;
};
const BuiltInKeys kBuiltInKeys[] = {
    {"up", {0x7E, KUKeyControllerButton + 0x23}},
    {"down", {0x7D, KUKeyControllerButton + 0x22}},
    {"left", {0x7B, KUKeyControllerButton + 0x20}},
    {"right", {0x7C, KUKeyControllerButton + 0x21}},
    {"positive", {0x24, 0x31, 0x06, KUKeyControllerButton + 0x01}},
    {"negative", {0x35, 0x07, KUKeyControllerButton + 0x00}},
    {"home", {0x73, KUKeyControllerButton + 0x0E}},
    {"tab", {0x30, KUKeyControllerButton + 0x09}},
    {"run", {0x38, KUKeyControllerButton + 0x02}},
    {"menu", {0x2E, KUKeyControllerButton + 0x0F}},
};

// The conversion table's entry for a code, when it is a dictionary.
KFDictionary* conversionEntry(u32 keyCode) {
    KFString key = KFString::stringWithFormat("0x%02X", keyCode);
    return dictionaryValueForKey(input().conversion, key.cString());
}

bool isKeyObserver(KUResponder* responder) {
    KFArray observers = keyObserverSet().allObjects();
    for (u32 i = 0; i < observers.count(); i++) {
        if (static_cast<KFPointer*>(observers.objectAtIndex(i))->pointerValue() == responder) {
            return true;
        }
    }
    return false;
}

// Calls `deliver` on every key observer other than `skip`. The walk goes over a snapshot, and
// an observer that left (or was destroyed) after the snapshot is passed over.
template <typename Deliver> void tellKeyObservers(KUResponder* skip, Deliver deliver) {
    KFArray observers = keyObserverSet().allObjects();
    for (u32 i = 0; i < observers.count(); i++) {
        KUResponder* observer =
            static_cast<KUResponder*>(static_cast<KFPointer*>(observers.objectAtIndex(i))->pointerValue());
        if (observer != skip && isKeyObserver(observer)) {
            deliver(observer);
        }
    }
}

bool elementMatches(KFObject* element, u32 keyCode) {
    if (!element) {
        return false;
    }
    if (element->objectType() == KFObjectTypeString) {
        return isKeyForAction(keyCode, *static_cast<KFString*>(element));
    }
    return isNumber(element) && element->longLongValue() == s64(keyCode);
}

void sequenceCompleted(KFArray* sequence) {
    KUResponder* first = firstResponder();
    tellKeyObservers(first, [&](KUResponder* observer) { observer->keySequenceTyped(nullptr, *sequence); });
    if (first) {
        first->keySequenceTyped(nullptr, *sequence);
    }
}

// One fresh press against the registered sequences. The candidates are walked over a snapshot:
// a completed sequence's receiver may add or remove sequences. A sequence that goes on matching
// leaves the snapshot once it has been heard, so what the walk leaves there is what this press
// dropped: every press passes here, and it needs no second list.
void sequenceStep(u32 keyCode) {
    InputState& state = input();
    if (!state.candidates) {
        state.matchIndex = 0;
        state.candidates = KFRef<KFSet>::adopt(new KFSet(state.sequences->allObjects()));
    }
    u32 index = state.matchIndex;
    KFArray candidates = state.candidates->allObjects();
    u32 i = 0;
    while (i < candidates.count()) {
        KFArray* sequence = static_cast<KFArray*>(candidates.objectAtIndex(i));
        if (index < sequence->count() && elementMatches(sequence->objectAtIndex(index), keyCode)) {
            if (sequence->count() == index + 1) {
                sequenceCompleted(sequence);
            }
            candidates.removeObjectAtIndex(i);
        } else {
            i++;
        }
    }
    if (!state.candidates) {
        return; // a receiver removed the last sequence and so ended the attempt
    }
    state.matchIndex = index + 1;
    for (u32 dropped = 0; dropped < candidates.count(); dropped++) {
        state.candidates->removeObject(candidates.objectAtIndex(dropped));
    }
    if (state.candidates->count() == 0) {
        state.candidates.reset();
        state.matchIndex = 0;
    }
}

struct EditAction {
    const char* name;
    void (KUResponder::*send)(KFObject* origin);
};

struct MoveAction {
    const char* name;
    void (KUResponder::*send)(KFObject* origin, bool extendSelection);
};

// The editing action of a key that is not a move: Return, Enter and the two deletes.
const EditAction* editActionForKey(u32 keyCode, bool function) {
    static const EditAction newLine = {"insertNewLine", &KUResponder::insertNewLine};
    static const EditAction backward = {"deleteBackward", &KUResponder::deleteBackward};
    static const EditAction forward = {"deleteForward", &KUResponder::deleteForward};
    switch (keyCode) {
    case KUKeyReturn:
    case KUKeyKeypadEnter: return &newLine;
    case KUKeyDelete: return function ? &forward : &backward;
    case KUKeyForwardDelete: return &forward;
    default: return nullptr;
    }
}

// The move of an arrow key: by word with alternate, to the line's or document's end with
// control, else by one.
const MoveAction* moveActionForKey(u32 keyCode, bool control, bool alternate) {
    static const MoveAction moves[4][3] = {
        {{"moveLeft", &KUResponder::moveLeft},
         {"moveToBeginningOfLine", &KUResponder::moveToBeginningOfLine},
         {"moveWordLeft", &KUResponder::moveWordLeft}},
        {{"moveRight", &KUResponder::moveRight},
         {"moveToEndOfLine", &KUResponder::moveToEndOfLine},
         {"moveWordRight", &KUResponder::moveWordRight}},
        {{"moveDown", &KUResponder::moveDown},
         {"moveToEndOfDocument", &KUResponder::moveToEndOfDocument},
         {"moveToEndOfDocument", &KUResponder::moveToEndOfDocument}},
        {{"moveUp", &KUResponder::moveUp},
         {"moveToBeginningOfDocument", &KUResponder::moveToBeginningOfDocument},
         {"moveToBeginningOfDocument", &KUResponder::moveToBeginningOfDocument}},
    };
    if (keyCode < KUKeyLeftArrow || keyCode > KUKeyUpArrow) {
        return nullptr;
    }
    const MoveAction* row = moves[keyCode - KUKeyLeftArrow];
    // Up and down know no word moves: alternate counts only with control.
    bool vertical = keyCode == KUKeyDownArrow || keyCode == KUKeyUpArrow;
    if (alternate && !vertical) {
        return &row[2];
    }
    return control ? &row[1] : &row[0];
}

// Chooses the text action of an editing key and sends it to the responder; the origin keeps
// the names of the actions sent.
void translateKey(KUResponder* responder, KUResponderEventOrigin* origin, u32 keyCode) {
    u32 flags = input().modifierFlags;
    bool shift = flags & KUModifierShift;
    bool control = flags & KUModifierControl;
    bool alternate = flags & KUModifierAlternate;
    bool function = flags & KUModifierFunction;
    KFSet& actions = origin->actions();
    if (const EditAction* edit = editActionForKey(keyCode, function)) {
        actions.addObject(KFString(edit->name));
        (responder->*edit->send)(origin);
        return;
    }
    if (const MoveAction* move = moveActionForKey(keyCode, control, alternate)) {
        actions.addObject(KFString(move->name));
        (responder->*move->send)(origin, shift);
        return;
    }
    if (control || alternate || function) {
        return;
    }
    KFDictionary* text = dictionaryValueForKey(conversionEntry(keyCode), "text");
    const KFString* typed = shift ? stringValueForKey(text, "shift") : nullptr;
    if (!typed) {
        typed = stringValueForKey(text, "none");
    }
    if (!typed) {
        return;
    }
    actions.addObject(KFString("insertText"));
    // An empty text marks the press as typed without typing anything.
    if (typed->byteLength() > 0) {
        responder->insertText(origin, typed->isEqualToCString("&space;") ? KFString(" ") : *typed);
    }
}

// Whether the list holds the key; by value, so no number object is made.
bool listHoldsKey(KFArray* keys, u32 keyCode) {
    u32 n = keys ? keys->count() : 0;
    for (u32 i = 0; i < n; i++) {
        KFObject* key = keys->objectAtIndex(i);
        if (isNumber(key) && key->longLongValue() == s64(keyCode)) {
            return true;
        }
    }
    return false;
}

// The table's array for an action, when it is an array.
KFArray* keyArrayForAction(const KFString& action) {
    KFDictionary* mappings = loadActionKeyMappings();
    KFObject* keys = mappings ? mappings->objectForKey(action) : nullptr;
    return isArray(keys) ? static_cast<KFArray*>(keys) : nullptr;
}

// A negative code is the key-configuration screen's "Press new key..." placeholder, left in
// the stored lists when the program ended while it waited: it presses nothing. Answers
// whether the list is empty without them.
bool dropPlaceholderKeys(KFObject* keys) {
    if (!isArray(keys)) {
        return false;
    }
    KFArray* list = static_cast<KFArray*>(keys);
    for (u32 i = list->count(); i > 0; i--) {
        KFObject* key = list->objectAtIndex(i - 1);
        if (isNumber(key) && key->longLongValue() < 0) {
            list->removeObjectAtIndex(i - 1);
        }
    }
    return list->count() == 0;
}

// The keys an action plays with: the key codes of its list; an action without a list, or whose
// list holds nothing but placeholders, is given the shipped keys when the table is merged. A
// value that is no list plays no key.
std::vector<s64> playedKeys(const KFDictionary* table, const KFDictionary* defaults, const KFString& action) {
    std::vector<s64> keys;
    KFObject* value = table->objectForKey(action);
    if (value && !isArray(value)) {
        return keys;
    }
    const KFArray* list = static_cast<const KFArray*>(value);
    bool placeholdersOnly = true;
    for (u32 i = 0; list && i < list->count(); i++) {
        KFObject* key = list->objectAtIndex(i);
        bool placeholder = isNumber(key) && key->longLongValue() < 0;
        placeholdersOnly = placeholdersOnly && placeholder;
        if (isNumber(key) && !placeholder) {
            keys.push_back(key->longLongValue());
        }
    }
    return placeholdersOnly && defaults && defaults != table ? playedKeys(defaults, nullptr, action) : keys;
}

// The device kinds a player plays with: the keyboard (0) and the pads (1). Each must reach every
// action play needs alone, since a player may own only one of them.
const u32 kPlayDevices[] = {0, 1};

// The first needed action the table leaves without a key of its own on the device; null when
// the device can play the table.
const char* neededActionWithoutKeyOfItsOwnOn(const KFDictionary* table, const KFDictionary* defaults, u32 device) {
    std::vector<std::vector<s64>> keys;
    for (const char* action : kNeededActions) {
        std::vector<s64> all = playedKeys(table, defaults, KFString(action));
        std::vector<s64> onDevice;
        std::copy_if(all.begin(), all.end(), std::back_inserter(onDevice),
                     [device](s64 key) { return inputDeviceKindOfKey(u32(key)) == device; });
        keys.push_back(onDevice);
    }
    for (size_t a = 0; a < keys.size(); a++) {
        bool ownKey = false;
        for (s64 key : keys[a]) {
            bool shared = false;
            for (size_t other = 0; other < keys.size() && !shared; other++) {
                shared = other != a && std::find(keys[other].begin(), keys[other].end(), key) != keys[other].end();
            }
            ownKey = ownKey || !shared;
        }
        if (!ownKey) {
            return kNeededActions[a];
        }
    }
    return nullptr;
}

// The first needed action left without a key of its own on some device, and that device.
const char* neededActionWithoutKeyOfItsOwn(const KFObject* stored, const KFDictionary* defaults,
                                           u32* device = nullptr) {
    for (u32 kind : kPlayDevices) {
        const char* action = isDictionary(stored)
                                 ? neededActionWithoutKeyOfItsOwnOn(static_cast<const KFDictionary*>(stored), defaults, kind)
                                 : kNeededActions[0];
        if (action) {
            if (device) {
                *device = kind;
            }
            return action;
        }
    }
    return nullptr;
}

// Bit d set for each device d the table cannot be played on.
u32 unplayableDevices(const KFObject* stored, const KFDictionary* defaults) {
    u32 devices = 0;
    for (u32 kind : kPlayDevices) {
        if (!isDictionary(stored) || neededActionWithoutKeyOfItsOwnOn(static_cast<const KFDictionary*>(stored), defaults, kind)) {
            devices |= 1u << kind;
        }
    }
    return devices;
}

KFRef<KFDictionary> newBuiltInKeyTable() {
    auto table = KFRef<KFDictionary>::adopt(new KFDictionary());
    for (const BuiltInKeys& entry : kBuiltInKeys) {
        auto keys = KFRef<KFArray>::adopt(new KFArray());
        for (u32 key : entry.keys) {
            keys->addObject(int(key));
        }
        table->setObjectForKey(keys, KFString(entry.action));
    }
    return table;
}

// The shipped table, judged by the rule the player's is. One that does not read, or that could
// not be played with, is named and the engine's own keys take its place (without any, no key
// would work). A read that fails is named by the file system itself; a missing file has
// nothing to name.
void readDefaultMappings() {
    InputState& state = input();
    state.defaultMappingsRead = true;
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(kDefaultMappingsFile);
    auto data = KFRef<KFData>::adopt(path.isNull() ? nullptr : KFData::dataWithContentsOfFile(path, false));
    auto table = KFRef<KFDictionary>::adopt(data ? dictionaryWithPropertyListData(data) : nullptr);
    if (table && !neededActionWithoutKeyOfItsOwn(table, nullptr)) {
        state.defaultMappings = std::move(table);
        return;
    }
    if (data) {
        fprintf(stderr, "kolvex: the key table %s cannot be played with; the engine's own keys are used\n",
                path.cString());
        KFFileSystem::sharedFileSystem()->reportFailure(path, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
    }
    state.defaultMappings = newBuiltInKeyTable();
}

bool holdsRealKey(const KFArray* list) {
    for (u32 i = 0; list && i < list->count(); i++) {
        KFObject* key = list->objectAtIndex(i);
        if (isNumber(key) && key->longLongValue() >= 0) {
            return true;
        }
    }
    return false;
}

// Appends the list's keys whose device is (or, without `refused`, is not) among the devices.
void addKeysOfDevices(KFArray* into, const KFArray* list, u32 devices, bool refused) {
    for (u32 i = 0; list && i < list->count(); i++) {
        KFObject* key = list->objectAtIndex(i);
        if (!isNumber(key) || key->longLongValue() < 0) {
            continue;
        }
        bool among = devices & (1u << inputDeviceKindOfKey(u32(key->longLongValue())));
        if (among == refused) {
            into->addObject(key);
        }
    }
}

// What is played in place of a stored table that some device cannot play: the player's keys on
// the devices that can, the shipped keys on those that cannot. An action without a key of the
// player's plays the shipped ones, as in a table that is played.
KFRef<KFDictionary> newStandInTable(const KFObject* stored, const KFDictionary* defaults, u32 refused) {
    if (!defaults) {
        return KFRef<KFDictionary>::adopt(new KFDictionary());
    }
    u32 everyDevice = 0;
    for (u32 kind : kPlayDevices) {
        everyDevice |= 1u << kind;
    }
    if (!isDictionary(stored) || (refused & everyDevice) == everyDevice) {
        return KFRef<KFDictionary>::adopt(defaults->deepCopy());
    }
    const KFDictionary* mine = static_cast<const KFDictionary*>(stored);
    auto names = KFRef<KFSet>::adopt(new KFSet(mine->allKeys()));
    KFArray shippedNames = defaults->allKeys();
    for (u32 i = 0; i < shippedNames.count(); i++) {
        names->addObject(shippedNames.objectAtIndex(i));
    }
    auto table = KFRef<KFDictionary>::adopt(new KFDictionary());
    for (KFObject* name = names->enumerationFirstObject(); name; name = names->enumerationNextObject()) {
        KFObject* ownValue = mine->objectForKey(name);
        KFObject* shippedValue = defaults->objectForKey(name);
        const KFArray* shipped = isArray(shippedValue) ? static_cast<const KFArray*>(shippedValue) : nullptr;
        const KFArray* own = isArray(ownValue) ? static_cast<const KFArray*>(ownValue) : nullptr;
        auto keys = KFRef<KFArray>::adopt(new KFArray());
        addKeysOfDevices(keys, holdsRealKey(own) || (ownValue && !own) ? own : shipped, refused, false);
        addKeysOfDevices(keys, shipped, refused, true);
        if (keys->count() > 0) {
            table->setObjectForKey(keys, name);
        }
    }
    // The shipped keys are played on every device they would be; never a table that strands.
    if (unplayableDevices(table, nullptr)) {
        return KFRef<KFDictionary>::adopt(defaults->deepCopy());
    }
    return table;
}

// A stored table judged for the first time. One that a device could not play is named, once,
// and the shipped keys are played on that device in its place; the player's file keeps it.
void judgeStoredKeyTable(KFSettings* settings, const KFString& key) {
    InputState& state = input();
    u64 changeCount = settings->changeCountForKey(key);
    if (changeCount == state.judgedChangeCount) {
        return;
    }
    state.judgedChangeCount = changeCount;
    state.standInMappings.reset();
    KFObject* stored = settings->objectForKey(key);
    u32 refused = stored ? unplayableDevices(stored, state.defaultMappings) : 0;
    if (refused) {
        KFString location = KFFileSystem::sharedFileSystem()->locationOfPath(KFSettings::settingsFilePath());
        fprintf(stderr,
                "kolvex: the setting \"%s\" in %s leaves %s without a key of its own for a needed action; the "
                "shipped keys are played there and the file keeps it\n",
                key.cString(), location.cString(), describeInputDevices(refused).cString());
        state.refusedKeyDevices |= refused;
        state.standInMappings = newStandInTable(stored, state.defaultMappings, refused);
    }
}

void mergeDefaults(KFDictionary* mappings) {
    KFDictionary* defaults = input().defaultMappings;
    if (!defaults) {
        return;
    }
    KFArray actions = defaults->allKeys();
    for (u32 i = 0; i < actions.count(); i++) {
        KFObject* action = actions.objectAtIndex(i);
        // An action left with no key at all would be out of the player's reach for good.
        if (dropPlaceholderKeys(mappings->objectForKey(action))) {
            mappings->removeObjectForKey(action);
        }
        // A copy: the key-configuration screen edits the live lists in place, which must
        // never change the defaults that "reset" goes back to.
        KFObject* keys = defaults->objectForKey(action);
        if (!mappings->objectForKey(action) && keys) {
            auto copy = KFRef<KFObject>::adopt(isArray(keys) ? static_cast<KFArray*>(keys)->deepCopy()
                                                             : keys->copy());
            mappings->setObjectForKey(copy, action);
        }
    }
}

const char* controllerButtonName(u32 button) {
    switch (button) {
    case 0x00: return "ButtonA";
    case 0x01: return "ButtonB";
    case 0x02: return "ButtonY";
    case 0x03: return "ButtonX";
    case 0x08: return "ButtonL1";
    case 0x09: return "ButtonR1";
    case 0x0A: return "ButtonL2";
    case 0x0B: return "ButtonR2";
    case 0x0C: return "ButtonL3";
    case 0x0D: return "ButtonR3";
    case 0x0E: return "ButtonSelect";
    case 0x0F: return "ButtonStart";
    case 0x20: return "DPadLeft";
    case 0x21: return "DPadRight";
    case 0x22: return "DPadDown";
    case 0x23: return "DPadUp";
    default: return "Unknown";
    }
}

bool isWithheld(u32 keyCode) {
    for (const auto& entry : input().withheldKeys) {
        if (entry.first == keyCode) {
            return true;
        }
    }
    return false;
}

// Held back, and the focus has left the responder that had it when the key was held back.
bool isWithheldFrom(u32 keyCode, const KUResponder* responder) {
    for (const auto& entry : input().withheldKeys) {
        if (entry.first == keyCode) {
            return entry.second != responder;
        }
    }
    return false;
}

void forgetWithheldKey(u32 keyCode) {
    auto& withheld = input().withheldKeys;
    for (auto entry = withheld.begin(); entry != withheld.end(); ++entry) {
        if (entry->first == keyCode) {
            withheld.erase(entry);
            return;
        }
    }
}

// The press proper, once it is known to reach `responder`.
void deliverKeyDown(KUResponder* responder, u32 keyCode, u32 modifierBits, u32 options) {
    InputState& state = input();
    auto origin = KFRef<KUResponderEventOrigin>::adopt(new KUResponderEventOrigin());
    state.pressedKeys.addObject(int(keyCode));
    state.modifierFlags = modifierFlagForKey(keyCode) | modifierBits | state.modifierFlags;
    if (state.conversion && state.actionMappingEnabled) {
        translateKey(responder, origin, keyCode);
    }
    if (origin->actions().count() == 0) {
        u32 flags = state.modifierFlags | (options ? u32(KUModifierRepeat) : 0u);
        tellKeyObservers(responder, [&](KUResponder* observer) { observer->keyDown(keyCode, flags); });
        responder->keyDown(keyCode, flags);
    }
}
} // namespace

void handleKeyDown(u32 keyCode, u32 modifierBits, u32 options) {
    InputState& state = input();
    if (!state.keyInputEnabled) {
        return;
    }
    KUResponder* responder = firstResponder();
    if (s32(keyCode) < 0 || !responder || !acceptsKeyInput(responder)) {
        // The player still holds the key: the game may hand it over once the change is done.
        if (s32(keyCode) >= 0 && responder && !(options & 1) && !state.pressedKeys.containsObject(int(keyCode))) {
            state.unheardKeys.addObject(int(keyCode));
        }
        state.modifierFlags |= modifierBits;
        return;
    }
    if ((options & 1) && isWithheldFrom(keyCode, responder)) {
        return;
    }
    // The press may take the responder off the screen and free it.
    KFRef<KUResponder> hold(responder);
    if (!(options & 1)) {
        if (isKeyHeld(keyCode)) {
            state.modifierFlags |= modifierBits;
            return;
        }
        state.lastDeviceKind = inputDeviceKindOfKey(keyCode);
        state.repeatCountdown = state.repeatDelay;
        if (state.sequences) {
            sequenceStep(keyCode);
        }
    }
    deliverKeyDown(responder, keyCode, modifierBits, options);
    state.modifierFlags |= modifierBits;
}

void handleKeyUp(u32 keyCode, u32 modifierBits) {
    InputState& state = input();
    if (!state.keyInputEnabled) {
        return;
    }
    if (s32(keyCode) >= 0 && state.unheardKeys.containsObject(int(keyCode))) {
        // Nobody heard its press, so nobody hears its release.
        state.unheardKeys.removeObject(int(keyCode));
    } else if (s32(keyCode) >= 0 && isWithheldFrom(keyCode, firstResponder())) {
        // Its press went to what was in front before; its release belongs there too.
        forgetWithheldKey(keyCode);
        state.pressedKeys.removeObject(int(keyCode));
    } else if (s32(keyCode) >= 0) {
        forgetWithheldKey(keyCode);
        KUResponder* responder = firstResponder();
        tellKeyObservers(responder,
                         [&](KUResponder* observer) { observer->keyUp(keyCode, state.modifierFlags); });
        responder = firstResponder();
        if (responder && acceptsKeyInput(responder)) {
            KFRef<KUResponder> hold(responder);
            responder->keyUp(keyCode, state.modifierFlags);
        }
        state.pressedKeys.removeObject(int(keyCode));
    }
    state.modifierFlags &= ~(modifierFlagForKey(keyCode) | modifierBits);
}

void updateKeyRepeat(float elapsed) {
    InputState& state = input();
    if (isInputShutDown() || !state.repeatEnabled || state.repeatDelay <= 0.0 || state.repeatInterval <= 0.0 ||
        state.repeatCountdown <= 0.0) {
        return;
    }
    if (state.pressedKeys.count() > 0) {
        state.repeatCountdown -= elapsed;
        if (state.repeatCountdown > 0.0) {
            return;
        }
        // Over a snapshot: a repeated press may change the held keys (turning key input off
        // clears them, a new first responder hears their release).
        KFArray held = state.pressedKeys.allObjects();
        for (u32 i = 0; i < held.count(); i++) {
            handleKeyDown(held.objectAtIndex(i)->unsignedIntValue(), state.modifierFlags, 1);
        }
    }
    state.repeatCountdown = state.repeatInterval;
}

void withholdHeldKeys() {
    InputState& state = input();
    KFArray held = state.pressedKeys.allObjects();
    for (u32 i = 0; i < held.count(); i++) {
        u32 keyCode = held.objectAtIndex(i)->unsignedIntValue();
        // A modifier held on keeps modifying the next press.
        if (modifierFlagForKey(keyCode) == 0 && !isWithheld(keyCode)) {
            state.withheldKeys.emplace_back(keyCode, firstResponder());
        }
    }
}

KFRef<KFSet> heldKeys() {
    InputState& state = input();
    auto held = KFRef<KFSet>::adopt(new KFSet(state.pressedKeys.allObjects()));
    KFArray unheard = state.unheardKeys.allObjects();
    for (u32 i = 0; i < unheard.count(); i++) {
        held->addObject(unheard.objectAtIndex(i));
    }
    return held;
}

bool isKeyHeld(u32 keyCode) {
    const InputState& state = input();
    return state.pressedKeys.containsObject(int(keyCode)) || state.unheardKeys.containsObject(int(keyCode));
}

bool handHeldKeyToFirstResponder(u32 keyCode) {
    InputState& state = input();
    KUResponder* responder = firstResponder();
    if (!responder || !isKeyHeld(keyCode)) {
        return false;
    }
    // From now on it is this responder's key: its repeats and its release follow the press.
    state.unheardKeys.removeObject(int(keyCode));
    forgetWithheldKey(keyCode);
    state.pressedKeys.addObject(int(keyCode));
    KFRef<KUResponder> hold(responder);
    responder->keyDown(keyCode, state.modifierFlags);
    return true;
}

void setKeyInputEnabled(bool enabled) {
    InputState& state = input();
    if (isInputShutDown() || state.keyInputEnabled == enabled) {
        return;
    }
    state.keyInputEnabled = enabled;
    state.pressedKeys.removeAllObjects();
    state.withheldKeys.clear();
    state.unheardKeys.removeAllObjects();
    state.modifierFlags = 0;
}

bool isKeyInputEnabled() {
    return input().keyInputEnabled;
}

void setTouchInputEnabled(bool enabled) {
    if (!isInputShutDown()) {
        input().touchInputEnabled = enabled;
    }
}

bool isTouchInputEnabled() {
    return input().touchInputEnabled;
}

void setActionMappingEnabled(bool enabled) {
    if (!isInputShutDown()) {
        input().actionMappingEnabled = enabled;
    }
}

bool isActionMappingEnabled() {
    return input().actionMappingEnabled;
}

void setKeyRepeatInterval(double initialDelay, double interval) {
    InputState& state = input();
    state.repeatDelay = initialDelay;
    state.repeatInterval = interval;
    state.repeatEnabled = true;
}

void resetKeyRepeatDelay() {
    input().repeatCountdown = input().repeatDelay;
}

u32 currentModifierFlags() {
    return input().modifierFlags;
}

KFSet pressedKeys() {
    return KFSet(input().pressedKeys.allObjects());
}

u32 lastInputDeviceKind() {
    return input().lastDeviceKind;
}

u32 inputDeviceKindOfKey(u32 keyCode) {
    return (keyCode >> 20) & 3;
}

u32 modifierFlagForKey(u32 keyCode) {
    switch (keyCode) {
    case KUKeyShift:
    case KUKeyRightShift:
        return KUModifierShift;
    case KUKeyCommand:
    case KUKeyControl:
    case KUKeyRightControl:
        return KUModifierControl;
    case KUKeyOption:
    case KUKeyRightOption:
        return KUModifierAlternate;
    default:
        break;
    }
    const KFSet& held = input().pressedKeys;
    if (held.containsObject(int(KUKeyCommand))) {
        return KUModifierControl;
    }
    if (keyCode == KUKeyFunction || held.containsObject(int(KUKeyFunction))) {
        return KUModifierFunction;
    }
    return 0;
}

bool acceptsKeyInput(KUResponder* responder) {
    // A view controller answers through its view: a navigation controller holding the focus
    // through a transition, or an overlay still appearing, lies in a view whose input is off
    // until it is done. A controller whose view is not loaded yet has nothing to block it.
    KUView* view = dynamic_cast<KUView*>(responder);
    if (KUViewController* controller = view ? nullptr : dynamic_cast<KUViewController*>(responder)) {
        view = controller->isViewLoaded() ? controller->view() : nullptr;
    }
    for (; view; view = view->superview()) {
        if (!view->isUserInputEnabled()) {
            return false;
        }
    }
    return true;
}

void addKeySequence(KFArray* sequence) {
    InputState& state = input();
    if (!sequence) {
        return;
    }
    if (!state.sequences) {
        state.sequences = KFRef<KFSet>::adopt(new KFSet(1));
    }
    state.sequences->addObject(sequence);
}

void removeKeySequence(KFArray* sequence) {
    InputState& state = input();
    if (!sequence || !state.sequences) {
        return;
    }
    state.sequences->removeObject(sequence);
    if (state.sequences->count() == 0) {
        state.sequences.reset();
    }
    if (state.candidates) {
        state.candidates->removeObject(sequence);
        if (state.candidates->count() == 0) {
            state.candidates.reset();
            state.matchIndex = 0;
        }
    }
}

void setControllerName(const KFString& name) {
    input().controllerName = name;
}

KFString controllerName() {
    const KFString& name = input().controllerName;
    return name.byteLength() > 0 ? name : defaultControllerName();
}

KFString defaultControllerName() {
    return "Controller";
}

void setKeyCodeConversionEnabled(bool enabled) {
    InputState& state = input();
    if (enabled && !state.conversion) {
        state.conversion = KFRef<KFDictionary>::adopt(loadResourceTable(kConversionFile));
    } else if (!enabled) {
        state.conversion.reset();
    }
}

bool isKeyCodeConversionEnabled() {
    return input().conversion != nullptr;
}

KFDictionary* loadActionKeyMappings() {
    InputState& state = input();
    KFSettings* settings = KFSettings::sharedSettings();
    // Looked up on every mapped key press and every frame's held-key question: no new string.
    static const KFString key(kActionKeyMappingsKey);
    if (!state.defaultMappingsRead) {
        readDefaultMappings();
    }
    u64 judged = state.judgedChangeCount;
    judgeStoredKeyTable(settings, key);
    if (state.standInMappings) {
        return state.standInMappings;
    }
    KFObject* stored = settings->objectForKey(key);
    // A value of any other type (a damaged or hand-edited settings file) counts as missing.
    KFDictionary* mappings = isDictionary(stored) ? static_cast<KFDictionary*>(stored) : nullptr;
    bool created = false;
    if (!mappings || mappings->count() == 0) {
        // The settings hold the new table from here on.
        auto made = KFRef<KFDictionary>::adopt(new KFDictionary());
        settings->setObjectForKey(made, kActionKeyMappingsKey);
        mappings = made;
        created = true;
    }
    // A table new to this run gets the shipped keys of the actions it lacks, as it was judged.
    if (created || judged != state.judgedChangeCount) {
        mergeDefaults(mappings);
        state.judgedChangeCount = settings->changeCountForKey(key);
    }
    return mappings;
}

u32 takeRefusedActionKeyDevices() {
    u32 devices = input().refusedKeyDevices;
    input().refusedKeyDevices = 0;
    return devices;
}

KFString describeInputDevices(u32 devices) {
    bool keyboard = devices & 1u;
    bool pad = devices & 2u;
    return keyboard && pad ? "the keyboard and the pad" : keyboard ? "the keyboard" : pad ? "the pad" : "";
}

bool isPlayableActionKeyTable(const KFDictionary* mappings) {
    return !neededActionWithoutKeyOfItsOwn(mappings, input().defaultMappings);
}

KFString actionWithoutKeyOfItsOwn(const KFDictionary* mappings, u32* device) {
    const char* action = neededActionWithoutKeyOfItsOwn(mappings, input().defaultMappings, device);
    return action ? KFString(action) : KFString();
}

KFRef<KFDictionary> builtInActionKeyMappings() {
    return newBuiltInKeyTable();
}

void saveActionKeyMappings(KFDictionary* mappings) {
    KFSettings::sharedSettings()->setObjectForKey(mappings, kActionKeyMappingsKey);
}

void resetActionKeyMappings() {
    // Asked before any key was looked up (the launch's way back to the shipped keys), the
    // shipped table is read first.
    if (!input().defaultMappingsRead) {
        readDefaultMappings();
    }
    KFDictionary* defaults = input().defaultMappings;
    if (defaults) {
        KFSettings::sharedSettings()->setObjectForKey(KFRef<KFDictionary>::adopt(defaults->deepCopy()),
                                                      kActionKeyMappingsKey);
    }
}

bool isKeyForAction(u32 keyCode, const KFString& action) {
    return input().actionMappingEnabled && listHoldsKey(keyArrayForAction(action), keyCode);
}

bool isKeyForAction(u32 keyCode, const char* action) {
    if (!input().actionMappingEnabled || !action) {
        return false;
    }
    KFObject* keys = loadActionKeyMappings()->objectForKey(action);
    return isArray(keys) && listHoldsKey(static_cast<KFArray*>(keys), keyCode);
}

bool isActionKeyHeld(const KFString& action) {
    InputState& state = input();
    if (!state.actionMappingEnabled) {
        return false;
    }
    // By value, over the held keys: a set lookup would make a number object each time.
    KFSet& held = state.pressedKeys;
    for (KFObject* key = held.enumerationFirstObject(); key; key = held.enumerationNextObject()) {
        if (isKeyForAction(u32(key->longLongValue()), action)) {
            return true;
        }
    }
    return false;
}

KFArray keysForAction(const KFString& action) {
    KFArray copy;
    if (KFArray* keys = keyArrayForAction(action)) {
        copy.addObjectsFromArray(*keys, false);
    }
    return copy;
}

u32 keyForAction(const KFString& action, bool wantKeyboard, bool wantController) {
    KFArray* keys = keyArrayForAction(action);
    u32 n = keys ? keys->count() : 0;
    for (u32 i = 0; i < n; i++) {
        KFObject* key = keys->objectAtIndex(i);
        if (!isNumber(key)) {
            continue;
        }
        u32 code = key->unsignedIntValue();
        u32 kind = inputDeviceKindOfKey(code);
        if ((kind == 0 && wantKeyboard) || (kind == 1 && wantController)) {
            return code;
        }
    }
    return KFNotFound;
}

bool isPositiveAction(u32 keyCode) {
    static const KFString* positive = new KFString("positive");
    return isKeyForAction(keyCode, *positive);
}

bool isNegativeAction(u32 keyCode, bool includeHome) {
    static const KFString* negative = new KFString("negative");
    static const KFString* home = new KFString("home");
    return isKeyForAction(keyCode, *negative) || (includeHome && isKeyForAction(keyCode, *home));
}

KFString describeKeyBinding(u32 keyCode, u32 modifierFlags) {
    KFMutableString text("");
    u32 code = keyCode & ~u32(KUKeyControllerNumberMask);
    KFDictionary* entry = input().conversion ? conversionEntry(code) : nullptr;
    if (!entry) {
        return text;
    }
    const KFString* description = stringValueForKey(entry, "description");
    const KFString* none = stringValueForKey(dictionaryValueForKey(entry, "text"), "none");
    if (description) {
        text.appendString(*description);
    } else if (none) {
        if (modifierFlags & KUModifierControl) text.appendString("control + ");
        if (modifierFlags & KUModifierShift) text.appendString("shift + ");
        if (modifierFlags & KUModifierAlternate) text.appendString("alt + ");
        if (modifierFlags & KUModifierFunction) text.appendString("fn + ");
        text.appendString(*none);
    }
    u32 controller = (keyCode & KUKeyControllerNumberMask) >> 24;
    if (code != 0 && controller >= 1 && controller <= 3) {
        text.appendFormat(" (Gamepad %u)", controller + 1);
    }
    return text;
}

KGTexture* glyphTextureForKey(u32 keyCode) {
    KFString name = glyphTextureNameForKey(keyCode);
    return name.isNull() ? nullptr : KGTexture::textureNamed(name);
}

KFString glyphTextureNameForKey(u32 keyCode) {
    u32 code = keyCode & ~u32(KUKeyControllerNumberMask);
    u32 kind = inputDeviceKindOfKey(code);
    if (kind == 1) {
        return KFString::stringWithFormat("%s%s.png", controllerName().cString(),
                                          controllerButtonName(code & 0xFFFFF));
    }
    if (kind != 0) {
        return KFString();
    }
    KFString description = describeKeyBinding(code, 0);
    if (description.length() == 0) {
        return KFString();
    }
    KFString first = description.substringToIndex(1).uppercaseString();
    KFString rest = description.substringFromIndex(1).stringByReplacingOccurrencesOfString(" ", "_");
    return KFString::stringWithFormat("Keyboard_%s%s.png", first.cString(), rest.cString());
}

KGTexture* glyphTextureForAction(const KFString& action, bool wantKeyboard, bool wantController) {
    u32 code = keyForAction(action, wantKeyboard, wantController);
    return code == KFNotFound ? nullptr : glyphTextureForKey(code);
}

void resetInputState() {
    InputState& state = input();
    state.keyInputEnabled = !isInputShutDown();
    state.touchInputEnabled = !isInputShutDown();
    state.actionMappingEnabled = !isInputShutDown();
    // A fresh set gives back the storage the old one grew.
    state.pressedKeys = KFSet();
    state.unheardKeys = KFSet();
    state.withheldKeys.clear();
    state.withheldKeys.shrink_to_fit();
    state.modifierFlags = 0;
    state.lastDeviceKind = 0;
    state.repeatEnabled = true;
    state.repeatDelay = 0.5;
    state.repeatInterval = 0.1;
    state.repeatCountdown = 0.0;
    state.sequences.reset();
    state.candidates.reset();
    state.matchIndex = 0;
    state.controllerName = "Controller";
    state.defaultMappings.reset();
    state.defaultMappingsRead = false;
    state.conversion.reset();
    state.judgedChangeCount = 0;
    state.standInMappings.reset();

    state.refusedKeyDevices = 0;
}
