#pragma once
// KeyConfigurationViewController: the screen on which the player binds keys and controller
// buttons to the input actions. It edits, in place, the action-to-key table the responder layer
// keeps in the settings, and shows three tables: the categories (one row of columns), the
// actions of the selected category, and the bindings of the selected action behind a first
// row that adds one. It offers a guided remap through every action of a category (keyboard or
// controller), a remap of one action, adding and removing single bindings, and the defaults.
// Closing without keeping the changes puts back the table as it was when the screen was made.
#include "app/input/FocusViewDelegate.h"
#include "foundation/KFRef.h"
#include "ui/KUTableView.h"
#include "ui/KUViewController.h"

class KFArray;
class KFDictionary;
class KFNumber;
class KFSet;
class KUButton;
class KULabel;

class KeyConfigurationViewController : public KUViewController,
                                       public KUTableViewDataSource,
                                       public KUTableViewDelegate,
                                       public FocusViewDelegate {
public:
    enum RemapMode : u32 { RemapNone = 0, RemapKeyboard = 1, RemapController = 2, RemapAction = 3 };

    KeyConfigurationViewController();
    KeyConfigurationViewController(const KeyConfigurationViewController&) = delete;
    KeyConfigurationViewController& operator=(const KeyConfigurationViewController&) = delete;

    // Reloading; -1 keeps the selection.
    virtual void reloadCategories(s32 column);
    virtual void reloadActions(s32 row);
    virtual void reloadBindings(s32 row);
    // Without keepChanges the table taken at construction is stored back; then the screen leaves.
    virtual void close(bool keepChanges);
    // Queries of the selection; the bindings are the live list of the settings' table (null
    // when the action has none).
    virtual KFArray* selectedCategoryActions();
    virtual KFString selectedCategoryName();
    virtual KFArray* selectedActionBindings();
    virtual KFString selectedActionName(bool useTitle);
    // Null for the add row or without a selection.
    virtual KFNumber* selectedBinding();
    virtual KFSize actionCellSize();
    virtual KFSize categoryCellSize();
    virtual KFSize bindingCellSize();
    virtual bool isKeyBound(u32 keyCode);
    // Remapping.
    virtual void remapBegin(u32 mode);
    virtual void remapKey(u32 keyCode);
    virtual void remapEnd();
    u32 remapMode() const { return mRemapMode; }
    // Configuration by the owner.
    virtual void addAction(const KFString& category, const KFString& action, const KFString& title);
    virtual void removeAction(const KFString& category, const KFString& action);
    virtual void removeCategory(const KFString& category);
    virtual void removeAllCategories();
    virtual void setControllerForCategory(const KFString& category, s32 index);
    // -1 when none is set.
    virtual s32 controllerForCategory(const KFString& category);
    // The words a player reads for a category; its name when it has none.
    virtual void setTitleForCategory(const KFString& category, const KFString& title);
    virtual KFString titleForCategory(const KFString& category);
    const KFArray& categoryOrder() const { return *mCategoryOrder; }

    // Tables (the same object serves all three).
    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView* table) override;
    float heightOfRow(KUTableView* table, s32 row) override;
    float widthOfColumn(KUTableView* table, s32 column) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidDeselectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    // The focus indicator's target.
    KUView* focusTargetView(FocusView* focusView) override;

    void handleMessage(s32 tag, KFObject* sender, const KFString& name) override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    // Keeps the focus mark on what has the focus.
    void update(float elapsed) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    KUTableView* categoryTableView() const { return mCategoryTableView; }
    KUTableView* actionTableView() const { return mActionTableView; }
    KUTableView* bindingTableView() const { return mBindingTableView; }
    KULabel* bindingLabel() const { return mBindingLabel; }
    // The gold frame around the focused button, or the focused table's selected row.
    KUView* focusMarkView() const { return mFocusMarkView; }
    KFString className() const override;
    // Ends a running remap or a waiting placeholder: input mapping and touches come back on.
    ~KeyConfigurationViewController() override;

protected:
    // Leaving a container other than a presenter: a pop when this screen tops its navigation
    // stack, else the dismissal of the popover that shows it; nothing outside both.
    virtual void leaveContainer(bool animated);

private:
    void activateBindingRow(s32 row);
    // The "Press new key..." row lives on this screen only, never in the settings' lists, so a
    // program that ends while it waits stores nothing of it and the old binding is kept. It
    // stands in front of the selected action's bindings, or in place of the only binding when
    // that one is being removed (the binding stays stored until a new key replaces it).
    void beginWaiting(const KFString& action, bool replacesOnlyBinding);
    void endWaiting();
    bool isWaitingForSelectedAction();
    // The binding a row of the binding table shows (1 is the first under the add row), the
    // waiting placeholder included; null for the add row or past the end.
    KFNumber* bindingAtRow(s32 row);
    u32 shownBindingCount();
    void fillPlaceholder(u32 keyCode);
    void swapKeyWithOtherActions(const KFString& selected, u32 keyCode, u32 oldKey);
    // Every change keeps a table the next start plays (isPlayableActionKeyTable): a change that
    // left an action play needs without a key of its own is taken back, the table made as
    // `before` was, and the line over the bindings says why. False then.
    bool keepIfPlayable(const KFDictionary* before);
    void reloadTable(KUTableView* table, s32 row);
    void setInputMappingEnabled(bool enabled);
    s32 selectedRow(KUTableView* table) const;
    KUView* focusedView();
    void placeFocusMark();

    KFRef<KFDictionary> mMappingsSnapshot;
    KFRef<KFDictionary> mCategories;
    KFRef<KFArray> mCategoryOrder;
    KFRef<KFDictionary> mCategoryControllers;
    KFRef<KFDictionary> mActionTitles;
    KFRef<KFDictionary> mCategoryTitles;
    KUTableView* mCategoryTableView;
    KUTableView* mActionTableView;
    KUTableView* mBindingTableView;
    KULabel* mBindingLabel;
    KUButton* mMapKeyboardButton;
    KUButton* mMapControllerButton;
    KUButton* mOkayButton;
    KUButton* mDefaultButton;
    KUButton* mDismissButton;
    KUView* mFocusMarkView;
    KFRef<KFSet> mCancelKeys;
    u32 mRemapMode;
    // The action whose placeholder waits (empty when none), and whether it stands in for the
    // action's only binding.
    KFString mWaitingAction;
    bool mWaitingReplaces;
    KFRef<KFNumber> mPlaceholder;
};

// Posted at every reload of the bindings, with the screen as sender.
extern const char* const KFMessageKeyConfigurationChanged;
