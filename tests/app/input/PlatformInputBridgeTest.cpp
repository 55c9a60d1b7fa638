// The input bridge's keyboard, finger and mapping-file work: key bindings and their table,
// the full-screen toggle, the debug time-scale key, touches scaled to the drawable, and
// "GameController.ini" lines handed to SDL.
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "support/ControllerTestSupport.h"
#include "support/FileTestSupport.h"

namespace {

// Adds a full keystroke to the controller fixture. The tests feed made-up SDL events straight into
// handlePlatformInputEvent and read the results from the recorded key codes and from the recording
// delegate.
class PlatformInputBridgeTest : public ControllerInputTest {
protected:
    // Sends a press and then a release with the same modifiers, and expects both to be reported as
    // handled. That holds for unbound keys too, so what the key did must be read from downCodes()
    // and upCodes() afterwards.
    void typeKey(SDL_Keycode symbol, SDL_Scancode scancode, u16 modifiers = 0) {
        EXPECT_TRUE(handlePlatformInputEvent(keyEvent(SDL_KEYDOWN, symbol, scancode, modifiers)));
        EXPECT_TRUE(handlePlatformInputEvent(keyEvent(SDL_KEYUP, symbol, scancode, modifiers)));
    }
};

TEST_F(PlatformInputBridgeTest, KeysPressTheirBoundKeyCodes) {
    // SDL's names for the keys beside the key codes they must press. SDL looks the names up
    // itself, so a misspelt one stops the test at the ASSERT_NE below instead of passing for an
    // unbound key.
    const std::pair<const char*, u32> cases[] = {
        {"V", 0x09},       {"8", 0x1C},          {"F", 0x03},      {"`", 0x32},          {"Return", 0x24},
        {"Escape", 0x35},  {"Space", 0x31},      {"Backspace", 0x33}, {"Delete", 0x75},  {"Up", 0x7E},
        {"Left", 0x7B},    {"Left Shift", 0x38}, {"Right Ctrl", 0x3E}, {"Keypad Enter", 0x4C}, {"F1", 0x7A},
        {"F12", 0x6F},     {"Home", 0x73},       {"PageDown", 0x79},
    };
    for (const auto& c : cases) {
        SDL_Keycode symbol = SDL_GetKeyFromName(c.first);
        ASSERT_NE(SDLK_UNKNOWN, symbol) << c.first;
        // The recorded codes pile up across keystrokes. Without this the second row would find
        // 0x09 and 0x1C where it expects 0x1C alone.
        clearKeys();
        typeKey(symbol, SDL_GetScancodeFromKey(symbol));
        EXPECT_EQ((std::vector<u32>{c.second}), downCodes()) << c.first;
        EXPECT_EQ((std::vector<u32>{c.second}), upCodes()) << c.first;
    }
}

TEST_F(PlatformInputBridgeTest, UnboundKeyIsConsumedAndPressesNothing) {
    // typeKey already checks that both events are consumed; what is left to check is that no code
    // was recorded.
    typeKey(SDLK_F13, SDL_SCANCODE_F13);
    EXPECT_TRUE(downCodes().empty());
    EXPECT_TRUE(upCodes().empty());
}

// Every binding presses a key the user interface's tables know, and a character key's binding
// types that very character.
TEST_F(PlatformInputBridgeTest, BindingsAgreeWithTheKeyCodeTable) {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource("KUKeyCodeConversion.plist");
    KFDictionary* conversion = dictionaryWithPropertyListFile(path, false);
    ASSERT_NE(nullptr, conversion);
    KFDictionary* bindings = keyBindings();
    KFArray symbols = bindings->allKeys();
    // An empty or cut-down table would let the loop below pass with little or nothing checked.
    EXPECT_GE(symbols.count(), 80u);
    int characters = 0;
    for (u32 i = 0; i < symbols.count(); i++) {
        const KFString* symbol = static_cast<const KFString*>(symbols.objectAtIndex(i));
        // A binding's key is an SDL keycode written in decimal and its value is the key code. For
        // example "118" is SDL's V, bound to 9, which is looked up in the conversion table as
        // "0x09".
        u32 code = bindings->objectForKey(symbol)->unsignedIntValue();
        KFString codeName = KFString::stringWithFormat("0x%02X", code);
        KFObject* entry = conversion->objectForKey(codeName);
        ASSERT_NE(nullptr, entry) << symbol->cString() << " -> " << codeName.cString();
        std::string name = SDL_GetKeyName(SDL_Keycode(atoi(symbol->cString())));
        ASSERT_FALSE(name.empty()) << symbol->cString() << " is no SDL key";
        KFObject* text = static_cast<KFDictionary*>(entry)->objectForKey("text");
        // Only keys whose SDL name is a single character are compared with the text they type;
        // names such as Return are longer and are passed over. SDL names letters in upper case,
        // hence the tolower: "V" must type "v".
        if (name.size() == 1 && name != " ") {
            ASSERT_NE(nullptr, text) << name;
            KFObject* typed = static_cast<KFDictionary*>(text)->objectForKey("none");
            EXPECT_EQ(std::string(1, char(tolower(name[0]))), typed->description().cString()) << name;
            characters++;
        }
    }
    // The exact number keeps the comparison from being skipped unnoticed: a character key that
    // loses its binding, or its one-letter name, changes the count.
    EXPECT_EQ(47, characters);
    conversion->release();
}

TEST_F(PlatformInputBridgeTest, BindingFilesThatCannotBeReadGiveEmptyTables) {
    TemporaryFolder folder;
    // Three ways to fail: XML that breaks off inside the dictionary, a well-formed list whose root
    // is an array instead of a dictionary, and a file with no content.
    const std::pair<const char*, const char*> files[] = {
        {"Broken.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>118</key>"},
        {"Array.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>9</integer></array></plist>"},
        {"Empty.plist", ""},
    };
    for (const auto& file : files) {
        // Even on failure the loader hands back a table, not null, and the caller has to release
        // it.
        KFDictionary* table = loadKeyBindings(KFString(folder.write(file.first, file.second).c_str()));
        ASSERT_NE(nullptr, table) << file.first;
        EXPECT_EQ(0u, table->count()) << file.first;
        table->release();
    }
    // The folder gives a path here, but nothing is written to it, so this is the case of a file
    // that does not exist.
    KFDictionary* missing = loadKeyBindings(KFString(folder.file("Missing.plist").c_str()));
    EXPECT_EQ(0u, missing->count());
    missing->release();
}

// The same keys bound to the same codes.
::testing::AssertionResult sameBindings(KFDictionary* found, KFDictionary* expected) {
    // With equal counts, finding each expected key with its code is enough: the found table has no
    // room for an extra key.
    if (found->count() != expected->count())
        return ::testing::AssertionFailure() << found->count() << " bindings, not " << expected->count();
    KFArray keys = expected->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* code = found->objectForKey(keys.objectAtIndex(i));
        // A key that is absent gives null, so this test has to come before the code is read.
        if (!code || code->intValue() != expected->objectForKey(keys.objectAtIndex(i))->intValue())
            return ::testing::AssertionFailure() << "key " << keys.objectAtIndex(i)->description().cString();
    }
    return ::testing::AssertionSuccess();
}

// A damaged or missing bindings file must not leave the keyboard dead: the built-in table,
// the one the game ships, takes its place; a file that reads keeps its own table.
TEST_F(PlatformInputBridgeTest, BindingFilesThatDoNotLoadGiveWayToTheBuiltInTable) {
    TemporaryFolder folder;
    KFDictionary* builtIn = builtInKeyBindings();
    // Read with loadKeyBindings, which has no built-in table to fall back on. If
    // keyBindingsFromFile were used, an unreadable shipped file would be replaced by the built-in
    // table and the comparison below would prove nothing.
    KFDictionary* shipped =
        loadKeyBindings(KFString((std::string(KVX_SOURCE_DIR) + "/resources/engine/KeyBindings.plist").c_str()));
    // Two empty tables would also count as the same bindings, so the shipped one must first be
    // shown to hold something.
    EXPECT_GT(shipped->count(), 0u);
    EXPECT_TRUE(sameBindings(builtIn, shipped)) << "the built-in table is the shipped file's";
    const std::pair<const char*, const char*> damaged[] = {
        {"Broken.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>118</key>"},
        {"Array.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>9</integer></array></plist>"},
        {"Empty.plist", ""},
        {"Noise.plist", "\x01\x9c\xff noise"},
    };
    for (const auto& file : damaged) {
        KFDictionary* table = keyBindingsFromFile(KFString(folder.write(file.first, file.second).c_str()));
        EXPECT_TRUE(sameBindings(table, builtIn)) << file.first;
        table->release();
    }
    KFDictionary* missing = keyBindingsFromFile(KFString(folder.file("Missing.plist").c_str()));
    EXPECT_TRUE(sameBindings(missing, builtIn));
    missing->release();
    // One readable binding must give a table of exactly one: the built-in bindings are not merged
    // into a file that loads.
    KFDictionary* own = keyBindingsFromFile(KFString(
        folder.write("Own.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>118</key><integer>9</integer></dict></plist>")
            .c_str()));
    EXPECT_EQ(own->count(), 1u);
    own->release();
    shipped->release();
    builtIn->release();
}

TEST_F(PlatformInputBridgeTest, ControlOrAltOrCommandFTogglesFullScreenAndNothingElse) {
    // Left and right modifiers both count, and Num Lock held along with Ctrl does not get in the
    // way.
    const std::pair<u16, bool> cases[] = {
        {KMOD_LCTRL, true}, {KMOD_RALT, true}, {KMOD_LGUI, true}, {KMOD_LCTRL | KMOD_NUM, true},
    };
    for (const auto& c : cases) {
        // The delegate keeps a list of the modes asked for, so it is emptied before each press to
        // show that one press asks once. Each round expects false again, since the request does
        // not change the setting the next press starts from.
        mDelegate.windowModes.clear();
        EXPECT_TRUE(handlePlatformInputEvent(keyEvent(SDL_KEYDOWN, SDLK_f, SDL_SCANCODE_F, c.first)));
        EXPECT_EQ((std::vector<bool>{false}), mDelegate.windowModes) << "full screen by default: to a window";
    }
    // With the setting off the same shortcut asks for the opposite mode, so the requested value is
    // derived from the setting and is not fixed.
    KFSettings::sharedSettings()->setBoolForKey(false, "useFullScreen");
    mDelegate.windowModes.clear();
    handlePlatformInputEvent(keyEvent(SDL_KEYDOWN, SDLK_f, SDL_SCANCODE_F, KMOD_RCTRL));
    EXPECT_EQ((std::vector<bool>{true}), mDelegate.windowModes);
    // The codes have not been cleared since the test began, so this covers all five shortcut
    // presses: none of them also reached the bindings as an F.
    EXPECT_TRUE(downCodes().empty());
    mDelegate.windowModes.clear();
    // Shift is not one of the shortcut's modifiers, so the key falls through to the bindings and
    // presses 0x03.
    typeKey(SDLK_f, SDL_SCANCODE_F, KMOD_LSHIFT);
    EXPECT_TRUE(mDelegate.windowModes.empty());
    EXPECT_EQ((std::vector<u32>{0x03}), downCodes()) << "F alone goes through the bindings";
}

TEST_F(PlatformInputBridgeTest, GraveKeySetsTheTimeScaleWithTheDebugMenu) {
    // Both Shift keys are held, the very combination that slows time further down, to show that
    // the setting decides and not the modifiers.
    typeKey(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, KMOD_LSHIFT | KMOD_RSHIFT);
    EXPECT_TRUE(mDelegate.timeScales.empty());
    EXPECT_EQ((std::vector<u32>{0x32}), downCodes()) << "an ordinary key without the debug menu";
    KFSettings::sharedSettings()->setBoolForKey(true, "debugMenuEnabled");
    // Exactly both Shift keys give 0.25; the lock keys are ignored in that comparison. Anything
    // else gives 4.0: one Shift, no modifier, or both Shifts with Ctrl added.
    const std::pair<u16, float> cases[] = {
        {KMOD_LSHIFT | KMOD_RSHIFT, 0.25f},
        {KMOD_LSHIFT | KMOD_RSHIFT | KMOD_NUM | KMOD_CAPS, 0.25f},
        {KMOD_LSHIFT, 4.0f},
        {0, 4.0f},
        {KMOD_LSHIFT | KMOD_RSHIFT | KMOD_LCTRL, 4.0f},
    };
    for (const auto& c : cases) {
        mDelegate.timeScales.clear();
        EXPECT_TRUE(handlePlatformInputEvent(keyEvent(SDL_KEYDOWN, SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, c.first)));
        EXPECT_EQ((std::vector<float>{c.second}), mDelegate.timeScales) << std::hex << c.first;
    }
    // The one code left is the 0x32 from before the debug menu was enabled; the five presses in
    // the loop added none.
    EXPECT_EQ(1u, downCodes().size()) << "the debug key presses no key";
}

TEST_F(PlatformInputBridgeTest, FingersBecomeSingleTapTouchesWithNoButtonInDrawablePixels) {
    // SDL gives finger positions as fractions from 0 to 1, which the bridge multiplies by the
    // drawable's size: 0.5 of 1000 is 500, and 0.25 of 800 is 200.
    mDelegate.size = KFMakeSize(1000.0f, 800.0f);
    SDL_Event finger = blankEvent(SDL_FINGERDOWN);
    finger.tfinger.fingerId = 77;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    for (u32 type : {SDL_FINGERDOWN, SDL_FINGERMOTION, SDL_FINGERUP}) {
        finger.type = type;
        EXPECT_TRUE(handlePlatformInputEvent(finger));
        // Moves the finger after the first event has been handled, so the touch begins at 500
        // while the move and the end are both at 100. A bridge that kept the starting position
        // would fail on the last two.
        finger.tfinger.x = 0.1f;
    }
    ASSERT_EQ(3u, mDelegate.touches.size());
    const char phases[] = {'b', 'm', 'e'};
    const float xs[] = {500.0f, 100.0f, 100.0f};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(phases[i], mDelegate.touches[i].phase);
        EXPECT_EQ(77, mDelegate.touches[i].finger);
        EXPECT_FLOAT_EQ(xs[i], mDelegate.touches[i].x);
        EXPECT_FLOAT_EQ(200.0f, mDelegate.touches[i].y);
        EXPECT_EQ(0u, mDelegate.touches[i].flags) << "the primary button, no modifier keys";
    }
    EXPECT_EQ(1u, mDelegate.touches[0].tapCount);
}

// A desktop player on the keyboard steers by focus like a pad player, until a touch.
TEST_F(PlatformInputBridgeTest, BoundKeysTakeTheControllerInterfaceUntilATouch) {
    // The steps form one sequence, each starting from the state the one before left. A finger's
    // move or lift keeps the state as it is: the same lift reads true before the touch and false
    // after it. Only a finger going down ends the controller interface, and the next bound key
    // brings it back.
    const struct {
        u32 type;
        SDL_Keycode symbol;
        bool expected;
    } steps[] = {
        {SDL_KEYDOWN, SDLK_F13, false},  // unbound: not a key of the game
        {SDL_KEYDOWN, SDLK_DOWN, true},   {SDL_KEYUP, SDLK_DOWN, true},   {SDL_FINGERMOTION, 0, true},
        {SDL_FINGERUP, 0, true},          {SDL_FINGERDOWN, 0, false},     {SDL_FINGERUP, 0, false},
        {SDL_KEYDOWN, SDLK_RETURN, true},
    };
    EXPECT_FALSE(usesControllerInterface());
    for (const auto& step : steps) {
        // A symbol of 0 marks a finger step, which needs no more than a blank event of its type.
        SDL_Event event = step.symbol ? keyEvent(step.type, step.symbol, SDL_GetScancodeFromKey(step.symbol))
                                      : blankEvent(step.type);
        handlePlatformInputEvent(event);
        EXPECT_EQ(step.expected, usesControllerInterface()) << std::hex << step.type << " " << step.symbol;
    }
}

TEST_F(PlatformInputBridgeTest, OtherEventsAreLeftToTheMainLoop) {
    SDL_Event event = blankEvent(SDL_QUIT);
    // A false result tells the caller that the event was not handled here. One blank event is
    // reused with only its type changed, so the type alone decides.
    for (u32 type : {SDL_QUIT, SDL_WINDOWEVENT, SDL_MOUSEMOTION, SDL_TEXTINPUT, SDL_JOYBALLMOTION,
                     SDL_CONTROLLERDEVICEREMAPPED}) {
        event.type = type;
        EXPECT_FALSE(handlePlatformInputEvent(event)) << std::hex << type;
    }
}

// A mapping file as the game ships it: comments, empty lines and mappings, with LF or CRLF.
// The pads named here are virtual ones with their own vendor and product ids (a virtual
// device's GUID: bus 0xff, vendor, product, then "v" and its type, 1 for a game controller).
TEST_F(PlatformInputBridgeTest, MappingFileSkipsEmptyAndCommentLinesWithEitherLineEnd) {
    // SDL keeps an added mapping after the pad is gone. Each line ending therefore has its own
    // product id and so its own GUID; with a shared one, the second round could pass on the first
    // round's mapping.
    const struct {
        const char* lineEnd;
        u16 product;
    } cases[] = {{"\n", 0x0101}, {"\r\n", 0x0102}};
    for (const auto& c : cases) {
        char guid[33];
        // The ids stand low byte first, so vendor 0x1209 becomes "0912" and product 0x0102 becomes
        // "0201". The result is 32 hex digits, which with the terminator fills the 33 bytes.
        SDL_snprintf(guid, sizeof(guid), "ff00000009120000%02x%02x000000007601", c.product & 0xFF, c.product >> 8);
        std::string end = c.lineEnd;
        // The commented-out line is a complete mapping for the same GUID, so a reader that missed
        // the "#" would count two mappings instead of one.
        std::string text = "# Test pads" + end + end + "#" + guid + ",Commented Pad,a:b0," + end + guid +
                           ",Renamed Pad,a:b3,b:b2,x:b1,y:b0," + end + end;
        TemporaryFolder folder;
        std::string path = folder.write("GameController.ini", text);
        EXPECT_EQ(1u, addGameControllerMappingsFromFile(KFString(path.c_str()))) << "only the mapping line";
        VirtualPad& pad = add(VirtualPad::gamepad("Virtual Pad", 0x1209, c.product));
        Controller_SDL* controller = dynamic_cast<Controller_SDL*>(controllerWithIdentifier(pad.id()));
        ASSERT_NE(nullptr, controller);
        // SDL reports the name from the mapping, not the device's own "Virtual Pad", which shows
        // that the mapping was matched to this pad.
        EXPECT_STREQ("Renamed Pad", SDL_GameControllerName(controller->gameController()));
        clearKeys();
        pad.button(3, true);
        pump();
        EXPECT_EQ((std::vector<u32>{0x100000}), downCodes()) << "button 3 is A now";
        // The pump lets the removal be handled before the next round attaches its pad.
        pad.detach();
        pump();
    }
    EXPECT_EQ(0u, addGameControllerMappingsFromFile(KFString("/nonexistent/GameController.ini")));
}

TEST_F(PlatformInputBridgeTest, ShippedMappingsAreTakenBySDL) {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource("GameController.ini");
    ASSERT_FALSE(path.isNull());
    std::string text = readWholeFile(path.cString());
    size_t start = 0;
    int mappings = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // On a last line without a line feed, end is npos and substr stops at the end of the text;
        // start is then set to the size so that the loop ends.
        std::string line = text.substr(start, end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // Also fails on a carriage return left at the end of a line, since that would be the last
        // character instead of the comma.
        EXPECT_EQ(',', line.back()) << line;
        // SDL returns 1 for a new mapping, 0 for one it already had and -1 for one it cannot read,
        // so both outcomes of a good line pass.
        EXPECT_GE(SDL_GameControllerAddMapping(line.c_str()), 0) << line;
        mappings++;
    }
    EXPECT_EQ(2, mappings);
    // SDL already knows both mappings from the loop above, yet they count again: the result is the
    // number of mappings taken, not of new ones.
    EXPECT_EQ(2u, addGameControllerMappings());
    // SDL returns a copy that the caller must release with SDL_free.
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString("0300000009120000564b000000000000"));
    ASSERT_NE(nullptr, mapping);
    EXPECT_NE(nullptr, SDL_strstr(mapping, ",Kolvex Retro Pad,a:b1,"));
    SDL_free(mapping);
}

} // namespace
