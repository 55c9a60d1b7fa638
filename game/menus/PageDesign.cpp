#include "game/menus/PageDesign.h"

#include <cmath>

#include "ui/KUView.h"

namespace {
// The height the pages are drawn for.
const float kDesignHeight = 160.0f;

// Whole logical pixels: half a pixel off would blur the pixel font across the picture.
float designOffset(float room, float design) {
    return std::floor(std::fmax(0.0f, (room - design) * 0.5f));
}
} // namespace

void layOutPageDesign(KUView* page) {
    if (!page) {
        return;
    }
    page->setClipsToBounds(true);
    KUView* design = page->viewWithObjectID("designView");
    if (!design || design->superview() != page) {
        return;
    }
    KFSize room = page->contentSize();
    KFRect frame = design->frame();
    // In a shorter page the design folds to the page's height, so that nothing lies below it:
    // its lists shrink and what stands under them (the description line, Back) moves up, each
    // as its autoresizing mask says.
    float height = std::fmin(room.height, kDesignHeight);
    if (frame.size.height != height) {
        design->setSize(frame.size.width, height);
        frame = design->frame();
    }
    float x = designOffset(room.width, frame.size.width);
    float y = designOffset(room.height, frame.size.height);
    if (frame.origin.x != x || frame.origin.y != y) {
        KFPoint anchor = design->anchor();
        design->setOrigin(x + anchor.x * frame.size.width, y + anchor.y * frame.size.height);
    }
}
