/*
 * Opens and closes the nodes of an outline tree while keeping three things in step: the node's
 * child list, the outline view's row list and the table's rows. A change enters through
 * setExpanded, which finds the node's current row and passes it to expand or collapse; those
 * recurse into the children one level deeper. The row list changes before the table is told,
 * because the table counts its rows from it.
 */
#include "ui/KUOutlineItemDescriptor.h"

#include "ui/KUOutlineView.h"

// The root gets depth -1, which puts its children at depth 0, and it stays expandable without the
// data source being asked.
KUOutlineItemDescriptor::KUOutlineItemDescriptor(KUOutlineView* outlineView, KFObject* item,
                                                 KUOutlineItemDescriptor* parent)
    : mItem(item), mOutlineView(outlineView), mParent(parent), mExpandable(true), mExpanded(false),
      mDepth(parent ? parent->mDepth + 1 : -1) {
    if (parent && outlineView && outlineView->outlineDataSource()) {
        mExpandable = outlineView->outlineDataSource()->isItemExpandable(outlineView, item);
    }
}

KUOutlineItemDescriptor::~KUOutlineItemDescriptor() {}

KFString KUOutlineItemDescriptor::className() const {
    return "KUOutlineItemDescriptor";
}

void KUOutlineItemDescriptor::adopt(KUOutlineItemDescriptor* parent) {
    mParent = parent;
    mDepth = parent ? parent->mDepth + 1 : -1;
}

void KUOutlineItemDescriptor::detachFromOutlineView() {
    mOutlineView = nullptr;
    mParent = nullptr;
    mChildren.removeAllObjects();
}

s32 KUOutlineItemDescriptor::row() const {
    if (!mOutlineView || !mParent) {
        return -1;
    }
    return mOutlineView->rowForItem(mItem);
}

KUTableCell* KUOutlineItemDescriptor::cell() const {
    s32 at = row();
    if (at < 0 || at == 0x7fffffff) {
        return nullptr;
    }
    return mOutlineView->cellAtCoordinate(KUMakeTableCoordinate(at, 0), true);
}

void KUOutlineItemDescriptor::layOutCell(KUTableCell* cell) const {
    if (cell) {
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
    }
}

void KUOutlineItemDescriptor::setExpanded(bool expanded, bool recursive, bool animated) {
    setExpanded(expanded, recursive, animated, 0);
}

void KUOutlineItemDescriptor::setExpanded(bool expanded, bool recursive, bool animated, u32 level) {
    if (!mOutlineView || !mOutlineView->outlineDataSource() || !mExpandable) {
        return;
    }
    // The root's row is -1, so its children start at row 0. A hidden item stops here with its
    // expanded flag unchanged.
    s32 at = row();
    if (at == 0x7fffffff) {
        return;
    }
    if (expanded) {
        expand(at, recursive, animated, level);
    } else {
        collapse(at, recursive, animated, level);
    }
    layOutCell(cell());
}

void KUOutlineItemDescriptor::expand(s32 at, bool recursive, bool animated, u32 level) {
    mExpanded = true;
    // Already open: the children are not read again, even for a recursive call. To refresh them,
    // collapse first, as reloadItem does.
    if (mChildren.count() > 0) {
        return;
    }
    KUOutlineViewDataSource* source = mOutlineView->outlineDataSource();
    s32 count = source->numberOfChildrenOfItem(mOutlineView, mItem);
    auto noted = KFRef<KFArray>::adopt(new KFArray());
    for (s32 i = 0; i < count; i++) {
        KFObject* child = source->childOfItem(mOutlineView, i, mItem);
        // A known descriptor brings its old expanded flag along, which is what reopens the subtree
        // below it.
        KFRef<KUOutlineItemDescriptor> descriptor = mOutlineView->knownDescriptorForItem(child);
        if (descriptor) {
            descriptor->adopt(this);
        } else {
            descriptor.resetAdopting(new KUOutlineItemDescriptor(mOutlineView, child, this));
        }
        mOutlineView->insertDescriptor(descriptor, at + 1 + i);
        mChildren.addObject(descriptor);
        if (descriptor->mExpanded || recursive) {
            noted->addObject(descriptor);
        }
    }
    if (count <= 0) {
        return;
    }
    mOutlineView->insertRows(at + 1, count);
    (void)animated;
    // Laid out while the new rows still sit at at + 1 + i; the nested expansions that follow push
    // the later ones down.
    for (s32 i = 0; i < count; i++) {
        layOutCell(mOutlineView->cellAtCoordinate(KUMakeTableCoordinate(at + 1 + i, 0), true));
    }
    // Each child looks up its own row again: opening row 3 with two children moves its sibling
    // from row 4 to row 6.
    for (u32 i = 0; i < noted->count(); i++) {
        static_cast<KUOutlineItemDescriptor*>(noted->objectAtIndex(i))
            ->setExpanded(true, recursive, animated, level + 1);
    }
}

void KUOutlineItemDescriptor::collapse(s32 at, bool recursive, bool animated, u32 level) {
    // Descendants that close only because an ancestor does keep their flag, unless the call is
    // recursive.
    if (level == 0 || recursive) {
        mExpanded = false;
    }
    u32 count = mChildren.count();
    for (u32 i = count; i > 0; i--) {
        static_cast<KUOutlineItemDescriptor*>(mChildren.objectAtIndex(i - 1))
            ->setExpanded(false, recursive, animated, level + 1);
    }
    // The children's own subtrees are closed by now, so the children fill rows at + 1 to at +
    // count without gaps.
    for (u32 i = count; i > 0; i--) {
        mOutlineView->removeDescriptor(static_cast<KUOutlineItemDescriptor*>(mChildren.objectAtIndex(i - 1)));
    }
    if (count > 0) {
        mOutlineView->removeRows(at + 1, s32(count));
    }
    mChildren.removeAllObjects();
}
