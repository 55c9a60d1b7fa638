/*
 * Answers what stands over the game screen and steers the map's drawing, the key focus and the
 * text-box pictures by it. The overlays themselves are not recorded: each question reads the child
 * lists of the screen and of the second screen's controller anew, and the one state kept is
 * whether the map's view was hidden here. The intro is presented on the screen, the pause menu on
 * the second screen. As overlays go, overlayDidDismiss hands the held movement keys on, but only
 * once neither controller has a child left.
 */
#include "game/flow/GameOverlays.h"

#include "foundation/KFRef.h"
#include "foundation/KFSet.h"
#include "game/flow/SecondScreen.h"
#include "game/menus/MonologueViewController.h"
#include "game/menus/StatusOverlayViewController.h"
#include "game/rules/TextboxImageSet.h"
#include "ui/KUInputActions.h"
#include "ui/KUKeyHolding.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"
#include "ui/KUWindow.h"

namespace {
// The held keys sent again once the last overlay has gone.
const char* const kResentActions[] = {"left", "right", "up", "down", "run"};

// A null controller counts as having no children, so the second screen's controller can be passed
// in without a check.
bool hasPresentedChildren(KUViewController* controller) {
    return controller && controller->childViewControllers()->count() > 0;
}

bool isKeyForAnyResentAction(u32 keyCode) {
    for (const char* action : kResentActions) {
        if (isKeyForAction(keyCode, KFString(action)))
            return true;
    }
    return false;
}
} // namespace

GameOverlays::GameOverlays(KUViewController* screen) : mScreen(screen) {}

KFString GameOverlays::className() const {
    return KFString("GameOverlays");
}

bool GameOverlays::hasOverlay() {
    return hasPresentedChildren(mScreen) || hasPresentedChildren(SecondScreen::currentController());
}

// A map under an opaque menu costs a whole frame of drawing that nobody sees (with a software
// rasteriser, more than the menu itself). Hidden only by this; shown again before a dismissal
// starts to uncover it.
void GameOverlays::hideUnderOverlay(bool hide) {
    // A view that is already hidden when asked to hide was hidden by something else. The flag then
    // stays false, so the later call to show it returns here too and does not uncover what others
    // wanted hidden.
    if (hide == mHiddenUnderOverlay || !mScreen->isViewLoaded() || (hide && mScreen->view()->isHidden()))
        return;
    mHiddenUnderOverlay = hide;
    mScreen->view()->setHidden(hide);
}

bool GameOverlays::isCoveredByOverlay() {
    KUViewController* host = SecondScreen::currentController();
    KUViewController* top = host ? host->topChildViewController() : nullptr;
    if (!top || !top->isViewLoaded() || secondaryWindow() || !mScreen->isViewLoaded())
        return false;
    KUView* cover = top->view();
    if (cover->backgroundColor().a < 1.0f)
        return false;
    // Hiding and fading pass down from the ancestors: an opaque menu in a container at alpha 0.5
    // still lets the map through. So the whole chain up to the root must be visible at full alpha.
    for (KUView* v = cover; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() < 1.0f)
            return false;
    }
    KUView* own = mScreen->view();
    KFSize size = own->size();
    KFSize covering = cover->size();
    // The two views may sit under different parents, so their own frames cannot be compared. Both
    // bounds are converted to the same null target first. A cover of 320 by 200 over a screen of
    // 320 by 240 at the same origin fails on the lower edge, and the map goes on being drawn.
    KFRect under = own->convertRectToView(KFMakeRect(0, 0, size.width, size.height), nullptr);
    KFRect over = cover->convertRectToView(KFMakeRect(0, 0, covering.width, covering.height), nullptr);
    return over.origin.x <= under.origin.x && over.origin.y <= under.origin.y &&
           over.origin.x + over.size.width >= under.origin.x + under.size.width &&
           over.origin.y + over.size.height >= under.origin.y + under.size.height;
}

bool GameOverlays::isMonologuePresented() {
    KFArray* children = mScreen->childViewControllers();
    for (u32 i = 0; i < children->count(); i++) {
        // A type test: asking each child its class name would build a string every frame.
        if (dynamic_cast<MonologueViewController*>(children->objectAtIndex(i)))
            return true;
    }
    return false;
}

bool GameOverlays::battleShowsOverMap() {
    KUViewController* controller = SecondScreen::currentController();
    KUViewController* top = controller ? controller->topChildViewController() : nullptr;
    // Only the top child is asked, so another controller presented above a battle makes the answer
    // false.
    return hasOverlay() && top && top->className().isEqualToCString("BattleViewController");
}

void GameOverlays::showStatusMenu() {
    KUViewController* secondScreen = SecondScreen::currentController();
    if (!secondScreen)
        return;
    secondScreen->presentViewController(
        KFRef<StatusOverlayViewController>::adopt(new StatusOverlayViewController()), true);
}

void GameOverlays::presentIntro(KFArray* lines, MonologueViewControllerDelegate* delegate) {
    auto monologue = KFRef<MonologueViewController>::adopt(new MonologueViewController());
    // Lines and delegate are set before the monologue is presented, so it has both from the moment
    // it appears.
    monologue->setLines(lines);
    monologue->setDelegate(delegate);
    mScreen->presentViewController(monologue, true);
    monologue = nullptr;
    if (SecondScreen* secondScreen = SecondScreen::current())
        secondScreen->showBlinder(false);
}

void GameOverlays::silenceIntro() {
    // Goes through all the children rather than stopping at the first monologue, so that none is
    // left with a delegate to report to.
    KFArray* children = mScreen->childViewControllers();
    for (u32 i = 0; i < children->count(); i++) {
        if (MonologueViewController* intro =
                dynamic_cast<MonologueViewController*>(children->objectAtIndex(i)))
            intro->setDelegate(nullptr);
    }
}

void GameOverlays::passFocusToSecondScreen() {
    if (KUViewController* secondScreen = SecondScreen::currentController())
        makeFirstResponder(secondScreen);
}

void GameOverlays::overlayDidDismiss() {
    // Relies on the dismissed controller having left its parent's child list already: while still
    // listed it counts as an overlay and no key is sent. With two overlays up, closing the first
    // sends nothing and closing the second sends the keys.
    if (!hasOverlay())
        resendHeldDirectionKeys();
}

// A direction held through the overlay moves the player at once, also one pressed while the
// overlay was still appearing, which nobody heard.
void GameOverlays::resendHeldDirectionKeys() {
    // The set is held for the whole loop, since the enumeration keeps its position in the set and
    // not in a cursor here.
    KFRef<KFSet> held = heldKeys();
    for (KFObject* key = held->enumerationFirstObject(); key; key = held->enumerationNextObject()) {
        u32 keyCode = u32(key->intValue());
        // Other held keys are left out, so a key still down from closing a menu does not act on
        // the map as a new press.
        if (isKeyForAnyResentAction(keyCode))
            handHeldKeyToFirstResponder(keyCode);
    }
}

// Party members.

void GameOverlays::combatantStatusDidChange(Combatant*, u32) {
    // A change that arrives during a battle is dropped and not queued; the pictures follow at the
    // next update of the shared set.
    if (!battleShowsOverMap())
        TextboxImageSet::sharedImageSet()->update();
}

void GameOverlays::combatantHitPointsDidChange(Combatant*, s32) {
    if (!battleShowsOverMap())
        TextboxImageSet::sharedImageSet()->update();
}

void GameOverlays::combatantMagicPointsDidChange(Combatant*, s32) {}

GameOverlays::~GameOverlays() = default;
