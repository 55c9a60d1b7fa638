/*
 * Shows a category title by writing it to the two labels found by name in the cell's interface
 * file.
 */
#include "app/input/KeyConfigurationCategoryCell.h"

#include "app/input/KeyConfigurationCellText.h"

const char* const KeyConfigurationCategoryCell::ReuseIdentifier = "categoryCell";

KeyConfigurationCategoryCell::KeyConfigurationCategoryCell(KUTableView* tableView)
    : KUTableCell(ReuseIdentifier, tableView, "KeyConfigurationCategoryCell") {
    mLabel = dynamic_cast<KULabel*>(viewWithObjectID("label"));
    mSelectedLabel = dynamic_cast<KULabel*>(viewWithObjectID("selectedLabel"));
}

void KeyConfigurationCategoryCell::setTitle(const KFString& title) {
    // Kept separately so that title() returns the text as given, without reading it back from a
    // label that the interface file may lack.
    mTitle = title;
    setKeyConfigurationCellText(mLabel, mSelectedLabel, title);
}

KFString KeyConfigurationCategoryCell::title() const {
    return mTitle;
}

KFString KeyConfigurationCategoryCell::className() const {
    return "KeyConfigurationCategoryCell";
}

KeyConfigurationCategoryCell::~KeyConfigurationCategoryCell() {}
