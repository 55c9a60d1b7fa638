#pragma once
// SaveManagerViewControllerDelegate: how the save-manager screen tells its owner, the save
// manager, how a visit ended. Empty defaults.
#include "foundation/KFTypes.h"

class KFData;
class SaveManagerViewController;

class SaveManagerViewControllerDelegate {
public:
    virtual void saveCancelled(SaveManagerViewController* screen) { (void)screen; }
    virtual void loadFinished(SaveManagerViewController* screen, KFData* data) { (void)screen, (void)data; }
    virtual void saveFinished(SaveManagerViewController* screen, KFData* data) { (void)screen, (void)data; }
    virtual ~SaveManagerViewControllerDelegate() = default;
};
