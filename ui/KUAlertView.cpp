#include "ui/KUAlertView.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "ui/KUAlertViewDelegate.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUKeyHolding.h"
#include "ui/KULabel.h"
#include "ui/KUMatrixView.h"
#include "ui/KUModalFocus.h"
#include "ui/KUTextField.h"
#include "ui/KUViewController.h"
#include "ui/KUWindow.h"

namespace {

// The part of a window its views fill: a window that scales a logical picture up shows only
// that picture, so an alert sized to the whole window would sit off-centre and run off it.
KFSize shownArea(KUWindow* window) {
    window->updateScaleIfNeeded();
    KFSize logical = window->logicalSize();
    KFSize picture = window->logicalContentSize();
    if (logical.width > 0 && logical.height > 0 && picture.width > 0 && picture.height > 0) {
        return picture;
    }
    return window->size();
}

const float kButtonHeight = 44.0f;
// The texts of a box too tall for its area shrink to no less than this, in at most so many steps.
const float kSmallestTextSize = 8.0f;
const u32 kTextStepsDown = 8;
const float kFadeSeconds = 0.5f;
// The box rises into place from this far below the centre while it fades in.
const float kRiseDistance = 20.0f;
const float kAlertUnlimitedHeight = 2147483648.0f;
const char* const kAlphaState = "_KUView_alpha";

// The look's file as the resources give it now. Resources mounted later (the game's bundle,
// after a file error at start-up made the first alert) hold it where they did not before: it
// is read then. A file is read once for each place it is found in, and a look once read serves
// on while the resources hold none. A missing file is not opened, so looking for it reports no
// file error (which would itself make an alert).
KFDictionary* alertInterface() {
    static KFString* readPath = nullptr;
    // Kept for the process, never torn down at exit behind the views that may still use it.
    static KFRef<KFDictionary>* interface = new KFRef<KFDictionary>();
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFString path = environment->pathForResource("KUAlertView.kinterface");
    if (path.isNull() || (readPath && readPath->isEqualToString(path)) || !environment->fileExists(path, nullptr)) {
        return *interface;
    }
    if (!readPath) {
        readPath = new KFString();
    }
    *readPath = path;
    if (KFDictionary* read = dictionaryWithPropertyListFile(path, true)) {
        interface->resetAdopting(read);
    }
    return *interface;
}

KFDictionary* alertViewState() {
    KFDictionary* interface = alertInterface();
    KFObject* viewState = interface ? interface->objectForKey("view") : nullptr;
    return viewState && viewState->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(viewState)
                                                                          : nullptr;
}

// The alert's images are drawn for stretch insets of 8.
KGTexture* stretchableImage(const char* name) {
    KGTexture* texture = KGTexture::textureNamed(name);
    if (texture) {
        texture->setResizeRegion(8, 8, 8, 8);
    }
    return texture;
}
} // namespace

KUAlertView::KUAlertView(const KFString& title, const KFString& message, KUAlertViewDelegate* delegate,
                         const KFString& cancelButtonTitle, const KFString& otherButtonTitle,
                         bool showsTextField) {
    build(title, message, delegate, cancelButtonTitle, showsTextField);
    if (!otherButtonTitle.isNull() && otherButtonTitle.length() > 0) {
        auto titles = KFRef<KFArray>::adopt(new KFArray());
        titles->addObject(KFRef<KFString>::adopt(new KFString(otherButtonTitle)));
        setOtherButtonTitles(titles);
    }
}

KUAlertView::KUAlertView(const KFString& title, const KFString& message, KUAlertViewDelegate* delegate,
                         const KFString& cancelButtonTitle, KFArray* otherButtonTitles, bool showsTextField) {
    build(title, message, delegate, cancelButtonTitle, showsTextField);
    if (otherButtonTitles) {
        setOtherButtonTitles(otherButtonTitles);
    }
}

void KUAlertView::build(const KFString& title, const KFString& message, KUAlertViewDelegate* delegate,
                        const KFString& cancelButtonTitle, bool showsTextField) {
    mContentView = nullptr;
    mBackgroundView = nullptr;
    mBackgroundImageView = nullptr;
    mTitleLabel = nullptr;
    mMessageLabel = nullptr;
    mExtraView = nullptr;
    mTextField = nullptr;
    mButtonMatrix = nullptr;
    mShowsTextField = showsTextField;
    mContentSize = KFMakeSize(0, 0);
    mButtonFont = nullptr;
    mHighlightedTitleColor = KFMakeColor(1, 1, 1, 1);
    mNormalTitleColor = KFMakeColor(1, 1, 1, 1);
    mSelectedTitleColor = KFMakeColor(0.976f, 0.686f, 0.078f, 1);
    mHorizontalMargin = 8;
    mTopMargin = 8;
    mButtonSpacing = 8;
    mVerticalSpacing = 8;
    mDelegate = nullptr;
    mDismissed = false;
    mButtonIndex = -1;
    mLookState = alertViewState();
    if (mLookState) {
        restoreState(mLookState);
    }
    // Built in code: the alert itself is the dimming layer over the whole window.
    if (subviews().count() == 0) {
        setAutoresizingMask(KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight);
        setBackgroundColor(0, 0, 0, 0.25f);
    }
    findOrMakeParts();
    // An alert must be read whatever files are damaged, the one it tells of among them: a
    // label whose font did not load takes one that did.
    for (KULabel* label : {mTitleLabel, mMessageLabel}) {
        if (label->font() && !label->font()->canDraw()) {
            label->setFont(KGFont::fontThatCanDraw(label->font()));
        }
    }
    mButtonMatrix->setNumberOfColumns(1);
    mButtonMatrix->setNumberOfRows(1);
    mButtonMatrix->setCellClassName("KUButton");
    if (KUWindow* mainWindow = windowForScreen(nullptr)) {
        setSize(mainWindow->size().width, mainWindow->size().height);
    }
    setUserInputEnabled(false);
    mTitleLabel->setText(title);
    setMessage(message);
    mDelegate = delegate;
    mCancelButtonTitle = cancelButtonTitle.isNull() ? KFString("") : cancelButtonTitle;
    rebuildButtons();
}

KFString KUAlertView::className() const {
    return "KUAlertView";
}

// The parts. A view of the file with the right objectID but of another class does not count:
// the part is made in code beside it.

template <typename View> View* KUAlertView::findPart(const char* objectID) {
    View* found = dynamic_cast<View*>(viewWithObjectID(objectID));
    return found == static_cast<KUView*>(this) ? nullptr : found;
}

void KUAlertView::findOrMakeParts() {
    mContentView = findPart<KUView>("contentView");
    if (mContentView) {
        mContentSize = mContentView->size();
    } else {
        // Held by the alert as its subview from here on.
        auto made = KFRef<KUView>::adopt(new KUView());
        mContentView = made;
        mContentView->setName("contentView");
        mContentView->setBackgroundColor(0, 0, 0, 1);
        mContentView->setAnchor(0.5f, 0.5f);
        addSubview(mContentView);
    }
    findOrMakeBackground();
    mTitleLabel = findOrMakeLabel("titleLabel", "Helvetica-Bold", 16);
    mMessageLabel = findOrMakeLabel("messageLabel", "Helvetica", 14);
    mExtraView = findPart<KUView>("extraView");
    if (!mExtraView) {
        mExtraView = addPart(KFRef<KUView>::adopt(new KUView()));
    }
    mTextField = findPart<KUTextField>("inputTextField");
    if (!mTextField) {
        mTextField = addPart(KFRef<KUTextField>::adopt(new KUTextField()));
    }
    mButtonMatrix = findPart<KUMatrixView>("buttonMatrixView");
    if (!mButtonMatrix) {
        mButtonMatrix = addPart(KFRef<KUMatrixView>::adopt(new KUMatrixView()));
    }
    KUView* parts[] = {mBackgroundView, mBackgroundImageView, mTitleLabel,  mMessageLabel,
                       mExtraView,      mTextField,           mButtonMatrix};
    for (KUView* part : parts) {
        if (part) {
            part->setAutoresizingMask(0);
        }
    }
    if (mBackgroundImageView && mBackgroundImageView != mBackgroundView) {
        mBackgroundImageView->setAutoresizingMask(KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight);
    }
}

void KUAlertView::findOrMakeBackground() {
    mBackgroundView = findPart<KUView>("backgroundView");
    mBackgroundImageView = findPart<KUImageView>("backgroundImageView");
    if (mBackgroundView || mBackgroundImageView) {
        if (!mBackgroundView) {
            mBackgroundView = mBackgroundImageView;
        }
        return;
    }
    // Sized after construction, so that its content size is set and the image inside follows
    // its later sizes.
    auto background = KFRef<KUView>::adopt(new KUView());
    background->setSize(320, 320);
    background->setBackgroundColor(0, 0, 0, 0);
    mBackgroundView = addPart(background);
    auto image = KFRef<KUImageView>::adopt(new KUImageView(0, 0, 320, 320));
    image->setImage(stretchableImage("KUAlertViewBackground.png"));
    mBackgroundView->addSubview(image);
    mBackgroundImageView = image;
}

// A part made in code is held by the content box; the alert knows it by address.
template <typename View> View* KUAlertView::addPart(const KFRef<View>& part) {
    mContentView->addSubview(part);
    return part;
}

KULabel* KUAlertView::findOrMakeLabel(const char* objectID, const char* fontName, float fontSize) {
    if (KULabel* found = findPart<KULabel>(objectID)) {
        return found;
    }
    auto label = KFRef<KULabel>::adopt(new KULabel());
    label->setFont(KGFont::fontNamed(fontName, fontSize));
    label->setTextColor(1, 1, 1, 1);
    label->setTextAlignment(0x11);
    label->setShadowColor(0, 0, 0, 0.5f);
    label->setShadowOffset(0, 1);
    return addPart(label);
}

// Buttons.

int KUAlertView::buttonCount() const {
    return int(mOtherButtonTitles.count()) + (hasCancelButton() ? 1 : 0);
}

KUButton* KUAlertView::buttonAtIndex(int index) {
    if (index < 0 || index >= buttonCount()) {
        return nullptr;
    }
    return dynamic_cast<KUButton*>(mButtonMatrix->cellAtIndex(u32(index)));
}

void KUAlertView::rebuildButtons() {
    int total = buttonCount();
    mButtonMatrix->setNumberOfColumns(total);
    mButtonMatrix->setNumberOfRows(total > 0 ? 1 : 0);
    mButtonMatrix->setCellSpacing(8, 8);
    KGFont* font = mButtonFont ? mButtonFont : mMessageLabel->font();
    int others = hasCancelButton() ? 1 : 0;
    for (int i = 0; i < total; i++) {
        KUButton* button = buttonAtIndex(i);
        if (!button) {
            continue;
        }
        bool isCancel = i < others;
        const KFString& title =
            isCancel ? mCancelButtonTitle
                     : *static_cast<KFString*>(mOtherButtonTitles.objectAtIndex(u32(i - others)));
        styleButton(button, title, i, isCancel, font);
        button->setHidden(false);
    }
    // The matrix keeps the cells of a longer row it once had: they must not show.
    for (u32 i = u32(total); KUView* stale = mButtonMatrix->cellAtIndex(i); i++) {
        stale->setHidden(true);
    }
}

// The cancel button shows its own image when selected; the others show the highlighted one.
void KUAlertView::styleButton(KUButton* button, const KFString& title, int index, bool isCancel,
                              KGFont* font) {
    KGTexture* normal = stretchableImage("KUAlertViewButtonNormal.png");
    KGTexture* highlighted = stretchableImage("KUAlertViewButtonHighlighted.png");
    KGTexture* selected = isCancel ? stretchableImage("KUAlertViewButtonSelected.png") : highlighted;
    button->setTitle(title, KUControlStateNormal);
    button->setBackgroundImage(normal, KUControlStateNormal);
    button->setBackgroundImage(highlighted, KUControlStateHighlighted);
    button->setBackgroundImage(selected, KUControlStateSelected);
    button->setTitleFont(font, KUControlStateNormal);
    button->setTitleColor(mNormalTitleColor, KUControlStateNormal);
    button->setTitleColor(mHighlightedTitleColor, KUControlStateHighlighted);
    button->setTitleColor(mSelectedTitleColor, KUControlStateSelected);
    button->setShadowColor(KFMakeColor(0, 0, 0, 0.5f), KUControlStateNormal);
    button->setShadowOffset(KFMakeSize(0, 1), KUControlStateNormal);
    button->setTag(index);
}

void KUAlertView::setMessage(const KFString& message) {
    mMessageLabel->setText(message);
    KFSize current = mMessageLabel->size();
    KFSize fits = mMessageLabel->sizeThatFits(KFMakeSize(current.width, kAlertUnlimitedHeight));
    if (fits.height != current.height) {
        setNeedsLayout();
    }
}

void KUAlertView::setOtherButtonTitles(KFArray* titles) {
    mOtherButtonTitles.removeAllObjects();
    for (u32 i = 0; titles && i < titles->count(); i++) {
        KFObject* title = titles->objectAtIndex(i);
        if (title && title->objectType() == KFObjectTypeString) {
            mOtherButtonTitles.addObject(title);
        }
    }
    rebuildButtons();
    setNeedsLayout();
}

void KUAlertView::addButtonWithTitle(const KFString& title) {
    mOtherButtonTitles.addObject(KFRef<KFString>::adopt(new KFString(title)));
    rebuildButtons();
}

int KUAlertView::cancelButtonIndex() const {
    return hasCancelButton() ? 0 : -1;
}

bool KUAlertView::hasCancelButton() const {
    return mCancelButtonTitle.length() > 0;
}

void KUAlertView::setSelectedButtonIndex(int index) {
    for (int i = 0; i < buttonCount(); i++) {
        if (KUButton* button = buttonAtIndex(i)) {
            button->setSelected(button->tag() == index);
        }
    }
}

int KUAlertView::selectedButtonIndex() {
    for (int i = 0; i < buttonCount(); i++) {
        KUButton* button = buttonAtIndex(i);
        if (button && button->isSelected()) {
            return button->tag();
        }
    }
    return -1;
}

// Layout, in the content view's coordinates.

void KUAlertView::placeBelow(KUView* view, float innerWidth, float& y) {
    KFSize own = view->size();
    view->setAnchor(0, 0);
    view->setOrigin(mHorizontalMargin + std::floor((innerWidth - own.width) / 2), y);
    if (own.height != 0) {
        y += own.height + mVerticalSpacing;
    }
}

// Without buttons the matrix takes no room (a row count of 0 would give it a negative height
// and cells of infinite width).
void KUAlertView::layoutButtonMatrix(float innerWidth, float& y) {
    s32 rows = mButtonMatrix->numberOfRows();
    s32 columns = mButtonMatrix->numberOfColumns();
    if (rows <= 0 || columns <= 0) {
        mButtonMatrix->setSize(innerWidth, 0);
        mButtonMatrix->setHidden(true);
        placeBelow(mButtonMatrix, innerWidth, y);
        return;
    }
    KFPoint spacing = mButtonMatrix->cellSpacing();
    float height = float(rows) * kButtonHeight + float(rows - 1) * spacing.y;
    mButtonMatrix->setCellSize((innerWidth - float(columns - 1) * spacing.x) / float(columns), kButtonHeight);
    mButtonMatrix->setSize(innerWidth, height);
    mButtonMatrix->setHidden(false);
    placeBelow(mButtonMatrix, innerWidth, y);
}

void KUAlertView::layoutSubviews() {
    KUView::layoutSubviews();
    KFSize box = mContentSize.width != 0 ? mContentSize : size();
    // A box taller than the area it stands in loses its title above the edge (the look built
    // in code, with its larger fonts, on the game's small screen): the texts step down a point
    // at a time until the whole box fits, or until they reach the smallest size that reads.
    float height = layoutParts(box);
    for (u32 step = 0; size().height > 0 && height > size().height && step < kTextStepsDown && shrinkTexts(); step++) {
        height = layoutParts(box);
    }
}

bool KUAlertView::shrinkTexts() {
    bool shrunk = false;
    for (KULabel* label : {mTitleLabel, mMessageLabel}) {
        KGFont* font = label->font();
        if (font && font->pointSize() - 1 >= kSmallestTextSize) {
            label->setFont(font->fontWithSize(std::floor(font->pointSize() - 1)));
            shrunk = true;
        }
    }
    return shrunk;
}

float KUAlertView::layoutParts(KFSize box) {
    float w = box.width - 2 * mHorizontalMargin;
    float y = mTopMargin;
    for (KULabel* label : {mTitleLabel, mMessageLabel}) {
        KFSize fits = label->sizeThatFits(KFMakeSize(w, kAlertUnlimitedHeight));
        label->setSize(fits.width, fits.height);
        placeBelow(label, w, y);
    }
    placeBelow(mExtraView, w, y);
    mTextField->setHidden(!mShowsTextField);
    if (mShowsTextField) {
        mTextField->setSize(w, mTextField->size().height);
        placeBelow(mTextField, w, y);
    }
    layoutButtonMatrix(w, y);
    mContentView->setOrigin(box.width / 2, box.height / 2);
    mContentView->setSize(box.width, mTopMargin + y);
    mBackgroundView->setSize(box.width, mTopMargin + y);
    return mTopMargin + y;
}

// Showing.

void KUAlertView::show(bool animated, KUWindow* window) {
    if (!window) {
        window = focusWindow();
    }
    if (!window) {
        return;
    }
    // The delegate may dismiss the alert while it is shown.
    KFRef<KUAlertView> hold(this);
    adoptCurrentLook();
    // A confirm still held from the press that brought the alert up must not answer it.
    withholdHeldKeys();
    window->addSubview(this);
    KFSize windowSize = shownArea(window);
    setSize(windowSize.width, windowSize.height);
    setNeedsLayout();
    layoutIfNeeded();
    if (mDelegate) {
        mDelegate->willPresentAlertView(this, animated);
    }
    takeFocus();
    KUView* box = mContentView->superview() ? mContentView->superview() : this;
    KFPoint centre =
        box->convertPointFromView(KFMakePoint(windowSize.width / 2, windowSize.height / 2), window);
    if (animated) {
        setAlpha(0);
        animateAlpha(1, kFadeSeconds, 0, easingEaseInOut, this);
        mContentView->setOrigin(centre.x, centre.y + kRiseDistance);
        mContentView->animateOrigin(centre.x, centre.y, kFadeSeconds, 0, easingEaseInOut, nullptr);
    } else {
        setAlpha(1);
        setUserInputEnabled(true);
        mContentView->setOrigin(centre.x, centre.y);
        if (mDelegate) {
            mDelegate->didPresentAlertView(this, false);
        }
    }
}

void KUAlertView::animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                         KFObject* userInfo) {
    KUView::animatorDidFinishState(animator, stateName, finished, userInfo);
    if (userInfo != this || !stateName.isEqualToString(KFString(kAlphaState))) {
        return;
    }
    if (alpha() >= 1.0f && !mDismissed) {
        setUserInputEnabled(true);
        if (mDelegate) {
            mDelegate->didPresentAlertView(this, true);
        }
    } else if (alpha() <= 0.0f && mDismissed) {
        finishDismissal(true);
    }
}

// An alert made before the resources held its look (a file error queued at start-up, before
// the game's bundle is mounted) is built anew in the look they hold now, with its texts,
// buttons and choice.
void KUAlertView::adoptCurrentLook() {
    KFDictionary* look = alertViewState();
    if (!look || look == mLookState || mDismissed) {
        return;
    }
    KFString title = mTitleLabel->text();
    KFString message = mMessageLabel->text();
    int selected = selectedButtonIndex();
    KFString cancel = mCancelButtonTitle;
    build(title, message, mDelegate, cancel, mShowsTextField);
    if (selected >= 0) {
        setSelectedButtonIndex(selected);
    }
}

// Focus and input.

bool KUAlertView::acceptsFirstResponder() const {
    return true;
}

bool KUAlertView::becomeFirstResponder() {
    int selected = selectedButtonIndex();
    KUButton* button = buttonAtIndex(selected >= 0 ? selected : 0);
    if (!button) {
        return true;
    }
    makeFirstResponder(button);
    return false;
}

void KUAlertView::performAction(KFObject* sender, u32 controlEvents) {
    KUButton* button = dynamic_cast<KUButton*>(sender);
    if (controlEvents == KUControlEventPerformAction && button && button->superview() == mButtonMatrix) {
        chooseButton(button->tag());
    } else if (controlEvents == KUControlEventValueChanged && sender == mTextField &&
               mOtherButtonTitles.count() == 1) {
        chooseButton(hasCancelButton() ? 1 : 0);
    }
}

void KUAlertView::keyDown(u32 keyCode, u32) {
    if (isNegativeAction(keyCode, true)) {
        KFRef<KUAlertView> hold(this);
        beginAnimatedDismissal(cancelButtonIndex());
    }
}

void KUAlertView::keyUp(u32, u32) {}

void KUAlertView::update(float elapsed) {
    KFRef<KUAlertView> hold(this);
    KUView::update(elapsed);
    KUWindow* own = window();
    if (!mDismissed && own && own->alertView() == this) {
        // Whatever came up on the window since (a script's text box) waits behind the alert
        // until it is answered.
        const KFArray& views = own->subviews();
        if (superview() == own && views.objectAtIndex(views.count() - 1) != this) {
            own->addSubview(this);
        }
        if (!containsFirstResponder()) {
            takeFocus();
        }
    }
}

// Dismissal.

// A press while the alert already fades out is still reported, but changes nothing else.
void KUAlertView::chooseButton(int index) {
    KFRef<KUAlertView> hold(this);
    if (mDelegate) {
        mDelegate->clickedButtonAtIndex(this, index);
    }
    beginAnimatedDismissal(index);
}

void KUAlertView::beginAnimatedDismissal(int index) {
    if (mDismissed) {
        return;
    }
    mDismissed = true;
    mButtonIndex = index;
    if (mDelegate) {
        mDelegate->willDismissWithButtonIndex(this, index);
        mDelegate->willDismissAlertView(this, true);
    }
    animateAlpha(0, kFadeSeconds, 0, easingEaseInOut, this);
}

// An animated dismissal without duration or delay would set the alpha at once and tell no
// listener, leaving the alert up for ever: it finishes at once instead.
void KUAlertView::dismissWithButtonIndex(int index, bool animated, float duration, float delay) {
    if (mDismissed) {
        return;
    }
    KFRef<KUAlertView> hold(this);
    mDismissed = true;
    mButtonIndex = index;
    if (mDelegate) {
        mDelegate->willDismissWithButtonIndex(this, index);
        mDelegate->willDismissAlertView(this, animated);
    }
    if (animated && (duration > 0 || delay > 0)) {
        animateAlpha(0, duration, delay, easingEaseInOut, this);
    } else {
        setAlpha(0);
        finishDismissal(animated);
    }
}

void KUAlertView::finishDismissal(bool animated) {
    // Removed from its window, the alert may lose its last holder.
    KFRef<KUAlertView> hold(this);
    KUWindow* own = window();
    if (mDelegate) {
        mDelegate->didDismissAlertView(this, animated);
        mDelegate->didDismissWithButtonIndex(this, mButtonIndex);
    }
    removeFromSuperview();
    // The chain from a button up to the alert outlives the alert's removal.
    if (own && containsFirstResponder()) {
        giveFocusBack(own);
    }
    setFocusBeneath(nullptr);
}

// Focus beneath.

// Whatever lies beneath (a script's text box holds the focus until it is read) waits while the
// alert is up: the alert's buttons have the keys from its first frame.
void KUAlertView::takeFocus() {
    KUResponder* holder = firstResponder();
    // The window or a view above the alert is no place to give the focus back to (the window
    // would hand it on to its root view controller), and held it would hold the alert.
    if (holder && !containsResponder(holder) && !holder->containsResponder(this)) {
        setFocusBeneath(holder);
    }
    takeFirstResponder(this);
}

void KUAlertView::setFocusBeneath(KUResponder* responder) {
    mFocusBeneath = responder;
}

// The press that answered the alert must not act on what gets the focus back.
void KUAlertView::giveFocusBack(KUWindow* own) {
    withholdHeldKeys();
    if (KUAlertView* next = own->alertView()) {
        takeFirstResponder(next);
        return;
    }
    // The window itself would only hand the focus on to its root view controller.
    KUResponder* beneath = mFocusBeneath;
    if (beneath && beneath != own && own->containsResponder(beneath) && makeFirstResponder(beneath)) {
        return;
    }
    if (KUViewController* root = own->rootViewController(true)) {
        makeFirstResponder(root);
    }
}

KUAlertView::~KUAlertView() {
    setFocusBeneath(nullptr);
}
