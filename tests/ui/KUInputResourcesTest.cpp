// The shipped input tables and glyphs fit together: every default binding is usable, named and
// drawn, and every controller button has a picture.
#include <gtest/gtest.h>

#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFSettings.h"
#include "graphics/KGTexture.h"
#include "support/GLTestContext.h"
#include "support/UITestSupport.h"
#include "ui/KUInputActions.h"

namespace {

class KUInputResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        mSavedPaths.addObjectsFromArray(environment->searchPaths(), false);
        environment->removeAllSearchPaths();
        environment->addSearchPath(environment->resourcePath());
        KFSettings::sharedSettings()->setAutoSave(false);
        KFSettings::sharedSettings()->removeObjectForKey("actionKeyMappings");
        resetInputState();
        setKeyCodeConversionEnabled(true);
    }
    void TearDown() override {
        makeFirstResponder(nullptr);
        removeAllScreens();
        resetInputState();
        KFSettings::sharedSettings()->removeObjectForKey("actionKeyMappings");
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        for (u32 i = 0; i < mSavedPaths.count(); i++) {
            environment->addSearchPath(*static_cast<KFString*>(mSavedPaths.objectAtIndex(i)));
        }
    }

    // Every key code of the default table, with its action.
    static std::vector<std::pair<std::string, u32>> defaultBindings() {
        std::vector<std::pair<std::string, u32>> bindings;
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
        EXPECT_NE(keyForAction(action, true, false), KFNotFound) << action;
        u32 button = keyForAction(action, false, true);
        EXPECT_NE(button, KFNotFound) << action;
        EXPECT_EQ(button & KUKeyControllerNumberMask, 0u) << action;
    }
}

TEST_F(KUInputResourcesTest, EveryDefaultKeyboardKeyReachesTheResponderAndIsNamedAndDrawn) {
    ASSERT_TRUE(GLTestContext::ensure()) << GLTestContext::error();
    for (const auto& binding : defaultBindings()) {
        u32 code = binding.second;
        if (inputDeviceKindOfKey(code) != 0) {
            continue;
        }
        // A responder that answers no text action: the press must come back as a key event.
        RecordingResponder responder;
        responder.setAcceptsFirstResponder(true);
        ASSERT_TRUE(makeFirstResponder(&responder));
        handleKeyDown(code, 0, 0);
        handleKeyUp(code, 0);
        EXPECT_EQ(responder.downs.size(), 1u) << binding.first << " key 0x" << std::hex << code;
        EXPECT_NE(describeKeyBinding(code, 0).length(), 0u) << binding.first << " key 0x" << std::hex << code;
        EXPECT_TRUE(glyphLoads(glyphTextureNameForKey(code))) << binding.first;
        EXPECT_NE(glyphTextureForAction(KFString(binding.first.c_str()), true, false), nullptr);
        makeFirstResponder(nullptr);
    }
}

// A run that ended while the key configuration waited for a key left its placeholder (-1) in
// the stored bindings: the next run drops it, and an action it left bare gets its defaults.
TEST_F(KUInputResourcesTest, AWaitingPlaceholderStoredByAnEndedRunPressesNothingNextRun) {
    const struct {
        const char* action;
        std::vector<s64> stored;
        std::vector<s64> expected; // empty: the default list
    } rows[] = {{"menu", {-1}, {}}, {"run", {-1, 0x0B}, {0x0B}}, {"up", {0x0D, -1}, {0x0D}}};
    KFDictionary* stored = new KFDictionary();
    for (const auto& row : rows) {
        KFArray* keys = new KFArray();
        for (s64 key : row.stored) {
            KFNumber* code = new KFNumber((long long)key);
            keys->addObject(code);
            code->release();
        }
        stored->setObjectForKey(keys, KFString(row.action));
        keys->release();
    }
    KFSettings::sharedSettings()->setObjectForKey(stored, "actionKeyMappings");
    stored->release();
    resetInputState();
    KFDictionary* mappings = loadActionKeyMappings();
    for (const auto& row : rows) {
        KFArray* keys = static_cast<KFArray*>(mappings->objectForKey(KFString(row.action)));
        ASSERT_NE(keys, nullptr) << row.action;
        std::vector<s64> codes;
        for (u32 i = 0; i < keys->count(); i++) {
            codes.push_back(keys->objectAtIndex(i)->longLongValue());
        }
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

TEST_F(KUInputResourcesTest, EveryControllerButtonIsDescribedAndHasItsGlyph) {
    ASSERT_TRUE(GLTestContext::ensure()) << GLTestContext::error();
    const u32 buttons[] = {0x00, 0x01, 0x02, 0x03, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x20, 0x21, 0x22, 0x23};
    for (u32 button : buttons) {
        u32 code = KUKeyControllerButton + button;
        EXPECT_NE(describeKeyBinding(code, 0).length(), 0u) << "button 0x" << std::hex << button;
        EXPECT_TRUE(glyphLoads(glyphTextureNameForKey(code)));
    }
    EXPECT_TRUE(glyphLoads(glyphTextureNameForKey(KUKeyControllerButton + 0x30))) << "the unknown button";
}

} // namespace
