#pragma once
// Helpers for the overlay tests: a real window of 480 × 320 pixels showing 240 × 160 logical
// pixels (scale 2) on the main screen, with a host controller as its root, stepped by hand at
// the game's 1/60 s; keys pressed through the real input handling (the action table from the
// resources); and owning references.
#include <string>

#include "foundation/KFSettings.h"
#include "support/UIDrawingTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUInputActions.h"
#include "ui/KUScreen.h"
#include "ui/KUViewController.h"
#include "ui/KUWindow.h"

namespace overlaytest {

using worldtest::Owned;

const float kStep = 1.0f / 60.0f;

// A stand-in for the map: a plain 240 × 160 view of one colour.
class HostController : public KUViewController {
public:
    void loadView() override {
        KUView* root = new KUView(0, 0, 240, 160);
        root->setName("hostView");
        root->setBackgroundColor(0.2f, 0.6f, 0.2f, 1.0f);
        setView(root);
        root->release();
    }
};

class OverlayTest : public UIDrawingTest {
protected:
    void SetUp() override {
        UIDrawingTest::SetUp();
        resetInputState();
        KFSettings::sharedSettings()->setFloatForKey(0.05f, KFString("letterDuration"));
    }
    void TearDown() override {
        closeWindow();
        resetInputState();
        UIDrawingTest::TearDown();
    }

    // Opens the window with the host as its root controller; the window holds it.
    void openWindow(KUViewController* host) {
        mWindow = new KUWindow();
        mWindow->setName("mainWindow");
        mWindow->openInScreen(screenNamed("mainScreen"));
        mWindow->setRootViewController(host);
        mWindow->setLogicalSize(KFMakeSize(240, 160));
        mWindow->update(0);
        mWindow->updateIfNeeded(true);
        host->view()->setSize(240, 160);
    }
    // A new host as the window's root and the place its overlays go; the window holds it.
    HostController* openHostWindow() {
        HostController* host = new HostController();
        openWindow(host);
        host->release();
        host->setPresentationView(host->view());
        return host;
    }
    void closeWindow() {
        if (!mWindow)
            return;
        mWindow->setRootViewController(nullptr);
        mWindow->close();
        mWindow->release();
        mWindow = nullptr;
        removeAllScreens();
    }
    // Frames of the main loop: the window's update, then the screen drawn (labels render the
    // letters they reveal when drawn).
    void step(int frames = 1) {
        for (int i = 0; i < frames; i++) {
            mWindow->update(kStep);
            drawFrame();
        }
    }
    void stepFor(float seconds) { step(int(seconds * 60.0f + 0.5f)); }
    void drawFrame() {
        clearFrame();
        KUScreen* screen = screenNamed("mainScreen");
        screen->updateIfNeeded(true);
        screen->draw();
    }
    static void press(const char* action) {
        u32 key = keyForAction(action, true, false);
        handleKeyDown(key, 0, 0);
        handleKeyUp(key, 0);
    }

    KUWindow* mWindow = nullptr;
};

// The world tests' own, named here too: a unity batch whose sources use both namespaces sees
// one function, not two alike.
using worldtest::text;

} // namespace overlaytest

#include "foundation/KFData.h"
#include "foundation/KFPropertyList.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"

namespace overlaytest {

// Makes a shared party whose leader shows the given name; null clears the shared party.
inline void setPartyLeader(const char* name) {
    if (!name) {
        Party::setSharedParty(nullptr);
        return;
    }
    std::string json = std::string("{\"combatantID\": \"") + name + "\", \"name\": \"" + name +
                       "\", \"displayName\": \"" + name + "\", \"maximumHitPoints\": 10}";
    KFData data(json.data(), u32(json.size()));
    KFDictionary* state = dictionaryWithPropertyListData(&data);
    Combatant* leader = new Combatant();
    leader->restoreState(state);
    state->release();
    Party* party = new Party();
    party->addCombatant(leader, true);
    leader->release();
    Party::setSharedParty(party);
    party->release();
}

} // namespace overlaytest
