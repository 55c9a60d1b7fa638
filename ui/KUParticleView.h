#pragma once
// KUParticleView: particle effects inside the view tree, so that they move, scale and clip with
// the views around them. Each view owns a small particle manager of its own, steps it in its
// update and draws it in its own draw pass, in the view's coordinates. It can keep its effects'
// emitters at its centre and can leave its superview once nothing is alive any more (sprite
// frames start such views and forget them).
#include "ui/KUView.h"

class KFSet;
class KGParticleEffect;
class KGParticleManager;

class KUParticleView : public KUView {
public:
    KUParticleView();
    // Restored from the archive when it is not null (the interface-file loader).
    explicit KUParticleView(KFDictionary* dictionary);
    KUParticleView(const KUParticleView&) = delete;
    KUParticleView& operator=(const KUParticleView&) = delete;

    // Reads "particleEffects": file names, or effect dictionaries as this view writes them.
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;
    // The view's own image (if any), then its particles.
    void drawImagesWithColor(const KFColor& color) override;
    void update(float elapsed) override;

    virtual KGParticleManager* particleManager() const;

    void setRemovesWhenFinished(bool removes) { mRemovesWhenFinished = removes; }
    void setEffectsFollowView(bool follows) { mEffectsFollowView = follows; }
    void addParticleEffect(KGParticleEffect* effect);
    void removeAllParticleEffects();
    KFSet* particleEffects() const { return mParticleEffects.get(); }

    ~KUParticleView() override;

    // The pool of every particle view's own manager.
    static const u32 particleCapacity = 128;

private:
    void initializeParticleView();
    bool isEffectAlive(KGParticleEffect* effect) const;

    KFRef<KFSet> mParticleEffects;
    KFRef<KGParticleManager> mParticleManager;
    bool mRemovesWhenFinished;
    bool mEffectsFollowView;
};
