#pragma once
// SaveManagerViewController: the screen on which the player picks a save slot, to load a game
// (load mode) or to save the one handed over (save mode). One row per slot shows the slot's
// metadata; a prompt confirms the choice; the slot file is read or written, "saveMetadata.plist"
// kept up to date, and the outcome goes to the delegate, the save manager that made the screen
// and reuses it for every visit.
#include "foundation/KFColor.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFTaskListener.h"
#include "ui/KUAlertViewDelegate.h"
#include "ui/KUTableView.h"
#include "ui/KUViewController.h"

class KFData;
class KFPropertyListPrintTask;
class KFTask;
class SaveSlotReadTask;
class KUButton;
class KULabel;
class SaveManager;
class SaveManagerViewControllerDelegate;

class SaveManagerViewController : public KUViewController,
                                  public KUTableViewDataSource,
                                  public KUTableViewDelegate,
                                  public KUAlertViewDelegate,
                                  public KFTaskListener {
public:
    enum Mode : u32 { ModeLoad = 0, ModeSave = 1, ModeClosed = 2 };
    // The tags of the prompts and of the saving notice.
    enum AlertTag : s32 { LoadPromptTag = 1000, SavePromptTag = 1001, SavingNoticeTag = 1002 };

    // The owner (not retained) is asked for the slot count and the metadata function.
    explicit SaveManagerViewController(SaveManager* owner);

    // Load mode also drops the save data and the metadata; the header follows the mode.
    virtual void setMode(u32 mode);
    virtual u32 mode() const;
    // Retained; a save still being printed is dropped.
    virtual void setSaveData(KFData* data);
    // The save as its printing on a worker (retained): the slot is written once it is printed,
    // so the step that asks for the screen never prints the save.
    virtual void setSaveDataPrinting(KFPropertyListPrintTask* printing);
    // The printing the screen will write from, started or not yet, or null.
    KFPropertyListPrintTask* saveDataPrinting() const { return mSavePrinting; }
    // Waits for a save still being printed; null when its printing failed.
    virtual KFData* saveData();
    virtual void setSaveTitle(const KFString& title);
    virtual KFString saveTitle() const;
    virtual void setSaveSubtitle(const KFString& subtitle);
    virtual KFString saveSubtitle() const;
    virtual void setSaveDescription(const KFString& description);
    virtual KFString saveDescription() const;
    virtual void setSaveIconName(const KFString& name);
    virtual KFString saveIconName() const;
    // Replaces the metadata with a copy of the dictionary's entries (null empties it).
    virtual void setMetadata(KFDictionary* metadata);
    virtual KFDictionary metadata() const;
    // The root view's (loaded when needed).
    virtual void setBackgroundColor(const KFColor& color);
    virtual KFColor backgroundColor();
    // Not retained.
    virtual void setDelegate(SaveManagerViewControllerDelegate* delegate);
    virtual SaveManagerViewControllerDelegate* delegate() const;

    // The last slot chosen (1-based), and the slot metadata read or rebuilt at the last appearance.
    u32 selectedSlot() const { return mSelectedSlot; }
    KFDictionary* savedMetadata() const { return mSavedMetadata; }
    KUTableView* slotTableView() const { return mSlotTableView; }
    KULabel* headerLabel() const { return mHeaderLabel; }
    KUButton* backButton() const { return mBackButton; }
    // Leaves the presenter (mode 2); nothing without one.
    virtual void close();
    // The slot files are read and described on a worker when the screen appears, and the rows
    // change once they are; the slot write runs on a worker too. Each is taken in on the main
    // thread at the screen's next update, or at once here, which waits for it (the program's
    // end waits for the write so that a save asked for is whole on disk before it ends).
    virtual void finishSlotReading();
    virtual void finishSlotWrite();
    bool isSlotReadingInFlight() const { return mSlotReading != nullptr; }
    bool isSlotWriteInFlight() const { return mSlotWrite != nullptr; }

    // KUResponder.
    bool becomeFirstResponder() override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    // KUViewController.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void update(float elapsed) override;
    // A slot write or the slot reading has completed, or the save's printing the write waits for.
    void taskDidFinish(KFTask* task, bool success) override;
    // The table.
    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView* table) override;
    float heightOfRow(KUTableView* table, s32 row) override;
    float widthOfColumn(KUTableView* table, s32 column) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidDeselectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    // The prompts and the notice.
    void clickedButtonAtIndex(KUAlertView* alert, int index) override;
    void didPresentAlertView(KUAlertView* alert, bool animated) override;
    void didDismissAlertView(KUAlertView* alert, bool animated) override;
    void didDismissWithButtonIndex(KUAlertView* alert, int index) override;

    KFString className() const override;
    ~SaveManagerViewController() override;

private:
    void refreshHeader();
    // The table of "saveMetadata.plist", each entry checked against its slot file.
    void readSavedMetadata();
    void describeReadSlots(SaveSlotReadTask* reading);
    void describeSlot(u32 slot, KFData* data, KFDictionary* save);
    void dropSlotReading();
    // Starts the slot write once the save is printed; its landing dismisses the notice.
    void startSlotWrite();
    void slotWriteLanded(bool written);
    void chooseSlot(u32 slot);
    void showPrompt(bool slotExists);
    void showSavingNotice();
    // The metadata of the slot just written, stored after it.
    void recordWrittenSlot();
    void writeSavedMetadata();
    void finishLoad();
    void cancel();
    void setMetadataString(const char* key, const KFString& value);
    KFString metadataString(const char* key) const;
    void resetMetadata();
    KFString selectedSlotPath() const;
    // Holds the alert this screen has up; the one before is let go.
    void holdAlert(KUAlertView* alert);
    // Takes an alert still up or fading off its window without a call back here.
    void dropAlert();

    SaveManager* mOwner;
    u32 mMode;
    u32 mSelectedSlot;
    KFRef<KFDictionary> mSavedMetadata;
    KFRef<KFData> mSaveData;
    // The save being printed, until its bytes are taken into mSaveData.
    KFRef<KFPropertyListPrintTask> mSavePrinting;
    KFDictionary mMetadata;
    SaveManagerViewControllerDelegate* mDelegate;
    KULabel* mHeaderLabel;
    KUTableView* mSlotTableView;
    KUButton* mBackButton;
    KUView* mAlertContainerView;
    // The prompt or notice up now, or null.
    KFRef<KUAlertView> mAlert;
    // Whether the last slot write succeeded: a failed one ends the visit as cancelled.
    bool mSlotWritten;
    // Set while the screen goes: its alert's last calls change nothing.
    bool mDropping;
    // The slot files read on a worker for this visit, until described.
    KFRef<SaveSlotReadTask> mSlotReading;
    // The slot write on a worker and its slot, until it has landed.
    KFRef<KFTask> mSlotWrite;
    u32 mWritingSlot = 0;
    // The notice is up and the write waits for the save's printing to end.
    bool mSlotWriteWanted = false;
};
