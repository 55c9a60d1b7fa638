#include "game/menus/TextboxOverlayViewController.h"

#include <algorithm>
#include <cmath>

#include "foundation/KFEasingFunction.h"
#include "foundation/KFLocale.h"
#include "foundation/KFMatrix.h"
#include "foundation/KFPointer.h"
#include "foundation/KFRef.h"
#include "foundation/KFSettings.h"
#include "game/menus/MenuHost.h"
#include "game/menus/TextboxOverlayViewControllerListener.h"
#include "game/rules/GameVariables.h"
#include "game/rules/ReusedList.h"
#include "game/world/ScriptCaller.h"
#include "graphics/KGFont.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUScrollView.h"

namespace {
// Input waits this long after a page is shown or a press was taken,
const float kPageInputDelay = 0.15f;
// after a press that completed the reveal,
const float kRevealInputDelay = 0.075f;
// and after the box came on screen.
const float kAppearInputDelay = 0.3f;
// Once closing: no further input is accepted.
const float kClosedInputDelay = 100000.0f;
const float kScrollDuration = 0.25f;
const float kHeaderSlide = 16.0f;
const float kHeaderFadeDuration = 0.3f;
const float kHeaderHeight = 16.0f;
// The fitting height of a page: no limit.
const float kUnlimitedHeight = 2147483648.0f;
const float kDefaultLetterDuration = 0.05f;

float letterDurationSetting() {
    KFObject* value = KFSettings::sharedSettings()->objectForKey("letterDuration");
    return value && value->objectType() == KFObjectTypeNumber ? value->floatValue() : kDefaultLetterDuration;
}

// Speaker headers belong to the enhanced look.
bool showsSpeakerHeaders() {
    MenuHost* game = MenuHost::currentHost();
    return !game || game->is16BitEnabled();
}

// The colon of "Speaker: text": something other than a space before it and a space after it.
u32 speakerColon(const KFString& text) {
    KFRange colon = text.rangeOfString(KFString(":"));
    if (colon.location == KFNotFound || colon.location == 0 || colon.location + 1 >= text.length()) {
        return KFNotFound;
    }
    if (text.characterAtIndex(colon.location - 1) == ' ' || text.characterAtIndex(colon.location + 1) != ' ') {
        return KFNotFound;
    }
    return colon.location;
}
} // namespace

TextboxOverlayViewController::TextboxOverlayViewController()
    : ScriptableViewController(KFString("Textbox.kinterface")) {
    initializeTextbox();
}

TextboxOverlayViewController::TextboxOverlayViewController(const KFString& interfaceFile)
    : ScriptableViewController(interfaceFile) {
    initializeTextbox();
}

void TextboxOverlayViewController::initializeTextbox() {
    mCurrentText = KFString("");
    mClosing = false;
    mScrollView = nullptr;
    mLabel = nullptr;
    mHeaderView = nullptr;
    mHeaderLabel = nullptr;
    mTransitioning = false;
    mInputDelay = kPageInputDelay;
    mAutoAdvanceRemaining = 0.0f;
    mAutoAdvanceTime = 0.0f;
    mLetterDuration = letterDurationSetting();
    mAutoSizeEnabled = false;
    mTextAlignment = 0;
    mHeaderMargin = KFMakeSize(0.0f, 0.0f);
}

KFString TextboxOverlayViewController::className() const {
    return KFString("TextboxOverlayViewController");
}

// MARK: Settings

void TextboxOverlayViewController::setLetterDuration(float seconds) {
    mLetterDuration = seconds;
}

float TextboxOverlayViewController::letterDuration() const {
    return mLetterDuration;
}

KULabel* TextboxOverlayViewController::textboxLabel() {
    view();
    return mLabel;
}

void TextboxOverlayViewController::setAutoAdvanceTime(float seconds) {
    mAutoAdvanceTime = seconds;
    mAutoAdvanceRemaining = seconds;
}

void TextboxOverlayViewController::setTextAlignment(u32 alignment) {
    mTextAlignment = alignment;
    if (KULabel* label = textboxLabel()) {
        label->setTextAlignment(alignment);
    }
}

void TextboxOverlayViewController::setAutoSizeEnabled(bool enabled) {
    mAutoSizeEnabled = enabled;
}

// MARK: Pages

void TextboxOverlayViewController::setText(const KFString& text) {
    clearText();
    addText(text);
}

void TextboxOverlayViewController::clearText() {
    mAutoAdvanceTime = 0.0f;
    mAutoAdvanceRemaining = 0.0f;
    mTransitioning = false;
    mInputDelay = 0.0f;
    mTexts.removeAllObjects();
    if (!isViewLoaded()) {
        return;
    }
    hideHeader();
    if (mLabel) {
        mLabel->setText(KFString(""));
    }
}

void TextboxOverlayViewController::addText(const KFString& text) {
    KFString shown = isViewLoaded() && mLabel ? mLabel->text() : KFString("");
    bool showsAtOnce = (shown.length() == 0 || shown.isEqualToCString("Test")) && mTexts.count() == 0;
    mTexts.addObject(text.isNull() ? KFString("") : text);
    if (showsAtOnce) {
        showNextPage();
    }
}

void TextboxOverlayViewController::showNextPage() {
    if (!isViewLoaded() || !mLabel || mTexts.count() == 0) {
        return;
    }
    mInputDelay = kPageInputDelay;
    float letterDuration = mLetterDuration;
    mCurrentText = *static_cast<KFString*>(mTexts.objectAtIndex(0));
    applyMarkup(mCurrentText);
    mTexts.removeObjectAtIndex(0);
    fitLabelToText();
    mLabel->setLetterDuration(letterDuration);
}

void TextboxOverlayViewController::applyMarkup(const KFString& page) {
    KFString text = page;
    // Without a mark, the box's own alignment (a centred box's pages stay centred).
    u32 alignment = mTextAlignment;
    if (text.hasPrefix(KFString("^"))) {
        u16 mark = text.length() > 1 ? text.characterAtIndex(1) : 0;
        alignment = mark == 'c' ? 1 : (mark == 'r' ? 2 : 0);
        text = text.length() > 2 ? text.substringFromIndex(2) : KFString("");
    }
    // The pixel fonts have no tab: it would vanish between the words it separates.
    text = localizedString(text).stringByReplacingOccurrencesOfString(KFString("\t"), KFString(" "));
    mLabel->setTextAlignment(alignment);
    u32 colon = speakerColon(text);
    if (colon != KFNotFound && mHeaderView && mHeaderLabel && showsSpeakerHeaders()) {
        mHeaderLabel->setText(expandNameVariable(text.substringToIndex(colon)));
        mLabel->setText(expandNameVariable(text.substringFromIndex(colon + 2)));
        showHeader();
        return;
    }
    // A narrator's page after a speaker's shows no stale name.
    hideHeader();
    mLabel->setText(expandNameVariable(text));
}

void TextboxOverlayViewController::showHeader() {
    // A long name is cut inside the box: the plate keeps the same margin on the right of the
    // box as on its left.
    KUView* box = mHeaderView->superview();
    float room = box ? box->size().width - 2.0f * mHeaderView->origin().x : view()->size().width;
    float most = std::fmax(room - mHeaderMargin.width, 0.0f);
    // Measured on one line: a name that would wrap is cut instead.
    KFSize fits = mHeaderLabel->sizeThatFits(KFMakeSize(4294967296.0f, kHeaderHeight));
    mHeaderView->setSize(std::fmin(fits.width, most) + mHeaderMargin.width, fits.height + mHeaderMargin.height);
    mHeaderView->setAlpha(0.0f);
    mHeaderView->setTransform(matrixWithTranslation(0.0f, kHeaderSlide, 0.0f));
    KFEasingFunction curve = easingFunctionNamed("easeInOut");
    mHeaderView->animateAlpha(1.0f, kHeaderFadeDuration, 0.0f, curve, nullptr);
    mHeaderView->animateTransform(KFMatrixIdentity, kHeaderFadeDuration, 0.0f, curve, nullptr);
}

// A header still sliding in stops where it is, then goes.
void TextboxOverlayViewController::hideHeader() {
    if (!mHeaderView) {
        return;
    }
    if (mHeaderView->animators()) {
        mHeaderView->animatorForKey(KFString("_KUView_alpha"));
        mHeaderView->animatorForKey(KFString("_KUView_transform"));
    }
    mHeaderView->setAlpha(0.0f);
    mHeaderView->setTransform(KFMatrixIdentity);
}

// Without a scroll view the label keeps the size the interface gave it.
void TextboxOverlayViewController::fitLabelToText() {
    if (!mScrollView) {
        return;
    }
    KFSize box = mScrollView->size();
    // A line broken at a space keeps the space, also the one that did not fit: centred (or set
    // right) in the whole width, such a line would reach past the box's edge, its first letter
    // cut. Such a label is narrower by a space and stands half a space in.
    KGFont* font = mLabel->font();
    float inset = (mLabel->textAlignment() & 0x0F) != 0 && font ? font->sizeOfCharacter(' ').width : 0.0f;
    inset = std::fmin(inset, box.width * 0.5f);
    box.width -= inset;
    mLabel->setOrigin(inset * 0.5f, mLabel->origin().y);
    KFSize fits = mLabel->sizeThatFits(KFMakeSize(box.width, kUnlimitedHeight));
    KFSize labelSize = KFMakeSize(box.width, std::max(box.height, fits.height));
    KUView* container = mAutoSizeEnabled ? view()->viewWithObjectID("container") : nullptr;
    if (container) {
        KFSize containerSize = container->size();
        container->setSize(containerSize.width, fits.height + (containerSize.height - mLabel->size().height));
        labelSize = fits;
    }
    mLabel->setSize(labelSize.width, labelSize.height);
    mScrollView->setContentOffset(0.0f, 0.0f);
    mScrollView->setContentSize(labelSize.width, labelSize.height);
}

bool TextboxOverlayViewController::scrollShowsBottom() const {
    if (!mScrollView) {
        return true;
    }
    return mScrollView->contentOffset().y + mScrollView->size().height >= mScrollView->contentSize().height;
}

bool TextboxOverlayViewController::isScrollingByItself() const {
    return mScrollView && mScrollView->isScrollAnimating();
}

bool TextboxOverlayViewController::isFinished() {
    return mInputDelay <= 0.0f && !isScrollingByItself() && (!mLabel || mLabel->isRevealComplete()) &&
           scrollShowsBottom() && mTexts.count() == 0;
}

// MARK: Advancing

void TextboxOverlayViewController::advance() {
    if (!isViewLoaded() || !mLabel || mTransitioning || mInputDelay > 0.0f || isScrollingByItself()) {
        return;
    }
    if (!mLabel->isRevealComplete()) {
        mInputDelay = kRevealInputDelay;
        mLabel->setLetterDuration(0.0f);
        return;
    }
    mInputDelay = kPageInputDelay;
    mAutoAdvanceRemaining = mAutoAdvanceTime;
    if (!scrollShowsBottom()) {
        KFPoint offset = mScrollView->contentOffset();
        mScrollView->scrollToContentOffset(0.0f, offset.y + mScrollView->size().height, kScrollDuration);
        return;
    }
    if (mTexts.count() > 0) {
        showNextPage();
    } else {
        finish();
    }
}

// A listener or the dismissal may drop the last reference to the box: it holds one of its own.
void TextboxOverlayViewController::finish() {
    KFRef<TextboxOverlayViewController> self(this);
    mClosing = true;
    KFRef<KFArray> listeners = listenerSnapshot();
    for (u32 i = 0; i < listeners->count(); i++) {
        static_cast<TextboxOverlayViewControllerListener*>(
            static_cast<KFPointer*>(listeners->objectAtIndex(i))->pointerValue())
            ->textboxDidFinish(this);
    }
    emptyList(listeners.get());
    if (parentViewController()) {
        mInputDelay = kClosedInputDelay;
        dismiss(true);
    }
}

bool TextboxOverlayViewController::handleContinue(KUTouch*) {
    if (mAutoAdvanceTime <= 0.0f) {
        advance();
    }
    return true;
}

void TextboxOverlayViewController::update(float elapsed) {
    ScriptableViewController::update(elapsed);
    if (mTransitioning) {
        return;
    }
    if (mAutoAdvanceTime > 0.0f) {
        mAutoAdvanceRemaining -= elapsed;
        if (mAutoAdvanceRemaining <= 0.0f) {
            advance();
        }
    }
    mInputDelay = std::max(0.0f, mInputDelay - elapsed);
}

// MARK: Listeners

void TextboxOverlayViewController::addListener(TextboxOverlayViewControllerListener* listener) {
    if (!listener) {
        return;
    }
    for (u32 i = 0; i < mListeners.count(); i++) {
        if (static_cast<KFPointer*>(mListeners.objectAtIndex(i))->pointerValue() == listener) {
            return;
        }
    }
    auto pointer = KFRef<KFPointer>::adopt(new KFPointer(listener, false));
    mListeners.addObject(pointer);
}

void TextboxOverlayViewController::addRetainedListener(TextboxOverlayViewControllerListener* listener,
                                                       KFObject* object) {
    if (!listener || !object) {
        return;
    }
    addListener(listener);
    mRetainedListeners.addObject(object);
}

void TextboxOverlayViewController::removeAllListeners() {
    mListeners.removeAllObjects();
}

KFRef<KFArray> TextboxOverlayViewController::listenerSnapshot() const {
    KFRef<KFArray> listeners = reusedList(mListenerSnapshot);
    listeners->addObjectsFromArray(mListeners, false);
    return listeners;
}

// MARK: Input

// In the title's demonstration nobody reads the box: a key the player presses is meant to end the
// demonstration, which the pad below does on its release, or belongs to the continue screen
// beside it. Taken here, it would turn the box's page and the show would go on.
bool TextboxOverlayViewController::acceptsFirstResponder() const {
    MenuHost* game = MenuHost::currentHost();
    if (game && game->isDemo()) {
        return false;
    }
    return (blocksActorUpdates() || mAutoAdvanceTime <= 0.0f) && ScriptableViewController::acceptsFirstResponder();
}

KUResponder* TextboxOverlayViewController::initialFirstResponder() {
    return nullptr;
}

bool TextboxOverlayViewController::resignFirstResponder() {
    return mClosing || !parentViewController();
}

void TextboxOverlayViewController::keyDown(u32 keyCode, u32) {
    if ((isPositiveAction(keyCode) || isNegativeAction(keyCode, false)) && mAutoAdvanceTime <= 0.0f) {
        advance();
    }
}

void TextboxOverlayViewController::keyUp(u32, u32) {}

void TextboxOverlayViewController::touchBegan(KUTouch*) {}

void TextboxOverlayViewController::touchMoved(KUTouch*) {}

void TextboxOverlayViewController::touchEnded(KUTouch*) {
    if (mAutoAdvanceTime <= 0.0f) {
        advance();
    }
}

void TextboxOverlayViewController::touchCancelled(KUTouch*) {}

// MARK: Lifecycle

void TextboxOverlayViewController::viewDidLoad() {
    ScriptableViewController::viewDidLoad();
    KUView* root = view();
    mHeaderView = root->viewWithObjectID("headerView");
    mHeaderLabel = dynamic_cast<KULabel*>(root->viewWithObjectID("headerLabel"));
    mLabel = dynamic_cast<KULabel*>(root->viewWithObjectID("textboxLabel"));
    mScrollView = dynamic_cast<KUScrollView*>(root->viewWithObjectID("textboxScrollView"));
    if (mScrollView) {
        mScrollView->setShowsHorizontalScrollIndicator(false);
        mScrollView->setShowsVerticalScrollIndicator(false);
    }
    if (mHeaderView && mHeaderLabel) {
        KFSize outer = mHeaderView->size();
        KFSize inner = mHeaderLabel->size();
        mHeaderMargin = KFMakeSize(outer.width - inner.width, outer.height - inner.height);
    }
}

void TextboxOverlayViewController::viewWillAppear(bool animated) {
    ScriptableViewController::viewWillAppear(animated);
    mTransitioning = true;
    mInputDelay = kAppearInputDelay;
    if (mHeaderView && mHeaderLabel) {
        hideHeader();
    }
}

void TextboxOverlayViewController::viewDidAppear(bool animated) {
    ScriptableViewController::viewDidAppear(animated);
    mTransitioning = false;
    mInputDelay = kAppearInputDelay;
}

// Leaving posts no disappear messages (the base is not run).
void TextboxOverlayViewController::viewWillDisappear(bool) {
    mTransitioning = true;
}

// The cue and the listeners may release the box: it holds itself until they are done.
void TextboxOverlayViewController::viewDidDisappear(bool) {
    KFRef<TextboxOverlayViewController> self(this);
    if (ScriptCaller* cues = scriptHandler())
        cues->callFunctionForCue(KFString("onDismiss"), false, nullptr, false);
    mTransitioning = false;
    KFRef<KFArray> listeners = listenerSnapshot();
    for (u32 i = 0; i < listeners->count(); i++) {
        static_cast<TextboxOverlayViewControllerListener*>(
            static_cast<KFPointer*>(listeners->objectAtIndex(i))->pointerValue())
            ->textboxDidDismiss(this);
    }
    emptyList(listeners.get());
}

TextboxOverlayViewController::~TextboxOverlayViewController() {}
