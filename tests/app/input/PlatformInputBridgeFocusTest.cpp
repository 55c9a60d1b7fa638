// Keys typed on the keyboard, through the input bridge, while the screen is changing: a
// navigation controller holding the focus through a transition, a controller in a window that
// takes no input and an overlay still appearing hear nothing, and neither does anything up the
// responder chain. Each case then shows the same key arriving once the change is over; a pad
// button pressed while the window takes no input acts on its next press.
#include "support/ControllerTestSupport.h"
#include "support/KeyboardTestSupport.h"
#include "support/ViewControllerTestSupport.h"

namespace {

typedef Recording<LoggingController> KeyController;

// A navigation controller that counts the presses and releases reaching it, then handles them
// as any navigation controller does.
class KeyCountingNavigation : public KUNavigationController {
public:
    void keyDown(u32 keyCode, u32 modifierFlags) override {
        heard++;
        KUNavigationController::keyDown(keyCode, modifierFlags);
    }
    void keyUp(u32 keyCode, u32 modifierFlags) override {
        heard++;
        KUNavigationController::keyUp(keyCode, modifierFlags);
    }
    size_t heard = 0;
};

class PlatformInputBridgeFocusTest : public ControllerInputTest {
protected:
    void warm() override {
        ControllerInputTest::warm();
        KUNavigationController* navigation = new KUNavigationController();
        navigation->view();
        navigation->release();
    }

    void SetUp() override {
        ControllerInputTest::SetUp();
        // As makeNavigationWindow lays it out, with a navigation controller that counts keys.
        window = new KUWindow(0, 0, 400, 300);
        window->setAcceptsFirstResponder(true);
        navigation = new KeyCountingNavigation();
        navigation->view()->setSize(400, 300);
        navigation->view()->setAutoresizingMask(0x12);
        window->addSubview(navigation->view());
        // Whatever a controller or the window passes on up the chain ends in the fixture's
        // recording responder.
        window->setParent(mResponder);
        makeFirstResponder(nullptr);
    }

    void TearDown() override {
        makeFirstResponder(nullptr);
        navigation->release();
        window->release();
        for (KeyController* controller : controllers) {
            controller->release();
        }
        controllers.clear();
        ControllerInputTest::TearDown();
    }

    // A loaded controller, released by the fixture.
    KeyController* make(const char* name) {
        KeyController* controller = new KeyController(name, nullptr);
        controller->view();
        controllers.push_back(controller);
        return controller;
    }

    static void addState(KUViewController* controller, const char* state, float alpha) {
        KUAnimator* animator = controller->animator();
        animator->setDuration(state, 0.25f);
        animator->setAlpha(state, controller->view(), alpha);
    }

    // Down, Return and Escape pressed and released on the keyboard.
    void typeKeys() {
        for (SDL_Keycode symbol : {SDLK_DOWN, SDLK_RETURN, SDLK_ESCAPE}) {
            keytest::typeKey(symbol);
        }
    }

    // Presses and releases heard by the navigation controller, the controllers and at the top of
    // the chain.
    size_t keysHeard() const {
        size_t heard = navigation->heard + mResponder->downs.size() + mResponder->ups.size();
        for (const KeyController* controller : controllers) {
            heard += controller->downs.size() + controller->ups.size();
        }
        return heard;
    }

    keytest::KeyboardInHand keyboard;
    KUWindow* window = nullptr;
    KeyCountingNavigation* navigation = nullptr;
    std::vector<KeyController*> controllers;
};

TEST_F(PlatformInputBridgeFocusTest, KeysDuringATransitionReachNobody) {
    KeyController* a = make("A");
    KeyController* b = make("B");
    addState(a, "disappear", 0.0f);
    addState(b, "appear", 1.0f);
    navigation->pushViewController(a, false, nullptr);
    ASSERT_EQ(firstResponder(), a);
    navigation->pushViewController(b, true, nullptr);
    int frames = 0;
    while (navigation->isTransitioning() && frames < 600) {
        typeKeys();
        EXPECT_EQ(keysHeard(), 0u) << "frame " << frames << ", focus on " << textOf(firstResponder()->name());
        navigation->update(1.0f / 60.0f);
        window->update(1.0f / 60.0f);
        frames++;
    }
    EXPECT_GT(frames, 1);
    ASSERT_EQ(firstResponder(), b);
    typeKeys();
    EXPECT_EQ(b->downs.size(), 3u) << "the new screen hears keys once it is in place";
    EXPECT_EQ(b->ups.size(), 3u);
    EXPECT_EQ(keysHeard(), 6u);
}

TEST_F(PlatformInputBridgeFocusTest, AControllerUnderAnInputDisabledWindowGetsNoKeys) {
    KeyController* a = make("A");
    navigation->pushViewController(a, false, nullptr);
    ASSERT_EQ(firstResponder(), a);
    window->setUserInputEnabled(false);
    typeKeys();
    EXPECT_EQ(keysHeard(), 0u);
    window->setUserInputEnabled(true);
    typeKeys();
    EXPECT_EQ(a->downs.size(), 3u);
    EXPECT_EQ(a->ups.size(), 3u);
}

// The pad tells only of changes: a button let go while the window took no input must still
// count as let go, or its next press would pass for one already held.
TEST_F(PlatformInputBridgeFocusTest, APadButtonPressedUnderAnInputDisabledWindowActsOnItsNextPress) {
    VirtualPad& pad = add(VirtualPad::gamepad("Virtual Pad"));
    KeyController* a = make("A");
    navigation->pushViewController(a, false, nullptr);
    ASSERT_EQ(firstResponder(), a);
    for (bool enabled : {false, true}) {
        window->setUserInputEnabled(enabled);
        pad.button(SDL_CONTROLLER_BUTTON_A, true);
        pump();
        pad.button(SDL_CONTROLLER_BUTTON_A, false);
        pump();
    }
    EXPECT_EQ(a->downs.size(), 1u);
    EXPECT_EQ(a->ups.size(), 1u);
    EXPECT_EQ(keysHeard(), 2u);
}

TEST_F(PlatformInputBridgeFocusTest, AnAppearingOverlayGetsNoKeys) {
    KeyController* presenter = make("P");
    KeyController* overlay = make("O");
    addState(overlay, "appear", 1.0f);
    navigation->pushViewController(presenter, false, nullptr);
    presenter->presentViewController(overlay, true);
    ASSERT_EQ(firstResponder(), overlay);
    // The view the overlay was laid in takes no input until it has appeared.
    KUView* container = overlay->view()->superview();
    ASSERT_NE(container, nullptr);
    int updates = 0;
    while (!container->isUserInputEnabled() && updates < 10) {
        typeKeys();
        EXPECT_EQ(keysHeard(), 0u) << "update " << updates;
        presenter->update(0.125f);
        updates++;
    }
    EXPECT_GT(updates, 1);
    typeKeys();
    EXPECT_EQ(overlay->downs.size(), 3u) << "the overlay hears keys once it has appeared";
    EXPECT_EQ(overlay->ups.size(), 3u);
    EXPECT_EQ(keysHeard(), 6u);
    presenter->dismissViewController(overlay, false);
}

} // namespace
