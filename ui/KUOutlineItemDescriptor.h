#pragma once
// KUOutlineItemDescriptor: the node behind one row of an outline view. It stands for one item
// of the data source's tree, knows its parent and depth, holds its children's descriptors
// while expanded, and expands and collapses itself by inserting and removing table rows. The
// outline view keeps one per item it has shown, so a subtree reopens as it was left.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"

class KUOutlineView;
class KUTableCell;

class KUOutlineItemDescriptor : public KFObject {
public:
    // The outline view must have a data source. A null item and parent make the root.
    KUOutlineItemDescriptor(KUOutlineView* outlineView, KFObject* item, KUOutlineItemDescriptor* parent);
    KUOutlineItemDescriptor(const KUOutlineItemDescriptor&) = delete;
    KUOutlineItemDescriptor& operator=(const KUOutlineItemDescriptor&) = delete;

    KFString className() const override;

    KFObject* item() const { return mItem.get(); }
    KUOutlineView* outlineView() const { return mOutlineView; }
    KUOutlineItemDescriptor* parentDescriptor() const { return mParent; }
    const KFArray& childDescriptors() const { return mChildren; }
    s32 depth() const { return mDepth; }
    bool isExpandable() const { return mExpandable; }
    bool isExpanded() const { return mExpanded; }

    // The row showing the item: 0x7fffffff when not shown, −1 for the root or without an
    // outline view.
    s32 row() const;
    // The cell of that row in column 0; null when the item is not shown.
    KUTableCell* cell() const;
    void setExpanded(bool expanded, bool recursive, bool animated);

    // A descriptor met again under another parent takes that parent along with the depth.
    void adopt(KUOutlineItemDescriptor* parent);
    // The outline view is going away: no descriptor reaches it any more.
    void detachFromOutlineView();

    ~KUOutlineItemDescriptor() override;

private:
    void setExpanded(bool expanded, bool recursive, bool animated, u32 level);
    void expand(s32 row, bool recursive, bool animated, u32 level);
    void collapse(s32 row, bool recursive, bool animated, u32 level);
    void layOutCell(KUTableCell* cell) const;

    KFRef<KFObject> mItem;
    KUOutlineView* mOutlineView;
    KUOutlineItemDescriptor* mParent;
    KFArray mChildren;
    bool mExpandable;
    bool mExpanded;
    s32 mDepth;
};
