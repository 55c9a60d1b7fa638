#pragma once
// DuplicateView: draws another view (its source) in its own place in the view tree while the
// source stays where it is. The battle screen keeps the enemy row, hidden, in the top
// controller's tree where the field's animations act on it, and shows it above its own views
// through a duplicate laid exactly over the spot where the row would appear.
#include "foundation/KFRef.h"
#include "ui/KUView.h"

class DuplicateView : public KUView {
public:
    // The source is retained; a duplicate without one draws nothing.
    explicit DuplicateView(KUView* source);

    // Before each draw the duplicate moves and resizes itself onto the source's frame.
    void setFollowsSourceFrame(bool follows);
    KUView* source() const { return mSource; }

    void draw() override;
    void drawSubviews() override;
    // Its source is drawn in place of its own subviews.
    bool drawsSubviewsAsPlaced() const override;
    void update(float elapsed) override;
    KFString className() const override;

    ~DuplicateView() override;

private:
    void followSource();

    KFRef<KUView> mSource;
    bool mFollowsSourceFrame;
    // Set while the source draws: a source that holds its own duplicate would recurse forever.
    bool mDrawing;
};
