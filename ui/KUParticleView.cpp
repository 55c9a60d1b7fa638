/*
 * Ties a set of particle effects to a view: the set records what the view was given, while the
 * view's own manager steps and draws them. An effect joins both together, but the manager drops it
 * once it dies and the set keeps it, so comparing the two tells which effects still run. An update
 * moves the living emitters, steps the manager and may then take the view off its superview.
 * Saving and restoring work from the set.
 */
#include "ui/KUParticleView.h"

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFSet.h"
#include "graphics/KGParticleEffect.h"
#include "graphics/KGParticleManager.h"

KUParticleView::KUParticleView() : KUView() {
    initializeParticleView();
}

KUParticleView::KUParticleView(KFDictionary* dictionary) : KUView() {
    initializeParticleView();
    if (dictionary) {
        restoreState(dictionary);
    }
}

// Runs first in both constructors, because restoring adds effects to the set and the manager and
// so needs both to exist.
void KUParticleView::initializeParticleView() {
    mParticleEffects = KFRef<KFSet>::adopt(new KFSet(4));
    mParticleManager = KFRef<KGParticleManager>::adopt(new KGParticleManager(particleCapacity));
    mRemovesWhenFinished = false;
    mEffectsFollowView = true;
    setBackgroundColor(0, 0, 0, 0);
}

KUParticleView::~KUParticleView() {
    removeAllParticleEffects();
}

KFString KUParticleView::className() const {
    return "KUParticleView";
}

KGParticleManager* KUParticleView::particleManager() const {
    return mParticleManager;
}

void KUParticleView::addParticleEffect(KGParticleEffect* effect) {
    // An effect that has died is still in the set, so adding it again does nothing until the set
    // is cleared.
    if (!effect || mParticleEffects->containsObject(effect)) {
        return;
    }
    mParticleEffects->addObject(effect);
    mParticleManager->addEffect(effect);
    setNeedsLayout();
}

void KUParticleView::removeAllParticleEffects() {
    // The effects must leave the manager too, or it would go on stepping and drawing them after
    // the set forgot them.
    KFArray effects = mParticleEffects->allObjects();
    for (u32 i = 0; i < effects.count(); i++) {
        mParticleManager->removeEffect(static_cast<KGParticleEffect*>(effects.objectAtIndex(i)));
    }
    mParticleEffects->removeAllObjects();
}

// The manager drops an effect once its update finds it dead; until then it is alive.
bool KUParticleView::isEffectAlive(KGParticleEffect* effect) const {
    return mParticleManager->effects() && mParticleManager->effects()->containsObject(effect);
}

void KUParticleView::update(float elapsed) {
    // A finished view may take itself off the screen.
    KFRef<KUParticleView> hold(this);
    KUView::update(elapsed);
    KFSize own = size();
    // Walked in place: a copy of the set would allocate on every frame, and nothing below
    // changes it.
    bool anyAlive = false;
    for (KFObject* member = mParticleEffects->enumerationFirstObject(); member;
         member = mParticleEffects->enumerationNextObject()) {
        KGParticleEffect* effect = static_cast<KGParticleEffect*>(member);
        if (!isEffectAlive(effect)) {
            continue;
        }
        if (mEffectsFollowView) {
            effect->setPosition(KFVector3{own.width * 0.5f, own.height * 0.5f, 0.0f});
        }
        anyAlive = true;
    }
    mParticleManager->update(elapsed);
    // anyAlive was read before the manager's step, so an effect that dies in this step still
    // counts, and the view leaves on the next update at the earliest.
    if (!anyAlive && !mParticleManager->isActive() && mRemovesWhenFinished && superview()) {
        removeFromSuperview();
    }
}

void KUParticleView::drawImagesWithColor(const KFColor& color) {
    KUView::drawImagesWithColor(color);
    mParticleManager->draw();
}

void KUParticleView::restoreState(KFDictionary* state) {
    KUView::restoreState(state);
    if (!state) {
        return;
    }
    KFObject* list = state->objectForKey("particleEffects");
    if (!list || list->objectType() != KFObjectTypeArray) {
        return;
    }
    // Reached only with an array in hand: a state without one leaves the present effects alone,
    // while an empty array clears them.
    removeAllParticleEffects();
    KFArray* entries = static_cast<KFArray*>(list);
    for (u32 i = 0; i < entries->count(); i++) {
        KFObject* entry = entries->objectAtIndex(i);
        KFRef<KGParticleEffect> effect;
        if (entry->objectType() == KFObjectTypeString) {
            effect.resetAdopting(new KGParticleEffect(*static_cast<KFString*>(entry)));
        } else if (entry->objectType() == KFObjectTypeDictionary) {
            // The form this view writes, so that a written view reads back.
            effect.resetAdopting(new KGParticleEffect(static_cast<KFDictionary*>(entry)));
        }
        if (effect) {
            addParticleEffect(effect);
        }
    }
}

KFDictionary KUParticleView::stateDictionary() const {
    KFDictionary state = KUView::stateDictionary();
    auto effects = KFRef<KFArray>::adopt(new KFArray());
    // Taken from the set, not from the manager, so effects that have already died are written as
    // well.
    KFArray members = mParticleEffects->allObjects();
    for (u32 i = 0; i < members.count(); i++) {
        effects->addObject(
            KFRef<KFDictionary>::adopt(new KFDictionary(members.objectAtIndex(i)->stateDictionary())));
    }
    state.setObjectForKey(effects, KFString("particleEffects"));
    return state;
}
