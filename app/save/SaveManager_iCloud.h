#pragma once
// SaveManager_iCloud: the save manager of this program: the standard slots and automatic save,
// plus one cloud save kept directly in the cloud key-value store under "cloudSave" (beside the
// Library files the cloud file system keeps there).
#include "app/save/SaveManager_Standard.h"

class SaveManager_iCloud : public SaveManager_Standard {
public:
    SaveManager_iCloud();

    KFString cloudServiceName() override;
    // Hands the stored save to the delegate; without a readable one shows the
    // "SaveDataErrorNotice" alert and tells the delegate nothing.
    void loadCloudSave() override;
    // Stores the data and tells the delegate it is saved; a store that refuses it shows the
    // "SaveDataErrorNotice" alert and tells the delegate the save was cancelled.
    void storeCloudSave(KFData* data) override;
    void cloudSaveHook() override;

    KFString className() const override;
    ~SaveManager_iCloud() override;

private:
    static void showSaveDataErrorNotice();
};
