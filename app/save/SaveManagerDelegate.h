#pragma once
// SaveManagerDelegate: how the save manager reports the end of a visit to its screen or of a
// cloud operation. The game view controller, the continue screen and the priest set themselves
// as delegate before they ask, and clear it in their callbacks. A delegate that goes before its
// answer came takes itself off the shared manager, which would otherwise call freed memory, or
// hand a later screen's answer to nobody it knows. Empty defaults.
#include "foundation/KFTypes.h"

class KFData;
class SaveManager;

class SaveManagerDelegate {
public:
    // The player left the screen without loading or saving (or the save could not be stored).
    virtual void saveCancelled(SaveManager* manager) { (void)manager; }
    // The data is null when the slot could not be read; the delegate does not own it.
    virtual void loadFinished(SaveManager* manager, KFData* data) { (void)manager, (void)data; }
    // The data that was stored.
    virtual void saveFinished(SaveManager* manager, KFData* data) { (void)manager, (void)data; }
    virtual ~SaveManagerDelegate();
};
