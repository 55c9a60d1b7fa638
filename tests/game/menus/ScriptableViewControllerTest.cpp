/*
 * Checks what a scriptable controller gives to scripts: a script handler of its own, a retained
 * user info object and a switch for blocking actor updates. The cue test defines a Lua function,
 * binds it to a cue and counts its calls in a Lua global. Two of the tests run the same checks on
 * both constructors, so the common state has to be set up in each.
 */
#include <gtest/gtest.h>

#include "game/flow/ScriptHandler.h"
#include "game/menus/ScriptableViewController.h"
#include "support/MapTestSupport.h"

TEST(ScriptableViewController, EachOwnsAScriptHandlerThatCallsItsCuesWithTheController) {
    ASSERT_TRUE(maptest::runLua("fired = 0\n"
                                "function onCue(owner) if owner then fired = fired + 1 end end\n"));
    ScriptableViewController plain;
    ScriptableViewController fromFile(KFString("Nowhere.kinterface"));
    for (ScriptableViewController* controller : {&plain, &fromFile}) {
        ScriptHandler* handler = controller->scriptHandler();
        ASSERT_TRUE(handler);
        EXPECT_EQ(handler->owner(), controller);
        // A cue nobody set does nothing.
        EXPECT_FALSE(handler->callFunctionForCue(KFString("onDismiss"), false, nullptr, false));
        handler->setFunctionForCue(KFString("onCue"), KFString("onSuccess"), nullptr);
        EXPECT_TRUE(handler->callFunctionForCue(KFString("onSuccess"), false, nullptr, false));
    }
    EXPECT_NE(plain.scriptHandler(), fromFile.scriptHandler());
    // One call from each of the two controllers. The function counts only when it is given an
    // owner.
    EXPECT_EQ(maptest::luaNumber("fired"), 2.0);
}

TEST(ScriptableViewController, UserInfoIsRetainedBeforeTheOldOneGoesAndNullClearsIt) {
    ScriptableViewController overlay;
    KFString* info = new KFString("payload");
    overlay.setUserInfo(info);
    info->release();
    // The test's own reference is gone; the one left is the controller's.
    EXPECT_EQ(info->retainCount(), 1);
    // With a count of 1, releasing the old object before retaining the new one would destroy it
    // here, as both are the same object.
    overlay.setUserInfo(info);
    EXPECT_EQ(overlay.userInfo(), info) << "set again, kept alive";
    EXPECT_EQ(info->retainCount(), 1);
    overlay.setUserInfo(nullptr);
    EXPECT_EQ(overlay.userInfo(), nullptr);
}

TEST(ScriptableViewController, BlocksActorUpdatesUntilToldAndTakesNoContinue) {
    ScriptableViewController plain;
    ScriptableViewController fromFile(KFString("Nowhere.kinterface"));
    for (ScriptableViewController* overlay : {&plain, &fromFile}) {
        EXPECT_TRUE(overlay->blocksActorUpdates());
        EXPECT_FALSE(overlay->handleContinue(nullptr));
        overlay->setBlocksActorUpdates(false);
        EXPECT_FALSE(overlay->blocksActorUpdates());
    }
}
