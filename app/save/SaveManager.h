#pragma once
// SaveManager: the one door through which the game keeps its saved games: numbered slots the
// player picks on the save-manager screen, one automatic save, and one cloud save. Save data is
// the game's save dictionary as a JSON property list; the manager stores and returns the bytes
// unchanged and looks inside only through the game's slot metadata function. This base holds
// the two callbacks; SaveManager_Standard keeps the slots and the screen over files in the
// Library folder, SaveManager_iCloud adds the cloud save.
#include <map>

#include "foundation/KFString.h"
#include "foundation/KFUpdatableObject.h"

class KFData;
class KFDictionary;
class KUViewController;
class SaveManagerDelegate;

// Given the bytes of one slot file, a new dictionary ("title", "subtitle", "description",
// "iconName", "cleared") the caller releases, or null.
typedef KFDictionary* (*SaveSlotMetadataFunction)(KFData* saveData);
// The same from the save already parsed (the screen parses the slot files on a worker, so the
// main thread only reads the few entries a description needs).
typedef KFDictionary* (*SaveSlotMetadataOfSaveFunction)(KFDictionary* save);

class SaveManager : public KFObject, public KFUpdatableObject {
public:
    SaveManager();
    SaveManager(const SaveManager&) = delete;
    SaveManager& operator=(const SaveManager&) = delete;

    // Made on first use (a SaveManager_iCloud) and added to the shared update loop.
    static SaveManager* sharedManager();
    // Another manager in its place (retained and stepped); null lets the next use make one.
    static void setSharedManager(SaveManager* manager);
    // "save%d.plist" for a slot, "save-1.plist" for the automatic save (slot -1).
    static KFString fileNameForSlot(s32 slot);
    // The Library folder's file of that name.
    static KFString pathForFileName(const KFString& name);

    virtual void setSaveSlotMetadataFunction(SaveSlotMetadataFunction function);
    virtual SaveSlotMetadataFunction saveSlotMetadataFunction() const;
    // When set, the screen describes slots with it from their saves parsed on a worker; without
    // it, with the bytes function from the bytes read on a worker.
    virtual void setSaveSlotMetadataOfSaveFunction(SaveSlotMetadataOfSaveFunction function);
    virtual SaveSlotMetadataOfSaveFunction saveSlotMetadataOfSaveFunction() const;
    // Not retained.
    virtual void setDelegate(SaveManagerDelegate* delegate);
    virtual SaveManagerDelegate* delegate() const;
    // Takes a delegate that is going off the shared manager, when there is one (none is made).
    static void forgetDelegate(SaveManagerDelegate* delegate);
    virtual u32 numberOfSaveSlots() = 0;
    // False in every variant: the game's cloud-save options stay hidden.
    virtual bool isCloudSaveAvailable();
    virtual KFString cloudServiceName();
    virtual bool hasAutosave() = 0;
    // True when the data (or, for null, the removal) reached the store.
    virtual bool setAutosave(KFData* data) = 0;
    // The same save with its write, sync and rename on a worker, so that no frame waits for
    // the disk: the data is the automatic save at once (hasAutosave and autosave answer it),
    // the file follows. A write that fails is reported by the file system to its listeners as
    // a synchronous one is, and the automatic save goes back to what the file holds. Null
    // removes the file at once. The base writes synchronously.
    virtual void setAutosaveInBackground(KFData* data);
    // What became of a save started with startAutosave.
    enum AutosaveOutcome : s32 { AutosaveInFlight = 0, AutosaveLanded = 1, AutosaveFailed = 2 };
    // As setAutosaveInBackground, for a caller that goes on once the save has landed or failed
    // (a quick save that ends the game) without waiting for the disk: the ticket to ask
    // autosaveOutcome with. The base writes synchronously, so its outcome is known at once.
    virtual u64 startAutosave(KFData* data);
    // The same two for the save as its dictionary, which the worker prints as a JSON property
    // list from a copy taken now (the game's state at the save's moment), so that a large save
    // never holds a frame: the automatic save is known at once (hasAutosave), its bytes once
    // printed (autosave waits for them). The base prints at once.
    virtual void setAutosaveDictionaryInBackground(const KFDictionary* save);
    virtual u64 startAutosaveOfDictionary(const KFDictionary* save);
    // In flight, landed or failed; answered once it is known, after which the ticket is
    // forgotten (an unknown ticket answers failed).
    virtual s32 autosaveOutcome(u64 ticket);
    // Blocks until every save in flight has landed or failed and its outcome is taken in.
    virtual void finishPendingSaves();
    virtual u32 pendingSaveCount() const;
    // finishPendingSaves of the shared manager when there is one (none is made for it): what
    // the program does before it exits.
    static void finishSharedManagerSaves();
    // Not owned by the caller.
    virtual KFData* autosave() = 0;
    virtual bool hasSavedGames() = 0;
    virtual void showLoadScreen(KUViewController* presenter) = 0;
    virtual void showSaveScreen(KUViewController* presenter, KFData* saveData, KFDictionary* metadata) = 0;
    // The same for the save as its dictionary, printed as a JSON property list on a worker from
    // a copy taken now (the game at the save's moment), so that a large save never holds the
    // step that asks for the screen; the slot is written once printed. The base prints at once.
    virtual void showSaveScreenOfSave(KUViewController* presenter, const KFDictionary* save, KFDictionary* metadata);
    virtual void loadCloudSave();
    virtual void storeCloudSave(KFData* data);
    virtual void cloudSaveHook();
    void update(float seconds) override = 0;

    ~SaveManager() override;

protected:
    // The outcomes of the saves started with startAutosave, by ticket, until asked.
    std::map<u64, s32> mAutosaveOutcomes;
    u64 mNextAutosaveTicket = 1;

private:
    SaveSlotMetadataFunction mSaveSlotMetadataFunction;
    SaveSlotMetadataOfSaveFunction mSaveSlotMetadataOfSaveFunction = nullptr;
    SaveManagerDelegate* mDelegate;
};
