/*
 * Shows another controller's view in a bordered panel beside an anchor, with an arrow pointing at
 * it. Presenting covers the window with a root view, converts the anchor to window coordinates,
 * lays out the panel and fades it in; dismissing fades it out and takes the root away. Layout
 * starts from the content's remembered natural size, picks the first permitted side with room and
 * clamps the panel to the bounds. The presented and dismissing flags keep the popover's hold on
 * itself balanced: one retain on presenting, one release when the dismissal completes.
 */
#include "ui/KUPopoverController.h"

#include <cmath>

#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "ui/KUImageView.h"
#include "ui/KUScreen.h"
#include "ui/KUWindow.h"

namespace {
const float kFadeDuration = 0.2f;
// The backdrop is the screen at 1/16 of its size: stretched back it reads as a blur.
const float kSnapshotScale = 0.0625f;
const float kSnapshotInset = 2.0f;
// The shadow reaches past the panel, further below than above.
const float kShadowOutsetX = 23.0f;
const float kShadowOutsetY = 11.5f;
// Added to the panel's whole width and height. Across, 46 is twice the 23 offset, so both sides
// get 23; down, 11.5 lies above the panel and the other 34.5 below.
const float kShadowGrowth = 46.0f;
// What our border and shadow images are drawn for, given to them when they come without
// stretch insets of their own.
const float kBorderImageInset = 10.0f;
const float kShadowImageInset = 24.0f;
const u32 kFillsSuperview = KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight;

bool hasSize(KGTexture* texture) {
    if (!texture) {
        return false;
    }
    KFSize size = texture->size();
    return size.width > 0 && size.height > 0;
}

bool hasInsets(const KFEdgeInsets& insets) {
    return insets.left != 0 || insets.top != 0 || insets.right != 0 || insets.bottom != 0;
}

void giveInsetsIfNone(KGTexture* texture, float inset) {
    // The insets are set on the texture itself, so one that brings any inset of its own keeps all
    // four as they are.
    if (!hasInsets(texture->resizeRegion())) {
        texture->setResizeRegion(inset, inset, inset, inset);
    }
}

// One axis of the frame: position and extent for the content extent c, the anchor coordinate
// p, the side's sign (1 past the anchor, −1 before it, 0 centred on it) and the arrow's extent.
void placeAxis(float c, float origin, float extent, float inset, float p, float sign, float arrow, float* position,
               float* length) {
    // Content exactly as large as the bounds fills them, and the border is pushed outside: with an
    // extent of 480 and an inset of 10 the panel starts at −10 and keeps its length of 500.
    if (c == extent) {
        *position = -inset;
        return;
    }
    // Larger content is cut to what fits between the insets, and the anchor no longer matters.
    if (c > extent) {
        *position = inset;
        *length = extent - 2 * inset;
        return;
    }
    // The sign decides which part of the panel meets the anchor. For p = 100, a length of 60 and
    // an arrow of 10, sign 1 gives 110, −1 gives 30 and 0 gives 70, where the arrow term drops
    // out.
    float x = p + *length * (0.5f * sign - 0.5f) + arrow * sign;
    x = std::max(x, origin + inset);
    *length = std::min(*length, extent - 2 * inset);
    // The length is cut before this test, so pulling the panel back from the far end cannot push
    // it past the near inset. Content of 470 in an extent of 480 with an inset of 10 has its
    // length of 490 cut to 460 and starts at 10.
    if (x + *length > origin + extent - inset) {
        x = origin + extent - inset - *length;
    }
    *position = x;
}
} // namespace

// The first responder is remembered when the popover is made, not when it is presented; the
// destructor may give the focus back to it.
KUPopoverController::KUPopoverController(KUViewController* contentViewController)
    : mBackgroundView(nullptr), mShadowView(nullptr), mBorderView(nullptr), mArrowView(nullptr),
      mSnapshotView(nullptr), mContentSize(KFMakeSize(0, 0)), mBorderInsets(KFMakeSize(0, 0)),
      mArrowDirection(KUPopoverArrowDirectionNone), mPermittedArrowDirections(KUPopoverArrowDirectionAny),
      mAnchorPoint(KFMakePoint(0, 0)), mAnchorReach(KFMakeSize(0, 0)),
      mPreviousFirstResponder(firstResponder()), mDelegate(nullptr), mPresented(false), mDismissing(false) {
    setAcceptsFirstResponder(false);
    KGTexture* border = KGTexture::textureNamed("KUPopoverBorder.png");
    // Without a usable border image the insets stay zero and the content fills the whole panel.
    if (hasSize(border)) {
        mBorderImage = border;
        giveInsetsIfNone(mBorderImage, kBorderImageInset);
        KFEdgeInsets insets = mBorderImage->resizeRegion();
        // One inset serves both sides of an axis, so the larger is taken: 8 on the left and 12 on
        // the right give 12 on each.
        mBorderInsets = KFMakeSize(std::max(insets.left, insets.right), std::max(insets.top, insets.bottom));
    }
    mArrowDownImage = KGTexture::textureNamed("KUPopoverArrowDown.png");
    mArrowLeftImage = KGTexture::textureNamed("KUPopoverArrowLeft.png");
    mArrowRightImage = KGTexture::textureNamed("KUPopoverArrowRight.png");
    mArrowUpImage = KGTexture::textureNamed("KUPopoverArrowUp.png");

    KUView* root = view();
    // The panel's views are held by the views they are added to.
    auto background = KFRef<KUView>::adopt(new KUView(0, 0, float(renderWidth()), float(renderHeight())));
    mBackgroundView = background;
    // With a content size the shadow and the border follow the panel's size.
    mBackgroundView->setContentSize(float(renderWidth()), float(renderHeight()));
    mBackgroundView->setBackgroundColor(0, 0, 0, 0);
    mBackgroundView->setUserInputEnabled(true);
    root->addSubview(mBackgroundView);
    KFSize panel = mBackgroundView->size();
    KGTexture* shadow = KGTexture::textureNamed("KUPopoverShadow.png");
    if (hasSize(shadow)) {
        giveInsetsIfNone(shadow, kShadowImageInset);
        auto shadowView = KFRef<KUImageView>::adopt(new KUImageView(
            -kShadowOutsetX, -kShadowOutsetY, panel.width + kShadowGrowth, panel.height + kShadowGrowth));
        mShadowView = shadowView;
        mShadowView->setImage(shadow);
        mShadowView->setBackgroundColor(0, 0, 0, 0);
        mShadowView->setAutoresizingMask(kFillsSuperview);
        mBackgroundView->addSubview(mShadowView);
    }
    auto borderView = KFRef<KUImageView>::adopt(new KUImageView(0, 0, panel.width, panel.height));
    mBorderView = borderView;
    mBorderView->setImage(mBorderImage);
    mBorderView->setBackgroundColor(0, 0, 0, 0);
    mBorderView->setAutoresizingMask(kFillsSuperview);
    mBackgroundView->addSubview(mBorderView);
    // Comes last because it adds the content to the panel and lays everything out, which needs the
    // panel, the border insets and the arrow images.
    setContentViewController(contentViewController);
}

KFString KUPopoverController::className() const {
    return "KUPopoverController";
}

void KUPopoverController::loadView() {
    auto root = KFRef<KUView>::adopt(new KUView(0, 0, float(renderWidth()), float(renderHeight())));
    root->setContentSize(float(renderWidth()), float(renderHeight()));
    root->setBackgroundColor(0, 0, 0, 0);
    setView(root);
}

// MARK: Content

void KUPopoverController::setDelegate(KUPopoverControllerDelegate* delegate) {
    mDelegate = delegate;
}

KUViewController* KUPopoverController::contentViewController() const {
    return mContentViewController.get();
}

void KUPopoverController::setContentViewController(KUViewController* controller) {
    if (controller == mContentViewController) {
        return;
    }
    // The old controller is moved into a local reference, so it stays alive until its links back
    // to the popover are cut. Its view is removed only if it still sits in this panel, since it
    // may have been placed elsewhere meanwhile.
    if (KFRef<KUViewController> old = std::move(mContentViewController)) {
        old->setParent(nullptr);
        old->setPopoverController(nullptr);
        if (old->isViewLoaded() && old->view()->superview() == mBackgroundView) {
            old->view()->removeFromSuperview();
        }
    }
    if (!controller) {
        return;
    }
    mContentViewController = controller;
    controller->setParent(this);
    controller->setPopoverController(this);
    KUView* content = controller->view();
    // Must be read before the view is stretched to the panel below: layout resizes the view again
    // and again, and this is the only record of the size it came with.
    mContentSize = content->size();
    KFSize panel = mBackgroundView->size();
    content->setOrigin(0, 0);
    content->setSize(panel.width, panel.height);
    mBackgroundView->addSubview(content);
    // Set after addSubview, so that the controller ends up as the view's parent whatever
    // addSubview sets.
    content->setParent(controller);
    layoutPopover();
}

KFRect KUPopoverController::contentFrame() {
    KFSize size = mContentSize;
    // If either remembered extent is zero, both are taken from the view as it is now, which layout
    // may already have resized.
    if ((size.width == 0 || size.height == 0) && mContentViewController) {
        size = mContentViewController->view()->size();
    }
    return KFMakeRect(mBorderInsets.width, mBorderInsets.height, size.width, size.height);
}

// MARK: Presenting

void KUPopoverController::presentFromView(KUView* view, u32 permittedDirections, bool animated) {
    if (!view) {
        return;
    }
    // The anchor is the view's centre and the reach is half its size, so the arrow can stop at an
    // edge instead of covering the view. A view of 80 by 40 gives the centre (40, 20) and a reach
    // of 40 by 20.
    KFSize size = view->size();
    KFPoint centre = KFMakePoint(size.width * 0.5f, size.height * 0.5f);
    present(centre, view, KFMakeSize(centre.x, centre.y), permittedDirections, animated);
}

void KUPopoverController::presentFromPoint(KFPoint point, KUView* anchorView, u32 permittedDirections,
                                           bool animated) {
    // With no reach, the anchor edge is the point itself in every direction.
    present(point, anchorView, KFMakeSize(0, 0), permittedDirections, animated);
}

void KUPopoverController::present(KFPoint point, KUView* anchorView, KFSize reach, u32 permittedDirections,
                                  bool animated) {
    KUWindow* window = anchorView ? anchorView->window() : nullptr;
    // Presented twice, the popover would hold itself twice and never go.
    if (!window || mPresented) {
        return;
    }
    mPresented = true;
    // A presented popover holds itself until its dismissal completes, whoever made it: the
    // menus and the game let go of theirs as soon as it shows.
    retain();
    // Taken before the popover joins the window, so that it does not show itself.
    KFRef<KGTexture> snapshot;
    if (KUScreen* screen = window->screen()) {
        snapshot.resetAdopting(
            screen->renderToTextureScaled(nullptr, nullptr, nullptr, true, nullptr, kSnapshotScale));
    }
    KUView* root = view();
    KFSize windowSize = window->size();
    root->setOrigin(0, 0);
    root->setSize(windowSize.width, windowSize.height);
    window->addSubview(root);
    root->setParent(this);
    mPermittedArrowDirections = permittedDirections;
    // The root starts at the window's origin and has its size, so window coordinates also serve
    // for placing the panel and the arrow.
    mAnchorPoint = anchorView->convertPointToView(point, window);
    // Converting a second point carries the scale of the views in between into the reach: at
    // double scale a reach of 40 by 20 becomes 80 by 40. The absolute value covers a conversion
    // that turns the corner to the other side of the anchor.
    KFPoint corner = anchorView->convertPointToView(KFMakePoint(point.x + reach.width, point.y + reach.height), window);
    mAnchorReach = KFMakeSize(std::fabs(corner.x - mAnchorPoint.x), std::fabs(corner.y - mAnchorPoint.y));

    layoutPopover();
    root->setAlpha(0);
    if (mContentViewController) {
        mContentViewController->viewWillAppear(animated);
    }
    if (mDelegate) {
        mDelegate->popoverControllerWillAppear(this, animated);
    }
    if (animated) {
        root->animateAlpha(1, kFadeDuration, 0, easingEaseInOut, this);
    } else {
        // Without a fade the did-appear calls are made here; with one they wait for the animator's
        // report. Either way the delegate hears before the content, the reverse of the will-appear
        // order.
        root->setAlpha(1);
        if (mDelegate) {
            mDelegate->popoverControllerDidAppear(this, false);
        }
        if (mContentViewController) {
            mContentViewController->viewDidAppear(false);
        }
    }
    // Needs the panel's final place and size, so it must follow the layout above.
    addSnapshot(snapshot);
}

// The part of the reduced screen that lies under the panel, inset by 2 points.
void KUPopoverController::addSnapshot(KGTexture* snapshot) {
    if (!snapshot) {
        return;
    }
    KFSize panel = mBackgroundView->size();
    KFRect area = KFMakeRect(kSnapshotInset, kSnapshotInset, panel.width - 2 * kSnapshotInset,
                             panel.height - 2 * kSnapshotInset);
    KFRect onScreen = mBackgroundView->convertRectToView(area, nullptr);
    // Held by the panel as its subview.
    auto snapshotView = KFRef<KUImageView>::adopt(
        new KUImageView(area.origin.x, area.origin.y, area.size.width, area.size.height));
    mSnapshotView = snapshotView;
    mSnapshotView->setImage(snapshot);
    // The texture is the reduced screen, so the rectangle is reduced alike. A panel of 200 by 100
    // at (160, 80) has an inset area of 196 by 96 at (162, 82), which reads 12.25 by 6 at (10.125,
    // 5.125).
    mSnapshotView->setImageRect(onScreen.origin.x * kSnapshotScale, onScreen.origin.y * kSnapshotScale,
                                onScreen.size.width * kSnapshotScale, onScreen.size.height * kSnapshotScale);
    mSnapshotView->setBackgroundColor(0, 0, 0, 0);
    mSnapshotView->setUserInputEnabled(false);
    mBackgroundView->insertSubviewAtIndex(mSnapshotView, 0);
}

// MARK: Dismissing

void KUPopoverController::dismiss(bool animated) {
    // A second call during the fade is ignored, so the callbacks and the release happen once per
    // presentation.
    if (!mPresented || mDismissing || !view()->window()) {
        return;
    }
    mDismissing = true;
    if (mContentViewController) {
        mContentViewController->viewWillDisappear(animated);
    }
    if (mDelegate) {
        mDelegate->popoverControllerWillDismiss(this, animated);
    }
    if (animated) {
        view()->animateAlpha(0, kFadeDuration, 0, easingEaseInOut, this);
    } else {
        completeDismissal();
    }
}

void KUPopoverController::completeDismissal() {
    view()->removeFromSuperview();
    // The panel holds the snapshot view and this pointer does not, so it is cleared together with
    // the removal. The next presentation takes a new picture.
    if (mSnapshotView) {
        mSnapshotView->removeFromSuperview();
        mSnapshotView = nullptr;
    }
    // Cleared before the callbacks, so that the delegate may present the popover again from its
    // own: the new hold and the release below then balance.
    mPresented = false;
    mDismissing = false;
    if (mContentViewController) {
        mContentViewController->viewDidDisappear(false);
    }
    if (mDelegate) {
        mDelegate->popoverControllerDidDismiss(this, false);
    }
    // The hold taken when it was presented.
    release();
}

void KUPopoverController::animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                                 KFObject* userInfo) {
    KUViewController::animatorDidFinishState(animator, stateName, finished, userInfo);
    // Only animations that report the root view count here; others have been handed to the base
    // class and end at this point.
    if (!userInfo || userInfo != view()) {
        return;
    }
    // The alpha tells which fade ended, and the flag must agree. A fade-in cut short by a
    // dismissal matches neither case, so it sends no did-appear. Completing the dismissal may
    // destroy the popover, so nothing may use its members afterwards.
    float alpha = view()->alpha();
    if (alpha == 0 && mDismissing) {
        completeDismissal();
    } else if (alpha == 1 && !mDismissing) {
        if (mDelegate) {
            mDelegate->popoverControllerDidAppear(this, false);
        }
        if (mContentViewController) {
            mContentViewController->viewDidAppear(false);
        }
    }
}

void KUPopoverController::touchBegan(KUTouch*) {
    // One tap can call this and touchEnded in turn; the second finds the dismissal under way and
    // does nothing.
    dismiss(true);
}

void KUPopoverController::touchEnded(KUTouch*) {
    dismiss(true);
}

// MARK: Layout

KGTexture* KUPopoverController::arrowImage(u32 direction) const {
    switch (direction) {
    case KUPopoverArrowDirectionUp:
        return mArrowUpImage;
    case KUPopoverArrowDirectionDown:
        return mArrowDownImage;
    case KUPopoverArrowDirectionLeft:
        return mArrowLeftImage;
    case KUPopoverArrowDirectionRight:
        return mArrowRightImage;
    default:
        return nullptr;
    }
}

KFRect KUPopoverController::bounds() const {
    // Asked first whether the view is loaded, so that a question about bounds does not load it.
    // The layout made in the constructor has no window yet and uses the render size.
    KUView* root = isViewLoaded() ? const_cast<KUPopoverController*>(this)->view() : nullptr;
    if (KUWindow* window = root ? root->window() : nullptr) {
        KFSize size = window->size();
        return KFMakeRect(0, 0, size.width, size.height);
    }
    return KFMakeRect(0, 0, float(renderWidth()), float(renderHeight()));
}

KFPoint KUPopoverController::anchorEdge(KFPoint anchor, u32 direction) const {
    // The direction is the way the arrow points, so the panel lies on the opposite side: an up
    // arrow starts at the anchor's lower edge. With y = 100 and a reach of 20, up gives 120 and
    // down gives 80.
    switch (direction) {
    case KUPopoverArrowDirectionUp:
        return KFMakePoint(anchor.x, anchor.y + mAnchorReach.height);
    case KUPopoverArrowDirectionDown:
        return KFMakePoint(anchor.x, anchor.y - mAnchorReach.height);
    case KUPopoverArrowDirectionLeft:
        return KFMakePoint(anchor.x + mAnchorReach.width, anchor.y);
    case KUPopoverArrowDirectionRight:
        return KFMakePoint(anchor.x - mAnchorReach.width, anchor.y);
    default:
        return anchor;
    }
}

KFRect KUPopoverController::popoverFrameInBounds(KFRect r, KFPoint anchor, u32 permitted, u32* arrowDirection) {
    KFRect content = contentFrame();
    float w = content.size.width + 2 * mBorderInsets.width;
    float h = content.size.height + 2 * mBorderInsets.height;
    auto arrowSize = [this](u32 direction) {
        KGTexture* image = arrowImage(direction);
        return image ? image->size() : KFMakeSize(0, 0);
    };
    const u32 order[] = {KUPopoverArrowDirectionUp, KUPopoverArrowDirectionDown, KUPopoverArrowDirectionLeft,
                         KUPopoverArrowDirectionRight};
    u32 chosen = KUPopoverArrowDirectionNone;
    for (u32 direction : order) {
        KFSize arrow = arrowSize(direction);
        KFPoint p = anchorEdge(anchor, direction);
        // Room is tested only along the arrow's axis; the other axis is left to the clamping in
        // placeAxis. With p.y = 120, a panel height of 120 and an arrow of 12, up needs 252 to be
        // less than the lower bound.
        bool room = (direction == KUPopoverArrowDirectionUp && p.y + h + arrow.height < r.origin.y + r.size.height) ||
                    (direction == KUPopoverArrowDirectionDown && p.y - (h + arrow.height) > r.origin.y) ||
                    (direction == KUPopoverArrowDirectionLeft && p.x + w + arrow.width < r.origin.x + r.size.width) ||
                    (direction == KUPopoverArrowDirectionRight && p.x - (w + arrow.width) > r.origin.x);
        // The first fitting side in the order above wins. If none fits, the direction stays none
        // and the panel is centred on the anchor without an arrow.
        if ((permitted & direction) && room) {
            chosen = direction;
            break;
        }
    }
    float v = chosen == KUPopoverArrowDirectionUp ? 1.0f : chosen == KUPopoverArrowDirectionDown ? -1.0f : 0.0f;
    float hs = chosen == KUPopoverArrowDirectionLeft ? 1.0f : chosen == KUPopoverArrowDirectionRight ? -1.0f : 0.0f;
    KFSize arrow = arrowSize(chosen);
    KFPoint p = anchorEdge(anchor, chosen);
    float x = 0, y = 0;
    // The content's extent goes in beside the full panel size, border included, in w and h, which
    // come back shortened if the panel had to be cut.
    placeAxis(content.size.width, r.origin.x, r.size.width, mBorderInsets.width, p.x, hs, arrow.width, &x, &w);
    placeAxis(content.size.height, r.origin.y, r.size.height, mBorderInsets.height, p.y, v, arrow.height, &y, &h);
    if (arrowDirection) {
        *arrowDirection = chosen;
    }
    // std::round takes halves away from zero.
    return KFMakeRect(std::round(x), std::round(y), std::round(w), std::round(h));
}

void KUPopoverController::layoutPopover() {
    KFRect frame = popoverFrameInBounds(bounds(), mAnchorPoint, mPermittedArrowDirections, &mArrowDirection);
    // The arrow view is made anew at each layout, as its image, size and place all depend on the
    // chosen side.
    if (mArrowView) {
        mArrowView->removeFromSuperview();
        mArrowView = nullptr;
    }
    if (KGTexture* image = arrowImage(mArrowDirection)) {
        KFSize size = image->size();
        KFPoint p = anchorEdge(mAnchorPoint, mArrowDirection);
        // The arrow's tip sits on the anchor edge, centred across it: an up arrow of 24 by 12 at
        // (100, 120) starts at (88, 120). It stays there even when clamping slides the panel
        // sideways.
        KFPoint origin = mArrowDirection == KUPopoverArrowDirectionUp     ? KFMakePoint(p.x - size.width / 2, p.y)
                         : mArrowDirection == KUPopoverArrowDirectionDown ? KFMakePoint(p.x - size.width / 2, p.y - size.height)
                         : mArrowDirection == KUPopoverArrowDirectionLeft ? KFMakePoint(p.x, p.y - size.height / 2)
                                                                          : KFMakePoint(p.x - size.width, p.y - size.height / 2);
        auto arrowView =
            KFRef<KUImageView>::adopt(new KUImageView(origin.x, origin.y, size.width, size.height));
        mArrowView = arrowView;
        mArrowView->setImage(image);
        mArrowView->setBackgroundColor(0, 0, 0, 0);
        view()->addSubview(mArrowView);
    }
    mBackgroundView->setOrigin(frame.origin.x, frame.origin.y);
    mBackgroundView->setSize(frame.size.width, frame.size.height);
    if (mContentViewController) {
        KUView* content = mContentViewController->view();
        content->setOrigin(mBorderInsets.width, mBorderInsets.height);
        // A panel that was cut shrinks the content view with it, but not the remembered size, so a
        // later layout with more room can grow it back.
        content->setSize(frame.size.width - 2 * mBorderInsets.width, frame.size.height - 2 * mBorderInsets.height);
    }
}

// MARK: The frame's work

void KUPopoverController::update(float elapsed) {
    KUViewController::update(elapsed);
    if (mContentViewController) {
        mContentViewController->update(elapsed);
    }
}

// MARK: Destruction

KUPopoverController::~KUPopoverController() {
    if (mPreviousFirstResponder) {
        KUResponder* current = firstResponder();
        // Focus is handed back only if it is still inside the popover or its content; if it has
        // moved elsewhere it stays there. This must come before the content is detached, as the
        // content controller is asked too.
        bool holds = current && (containsFirstResponder() ||
                                 (mContentViewController && mContentViewController->containsFirstResponder()));
        if (holds) {
            makeFirstResponder(mPreviousFirstResponder);
        }
    }
    // Clears the content controller's parent and popover links, which would otherwise dangle if it
    // outlives the popover.
    setContentViewController(nullptr);
}
