#include "app/save/SaveSlotReadTask.h"

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFStringCopy.h"

SaveSlotReadTask::SaveSlotReadTask(KFFileSystem* fileSystem, const std::vector<KFString>& paths, bool parse)
    : mFileSystem(fileSystem), mParse(parse) {
    for (const KFString& path : paths) {
        // The worker gets copies of its own: string copies share their text otherwise.
        mSlots.push_back({KFStringCopy::privateCopy(path), nullptr, nullptr});
    }
    setRunsInBackground(true);
}

KFString SaveSlotReadTask::className() const {
    return "SaveSlotReadTask";
}

// A slot that cannot be read is left to the load, which reports it when the player picks it:
// the read here is quiet.
void SaveSlotReadTask::run() {
    for (Slot& slot : mSlots) {
        u32 code = KFFileSystemErrorNone;
        slot.data.resetAdopting(mFileSystem->performRead(slot.path, &code));
        if (slot.data && mParse) {
            slot.save.resetAdopting(dictionaryWithPropertyListData(slot.data));
        }
        yield();
    }
    finish(true);
}

KFData* SaveSlotReadTask::dataOfSlot(u32 index) const {
    return isFinished() && index < mSlots.size() ? mSlots[index].data : nullptr;
}

KFDictionary* SaveSlotReadTask::saveOfSlot(u32 index) const {
    return isFinished() && index < mSlots.size() ? mSlots[index].save : nullptr;
}

SaveSlotReadTask::~SaveSlotReadTask() {}
