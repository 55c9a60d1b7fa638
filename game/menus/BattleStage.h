#pragma once
// BattleStage: the battle screen's views and their layout at each window shape. It owns the
// top controller ("BattleTop": the background and the enemy row), the background texture, and
// the battle's enemy field: which view the field's enemies stand in and which controller plays
// their animations. On one window the enemy row is drawn through a duplicate above the
// screen's panels; while a second window shows the screen, the row stands in the game view on
// the main screen. The screen loads, places and steps it; scripts that start a battle set its
// background; the combatant selector finds the field's controller here.
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"

class Battle;
class BattleFieldController;
class BattleViewController;
class KGTexture;
class KUImageView;
class KUView;
class KUViewController;
class ScriptableViewController;

class BattleStage : public KFObject {
public:
    // The screen is not retained: it owns the stage and shows its views.
    explicit BattleStage(BattleViewController* screen);
    BattleStage(const BattleStage&) = delete;
    BattleStage& operator=(const BattleStage&) = delete;

    // A button without images of its own is a bare tap area: its image views would otherwise
    // paint it white over what it covers (the console, the text box).
    static void clearImageBackgrounds(KUView* button);

    // The screen's view was loaded: the top controller is made, the background shown and the
    // battle's field attached to it. Unloading lets all of them go.
    virtual void load();
    virtual void unload();
    virtual ScriptableViewController* topController() const { return mTopController; }
    // The controller whose view holds the enemy field (loads the screen's view): the top
    // controller, or the screen itself without one.
    virtual KUViewController* enemyController();

    // Retained; shown by the background view once the view is loaded. Every enemy of the
    // roster remembers the background's name (the bestiary shows where it was met).
    virtual void setBackgroundImage(KGTexture* texture);
    virtual KGTexture* backgroundImage() const { return mBackgroundTexture; }
    virtual void nameBackgroundForEnemies();

    // The battle's field as this screen lays it out; null without a battle, or for a battle that
    // plays on a field of another kind.
    static BattleFieldController* fieldOf(Battle* battle);
    virtual BattleFieldController* fieldController() const;
    // A battle shown for the first time gets a field here, and keeps it from then on: its
    // commands play on it on whichever screen shows it.
    virtual void giveField(Battle* battle);
    // A battle this screen no longer shows keeps its field, with no enemy view and no
    // controller of this screen's to play under.
    virtual void detachField(Battle* battle);
    // The shown battle's field lays its enemies out in the top controller's "battleView-enemy"
    // and plays its animations through the top controller; until the view is loaded it has no
    // enemy view and stands under the screen itself.
    virtual void attachField();
    // An enemy falls the way the game draws: faded in 16-bit graphics, blinked away in 8-bit.
    virtual void syncFieldGraphicsMode();

    // Puts the top controller in its host for the window's shape (attach) or takes it away,
    // with its "appear"/"disappear" animation when animated.
    virtual void place(bool attach, bool animated);
    // The screen has gone: the top controller leaves its host at once.
    virtual void takeAway();
    // On a wide window, where the command buttons leave room beside them, the back button
    // stands in a corner square of its own, inside the screen.
    virtual void placeBackButton();
    // Steps the top controller: it is not presented.
    virtual void update(float elapsed);

    ~BattleStage() override;

private:
    KUView* fieldHost();
    void duplicateEnemyRow(KUView* top);

    BattleViewController* mScreen;
    KFRef<ScriptableViewController> mTopController;
    KFRef<KGTexture> mBackgroundTexture;
    KUImageView* mBackgroundView;
    KUView* mEnemyViewContainer;
};
