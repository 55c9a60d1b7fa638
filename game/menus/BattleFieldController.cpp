/*
 * Turns a battle's enemy list into a row of image views and animates them from templates.
 * layoutEnemies builds the views and, in the same order, an attack, a damage and a defeat template
 * for each, so one index from enemyIndex finds both an enemy's view and its templates. The play
 * calls copy a template into a fresh animator, which update steps until it stops; the templates
 * themselves are not stepped. When a damage state ends for an enemy without hit points, the
 * listener callback starts the defeat. Graphics mode and view controller belong before the enemy
 * view, since setting that view builds the templates.
 */
#include "game/menus/BattleFieldController.h"

#include <cmath>
#include <cstring>

#include "foundation/KFRef.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/Combatant.h"
#include "graphics/KGTexture.h"
#include "ui/KUAnimator.h"
#include "ui/KUViewController.h"

namespace {
// Points between neighbours in the row.
const float kGap = 8;
// Effects are strips of four 64 × 128 frames.
const float kEffectWidth = 64;
const float kEffectHeight = 128;
const float kEffectDuration = 0.375f;

// Only the prefix's own length is compared, so "enemyDamage3" matches "enemyDamage"; a name
// without text matches nothing.
bool hasPrefix(const KFString& name, const char* prefix) {
    const char* text = name.cString();
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
} // namespace

BattleFieldController::BattleFieldController(Battle* battle)
    : mBattle(battle), mEnemyView(nullptr), mViewController(nullptr), m16BitEnabled(true) {}

void BattleFieldController::playAnimation(const KFString& stateName, KUAnimator* animatorTemplate,
                                          Combatant* combatant) {
    if (!animatorTemplate) {
        return;
    }
    // Copying the chain leaves the template as it was for the next play, so two plays of one
    // animation can run side by side.
    auto animator = KFRef<KUAnimator>::adopt(newAnimator());
    animator->copyState(stateName, stateName, animatorTemplate);
    // The combatant comes back as user info in animatorDidFinishState, which casts it to Combatant
    // without a check, so no other kind of object may be passed here.
    animator->playStateWithUserInfo(stateName, true, combatant);
    mRunningAnimators.addObject(animator);
}

// Counts for animators made from now on, templates and plays alike; existing ones keep the
// controller or view they were given.
void BattleFieldController::setViewController(KUViewController* controller) {
    mViewController = controller;
}

KUViewController* BattleFieldController::viewController() const {
    return mViewController;
}

void BattleFieldController::setEnemyView(KUView* view) {
    if (view == mEnemyView) {
        return;
    }
    // Has to precede the assignment, because it empties whichever view mEnemyView names. After a
    // change to null the old templates stay listed, but enemyIndex then finds nobody and no
    // animation starts.
    removeEnemyViews();
    mEnemyView = view;
    if (mEnemyView && mBattle) {
        layoutEnemies(mBattle->combatants());
    }
}

KUView* BattleFieldController::enemyView() const {
    return mEnemyView;
}

void BattleFieldController::setEnemyViewUserInputEnabled(bool enabled) {
    if (mEnemyView) {
        mEnemyView->setUserInputEnabled(enabled);
    }
}

bool BattleFieldController::isEnemyViewUserInputEnabled() const {
    return mEnemyView && mEnemyView->isUserInputEnabled();
}

// One image view per enemy, centred in a row with kGap points between neighbours; a dead
// enemy keeps its place, invisible. The templates are rebuilt with the views.
void BattleFieldController::layoutEnemies(BattleCombatants* combatants) {
    if (!combatants || !mEnemyView) {
        return;
    }
    mEnemyView->removeAllSubviews();
    const KFArray& enemies = combatants->enemies();
    s32 totalWidth = 0;
    for (u32 i = 0; i < enemies.count(); i++) {
        Combatant* enemy = static_cast<Combatant*>(enemies.objectAtIndex(i));
        // The portrait's extension goes before the name is built: "Rat.png" loads "EnemyRat.png".
        KFString name = enemy->portrait().stringByDeletingPathExtension("/", ".");
        KGTexture* texture = KGTexture::textureNamed(KFString::stringWithFormat("Enemy%s.png", name.cString()));
        // Without a texture the enemy still gets a view, of zero size, so that views, templates
        // and roster keep the same indices.
        KFSize size = texture ? texture->size() : KFMakeSize(0, 0);
        auto view = KFRef<KUImageView>::adopt(new KUImageView(0, 0, size.width, size.height));
        // A view made in code has a white plate; the field must show around the portrait.
        view->setBackgroundColor(0, 0, 0, 0);
        view->setImage(texture);
        view->setAnchor(0.5f, 0.5f);
        view->setAlpha(enemy->isAlive() ? 1 : 0);
        mEnemyView->addSubview(view);
        combatants->setViewForCombatant(view, enemy);
        totalWidth = (s32)(totalWidth + size.width);
    }
    // The old templates were built for the views just removed. All three lists restart empty here
    // and are refilled below in view order, which keeps their indices equal to the subviews'.
    mAttackAnimators.removeAllObjects();
    mDamageAnimators.removeAllObjects();
    mDefeatAnimators.removeAllObjects();
    KFSize area = mEnemyView->size();
    u32 count = enemies.count();
    // There is one gap fewer than enemies. In an area 320 wide, enemies of 64 and 96 take 160 + 8
    // = 168, so the row starts at 76 and ends at 244, leaving 76 on either side.
    float x = (area.width - (totalWidth + kGap * count - kGap)) * 0.5f;
    float y = area.height * 0.5f;
    const KFArray& views = mEnemyView->subviews();
    for (u32 i = 0; i < views.count(); i++) {
        KUView* view = static_cast<KUView*>(views.objectAtIndex(i));
        // The left edge is cut to a whole point, and the centre follows from it because the anchor
        // is the middle: a view 65 wide at 76 gets its origin at 108.5.
        float left = std::trunc(x);
        float cx = left + view->size().width * 0.5f;
        view->setOrigin(cx, y);
        addTemplates(view, cx, y);
        x = left + view->size().width + kGap;
    }
}

// The animators find the enemies by objectID under the controller's view; without a
// controller's view, under the enemy view itself.
KUAnimator* BattleFieldController::newAnimator() {
    // The caller owns the result and has to adopt it.
    KUAnimator* animator = new KUAnimator();
    // A controller whose view is not loaded would load it here, in the middle of a layout.
    if (mViewController && mViewController->isViewLoaded()) {
        animator->setViewController(mViewController);
    } else {
        animator->setView(mEnemyView);
    }
    animator->addListener(this);
    return animator;
}

// Every state lasts 0: it applies its values when its delay has run out.
static void addStep(KUAnimator* animator, const char* name, float delay, const char* next) {
    animator->addState(name);
    animator->setDuration(name, 0);
    animator->setDelay(name, delay);
    if (next) {
        animator->setNextState(name, next);
    }
}

void BattleFieldController::addTemplates(KUView* view, float cx, float y) {
    addAttackTemplate(view, cx, y);
    addDamageTemplate(view);
    addDefeatTemplate(view);
}

// The enemy drops 8 points, mirrors four times and comes back.
void BattleFieldController::addAttackTemplate(KUView* view, float cx, float y) {
    auto animator = KFRef<KUAnimator>::adopt(newAnimator());
    const char* names[] = {"enemyAttack", "enemyAttack2", "enemyAttack3", "enemyAttack4", "enemyAttack5",
                           "enemyAttack6"};
    // With delays of 0 and then five times 0.1, the enemy drops at once, is mirrored from 0.2 to
    // 0.3 s and from 0.4 to 0.5 s, and returns at 0.5 s. The last state restores both origin and
    // transform; otherwise the enemy would stay low and mirrored.
    for (u32 i = 0; i < 6; i++) {
        addStep(animator, names[i], i == 0 ? 0 : 0.1f, i < 5 ? names[i + 1] : nullptr);
    }
    animator->setOrigin("enemyAttack", view, cx, y + 8);
    for (u32 i = 1; i < 5; i++) {
        animator->setTransform(names[i], view, matrixWithScale(i % 2 ? 1 : -1, 1, 1));
    }
    animator->setOrigin("enemyAttack6", view, cx, y);
    animator->setTransform("enemyAttack6", view, KFMatrix());
    mAttackAnimators.addObject(animator);
}

// The enemy blinks.
void BattleFieldController::addDamageTemplate(KUView* view) {
    auto animator = KFRef<KUAnimator>::adopt(newAnimator());
    const char* names[] = {"enemyDamage", "enemyDamage2", "enemyDamage3", "enemyDamage4", "enemyDamage5"};
    const float delays[] = {0, 0.025f, 0.025f, 0.025f, 0.1f};
    for (u32 i = 0; i < 5; i++) {
        addStep(animator, names[i], delays[i], i < 4 ? names[i + 1] : nullptr);
    }
    // Turns the enemy back at once if an attack has left it mirrored.
    animator->setTransform("enemyDamage", view, KFMatrix());
    // Even steps hide and odd ones show: hidden at 0, shown at 0.025, hidden at 0.05, shown at
    // 0.075 s. The fifth state sets no alpha, so the enemy stays visible until the chain ends at
    // 0.175 s.
    for (u32 i = 0; i < 4; i++) {
        animator->setAlpha(names[i], view, i % 2 ? 1 : 0);
    }
    animator->setTransform("enemyDamage5", view, KFMatrix());
    mDamageAnimators.addObject(animator);
}

// Tinted and faded in 16-bit graphics; blinked away in 8-bit.
void BattleFieldController::addDefeatTemplate(KUView* view) {
    auto animator = KFRef<KUAnimator>::adopt(newAnimator());
    // Both forms begin with the state "enemyDefeat", the name playDefeat asks for, and both end at
    // alpha 0, as layoutEnemies draws a dead enemy.
    if (m16BitEnabled) {
        addStep(animator, "enemyDefeat", 0, "enemyDefeat2");
        animator->setForegroundColor("enemyDefeat", view, 0.75f, 0, 1.0f, 0.8f);
        addStep(animator, "enemyDefeat2", 0, nullptr);
        // Replaces the zero duration from addStep, so the alpha runs down over a second instead of
        // jumping to 0.
        animator->setDuration("enemyDefeat2", 1.0f);
        animator->setAlpha("enemyDefeat2", view, 0);
    } else {
        const char* names[] = {"enemyDefeat", "enemyDefeat2", "enemyDefeat3", "enemyDefeat4", "enemyDefeat5"};
        // The long last delay holds the enemy visible from 0.075 to 0.825 s before the fifth state
        // hides it for good.
        const float delays[] = {0, 0.025f, 0.025f, 0.025f, 0.75f};
        for (u32 i = 0; i < 5; i++) {
            addStep(animator, names[i], delays[i], i < 4 ? names[i + 1] : nullptr);
            animator->setAlpha(names[i], view, i % 2 ? 1 : 0);
        }
    }
    mDefeatAnimators.addObject(animator);
}

// KFNotFound for anything that is not one of the enemies laid out: the templates and the
// enemy view's subviews are indexed by the roster's enemy list.
u32 BattleFieldController::enemyIndex(Combatant* combatant) const {
    if (!mEnemyView || !mBattle || !mBattle->combatants() || !combatant) {
        return KFNotFound;
    }
    u32 index = mBattle->combatants()->enemies().indexOfObject(combatant);
    // The range check also covers a view that has been emptied or not yet laid out: the roster
    // still knows the enemy, but there is no subview to act on.
    return index < mEnemyView->subviews().count() ? index : KFNotFound;
}

void BattleFieldController::playFromList(const KFArray& templates, const char* stateName, Combatant* enemy) {
    u32 index = enemyIndex(enemy);
    if (index != KFNotFound && index < templates.count()) {
        playAnimation(stateName, static_cast<KUAnimator*>(templates.objectAtIndex(index)), enemy);
    }
}

void BattleFieldController::playAttack(Combatant* enemy) {
    playFromList(mAttackAnimators, "enemyAttack", enemy);
}

void BattleFieldController::playDamage(Combatant* enemy) {
    playFromList(mDamageAnimators, "enemyDamage", enemy);
}

void BattleFieldController::playDefeat(Combatant* enemy) {
    playFromList(mDefeatAnimators, "enemyDefeat", enemy);
}

void BattleFieldController::playEffect(const KFString& effectName, Combatant*, Combatant* target) {
    u32 index = enemyIndex(target);
    if (index == KFNotFound) {
        return;
    }
    // The effect goes into the enemy's own view, not into the row: another subview of mEnemyView
    // would upset the indices that enemyIndex relies on.
    KUView* enemyView = static_cast<KUView*>(mEnemyView->subviews().objectAtIndex(index));
    auto effect = KFRef<KUImageView>::adopt(new KUImageView(0, 0, kEffectWidth, kEffectHeight));
    effect->setBackgroundColor(0, 0, 0, 0);
    effect->setImage(KGTexture::textureNamed(effectName));
    effect->setAnchor(0.5f, 0.5f);
    effect->setAnimationCellSize(kEffectWidth, kEffectHeight);
    // Four cells in 0.375 s show each frame for about 0.094 s.
    effect->setAnimationFrames(KFMakeRange(0, 4));
    effect->setAnimationDuration(kEffectDuration);
    effect->setAnimationRepeatCount(0);
    effect->setAnimationDelegate(this);
    effect->setAnimatesWhenHidden(true);
    effect->setOrigin(enemyView->size().width * 0.5f, enemyView->size().height * 0.5f);
    enemyView->addSubview(effect);
}

// From the last to the first, so that a finished animator can leave at once.
void BattleFieldController::update(float dt) {
    // A callback during the step may start a defeat, which appends to this list. Counting down
    // keeps the index valid then, and the newcomer is first stepped on the next update.
    for (u32 i = mRunningAnimators.count(); i > 0; i--) {
        KUAnimator* animator = static_cast<KUAnimator*>(mRunningAnimators.objectAtIndex(i - 1));
        animator->update(dt);
        if (!animator->isAnimating()) {
            mRunningAnimators.removeObjectAtIndex(i - 1);
        }
    }
}

// A damaged enemy without hit points left falls once its blink is over.
void BattleFieldController::animatorDidFinishState(KUAnimator*, const KFString& stateName, bool,
                                                   KFObject* userInfo) {
    Combatant* enemy = static_cast<Combatant*>(userInfo);
    // The prefix admits each state of the blink, "enemyDamage" to "enemyDamage5", but no
    // "enemyDefeat" state, so a defeat that ends does not start another.
    if (enemy && hasPrefix(stateName, "enemyDamage") && enemy->hitPoints() <= 0) {
        playDefeat(enemy);
    }
}

void BattleFieldController::imageViewAnimationDidFinish(KUImageView* imageView) {
    // playEffect kept no reference, so the superview's may be the last one; the image view must
    // not be used after this.
    imageView->removeFromSuperview();
}

void BattleFieldController::removeEnemyViews() {
    if (mEnemyView) {
        // The templates stay, but with no subviews left enemyIndex returns KFNotFound and the play
        // calls do nothing until the next layout.
        mEnemyView->removeAllSubviews();
    }
}

void BattleFieldController::battleCombatantsDidChange(BattleCombatants* combatants) {
    if (mEnemyView) {
        layoutEnemies(combatants);
    }
}

void BattleFieldController::set16BitEnabled(bool enabled) {
    // Read only while defeat templates are built: those already made keep their form until the
    // next layout.
    m16BitEnabled = enabled;
}

bool BattleFieldController::is16BitEnabled() const {
    return m16BitEnabled;
}

KFString BattleFieldController::className() const {
    return KFString("BattleFieldController");
}

BattleFieldController::~BattleFieldController() {}
