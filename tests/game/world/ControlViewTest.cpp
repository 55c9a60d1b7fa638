/*
 * Drives the control panel with made-up keys, touches and button events, then checks the direction
 * it reports and the calls it makes on its delegate. The fixture loads the panel through the
 * search path, binds the test keys and makes the panel first responder, so key events sent to the
 * interface reach it. Directions are polled from the panel, while run, menu, tap and status go out
 * as calls, which a recording delegate logs as words in order. Settings, key mappings, search
 * paths and the audio engine are shared between tests, so what a test changes there has to be put
 * back or set afresh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "app/audio/mixer/Mixer.h"
#include "foundation/KFArray.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFSettings.h"
#include "game/world/ControlView.h"
#include "game/world/ControlViewDelegate.h"
#include "graphics/KGTexture.h"
#include "support/FileTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "support/UITestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUControl.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUTouch.h"

using namespace worldtest;

namespace {

// The keys these tests bind: arrows, shift for "run", return for "positive", escape for "menu".
const u32 kUp = KUKeyUpArrow, kDown = KUKeyDownArrow, kLeft = KUKeyLeftArrow, kRight = KUKeyRightArrow;
const u32 kRun = KUKeyShift, kPositive = KUKeyReturn, kMenu = KUKeyEscape;

// Where the pad image's centre lies in the panel (Control.kinterface: the controller at
// (0, 40), the 64 × 64 pad at (16, 28) in it).
const float kPadCentreX = 48, kPadCentreY = 100;

// Writes down every call, and answers as told.
class RecordingDelegate : public ControlViewDelegate {
public:
    // The defaults let a press or tap through and have it handled, so a test flips just the answer
    // it is about.
    bool acceptsInput = true;
    bool isDemo = false;
    bool handlesPrimary = true;
    bool canShowStatus = true;
    // Tests compare the whole list, so an extra call or a changed order fails as surely as a
    // missing one.
    std::vector<std::string> calls;
    // Holds one entry per primary action, null when a key caused it. The pointers are not retained
    // and may outlive their touch, so compare them by address and don't dereference them.
    std::vector<KUTouch*> primaryTouches;

    bool controlViewAcceptsInput() override { return acceptsInput; }
    bool controlViewIsDemo() override { return isDemo; }
    void controlViewRequestsExit(bool afterSave) override { calls.push_back(afterSave ? "exit(save)" : "exit"); }
    void controlViewRunPressed() override { calls.push_back("run"); }
    void controlViewRunReleased() override { calls.push_back("walk"); }
    // A touch means the action came from a tap, null that it came from the positive key. The
    // answer matters to the caller: after false the panel may go on to show the status.
    bool controlViewPrimaryAction(KUTouch* touch) override {
        calls.push_back(touch ? "tap" : "positive");
        primaryTouches.push_back(touch);
        return handlesPrimary;
    }
    void controlViewMenuPressed() override { calls.push_back("menu"); }
    void controlViewShowStatus() override { calls.push_back("status"); }
    bool controlViewCanShowStatus() override { return canShowStatus; }
};

// Returns a new list whose reference belongs to the caller. The number's own reference is dropped
// once the list holds it.
KFArray* keyList(u32 code) {
    KFArray* list = new KFArray(1);
    KFNumber* number = new KFNumber((unsigned int)code);
    list->addObject(number);
    number->release();
    return list;
}

// Replaces the shared key bindings, so it can also be called again within a test after the view
// exists. Without the positive key the action gets an empty list, which overrides a binding that
// the loaded mappings may contain.
void bindTestKeys(bool withPositive = true) {
    KFDictionary* mappings = loadActionKeyMappings();
    struct Binding {
        const char* action;
        u32 code;
    } bindings[] = {{"up", kUp},   {"down", kDown}, {"left", kLeft},         {"right", kRight},
                    {"run", kRun}, {"menu", kMenu}, {"positive", kPositive}};
    for (const Binding& binding : bindings) {
        if (!withPositive && std::string(binding.action) == "positive") {
            mappings->setObjectForKey(new KFArray(1), KFString(binding.action));
        } else {
            mappings->setObjectForKey(keyList(binding.code), KFString(binding.action));
        }
        // Both branches put in an object fresh from new. Dropping that first reference here leaves
        // the dictionary as the list's owner.
        mappings->objectForKey(KFString(binding.action))->release();
    }
}

// The casts cut towards zero, so 0.9 would read as 0. That suits directions whose parts are -1, 0
// or 1, which is what the tests expect.
std::string directionText(const KFVector3& d) {
    return "(" + std::to_string(int(d.x)) + ", " + std::to_string(int(d.y)) + ", " + std::to_string(int(d.z)) + ")";
}

} // namespace

class ControlViewTest : public WorldTest {
protected:
    // The order matters: the search path must be there before the view is built, because its
    // constructor loads the interface file from it. The settings and key bindings are also in
    // place before the view sees an event.
    void SetUp() override {
        WorldTest::SetUp();
        addSearchPathIfMissing(std::string(KVX_SOURCE_DIR) + "/resources");
        settleInterfaceState();
        KFSettings::sharedSettings()->setAutoSave(false);
        KFSettings::sharedSettings()->setBoolForKey(true, KFString("virtualControllerEnabled"));
        bindTestKeys();
        mView = new ControlView();
        mView->setDelegate(&mDelegate);
        // Without first responder status, handleKeyDown and handleKeyUp would not get to the panel
        // and the key tests would check nothing.
        ASSERT_TRUE(makeFirstResponder(mView));
    }
    // The responder is cleared before the view is released, so that no key can be sent to a view
    // that is gone.
    void TearDown() override {
        makeFirstResponder(nullptr);
        mView->release();
        // Removing the key, rather than writing false, leaves no value from this fixture behind in
        // the shared settings.
        KFSettings::sharedSettings()->removeObjectForKey(KFString("virtualControllerEnabled"));
        settleInterfaceState();
    }

    // A touch on one of the panel's views at a point of the panel (the panel is the root, so
    // its coordinates are the touch's).
    void touchDown(KUView* view, float x, float y) {
        // The touch is kept for the whole gesture, so that move and end arrive with the same
        // object. Each touchDown needs a touchUp, which gives the reference back.
        mTouch = new KUTouch(view, 0, x, y);
        mView->touchBegan(mTouch);
    }
    // Needs a touchDown before it, as mTouch is null between gestures.
    void touchMove(float x, float y) {
        mTouch->setLocation(true, x, y);
        mView->touchMoved(mTouch);
    }
    // The view hears of the end while the touch is still alive; the fixture's reference goes only
    // afterwards.
    void touchUp() {
        mView->touchEnded(mTouch);
        mTouch->release();
        mTouch = nullptr;
    }
    KUView* pad() const { return mView->viewWithObjectID("dpadImageView"); }
    // Gives an empty text when no image is set, so a comparison fails with a readable message
    // instead of crashing.
    std::string padImage() const {
        KGTexture* texture = static_cast<KUImageView*>(pad())->image();
        return texture ? text(texture->name()) : "";
    }

    // As a member of the fixture it outlives the view, which TearDown releases before the members
    // are destroyed.
    RecordingDelegate mDelegate;
    ControlView* mView = nullptr;
    KUTouch* mTouch = nullptr;
};

// Several keys are held at once and the direction is checked after each press and release. In the
// last sequence down is let go while left and right are held, which gives left, and letting go of
// left then gives right. Two held keys never add up to a diagonal such as (-1, 1, 0).
TEST_F(ControlViewTest, TheLastKeyWinsAndAReleaseFallsBackByMaskPriorityNeverDiagonal) {
    struct Step {
        bool down;
        u32 key;
        const char* direction;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } sequences[] = {
        {"one key", {{true, kRight, "(1, 0, 0)"}, {false, kRight, "(0, 0, 0)"}}},
        {"last wins",
         {{true, kRight, "(1, 0, 0)"}, {true, kUp, "(0, -1, 0)"}, {false, kUp, "(1, 0, 0)"}, {false, kRight, "(0, 0, 0)"}}},
        {"up before down", {{true, kDown, "(0, 1, 0)"}, {true, kLeft, "(-1, 0, 0)"}, {true, kUp, "(0, -1, 0)"},
                            {false, kLeft, "(0, -1, 0)"}, {false, kUp, "(0, 1, 0)"}, {false, kDown, "(0, 0, 0)"}}},
        {"left before right", {{true, kRight, "(1, 0, 0)"}, {true, kLeft, "(-1, 0, 0)"}, {true, kDown, "(0, 1, 0)"},
                               {false, kDown, "(-1, 0, 0)"}, {false, kLeft, "(1, 0, 0)"},
                               {false, kRight, "(0, 0, 0)"}}},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        for (const Step& step : sequence.steps) {
            if (step.down)
                handleKeyDown(step.key, 0, 0);
            else
                handleKeyUp(step.key, 0);
            EXPECT_EQ(directionText(mView->direction()), step.direction) << std::hex << step.key;
        }
        // A bit left over here would leak into the next sequence, since the same view runs them
        // one after another.
        EXPECT_EQ(mView->pressedMask(), 0u);
    }
    // Direction keys change only what direction() returns; the delegate is not told of them.
    EXPECT_TRUE(mDelegate.calls.empty());
}

// Covers two ways for keys to be ignored: a delegate that refuses input, and no delegate at all.
TEST_F(ControlViewTest, KeysDoNothingWithoutADelegateOrWhileInputIsRefused) {
    mDelegate.acceptsInput = false;
    for (u32 key : {kRight, kRun, kPositive, kMenu})
        handleKeyDown(key, 0, 0);
    EXPECT_EQ(directionText(mView->direction()), "(0, 0, 0)");
    // The press of this key was refused, so its release must not report a "walk" without a "run"
    // before it.
    handleKeyUp(kRun, 0);
    EXPECT_TRUE(mDelegate.calls.empty());
    mDelegate.acceptsInput = true;
    // Input is accepted again at this point, so only the absent delegate can keep the next key
    // from having an effect.
    mView->setDelegate(nullptr);
    handleKeyDown(kUp, 0, 0);
    EXPECT_EQ(directionText(mView->direction()), "(0, 0, 0)");
    EXPECT_EQ(mView->delegate(), nullptr);
}

// Refusing input blocks presses but must not swallow the release of a direction. Otherwise the
// panel would go on reporting (1, 0, 0) with no key down.
TEST_F(ControlViewTest, ADirectionLetGoWhileInputIsRefusedIsLetGo) {
    handleKeyDown(kRight, 0, 0);
    EXPECT_EQ(directionText(mView->direction()), "(1, 0, 0)");
    // A damage flash refuses input while the key comes up.
    mDelegate.acceptsInput = false;
    handleKeyUp(kRight, 0);
    mDelegate.acceptsInput = true;
    // Read only after input is accepted again, so a direction that was merely masked during the
    // refusal would show up here.
    EXPECT_EQ(directionText(mView->direction()), "(0, 0, 0)");
    EXPECT_TRUE(mDelegate.calls.empty());
}

// Run reports both its press and its release, while positive and menu report the press alone: six
// key events give four calls.
TEST_F(ControlViewTest, ActionKeysReachTheDelegate) {
    handleKeyDown(kRun, 0, 0);
    handleKeyUp(kRun, 0);
    handleKeyDown(kPositive, 0, 0);
    handleKeyUp(kPositive, 0);
    handleKeyDown(kMenu, 0, 0);
    handleKeyUp(kMenu, 0);
    EXPECT_EQ(mDelegate.calls, (std::vector<std::string>{"run", "walk", "positive", "menu"}));
    // The key path hands over a null touch, which is how a delegate can tell it from a tap.
    EXPECT_EQ(mDelegate.primaryTouches, (std::vector<KUTouch*>{nullptr}));
}

// In the demo a release asks to exit without saving, whether or not the key is bound to an action.
// The two codes 50 and 56 are exempt and cause no call.
TEST_F(ControlViewTest, InTheAttractDemoAReleaseAsksToExitExceptCodes50And56) {
    mDelegate.isDemo = true;
    const struct {
        u32 code;
        bool exits;
    } rows[] = {{50, false}, {56, false}, {kPositive, true}, {kRight, true}, {0x100005, true}};
    for (const auto& row : rows) {
        mDelegate.calls.clear();
        // Goes straight to the view, so no matching key press is needed first.
        mView->keyUp(row.code, 0);
        EXPECT_EQ(mDelegate.calls, row.exits ? std::vector<std::string>{"exit"} : std::vector<std::string>{})
            << row.code;
    }
}

// Near the centre a press gives no direction: 15 to the right is still neutral, and so is (14,
// 14), about 19.8 away, while 21 straight down counts. Outside the zone the larger part decides,
// so (5, -30) is up and (-25, 3) is left.
TEST_F(ControlViewTest, ThePadHasADeadZoneAndShowsThePressedDirection) {
    mView->setVirtualControllerVisible(true, false);
    const struct {
        float dx, dy;
        const char* direction;
        const char* image;
    } presses[] = {
        {15, 0, "(0, 0, 0)", "VirtualPadNeutral.png"}, {25, 0, "(1, 0, 0)", "VirtualPadRight.png"},
        {-25, 3, "(-1, 0, 0)", "VirtualPadLeft.png"},  {5, -30, "(0, -1, 0)", "VirtualPadUp.png"},
        {0, 21, "(0, 1, 0)", "VirtualPadDown.png"},    {14, 14, "(0, 0, 0)", "VirtualPadNeutral.png"},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(std::to_string(press.dx) + ", " + std::to_string(press.dy));
        touchDown(pad(), kPadCentreX + press.dx, kPadCentreY + press.dy);
        EXPECT_EQ(directionText(mView->direction()), press.direction);
        EXPECT_TRUE(mView->isTracking());
        // A step of zero seconds brings the picture up to date without moving an animation on.
        mView->update(0.0f);
        EXPECT_EQ(padImage(), press.image);
        touchUp();
        mView->update(0.0f);
        EXPECT_EQ(padImage(), "VirtualPadNeutral.png");
        EXPECT_FALSE(mView->isTracking());
    }
    EXPECT_TRUE(mDelegate.calls.empty()) << "a press on the pad is never a tap";
}

// The setting governs the picture only. A press 25 to the right of the centre still gives the
// direction, but the image must stay what it was before the touch.
TEST_F(ControlViewTest, ThePadImageStaysWhileTheVirtualControllerSettingIsOff) {
    KFSettings::sharedSettings()->setBoolForKey(false, KFString("virtualControllerEnabled"));
    std::string before = padImage();
    touchDown(pad(), kPadCentreX + 25, kPadCentreY);
    mView->update(0.0f);
    EXPECT_EQ(directionText(mView->direction()), "(1, 0, 0)");
    EXPECT_EQ(padImage(), before);
    touchUp();
}

// A short move stays a tap and a longer one becomes a drag whose larger part gives the direction.
// For (3, 4.5) the length is about 5.4 and the vertical part is larger, so it reads as down.
TEST_F(ControlViewTest, ThreePixelsIsATapAndFiveADrag) {
    const struct {
        float dx, dy;
        const char* direction;
        bool tap;
    } drags[] = {{3, 0, "(0, 0, 0)", true},  {0, -3, "(0, 0, 0)", true}, {5, 0, "(1, 0, 0)", false},
                 {-5, 1, "(-1, 0, 0)", false}, {2, -5, "(0, -1, 0)", false}, {3, 4.5f, "(0, 1, 0)", false}};
    for (const auto& drag : drags) {
        SCOPED_TRACE(std::to_string(drag.dx) + ", " + std::to_string(drag.dy));
        mDelegate.calls.clear();
        // The touch lands on the panel itself rather than on the pad, whose presses follow other
        // rules and never become taps.
        touchDown(mView, 120, 100);
        touchMove(120 + drag.dx, 100 + drag.dy);
        EXPECT_EQ(directionText(mView->direction()), drag.direction);
        // touchUp clears mTouch, so the address is kept for the comparison below. The object may
        // be gone by then, and only its address is used.
        KUTouch* touch = mTouch;
        touchUp();
        EXPECT_EQ(mDelegate.calls, drag.tap ? std::vector<std::string>{"tap"} : std::vector<std::string>{});
        if (drag.tap)
            EXPECT_EQ(mDelegate.primaryTouches.back(), touch);
        // The end of the touch resets the direction and takes the arrow away, for taps and drags
        // alike.
        EXPECT_EQ(directionText(mView->direction()), "(0, 0, 0)");
        EXPECT_EQ(mView->arrowView(), nullptr);
    }
}

// The status is the second choice after the primary action. A handled tap stops there, and an
// unhandled one leads to "status" only if the delegate says it can be shown.
TEST_F(ControlViewTest, AnUnhandledTapShowsTheStatusOnlyWhenItCan) {
    const struct {
        bool handled, canShow;
        std::vector<std::string> calls;
    } rows[] = {{true, true, {"tap"}}, {false, true, {"tap", "status"}}, {false, false, {"tap"}}};
    for (const auto& row : rows) {
        mDelegate.calls.clear();
        mDelegate.handlesPrimary = row.handled;
        mDelegate.canShowStatus = row.canShow;
        // There is no move between down and up, so this is a tap by the distance rule.
        touchDown(mView, 60, 120);
        touchUp();
        EXPECT_EQ(mDelegate.calls, row.calls);
    }
}

// The arrow hangs from its top centre at the touch-down point and is scaled and turned so that its
// far end meets the finger. For a drag of (-30, -40) the length is 50, so the picture is scaled to
// 50/256 and its tip lands on (-30, -40) from the start.
TEST_F(ControlViewTest, TheArrowStretchesFromTheTouchDownPointToTheFinger) {
    touchDown(mView, 120, 60);
    KUImageView* arrow = mView->arrowView();
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->superview(), mView);
    EXPECT_FLOAT_EQ(arrow->anchor().x, 0.5f);
    EXPECT_FLOAT_EQ(arrow->anchor().y, 0.0f);
    EXPECT_FLOAT_EQ(arrow->origin().x, 120);
    EXPECT_FLOAT_EQ(arrow->origin().y, 60);
    EXPECT_FLOAT_EQ(arrow->transform().m22, 0.0f) << "invisible until the finger moves";
    // The picture points down its full 256 pixels; after the transform its tip is the finger.
    const struct {
        float dx, dy;
    } drags[] = {{0, 100}, {100, 0}, {-30, -40}, {0, -256}};
    for (const auto& drag : drags) {
        touchMove(120 + drag.dx, 60 + drag.dy);
        // The arrow's transform is read after an update, which turns the latest touch position
        // into the new shape.
        mView->update(0.0f);
        // The anchor is the origin of the transform, so (0, 256) is the tip of the untransformed
        // picture and the result is relative to the touch-down point.
        KFVector3 tip = transformVector3(KFMakeVector3(0, 256, 0), arrow->transform());
        EXPECT_NEAR(tip.x, drag.dx, 1e-3) << drag.dx << ", " << drag.dy;
        EXPECT_NEAR(tip.y, drag.dy, 1e-3) << drag.dx << ", " << drag.dy;
    }
    touchMove(120, 160);
    mView->update(0.0f);
    EXPECT_NEAR(mView->dragLength(), 100, 1e-4);
    EXPECT_NEAR(arrow->transform().m22, 100.0f / 256, 1e-6) << "a drag down: no turn, scaled 100/256";
    // Only the length is scaled; across the shaft the picture keeps its full width however short
    // the drag is.
    EXPECT_NEAR(arrow->transform().m11, 1.0f, 1e-6);
    EXPECT_EQ(directionText(mView->direction()), "(0, 1, 0)");
    touchUp();
    EXPECT_EQ(mView->arrowView(), nullptr);
}

// Once cancelled, the touch no longer steers: a move of 30 pixels, plenty for a drag, gives no
// direction, and the later end is not taken for a tap.
TEST_F(ControlViewTest, ACancelledTouchStopsTracking) {
    touchDown(mView, 100, 100);
    mView->touchCancelled(mTouch);
    EXPECT_FALSE(mView->isTracking());
    touchMove(130, 100);
    EXPECT_EQ(directionText(mView->direction()), "(0, 0, 0)");
    // Still needed after the cancel, because this is also where the fixture releases the touch.
    touchUp();
    EXPECT_TRUE(mDelegate.calls.empty());
}

// On-screen buttons act by pressing and releasing their bound key, so the delegate sees the same
// calls as from the keyboard. Dragging onto a button counts as a press, and lifting outside it
// counts as a release; without the latter a run could stick.
TEST_F(ControlViewTest, TheButtonsPressAndReleaseThroughTheKeyPath) {
    KUControl* primary = dynamic_cast<KUControl*>(mView->viewWithObjectID("primaryButton"));
    KUControl* secondary = dynamic_cast<KUControl*>(mView->viewWithObjectID("secondaryButton"));
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(secondary, nullptr);
    // Takes the panel out of the responder role, so the check below shows that a button press puts
    // it back.
    makeFirstResponder(nullptr);
    primary->sendActionsForControlEvents(KUControlEventTouchDown);
    EXPECT_EQ(firstResponder(), mView);
    // A second number with the same value is enough for the lookup, since the set compares by
    // value and not by object.
    Owned<KFNumber> positive(new KFNumber((unsigned int)kPositive));
    EXPECT_TRUE(pressedKeys().containsObject(positive.get()));
    primary->sendActionsForControlEvents(KUControlEventTouchUpInside);
    secondary->sendActionsForControlEvents(KUControlEventTouchDragEnter);
    secondary->sendActionsForControlEvents(KUControlEventTouchUpOutside);
    EXPECT_EQ(mDelegate.calls, (std::vector<std::string>{"positive", "run", "walk"}));
    // Each press had its release, so no code may remain in the shared set of pressed keys.
    EXPECT_EQ(pressedKeys().count(), 0u);
}

// With no key bound to "positive" the button falls back to the code 0x100001, and the release has
// to take out that same code.
TEST_F(ControlViewTest, APrimaryButtonWithoutABindingPressesItsOwnCode) {
    // The bindings change after the view was built, so the button has to look up its code when it
    // is pressed rather than keep one from construction.
    bindTestKeys(false);
    KUControl* primary = dynamic_cast<KUControl*>(mView->viewWithObjectID("primaryButton"));
    ASSERT_NE(primary, nullptr);
    primary->sendActionsForControlEvents(KUControlEventTouchDown);
    Owned<KFNumber> code(new KFNumber((unsigned int)0x100001));
    EXPECT_TRUE(pressedKeys().containsObject(code.get()));
    primary->sendActionsForControlEvents(KUControlEventTouchUpInside);
    EXPECT_FALSE(pressedKeys().containsObject(code.get()));
}

// The sound answers the press itself, whereas the delegate is called only when the status can be
// shown. That call is the "menu" one, not "status".
TEST_F(ControlViewTest, TheStatusButtonPlaysItsSoundEvenWhenTheStatusCannotShow) {
    AudioEngine* audio = AudioEngine::sharedEngine();
    audio->aliases()->setStringForKey(fixture("MenuSelect.wav"), KFString("sfxMenuSelect"));
    KUControl* status = dynamic_cast<KUControl*>(mView->viewWithObjectID("statusButton"));
    ASSERT_NE(status, nullptr);
    for (bool canShow : {false, true}) {
        // Silences the voice of the previous pass, so that the count taken below doesn't include
        // one that might end during the check.
        audio->stopAllSounds();
        mDelegate.calls.clear();
        mDelegate.canShowStatus = canShow;
        u32 before = audio->mixer()->activeVoiceCount();
        status->sendActionsForControlEvents(KUControlEventPerformAction);
        EXPECT_EQ(audio->mixer()->activeVoiceCount(), before + 1) << canShow;
        EXPECT_EQ(mDelegate.calls, canShow ? std::vector<std::string>{"menu"} : std::vector<std::string>{});
    }
    // Activation from any other sender is dropped.
    mDelegate.calls.clear();
    // The right event from the wrong sender: only the status button may open the menu this way.
    mView->performAction(mView->viewWithObjectID("primaryButton"), KUControlEventPerformAction);
    EXPECT_TRUE(mDelegate.calls.empty());
    audio->stopAllSounds();
    // The engine is shared, so the alias to the test sound must not outlive this test.
    audio->aliases()->removeObjectForKey(KFString("sfxMenuSelect"));
}

// Follows the controller and the status from hidden to shown with animation, and back again
// without it.
TEST_F(ControlViewTest, TheControllerAndTheStatusStartHiddenAndShowOnRequest) {
    KUView* controller = mView->viewWithObjectID("virtualControllerView");
    KUView* container = mView->viewWithObjectID("statusContainer");
    KUView* status = mView->viewWithObjectID("statusView");
    EXPECT_FALSE(mView->isVirtualControllerVisible());
    EXPECT_FLOAT_EQ(controller->alpha(), 0.0f);
    EXPECT_FLOAT_EQ(status->alpha(), 0.0f);
    // The hidden status sits 32 above its place, so showing it is a slide down as well as a fade.
    EXPECT_FLOAT_EQ(status->origin().y, -32.0f);
    EXPECT_FALSE(container->isUserInputEnabled());

    mView->setVirtualControllerVisible(true, true);
    mView->showStatus(true);
    // After 0.25 s the fade is still running and the controller doesn't count as visible yet,
    // though the container already takes input. The second step makes 0.5 s, past the end of the
    // fade.
    mView->update(0.25f);
    EXPECT_FALSE(mView->isVirtualControllerVisible()) << "0.3 s fade";
    EXPECT_TRUE(container->isUserInputEnabled());
    mView->update(0.25f);
    EXPECT_TRUE(mView->isVirtualControllerVisible());
    EXPECT_FLOAT_EQ(status->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(status->origin().y, 0.0f);

    // Without animation the end values apply at once, so no update is needed before the checks.
    mView->hideStatus(false);
    EXPECT_FLOAT_EQ(status->alpha(), 0.0f);
    EXPECT_FLOAT_EQ(status->origin().y, -32.0f);
    EXPECT_FALSE(container->isUserInputEnabled());
    mView->setVirtualControllerVisible(false, false);
    EXPECT_FALSE(mView->isVirtualControllerVisible());
}

// A panel whose interface has none of the named subviews must still handle keys, drags and status
// requests, and simply not show what it lacks.
TEST_F(ControlViewTest, AnInterfaceWithoutTheSubviewsWorks) {
    TemporaryFolder folder;
    folder.write("Control.kinterface",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>view</key><dict>"
                 "<key>class</key><string>KUView</string></dict></dict></plist>\n");
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    // A copy with storage of its own: the environment's array value shares its buffer.
    KFArray saved;
    saved.addObjectsFromArray(environment->searchPaths(), false);
    // The temporary folder goes in first and the old paths follow, so the bare interface is found
    // before the real one while other resources can still be found.
    environment->removeAllSearchPaths();
    environment->addSearchPath(KFString(folder.path().c_str()));
    for (u32 i = 0; i < saved.count(); i++)
        environment->addSearchPath(*static_cast<const KFString*>(saved.objectAtIndex(i)));
    {
        // The inner block destroys this view before the search paths are put back.
        Owned<ControlView> bare(new ControlView());
        bare->setDelegate(&mDelegate);
        EXPECT_EQ(bare->viewWithObjectID("dpadImageView"), nullptr);
        bare->setVirtualControllerVisible(true, false);
        EXPECT_FALSE(bare->isVirtualControllerVisible());
        bare->showStatus(false);
        bare->keyDown(kLeft, 0);
        EXPECT_EQ(directionText(bare->direction()), "(-1, 0, 0)");
        // The left key is still held when the finger goes from (10, 10) to (10, 40). The drag of
        // 30 down takes precedence, so the direction becomes (0, 1, 0).
        KUTouch* touch = new KUTouch(bare.get(), 0, 10, 10);
        bare->touchBegan(touch);
        touch->setLocation(true, 10, 40);
        bare->touchMoved(touch);
        bare->update(0.1f);
        EXPECT_EQ(directionText(bare->direction()), "(0, 1, 0)");
        bare->touchEnded(touch);
        touch->release();
        // With no status button in the interface, a null sender must not be mistaken for it; the
        // empty call list at the end proves that it isn't.
        bare->performAction(nullptr, KUControlEventPerformAction);
    }
    // Puts the paths back in their old order, without the temporary folder, for the tests that
    // follow.
    environment->removeAllSearchPaths();
    for (u32 i = 0; i < saved.count(); i++)
        environment->addSearchPath(*static_cast<const KFString*>(saved.objectAtIndex(i)));
    EXPECT_TRUE(mDelegate.calls.empty());
}

TEST_F(ControlViewTest, ThePanelDrawsThePressedArmLitAndTheArrowAlongTheDrag) {
    bool filtering = KGTexture::isFilteringEnabled();
    // Filtering would blend neighbouring texels, and the checks below compare single pixels with
    // exact colours.
    KGTexture::setFilteringEnabled(false);
    mView->setVirtualControllerVisible(true, false);
    touchDown(pad(), kPadCentreX + 25, kPadCentreY);
    mView->update(0.0f);
    setClearColor(0, 0, 0, 0);
    clearBuffers(1 | 2 | 4);
    mView->draw();
    // The pad at (16, 68) in the panel: its right arm spans x 40..63 and y 24..39 of the image.
    const Rgba lit = {250, 210, 90, 255}, dim = {150, 150, 165, 255};
    // Image point (56, 32) lies inside the right arm. The next two, (8, 32) and (32, 8), lie in
    // the left and upper arms, which must stay dim while right is pressed.
    EXPECT_TRUE(pixelNear(16 + 56, 68 + 32, lit, 2));
    EXPECT_TRUE(pixelNear(16 + 8, 68 + 32, dim, 2));
    EXPECT_TRUE(pixelNear(16 + 32, 68 + 8, dim, 2));
    touchUp();

    touchDown(mView, 120, 60);
    touchMove(120, 150);
    mView->update(0.0f);
    clearBuffers(1 | 2 | 4);
    mView->draw();
    writeFrame("control_pad");
    // Taken 5 pixels above the touch-down point, where a downward arrow doesn't reach, so it
    // serves as the colour of the bare panel.
    const Rgba panel = readPixel(120, 55);
    EXPECT_FALSE(readPixel(120, 100) == panel) << "the shaft runs down from the touch";
    EXPECT_TRUE(readPixel(108, 100) == panel) << "beside the shaft the panel shows";
    // The drag ends at y 150, so 10 pixels further down the column must look just like its
    // neighbour.
    EXPECT_TRUE(readPixel(120, 160) == readPixel(110, 160)) << "and stops at the finger";
    touchUp();
    KGTexture::setFilteringEnabled(filtering);
}
