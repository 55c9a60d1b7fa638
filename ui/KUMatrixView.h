#pragma once
// KUMatrixView: a scroll view laying out a grid of equally sized cells, all of one view class
// made through the class registry, in row-major order. The alert view keeps its row of buttons
// in one. Cells can be configured from state dictionaries in bulk, read back the same way and
// reordered by the value of one key.
#include "ui/KUScrollView.h"

class KUMatrixView : public KUScrollView {
public:
    KUMatrixView();
    explicit KUMatrixView(KFDictionary* dictionary);

    KFString className() const override;
    void layoutSubviews() override;

    virtual void setCellSize(float width, float height);
    virtual KFSize cellSize() const;
    virtual void setNumberOfColumns(s32 count);
    virtual s32 numberOfColumns() const;
    virtual void setNumberOfRows(s32 count);
    virtual s32 numberOfRows() const;
    // A new class drops every cell; the next layout makes new ones.
    virtual void setCellClassName(const KFString& name);
    virtual KFString cellClassName() const;
    // Restores each cell from the dictionary at its index; extras on either side stay alone.
    virtual void setCellStates(const KFArray& states);
    virtual KFArray cellStates() const;
    virtual void setUserValue(s32 value);
    virtual s32 userValue() const;
    virtual void setCellSpacing(float x, float y);
    virtual KFPoint cellSpacing() const;
    virtual KUView* cellAtIndex(u32 index);
    // Orders the cells by the text of one key of their state; a cell without the key comes
    // first. Equal keys keep their order.
    virtual void sortCellsByKey(const KFString& key, bool ascending, bool animated);

    ~KUMatrixView() override;

private:
    void initializeMatrixView();
    void dropCells();
    // How many cells the grid holds; a negative count holds none.
    u32 capacity() const;

    KFSize mCellSize;
    s32 mNumberOfRows;
    s32 mNumberOfColumns;
    KFString mCellClassName;
    KFRef<KFArray> mCells;
    s32 mUserValue;
    KFPoint mCellSpacing;
};
