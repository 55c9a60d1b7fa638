#pragma once
// KUViewTextureHold: keeps the pictures a view tree shows loaded until released. A screen made
// ahead of its showing (the title makes the continue screen's views when it loads) loads its
// pictures as its views are made; the texture budget unloads what stands undrawn for a second,
// so without a hold the screen's first frame reads, decodes and uploads its large pictures
// again. The views may change or go meanwhile, the held textures stay; which textures are held,
// and how, is KGTextureHold's.
#include "graphics/KGTextureHold.h"

class KUView;

class KUViewTextureHold : public KGTextureHold {
public:
    // Holds the pictures of the view and every view below it (each once), loaded or not: one
    // the budget unloaded before is left to its next draw, and held from then on.
    explicit KUViewTextureHold(KUView* root);
    KUViewTextureHold(const KUViewTextureHold&) = delete;
    KUViewTextureHold& operator=(const KUViewTextureHold&) = delete;

    KFString className() const override;

    ~KUViewTextureHold() override;

private:
    void holdPicturesOf(KUView* view);
};
