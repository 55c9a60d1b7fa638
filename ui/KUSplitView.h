#pragma once
// KUSplitView: panes (its subviews) side by side, or stacked when vertical, with a draggable
// divider between each two. A divider keeps its position in one of three forms, so that a
// resize moves it the way the screen wants: a share of the room (0), a distance from the start
// (1) or a distance from the end (2). Limits hold it away from either end; positions can be
// kept in the settings under an autosave name. Interface files make it as "KUSplitView".
#include "ui/KUView.h"

class KUSplitView : public KUView {
public:
    enum : s32 {
        KUSplitDividerRelative = 0,
        KUSplitDividerFromStart = 1,
        KUSplitDividerFromEnd = 2,
    };

    // One divider: the stored position in its mode's form, and its limits (the nearest it
    // may come to the start, and to the end with its far edge).
    class KUSplitDivider : public KFObject {
    public:
        KUSplitDivider(float position, s32 resizingMode, float minimumPosition, float maximumPosition)
            : position(position), resizingMode(resizingMode), minimumPosition(minimumPosition),
              maximumPosition(maximumPosition) {}
        float position;
        s32 resizingMode;
        float minimumPosition;
        float maximumPosition;
    };

    // Restored from the archive when the dictionary is not null.
    explicit KUSplitView(KFDictionary* dictionary = nullptr);

    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;
    void layoutSubviews() override;
    bool usesImageFrames() const override;
    KFRect frameForImageAtIndex(u32 index) const override;
    // Touches on the split view itself pick up and move dividers; touches on the panes go on
    // up the chain.
    void touchBegan(KUTouch* touch) override;
    void touchMoved(KUTouch* touch) override;
    void touchEnded(KUTouch* touch) override;
    void touchCancelled(KUTouch* touch) override;

    // The settings key that holds every split view's saved positions, by autosave name.
    static const char* autosaveSettingsKey() { return "_KUSplitView_autosaveSettings"; }

    virtual void saveAutosaveSettings();
    virtual void restoreAutosaveSettings();
    virtual void setVertical(bool vertical);
    virtual bool isVertical() const;
    // Applies the positions saved under the name.
    virtual void setAutosaveName(const KFString& name);
    virtual KFString autosaveName() const;
    // Keeps the divider where it is on screen, in the new form.
    virtual void setDividerResizingMode(u32 index, s32 mode);
    virtual s32 dividerResizingMode(u32 index) const;
    // Clamped to the limits, stored in the divider's form, then saved.
    virtual void setDividerPosition(u32 index, float position);
    // The distance of the divider from the start; −1 for a missing divider.
    virtual float dividerPosition(u32 index) const;
    virtual void setDividerMinimumPosition(u32 index, float minimum);
    virtual float dividerMinimumPosition(u32 index) const;
    virtual void setDividerMaximumPosition(u32 index, float maximum);
    virtual float dividerMaximumPosition(u32 index) const;

    // Dragging, with c the location along the split axis in the view's coordinates: a start
    // within the thickness of a divider picks it up; a move places the picked one.
    void beginDividerDrag(float c);
    void dragDividerTo(float c);

    u32 dividerCount() const { return mDividers->count(); }
    s32 draggedDivider() const { return mDraggedDivider; }

    ~KUSplitView() override;

private:
    KUSplitDivider* divider(u32 index) const;
    float length() const;
    float axisLocation(KUTouch* touch) const;
    // Room for the dividers to move in; 0 or less when the view is thinner than a divider.
    float room() const { return length() - mDividerThickness; }
    void replaceDividers(KFArray* dividers);
    void resetDividers(u32 count);
    void restoreDividers(KFDictionary* state);
    void placePanes();

    s32 mDraggedDivider;
    KFRef<KFArray> mDividers;
    float mDividerThickness;
    bool mVertical;
    KFString mAutosaveName;
};
