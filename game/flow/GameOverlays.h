#pragma once
// GameOverlays: the overlays over the game screen and the keyboard focus around them, kept by
// the game view controller. It tells whether an overlay stands over the map (on the screen or
// on the second screen), hides the map while an opaque one covers it whole, presents the pause
// menu and the intro, and hands the focus and the held keys on as overlays come and go. It
// hears the party's members (CombatantListener): their look in the text boxes follows them,
// except under a battle shown over the map, which keeps its own.
#include "foundation/KFObject.h"
#include "game/rules/CombatantListener.h"
#include "foundation/KFString.h"

class KFArray;
class KUViewController;
class MonologueViewControllerDelegate;

class GameOverlays : public KFObject, public CombatantListener {
public:
    // The screen the overlays stand over (the game view controller, which owns the keeper and
    // outlives it); not retained.
    explicit GameOverlays(KUViewController* screen);
    GameOverlays(const GameOverlays&) = delete;
    GameOverlays& operator=(const GameOverlays&) = delete;

    // An overlay is presented over the controller or over the second-screen controller.
    virtual bool hasOverlay();
    // Whether the top overlay on the second screen, lying over this screen (no second window),
    // hides all of the screen's view: opaque, fully shown and covering it.
    virtual bool isCoveredByOverlay();
    // Hides the map's view while covered, shows it again otherwise; see the .cpp for why.
    virtual void hideUnderOverlay(bool hide);
    virtual bool isMonologuePresented();
    // A battle stands on the second screen over the map: it keeps its own look of the members.
    virtual bool battleShowsOverMap();
    // The pause menu on the second screen's controller, when there is one (the caller asks
    // whether the game can show it).
    virtual void showStatusMenu();
    // The intro's lines as a monologue over the map, the second screen blinded.
    virtual void presentIntro(KFArray* lines, MonologueViewControllerDelegate* delegate);
    // An intro still up as the controller goes tells nobody.
    virtual void silenceIntro();
    // The focus goes on to the second screen, whose pad reads the player's keys.
    virtual void passFocusToSecondScreen();
    // Once the last overlay has gone: a direction held through it moves the player at once.
    virtual void overlayDidDismiss();
    // CombatantListener: a member's change of status or hit points refreshes the text-box
    // look (TextboxImageSet) unless a battle shows over the map; magic points change nothing.
    void combatantStatusDidChange(Combatant* combatant, u32 previousStatus) override;
    void combatantHitPointsDidChange(Combatant* combatant, s32 change) override;
    void combatantMagicPointsDidChange(Combatant* combatant, s32 change) override;
    KFString className() const override;

    ~GameOverlays() override;

private:
    void resendHeldDirectionKeys();

    KUViewController* mScreen;
    // The view was hidden because an overlay on the second screen covers it whole.
    bool mHiddenUnderOverlay = false;
};
