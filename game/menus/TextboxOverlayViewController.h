#pragma once
// TextboxOverlayViewController: dialogue and messages over the map. Pages wait in a queue and
// are shown one after another, each revealed letter by letter, with an optional alignment mark
// ("^c", "^r"), an optional speaker header ("Elder: ...", 16-bit graphics only), scrolling
// inside a page taller than the box, and an optional auto-advance timer. Scripts open it
// ("showTextbox"), the battle screen uses one as its console, shops and inns for their short
// messages. Listeners hear when the last page has been read and when the box has gone; the
// cue "onDismiss" fires in between.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "foundation/KFSize.h"
#include "game/world/ScriptableViewController.h"

class KULabel;
class KUScrollView;
class KUView;
class TextboxOverlayViewControllerListener;

class TextboxOverlayViewController : public ScriptableViewController {
public:
    // "Textbox.kinterface" from the resources.
    TextboxOverlayViewController();
    explicit TextboxOverlayViewController(const KFString& interfaceFile);
    TextboxOverlayViewController(const TextboxOverlayViewController&) = delete;
    TextboxOverlayViewController& operator=(const TextboxOverlayViewController&) = delete;

    // Seconds per revealed letter for the pages shown from now on; 0 shows a page at once.
    virtual void setLetterDuration(float seconds);
    virtual float letterDuration() const;

    // Loads the view when needed; null when the interface has no "textboxLabel".
    KULabel* textboxLabel();
    // Sets the time and restarts the countdown; 0 or less turns auto-advance off.
    void setAutoAdvanceTime(float seconds);
    float autoAdvanceTime() const { return mAutoAdvanceTime; }
    // The alignment of pages without an alignment mark (0 left, 1 centred, 2 right).
    void setTextAlignment(u32 alignment);
    // Fit the view "container" to each page's text.
    void setAutoSizeEnabled(bool enabled);
    // Empties the box, then queues the text.
    void setText(const KFString& text);
    void clearText();
    // Queues a page; on an idle box whose label is empty (or still shows the interface
    // file's placeholder "Test") it shows at once.
    void addText(const KFString& text);
    // Nothing left to reveal, scroll or turn.
    bool isFinished();
    bool isClosing() const { return mClosing; }
    bool isTransitioning() const { return mTransitioning; }
    float inputDelay() const { return mInputDelay; }
    u32 queuedPageCount() const { return mTexts.count(); }
    KFString currentText() const { return mCurrentText; }
    // Not retained; a listener added twice is told once.
    void addListener(TextboxOverlayViewControllerListener* listener);
    // The same, and the box keeps the object alive until it ends: a listener that lives
    // exactly as long as its box (the scripts' default listener) is freed once, whether the
    // box disappears or is destroyed while still shown.
    void addRetainedListener(TextboxOverlayViewControllerListener* listener, KFObject* object);
    void removeAllListeners();

    // The continue action: the reveal completes, the page scrolls or turns.
    void advance();

    // Answers true always; advances unless auto-advance is on.
    bool handleContinue(KUTouch* touch) override;
    // Only while it blocks actor updates or waits for the player.
    bool acceptsFirstResponder() const override;
    // Keeps the status on the box itself, never on one of its views.
    KUResponder* initialFirstResponder() override;
    // Only once closing (or no longer presented): until then focus stays on the box.
    bool resignFirstResponder() override;
    // "positive" and "negative" advance; every other key stops here.
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    void touchBegan(KUTouch* touch) override;
    void touchMoved(KUTouch* touch) override;
    void touchEnded(KUTouch* touch) override;
    void touchCancelled(KUTouch* touch) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void update(float elapsed) override;
    KFString className() const override;

    ~TextboxOverlayViewController() override;

private:
    void initializeTextbox();
    void showNextPage();
    // The page markup: alignment mark, localisation, speaker header.
    void applyMarkup(const KFString& page);
    void showHeader();
    void hideHeader();
    void fitLabelToText();
    void finish();
    bool scrollShowsBottom() const;
    bool isScrollingByItself() const;
    // The listeners as they stand, for a walk that a listener's answer may change: a list the
    // box fills again for each walk, a new one only while an earlier walk still holds it.
    KFRef<KFArray> listenerSnapshot() const;

    KFArray mTexts;
    KFString mCurrentText;
    bool mClosing;
    KUScrollView* mScrollView;
    KULabel* mLabel;
    KUView* mHeaderView;
    KULabel* mHeaderLabel;
    bool mTransitioning;
    float mInputDelay;
    float mAutoAdvanceRemaining;
    float mAutoAdvanceTime;
    float mLetterDuration;
    bool mAutoSizeEnabled;
    u32 mTextAlignment;
    KFSize mHeaderMargin;
    // KFPointer values, in the order added.
    KFArray mListeners;
    KFArray mRetainedListeners;
    mutable KFRef<KFArray> mListenerSnapshot;
};
