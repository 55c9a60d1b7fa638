#include "game/menus/DuplicateView.h"

#include "render/KCDrawingFunctions.h"

DuplicateView::DuplicateView(KUView* source) : mSource(source), mFollowsSourceFrame(false), mDrawing(false) {
    setBackgroundColor(0, 0, 0, 0);
}

void DuplicateView::setFollowsSourceFrame(bool follows) {
    mFollowsSourceFrame = follows;
}

void DuplicateView::followSource() {
    if (!mFollowsSourceFrame || !mSource || !superview() || !mSource->superview()) {
        return;
    }
    KFRect rect = superview()->convertRectFromView(mSource->frame(), mSource->superview());
    setAnchor(0, 0);
    setOrigin(rect.origin.x, rect.origin.y);
    setSize(rect.size.width, rect.size.height);
}

void DuplicateView::draw() {
    if (mDrawing) {
        return;
    }
    followSource();
    KUView::draw();
}

// The source is drawn here instead of the duplicate's own subviews, at the duplicate's origin
// and stretched to its size (a source under a scaled superview appears as large as it would
// there), then put back exactly as it was: its animations and its own superview never see the
// swap.
bool DuplicateView::drawsSubviewsAsPlaced() const {
    return false;
}

void DuplicateView::drawSubviews() {
    if (!mSource || mDrawing) {
        return;
    }
    KFSize own = size();
    KFSize theirs = mSource->size();
    bool scaled = theirs.width > 0 && theirs.height > 0 && (own.width != theirs.width || own.height != theirs.height);
    if (scaled) {
        pushWorldMatrix();
        multiplyWorldMatrix(matrixWithScale(own.width / theirs.width, own.height / theirs.height, 1).elements());
    }
    KFPoint anchor = mSource->anchor();
    KFPoint origin = mSource->origin();
    bool hidden = mSource->isHidden();
    mSource->setAnchor(0, 0);
    mSource->setOrigin(0, 0);
    mSource->setHidden(false);
    mDrawing = true;
    mSource->draw();
    mDrawing = false;
    mSource->setAnchor(anchor.x, anchor.y);
    mSource->setOrigin(origin.x, origin.y);
    mSource->setHidden(hidden);
    if (scaled) {
        popWorldMatrix();
    }
}

// The source is stepped by its own superview, where it stays.
void DuplicateView::update(float elapsed) {
    KUView::update(elapsed);
}

KFString DuplicateView::className() const {
    return KFString("DuplicateView");
}

DuplicateView::~DuplicateView() {}
