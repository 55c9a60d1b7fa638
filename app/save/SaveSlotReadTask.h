#pragma once
// SaveSlotReadTask: the slot files of the save-manager screen read on a worker, so that opening
// the screen over large saves holds no frame. Each file is read whole (through the cloud store
// when it serves the Library folder) and its save parsed, both on the worker; the screen
// describes the slots from them on the main thread once the task has completed.
#include <vector>

#include "foundation/KFRef.h"
#include "foundation/KFTask.h"

class KFData;
class KFDictionary;
class KFFileSystem;

class SaveSlotReadTask : public KFTask {
public:
    // The slot files' paths (resolved by the file system), one per slot in order; the saves are
    // parsed only when `parse` is set (a screen that describes slots from their bytes alone
    // needs no tree).
    SaveSlotReadTask(KFFileSystem* fileSystem, const std::vector<KFString>& paths, bool parse);

    void run() override;
    KFString className() const override;

    u32 slotCount() const { return (u32)mSlots.size(); }
    // Once the task has completed: the slot's bytes and its save (not retained), or null for a
    // slot without a file, a file that could not be read, or a save that does not parse.
    KFData* dataOfSlot(u32 index) const;
    KFDictionary* saveOfSlot(u32 index) const;

    ~SaveSlotReadTask() override;

private:
    struct Slot {
        KFString path;
        KFRef<KFData> data;
        KFRef<KFDictionary> save;
    };

    KFFileSystem* mFileSystem;
    bool mParse;
    // Written by the worker, read on the main thread only after the completion is published.
    std::vector<Slot> mSlots;
};
