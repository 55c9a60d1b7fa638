// The shipped input tables and glyphs fit together: every default binding is usable, named and
// drawn, and every controller button has a picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemListener.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "graphics/KGTexture.h"
#include "support/FileTestSupport.h"
#include "support/GLTestContext.h"
#include "support/UITestSupport.h"
#include "ui/KUInputActions.h"

namespace {

// Checks that the shipped key table, key names and glyph pictures agree with what the input code
// answers. The fixture confines resource lookup to the shipped folder and clears the stored
// bindings, so each test starts from the default table. Some tests walk those defaults through key
// events, descriptions and glyph textures. Others put a stored table in the settings or a damaged
// file ahead of the shipped one, then ask the input functions again. Search paths, settings and
// input state are shared by the whole process, so a test that changes them must reset the input
// state before it asks for keys.
class KUInputResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        // The paths are put aside before the list is emptied, because TearDown has nothing else to
        // restore them from.
        mSavedPaths.addObjectsFromArray(environment->searchPaths(), false);
        environment->removeAllSearchPaths();
        environment->addSearchPath(environment->resourcePath());
        KFSettings::sharedSettings()->setAutoSave(false);
        // The stored bindings go before the input state is reset; a leftover entry would be loaded
        // in place of the defaults.
        KFSettings::sharedSettings()->removeObjectForKey("actionKeyMappings");
        resetInputState();
        setKeyCodeConversionEnabled(true);
    }
    // Undoes the fixture's changes even when an ASSERT left the test early. The first responder
    // goes first, since it may be an object local to the test body.
    void TearDown() override {
        makeFirstResponder(nullptr);
        removeAllScreens();
        resetInputState();
        KFSettings::sharedSettings()->removeObjectForKey("actionKeyMappings");
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        // Added back in their saved order, which keeps the order in which folders are searched.
        for (u32 i = 0; i < mSavedPaths.count(); i++) {
            environment->addSearchPath(*static_cast<KFString*>(mSavedPaths.objectAtIndex(i)));
        }
    }

    // Every key code of the default table, with its action.
    static std::vector<std::pair<std::string, u32>> defaultBindings() {
        std::vector<std::pair<std::string, u32>> bindings;
        // SetUp removed the stored bindings, so this loads the defaults. A code bound to two
        // actions is listed once for each.
        KFDictionary* mappings = loadActionKeyMappings();
        KFArray actions = mappings->allKeys();
        for (u32 i = 0; i < actions.count(); i++) {
            KFString action = *static_cast<KFString*>(actions.objectAtIndex(i));
            KFArray keys = keysForAction(action);
            for (u32 k = 0; k < keys.count(); k++) {
                bindings.push_back({textOf(action), keys.objectAtIndex(k)->unsignedIntValue()});
            }
        }
        return bindings;
    }

    // The glyph's file is among the resources and makes a texture with pixels.
    static ::testing::AssertionResult glyphLoads(const KFString& name) {
        KFString path = KFEnvironment::sharedEnvironment()->pathForResource(name);
        // The file is looked for before the texture is made, so a missing picture and one that
        // cannot be decoded fail with different messages.
        if (!KFEnvironment::sharedEnvironment()->fileExists(path, nullptr)) {
            return ::testing::AssertionFailure() << textOf(name) << " is not among the resources";
        }
        KGTexture* texture = KGTexture::textureNamed(name);
        if (!texture || texture->size().width <= 0 || texture->size().height <= 0) {
            return ::testing::AssertionFailure() << textOf(name) << " does not load";
        }
        return ::testing::AssertionSuccess();
    }

private:
    KFArray mSavedPaths;
};

TEST_F(KUInputResourcesTest, EveryActionHasAKeyboardKeyAndAButtonOfTheFirstController) {
    for (const char* action : {"up", "down", "left", "right", "positive", "negative", "home", "tab", "run", "menu"}) {
        // The two flags choose the device: true, false asks for a keyboard key, and false, true
        // for a controller button.
        EXPECT_NE(keyForAction(action, true, false), KFNotFound) << action;
        u32 button = keyForAction(action, false, true);
        EXPECT_NE(button, KFNotFound) << action;
        // The controller's number sits in these bits of the code, and zero there means the first
        // controller.
        EXPECT_EQ(button & KUKeyControllerNumberMask, 0u) << action;
    }
}

TEST_F(KUInputResourcesTest, EveryDefaultKeyboardKeyReachesTheResponderAndIsNamedAndDrawn) {
    ASSERT_TRUE(GLTestContext::ensure()) << GLTestContext::error();
    for (const auto& binding : defaultBindings()) {
        u32 code = binding.second;
        // Kind 0 is the keyboard; codes of other devices are skipped here.
        if (inputDeviceKindOfKey(code) != 0) {
            continue;
        }
        // A responder that answers no text action: the press must come back as a key event.
        RecordingResponder responder;
        // Set before the responder is offered as first responder, which the next line requires to
        // succeed.
        responder.setAcceptsFirstResponder(true);
        ASSERT_TRUE(makeFirstResponder(&responder));
        handleKeyDown(code, 0, 0);
        handleKeyUp(code, 0);
        // Exactly one: the responder is new for each binding, so presses of earlier keys cannot
        // add to the count.
        EXPECT_EQ(responder.downs.size(), 1u) << binding.first << " key 0x" << std::hex << code;
        EXPECT_NE(describeKeyBinding(code, 0).length(), 0u) << binding.first << " key 0x" << std::hex << code;
        EXPECT_TRUE(glyphLoads(glyphTextureNameForKey(code))) << binding.first;
        EXPECT_NE(glyphTextureForAction(KFString(binding.first.c_str()), true, false), nullptr);
        // The responder lives on the stack of this pass, so it must be let go before the pass
        // ends.
        makeFirstResponder(nullptr);
    }
}

// A run that ended while the key configuration waited for a key left its placeholder (-1) in
// the stored bindings: the next run drops it, and an action it left bare gets its defaults.
TEST_F(KUInputResourcesTest, AWaitingPlaceholderStoredByAnEndedRunPressesNothingNextRun) {
    // Three cases: "menu" holds only the placeholder and gets its defaults, "run" has it before a
    // real key, and "up" has it after two keys whose order must survive.
    const struct {
        const char* action;
        std::vector<s64> stored;
        std::vector<s64> expected; // empty: the default list
    } rows[] = {{"menu", {-1}, {}}, {"run", {-1, 0x0B}, {0x0B}}, {"up", {0x0D, 0x100023, -1}, {0x0D, 0x100023}}};
    KFDictionary* stored = new KFDictionary();
    for (const auto& row : rows) {
        KFArray* keys = new KFArray();
        for (s64 key : row.stored) {
            // A signed 64-bit number keeps the placeholder as -1; read as unsigned it would look
            // like a very large key code.
            KFNumber* code = new KFNumber((long long)key);
            keys->addObject(code);
            code->release();
        }
        stored->setObjectForKey(keys, KFString(row.action));
        keys->release();
    }
    KFSettings::sharedSettings()->setObjectForKey(stored, "actionKeyMappings");
    stored->release();
    // The reset comes after the table is stored, so that the load below stands for the start of a
    // new run.
    resetInputState();
    KFDictionary* mappings = loadActionKeyMappings();
    for (const auto& row : rows) {
        KFArray* keys = static_cast<KFArray*>(mappings->objectForKey(KFString(row.action)));
        ASSERT_NE(keys, nullptr) << row.action;
        std::vector<s64> codes;
        for (u32 i = 0; i < keys->count(); i++) {
            codes.push_back(keys->objectAtIndex(i)->longLongValue());
        }
        // For a bare action the exact defaults are not pinned: the list must hold something, and
        // nothing negative.
        if (row.expected.empty()) {
            EXPECT_FALSE(codes.empty()) << row.action;
            for (s64 code : codes) {
                EXPECT_GE(code, 0) << row.action;
            }
        } else {
            EXPECT_EQ(codes, row.expected) << row.action;
        }
    }
    EXPECT_NE(keyForAction(KFString("menu"), true, false), u32(KFNotFound)) << "the menu has a key again";
}

// The action's keys of a table, as numbers in their order; {-99} when the value is no list.
std::vector<long long> keysIn(const KFDictionary* table, const KFString& action) {
    KFObject* value = table->objectForKey(action);
    // The marker keeps a missing or mistyped value apart from an empty list, which gives an empty
    // vector.
    if (!value || value->objectType() != KFObjectTypeArray) {
        return {-99};
    }
    std::vector<long long> keys;
    const KFArray* list = static_cast<const KFArray*>(value);
    for (u32 i = 0; i < list->count(); i++) {
        keys.push_back(list->objectAtIndex(i)->longLongValue());
    }
    return keys;
}

// The engine's own keys are the shipped table's, action for action (the content check holds the
// shipped file to what scripts/make_input_tables.py writes), so falling back changes no key.
TEST_F(KUInputResourcesTest, TheEnginesOwnKeysAreTheShippedTable) {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource("KUResponderDefaultActionKeyMappings.plist");
    ASSERT_FALSE(path.isNull());
    KFDictionary* shipped = dictionaryWithPropertyListFile(path, false);
    ASSERT_NE(shipped, nullptr);
    KFRef<KFDictionary> builtIn = builtInActionKeyMappings();
    // The loop below walks only the shipped actions, so an action found in the engine's table
    // alone would show up only in this count.
    EXPECT_EQ(builtIn->count(), shipped->count());
    KFArray actions = shipped->allKeys();
    for (u32 i = 0; i < actions.count(); i++) {
        const KFString& action = *static_cast<KFString*>(actions.objectAtIndex(i));
        EXPECT_EQ(keysIn(builtIn, action), keysIn(shipped, action)) << textOf(action);
    }
    EXPECT_TRUE(isPlayableActionKeyTable(shipped));
    shipped->release();
}

// A resource's bytes as the engine reads them (a resource may lie in a bundle).
std::string resourceBytes(const char* name) {
    KFData* data = KFData::dataWithContentsOfFile(KFEnvironment::sharedEnvironment()->pathForResource(name), false);
    // The length is passed along because a picture's bytes may contain zeros, which would end a
    // plain C string early. A file that cannot be read gives an empty string.
    std::string bytes = data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : std::string();
    if (data) {
        data->release();
    }
    return bytes;
}

// Records the path of each file error and ignores successful reads and writes. An error without a
// path is kept as an empty string, so it still counts.
class FailureCounter : public KFFileSystemListener {
public:
    void fileSystemDidWrite(KFFileSystem*, const KFString&) override {}
    void fileSystemDidRead(KFFileSystem*, const KFString&, KFData*) override {}
    void fileSystemError(KFFileSystem*, const KFString& path, u32, bool, KFDictionary*) override {
        paths.push_back(path.isNull() ? std::string() : textOf(path));
    }
    std::vector<std::string> paths;
};

// The shipped key table damaged in each way an installed game's file can be is judged by the
// player's rule, named once however often the keys are asked for, and the engine's own keys are
// played; the settings get those keys, never an empty table.
TEST_F(KUInputResourcesTest, ADamagedShippedKeyTableIsNamedOnceAndTheEnginesOwnKeysArePlayed) {
    const char* name = "KUResponderDefaultActionKeyMappings.plist";
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    std::string shipped = resourceBytes(name);
    std::string conversion = resourceBytes("KUKeyCodeConversion.plist");
    std::string picture = resourceBytes("Keyboard_Return.png");
    // Guards the cuts below: with fewer than 10 bytes, size() - 10 would wrap round to a huge
    // number. At 101 bytes the cuts would keep 25, 50 and 91.
    ASSERT_GT(shipped.size(), 100u);
    // A well-formed property list whose content is the trouble: both actions share code 36, so
    // parsing alone cannot turn it down.
    std::string oneKeyForBoth = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                "<key>positive</key><array><integer>36</integer></array>"
                                "<key>negative</key><array><integer>36</integer></array></dict></plist>";
    enum Kind { Bytes, Folder, LinkToItself };
    const struct {
        const char* what;
        Kind kind;
        std::string bytes;
    } damages[] = {
        {"emptied", Bytes, ""},
        {"cut to a quarter", Bytes, shipped.substr(0, shipped.size() / 4)},
        {"cut to a half", Bytes, shipped.substr(0, shipped.size() / 2)},
        {"cut short of its end", Bytes, shipped.substr(0, shipped.size() - 10)},
        {"the key names' table", Bytes, conversion},
        {"a picture", Bytes, picture},
        {"one key for Action and Cancel", Bytes, oneKeyForBoth},
        {"a folder", Folder, ""},
        {"unreadable", LinkToItself, ""},
    };
    KFRef<KFDictionary> builtIn = builtInActionKeyMappings();
    KFArray actions = builtIn->allKeys();
    KFSettings* settings = KFSettings::sharedSettings();
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        TemporaryFolder folder;
        std::string damaged = folder.file(name);
        if (damage.kind == Bytes) {
            folder.write(name, damage.bytes);
        } else if (damage.kind == Folder) {
            folder.makeFolder(name);
        } else {
            // A link that points to itself exists as an entry but cannot be opened, whoever runs
            // the test; removed read permission would not stop root.
            ASSERT_EQ(symlink(damaged.c_str(), damaged.c_str()), 0);
        }
        environment->removeAllSearchPaths();
        // The damaged copy's folder is added ahead of the real resources, which stay reachable for
        // every other file.
        environment->addSearchPath(folder.path().c_str());
        environment->addSearchPath(environment->resourcePath());
        settings->removeObjectForKey("actionKeyMappings");
        // Without the cleared setting and this reset, keys loaded for the previous damage would
        // answer and the file would not be read again.
        resetInputState();
        FailureCounter failures;
        // Listening starts after the setup, so only errors raised by the key questions are
        // counted.
        KFFileSystem::sharedFileSystem()->addListener(&failures);
        testing::internal::CaptureStderr();
        // Three rounds over every action and key: a table read again at each question would report
        // its failure many times instead of once.
        for (int frame = 0; frame < 3; frame++) {
            for (u32 i = 0; i < actions.count(); i++) {
                const KFString& action = *static_cast<KFString*>(actions.objectAtIndex(i));
                for (long long key : keysIn(builtIn.get(), action)) {
                    EXPECT_TRUE(isKeyForAction(u32(key), action)) << textOf(action) << " " << key;
                }
            }
        }
        std::string said = testing::internal::GetCapturedStderr();
        // The listener is a local of this pass and the ASSERTs below can leave the test, so it is
        // removed before them.
        KFFileSystem::sharedFileSystem()->removeListener(&failures);
        ASSERT_EQ(failures.paths.size(), 1u) << said;
        EXPECT_NE(failures.paths[0].find(name), std::string::npos) << failures.paths[0];
        KFObject* stored = settings->objectForKey("actionKeyMappings");
        ASSERT_NE(stored, nullptr);
        // The type is checked first because the cast below does not check it.
        ASSERT_EQ(stored->objectType(), u32(KFObjectTypeDictionary));
        for (u32 i = 0; i < actions.count(); i++) {
            const KFString& action = *static_cast<KFString*>(actions.objectAtIndex(i));
            EXPECT_EQ(keysIn(static_cast<KFDictionary*>(stored), action), keysIn(builtIn.get(), action)) << textOf(action);
        }
        settings->removeObjectForKey("actionKeyMappings");
        resetInputState();
        environment->removeAllSearchPaths();
        environment->addSearchPath(environment->resourcePath());
    }
}

TEST_F(KUInputResourcesTest, EveryControllerButtonIsDescribedAndHasItsGlyph) {
    ASSERT_TRUE(GLTestContext::ensure()) << GLTestContext::error();
    // Sixteen codes in three runs: 0x00 to 0x03, 0x08 to 0x0F and 0x20 to 0x23. The gaps between
    // them are not asked for.
    const u32 buttons[] = {0x00, 0x01, 0x02, 0x03, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x20, 0x21, 0x22, 0x23};
    for (u32 button : buttons) {
        u32 code = KUKeyControllerButton + button;
        EXPECT_NE(describeKeyBinding(code, 0).length(), 0u) << "button 0x" << std::hex << button;
        EXPECT_TRUE(glyphLoads(glyphTextureNameForKey(code)));
    }
    // 0x30 lies outside the list above, and even such a button must yield a glyph name whose
    // picture loads.
    EXPECT_TRUE(glyphLoads(glyphTextureNameForKey(KUKeyControllerButton + 0x30))) << "the unknown button";
}

} // namespace
