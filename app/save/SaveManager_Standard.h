#pragma once
// SaveManager_Standard: the save slots, the automatic save and the save-manager screen over
// files in the Library folder, all through the shared file system (so the cloud store serves
// them when it is in force). It owns the screen, made once and reused for every visit, and
// passes the screen's outcome on to its own delegate.
#include "app/save/SaveManager.h"
#include "app/save/SaveManagerViewControllerDelegate.h"

class SaveManagerViewController;

class SaveManager_Standard : public SaveManager, public SaveManagerViewControllerDelegate {
public:
    SaveManager_Standard();

    // The device's slot count (slotCountForIdiom).
    u32 numberOfSaveSlots() override;
    // 5 on the smallest devices (idiom 4), else 15.
    static u32 slotCountForIdiom(u32 idiom);
    bool hasAutosave() override;
    // Writes the data to "save-1.plist" and caches it; null removes the file. A failed write
    // answers false, is reported by the file system to its listeners and leaves the cache as
    // it was, so what the manager hands out is always what the file holds.
    bool setAutosave(KFData* data) override;
    // The cached data, else the file read once and cached; null without one.
    KFData* autosave() override;
    // Whether any slot file exists.
    bool hasSavedGames() override;
    void showLoadScreen(KUViewController* presenter) override;
    void showSaveScreen(KUViewController* presenter, KFData* saveData, KFDictionary* metadata) override;
    void update(float seconds) override;

    void saveCancelled(SaveManagerViewController* screen) override;
    void loadFinished(SaveManagerViewController* screen, KFData* data) override;
    void saveFinished(SaveManagerViewController* screen, KFData* data) override;

    SaveManagerViewController* viewController() const { return mViewController; }
    KFString className() const override;
    ~SaveManager_Standard() override;

private:
    void dismissScreen();
    bool screenCanShow();

    KFData* mAutosave;
    SaveManagerViewController* mViewController;
};
