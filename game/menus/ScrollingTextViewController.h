#pragma once
// ScrollingTextViewController: the closing credits. A text, one line a row, rises from the
// bottom of a black screen at 12 pixels a second; a line "@img NAME" shows the texture of that
// name instead of a text row. When the last row has left the top the credits leave and fire
// the cue "onDismiss". They take no input.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "game/world/ScriptableViewController.h"

class KUView;

class ScrollingTextViewController : public ScriptableViewController {
public:
    static constexpr float kScrollSpeed = 12.0f;
    static constexpr float kRowHeight = 16.0f;
    static constexpr float kRowMargin = 16.0f;

    ScrollingTextViewController();
    ScrollingTextViewController(const ScrollingTextViewController&) = delete;
    ScrollingTextViewController& operator=(const ScrollingTextViewController&) = delete;

    // Starts over at the first line. Lines end at line feeds only; a final line feed starts no
    // line, two in a row give an empty one.
    virtual void setText(const KFString& text);
    virtual KFString text() const;
    virtual u32 lineCount() const;
    virtual u32 nextLineIndex() const;
    // The rows on screen, top to bottom; null before the first row.
    virtual KFArray* rowViews() const;
    // Turns the next line into a row at the bottom edge; false when no row came of it (the
    // line was a command that shows nothing, or no line is left). The line is used up either way.
    virtual bool addNextRow();

    void loadView() override;
    void update(float elapsed) override;
    KFString className() const override;

    ~ScrollingTextViewController() override;

private:
    KUView* rowForLine(const KFString& line);
    KUView* imageRow(const KFString& command) const;
    void finish();

    KFRef<KFArray> mRowViews;
    KFString mText;
    KFRef<KFArray> mLines;
    u32 mNextLine;
    // Set once the credits have run out: they leave and tell their cue only once.
    bool mFinished;
};
