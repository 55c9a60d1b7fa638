/*
 * Walks the view tree once, at construction, and passes each view's images and mask to the
 * inherited hold(); pictures given to the tree later are not picked up.
 */
#include "ui/KUViewTextureHold.h"

#include "graphics/KGTexture.h"
#include "ui/KUView.h"

KUViewTextureHold::KUViewTextureHold(KUView* root) {
    if (root) {
        holdPicturesOf(root);
    }
}

void KUViewTextureHold::holdPicturesOf(KUView* view) {
    KFArray* images = view->images();
    // The array is null until a view needs one.
    for (u32 i = 0; images && i < images->count(); i++) {
        hold(static_cast<KGTexture*>(images->objectAtIndex(i)));
    }
    hold(view->maskImage());
    const KFArray& subviews = view->subviews();
    for (u32 i = 0; i < subviews.count(); i++) {
        holdPicturesOf(static_cast<KUView*>(subviews.objectAtIndex(i)));
    }
}

KFString KUViewTextureHold::className() const {
    return "KUViewTextureHold";
}

KUViewTextureHold::~KUViewTextureHold() {}
