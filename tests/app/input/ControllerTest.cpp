// The controller registry and its key codes, with controllers made by hand: players, the
// glyph set, messages, sticks and triggers read as buttons, and the debug fast-forward.
#include <algorithm>

#include "support/ControllerTestSupport.h"

namespace {

class ControllerTest : public ControllerInputTest {
protected:
    // Registers a controller under the identifier with no player yet. The caller's reference is
    // given up right after, so the registry keeps the controller alive; the returned pointer must
    // not be used once the controller is removed or replaced, unless the test retains it first.
    Controller* make(s64 identifier, u32 kind = 0) {
        Controller* controller = new Controller(identifier, kind);
        addController(controller, -1);
        controller->release();
        return controller;
    }
};

TEST_F(ControllerTest, DescribesItselfWithIdentifierAndPlayer) {
    Controller controller(42, 0);
    EXPECT_STREQ("Controller", controller.className().cString());
    std::string text = controller.description().cString();
    EXPECT_NE(std::string::npos, text.find(") identifier:42 player:-1")) << text;
    EXPECT_EQ(0u, text.find("Controller(0x")) << text;
}

TEST_F(ControllerTest, FirstControllerToPressTakesPlayerZeroTheOtherSendsNoPlayerCodes) {
    Controller* first = make(1);
    Controller* second = make(2);
    EXPECT_EQ(0, firstFreePlayer());
    EXPECT_FALSE(usesControllerInterface());
    // The order of pressing decides, not the order of registration: the second controller presses
    // first and takes player 0. The first one's press comes from a pad without a player and
    // carries 0xF in the player bits, hence 0xF100000 after 0x100000.
    second->buttonChanged(ControllerButtonA, true);
    first->buttonChanged(ControllerButtonA, true);
    EXPECT_EQ(0, second->player());
    EXPECT_EQ(-1, first->player());
    EXPECT_EQ(-1, firstFreePlayer());
    EXPECT_TRUE(usesControllerInterface());
    EXPECT_EQ((std::vector<u32>{0x100000, 0xF100000}), downCodes());
    ASSERT_EQ(1u, controllersForPlayer(0).count());
    EXPECT_EQ(second, controllersForPlayer(0).objectAtIndex(0));
}

TEST_F(ControllerTest, KeyCodeCarriesThePlayerInBits24To27) {
    // Players 0 to 7 are shifted up by 24 bits and joined to the button's code: player 7 gives
    // 0x7000000 | 0x100003 = 0x7100003. Outside that range, 8 as well as the negatives, the bits
    // become 0xF.
    const std::pair<s32, u32> cases[] = {{0, 0x100003}, {1, 0x1100003}, {7, 0x7100003},
                                         {8, 0xF100003}, {-1, 0xF100003}, {-5, 0xF100003}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, controllerKeyCode(ControllerButtonX, c.first)) << c.first;
    }
}

TEST_F(ControllerTest, RepeatedPressSendsOneKeyDown) {
    Controller* pad = make(1);
    pad->buttonChanged(ControllerButtonStart, true);
    pad->buttonChanged(ControllerButtonStart, true);
    pad->buttonChanged(ControllerButtonStart, false);
    pad->buttonChanged(ControllerButtonStart, false);
    EXPECT_EQ((std::vector<u32>{0x10000f}), downCodes());
    EXPECT_EQ((std::vector<u32>{0x10000f}), upCodes());
}

TEST_F(ControllerTest, StickAndTriggersPressPastTheThreshold) {
    // One movement of an axis, with the key codes it must press and release.
    struct Step {
        u32 axis;
        float value;
        std::vector<u32> downs, ups;
    };
    // The rows depend on their order, since one pad goes through them all and each row starts from
    // the position the last one left. The second row releases 0x100020 because the first pressed
    // it.
    const Step steps[] = {
        {0, -20000, {0x100020}, {}},
        {0, -16384, {}, {0x100020}}, // at the threshold is not past it
        {0, -20000, {0x100020}, {}},
        {0, 20000, {0x100021}, {0x100020}}, // across the centre in one event
        {0, 16384, {}, {0x100021}},
        {1, -20000, {0x100023}, {}},
        {1, 20000, {0x100022}, {0x100023}},
        {1, 0, {}, {0x100022}},
        {4, 20000, {0x10000a}, {}},
        {4, -32768, {}, {0x10000a}},
        {5, 32767, {0x10000b}, {}},
        {5, 0, {}, {0x10000b}},
        {2, 32767, {}, {}}, // the right stick is no input
        {3, -32768, {}, {}},
    };
    Controller* pad = make(1);
    for (const Step& step : steps) {
        // Empties the recorded codes but not what the pad holds, so each row sees its own events
        // alone.
        clearKeys();
        pad->axisChanged(step.axis, step.value, 16384.0f);
        EXPECT_EQ(step.downs, downCodes()) << "axis " << step.axis << " to " << step.value;
        EXPECT_EQ(step.ups, upCodes()) << "axis " << step.axis << " to " << step.value;
    }
}

TEST_F(ControllerTest, PlayerZeroChoosesTheGlyphSetOfItsModel) {
    Controller* ps4 = make(1, 1);
    ps4->buttonChanged(ControllerButtonB, true);
    EXPECT_STREQ("ControllerPS4", controllerName().cString());
    // Gives up player 0 so that the next controller can take it. The glyph set's name outlives its
    // player until another controller becomes player 0.
    ps4->setPlayer(-1);
    EXPECT_STREQ("ControllerPS4", controllerName().cString()) << "only a new player 0 changes it";
    Controller* other = make(2, 0);
    other->buttonChanged(ControllerButtonB, true);
    EXPECT_EQ(0, other->player());
    EXPECT_STREQ("Controller", controllerName().cString());
}

TEST_F(ControllerTest, MessagesFollowRegistrationAndPlayer) {
    MessageCounter connected(KFMessageControllerConnected);
    MessageCounter disconnected(KFMessageControllerDisconnected);
    Controller* pad = make(1);
    EXPECT_EQ(0, connected.count) << "no player, no connection yet";
    pad->buttonChanged(ControllerButtonA, true);
    EXPECT_EQ(1, connected.count);
    Controller* seated = new Controller(2, 0);
    // Registering with player 3 given sends the connected message at once, with no press needed.
    addController(seated, 3);
    seated->release();
    EXPECT_EQ(2, connected.count) << "added with a player";
    removeController(pad);
    EXPECT_EQ(1, disconnected.count);
    // The controller of player 3 is still registered here, so a registered controller, even one
    // with a player, is not enough for this to be true. Slot 0 is free again because its holder
    // was removed.
    EXPECT_FALSE(hasConnectedControllers());
    EXPECT_EQ(0, firstFreePlayer());
    connected.stop();
    disconnected.stop();
}

TEST_F(ControllerTest, AddingUnderATakenIdentifierReplacesTheOldController) {
    MessageCounter disconnected(KFMessageControllerDisconnected);
    Controller* old = make(7);
    // Held by the test across the replacement, which drops the registry's reference; without this
    // the isRegistered() call below would read a destroyed object.
    old->retain();
    Controller* replacement = make(7);
    EXPECT_FALSE(old->isRegistered());
    EXPECT_EQ(replacement, controllerWithIdentifier(7));
    EXPECT_EQ(1u, allControllers()->count());
    EXPECT_EQ(1, disconnected.count);
    old->release();
    // The registered controller added again stays registered, once.
    addController(replacement, -1);
    EXPECT_EQ(replacement, controllerWithIdentifier(7));
    EXPECT_EQ(1u, allControllers()->count());
    disconnected.stop();
}

TEST_F(ControllerTest, DestroyingThePlayerFreesTheSlot) {
    // This controller is not put into the registry, so the release below destroys it, and
    // destruction itself has to free slot 0.
    Controller* pad = new Controller(1, 0);
    pad->setPlayer(0);
    EXPECT_EQ(0, pad->player());
    pad->release();
    Controller* next = make(2);
    next->buttonChanged(ControllerButtonA, true);
    EXPECT_EQ(0, next->player());
}

TEST_F(ControllerTest, RemovalReleasesTheKeysItHolds) {
    Controller* pad = make(1);
    pad->buttonChanged(ControllerButtonA, true);
    pad->axisChanged(0, -30000, 16384);
    removeController(pad);
    EXPECT_EQ(0u, pressedKeys().count());
    std::vector<u32> ups = upCodes();
    // Sorted because the test asks which keys are let go, one from a button and one from the
    // stick, and not in what order.
    std::sort(ups.begin(), ups.end());
    EXPECT_EQ((std::vector<u32>{0x100000, 0x100020}), ups);
}

TEST_F(ControllerTest, LeftTriggerFastForwardsOnlyWithTheDebugMenu) {
    Controller* pad = make(1);
    // 30000 is past the threshold of 16384 and 0 is not, so these two calls are a full pull and
    // release. They run before the setting is switched on, to show that no time scale is sent
    // without it.
    pad->axisChanged(4, 30000, 16384);
    pad->axisChanged(4, 0, 16384);
    EXPECT_TRUE(mDelegate.timeScales.empty());
    EXPECT_EQ((std::vector<u32>{0x10000a}), downCodes()) << "an ordinary button";
    KFSettings::sharedSettings()->setBoolForKey(true, "debugMenuEnabled");
    pad->axisChanged(4, 30000, 16384);
    // With the setting on, the pull sends 4 and the release sends 1, which brings back normal
    // speed.
    EXPECT_EQ((std::vector<float>{4.0f}), mDelegate.timeScales);
    pad->axisChanged(4, 0, 16384);
    EXPECT_EQ((std::vector<float>{4.0f, 1.0f}), mDelegate.timeScales);
    pad->axisChanged(5, 30000, 16384);
    EXPECT_EQ(2u, mDelegate.timeScales.size()) << "the right trigger is a button";
}

TEST_F(ControllerTest, NegativeCodePressesNoKey) {
    Controller* pad = make(1);
    // Both edges are tried, as a release without a recorded press must stay silent too.
    pad->buttonChanged(ControllerButtonNone, true);
    pad->buttonChanged(ControllerButtonNone, false);
    EXPECT_TRUE(downCodes().empty());
    EXPECT_TRUE(upCodes().empty());
    EXPECT_EQ(0u, pressedKeys().count());
}

} // namespace
