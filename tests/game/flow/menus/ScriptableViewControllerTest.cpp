#include <gtest/gtest.h>

#include "game/flow/ScriptHandler.h"
#include "game/world/ScriptableViewController.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"

TEST(ScriptableViewController, EachOwnsAScriptHandlerThatCallsItsCuesWithTheController) {
    ASSERT_TRUE(maptest::runLua("fired = 0\n"
                                "function onCue(owner) if owner then fired = fired + 1 end end\n"));
    ScriptableViewController plain;
    ScriptableViewController fromFile(KFString("Nowhere.kinterface"));
    for (ScriptableViewController* controller : {&plain, &fromFile}) {
        ScriptCaller* handler = controller->scriptHandler();
        ASSERT_TRUE(handler);
        EXPECT_EQ(handler->owner(), controller);
        // A cue nobody set does nothing.
        EXPECT_FALSE(handler->callFunctionForCue(KFString("onDismiss"), false, nullptr, false));
        handler->setFunctionForCue(KFString("onCue"), KFString("onSuccess"), nullptr);
        EXPECT_TRUE(handler->callFunctionForCue(KFString("onSuccess"), false, nullptr, false));
    }
    EXPECT_NE(plain.scriptHandler(), fromFile.scriptHandler());
    EXPECT_EQ(maptest::luaNumber("fired"), 2.0);
}

TEST(ScriptableViewController, UserInfoBlockingAndContinueKeepTheirEdgeCases) {
    ScriptableViewController plain;
    ScriptableViewController fromFile(KFString("Nowhere.kinterface"));
    for (ScriptableViewController* overlay : {&plain, &fromFile}) {
        // Blocking until told otherwise, whichever constructor.
        EXPECT_TRUE(overlay->blocksActorUpdates());
        // The base takes no continue and changes nothing.
        EXPECT_FALSE(overlay->handleContinue(nullptr));
        EXPECT_TRUE(overlay->blocksActorUpdates());
        EXPECT_EQ(overlay->userInfo(), nullptr);
        overlay->setBlocksActorUpdates(false);
        EXPECT_FALSE(overlay->blocksActorUpdates());
        // A cue no script set does nothing.
        EXPECT_FALSE(overlay->scriptHandler()->callFunctionForCue(KFString("onCancel"), false, nullptr, false));
    }
    // The stored object set again stays alive (retained before the old one goes).
    KFString* info = new KFString("payload");
    plain.setUserInfo(info);
    info->release();
    EXPECT_EQ(info->retainCount(), 1);
    plain.setUserInfo(info);
    EXPECT_EQ(plain.userInfo(), info);
    EXPECT_EQ(info->retainCount(), 1);
    // Null lets it go and leaves none.
    plain.setUserInfo(nullptr);
    EXPECT_EQ(plain.userInfo(), nullptr);
}
