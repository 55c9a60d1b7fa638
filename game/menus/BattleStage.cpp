#include "game/menus/BattleStage.h"

#include "foundation/KFRef.h"
#include "game/menus/BattleFieldController.h"
#include "game/menus/BattleViewController.h"
#include "game/menus/DuplicateView.h"
#include "game/menus/MenuHost.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/Combatant.h"
#include "game/world/ScriptableViewController.h"
#include "graphics/KGTexture.h"
#include "ui/KUAnimator.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KUWindow.h"

namespace {
// The menus' dark blue, as behind the combatant list.
const KFColor kFieldlessBackdrop = {0.02f, 0.02f, 0.1f, 1.0f};
// Wider than this, the window gives the back button a corner square of its own.
const float kNarrowPanelWidth = 288;
const float kBackSquare = 48;
} // namespace

BattleStage::BattleStage(BattleViewController* screen)
    : KFObject(), mScreen(screen), mBackgroundView(nullptr), mEnemyViewContainer(nullptr) {}

void BattleStage::clearImageBackgrounds(KUView* view) {
    if (KUButton* button = dynamic_cast<KUButton*>(view)) {
        button->backgroundImageView()->setBackgroundColor(0, 0, 0, 0);
        button->foregroundImageView()->setBackgroundColor(0, 0, 0, 0);
    }
}

void BattleStage::load() {
    mTopController = KFRef<ScriptableViewController>::adopt(new ScriptableViewController("BattleTop"));
    mTopController->view()->setUserInputEnabled(false);
    mEnemyViewContainer = mScreen->viewWithObjectID("enemyViewContainer");
    mBackgroundView = dynamic_cast<KUImageView*>(mTopController->view()->viewWithObjectID("battleView-background"));
    if (mBackgroundView && mBackgroundTexture) {
        mBackgroundView->setImage(mBackgroundTexture);
    }
    attachField();
}

void BattleStage::unload() {
    if (mTopController) {
        if (BattleFieldController* field = fieldController()) {
            field->setEnemyView(nullptr);
        }
        mTopController->view()->removeFromSuperview();
        mTopController = nullptr;
    }
    mBackgroundView = nullptr;
    mEnemyViewContainer = nullptr;
}

KUViewController* BattleStage::enemyController() {
    mScreen->view();
    return mTopController ? static_cast<KUViewController*>(mTopController.get()) : mScreen;
}

void BattleStage::setBackgroundImage(KGTexture* texture) {
    mBackgroundTexture = texture;
    if (mBackgroundView) {
        nameBackgroundForEnemies();
        mBackgroundView->setImage(texture);
    }
}

void BattleStage::nameBackgroundForEnemies() {
    BattleCombatants* roster = mScreen->battleCombatants();
    if (!roster || !mBackgroundTexture) {
        return;
    }
    const KFArray& enemies = roster->enemies();
    for (u32 i = 0; i < enemies.count(); i++) {
        static_cast<Combatant*>(enemies.objectAtIndex(i))->setBackgroundImageName(mBackgroundTexture->name());
    }
}

BattleFieldController* BattleStage::fieldOf(Battle* battle) {
    return battle ? dynamic_cast<BattleFieldController*>(battle->fieldController()) : nullptr;
}

BattleFieldController* BattleStage::fieldController() const {
    return fieldOf(mScreen->battle());
}

void BattleStage::giveField(Battle* battle) {
    if (battle && !battle->fieldController()) {
        auto field = KFRef<BattleFieldController>::adopt(new BattleFieldController(battle));
        battle->setFieldController(field);
    }
}

void BattleStage::detachField(Battle* battle) {
    if (BattleFieldController* field = fieldOf(battle)) {
        field->setEnemyView(nullptr);
        field->setViewController(nullptr);
    }
}

void BattleStage::attachField() {
    BattleFieldController* field = fieldController();
    if (!field) {
        return;
    }
    if (!mScreen->isViewLoaded()) {
        field->setViewController(mScreen);
        return;
    }
    KUViewController* controller = enemyController();
    syncFieldGraphicsMode();
    field->setViewController(controller);
    field->setEnemyView(controller->view()->viewWithObjectID("battleView-enemy"));
}

void BattleStage::syncFieldGraphicsMode() {
    MenuHost* game = MenuHost::currentHost();
    BattleFieldController* field = fieldController();
    if (field && game) {
        field->set16BitEnabled(game->is16BitEnabled());
    }
}

// While a second window shows the screen (or the screen has no place for the field), the field
// stands in the game view on the main screen.
KUView* BattleStage::fieldHost() {
    MenuHost* game = MenuHost::currentHost();
    if (game && (secondaryWindow() || !mEnemyViewContainer)) {
        return game->menuGameController()->view();
    }
    return mEnemyViewContainer ? mEnemyViewContainer : mScreen->view();
}

// The enemy row stays in the top controller's tree, where the field's animations act on it;
// on one window it is hidden there and a duplicate in the floating container draws it above
// the screen's other views.
void BattleStage::duplicateEnemyRow(KUView* top) {
    KUView* floating = mScreen->viewWithObjectID("floatingEnemyViewContainer");
    KUView* enemies = top->viewWithObjectID("enemyContainer");
    if (floating) {
        floating->removeAllSubviews();
    }
    if (enemies && secondaryWindow()) {
        enemies->setHidden(false);
    } else if (enemies && floating) {
        enemies->setHidden(true);
        auto duplicate = KFRef<DuplicateView>::adopt(new DuplicateView(enemies));
        duplicate->setFollowsSourceFrame(true);
        floating->addSubview(duplicate);
    }
}

void BattleStage::place(bool attach, bool animated) {
    if (!mTopController) {
        return;
    }
    KUView* top = mTopController->view();
    KUView* host = fieldHost();
    // With the field on the main screen this screen holds nothing behind its panels: a backdrop
    // keeps what lies under it (the second screen's mini map) from showing between them.
    if (mEnemyViewContainer) {
        mEnemyViewContainer->setBackgroundColor(kFieldlessBackdrop.r, kFieldlessBackdrop.g, kFieldlessBackdrop.b,
                                                host == mEnemyViewContainer ? 0.0f : 1.0f);
    }
    duplicateEnemyRow(top);
    if (attach) {
        top->setOrigin(0, 0);
        top->setSize(host->size().width, host->size().height);
        if (top->superview() != host) {
            top->removeFromSuperview();
            host->addSubview(top);
        }
        if (animated) {
            mTopController->animator()->playState("disappear", false);
            mTopController->animator()->playState("appear", true);
        }
    } else if (animated) {
        mTopController->animator()->playState("disappear", true);
    } else {
        top->removeFromSuperview();
    }
    mTopController->setParent(mScreen);
}

void BattleStage::takeAway() {
    if (mTopController) {
        mTopController->view()->removeFromSuperview();
    }
}

void BattleStage::placeBackButton() {
    KUView* back = mScreen->viewWithObjectID("backContainer");
    KUView* panel = back ? back->superview() : nullptr;
    if (!panel || panel->size().width <= kNarrowPanelWidth) {
        return;
    }
    // The square stands in the panel's lower left corner, inside it (below its edge the button is
    // out of sight), and only where the command buttons leave it room: over them it would hide
    // the first one. Otherwise the button keeps its place above the commands.
    KUView* commands = mScreen->viewWithObjectID("commandView");
    if (commands && commands->superview() == panel && commands->frame().origin.x < kBackSquare) {
        return;
    }
    back->setOrigin(0, panel->size().height - kBackSquare);
    back->setSize(kBackSquare, kBackSquare);
}

void BattleStage::update(float elapsed) {
    if (mTopController) {
        mTopController->update(elapsed);
    }
}

BattleStage::~BattleStage() {
    setBackgroundImage(nullptr);
}
