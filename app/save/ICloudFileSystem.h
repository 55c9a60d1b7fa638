#pragma once
// ICloudFileSystem: the file-system extension that keeps the Library folder's files (the
// settings, the save slots, their metadata, the automatic save) in the cloud key-value store
// instead of on the device. The main function adds the shared instance to the shared file
// system before any file is touched. Each file is one entry {"timestamp", "data"} under its
// path relative to the Library folder. A missing entry lets the device's file answer (that is
// how an old device "Settings.plist" moves over at its first save); a damaged entry or a
// refused write fails with its code rather than falling back to a device file the entry hides.
#include "foundation/KFFileSystemExtension.h"
#include "foundation/KFRef.h"

class UbiquitousKeyValueStore;

class ICloudFileSystem : public KFFileSystemExtension {
public:
    // Over the default store.
    ICloudFileSystem();
    // Retains the store.
    explicit ICloudFileSystem(UbiquitousKeyValueStore* store);
    ICloudFileSystem(const ICloudFileSystem&) = delete;
    ICloudFileSystem& operator=(const ICloudFileSystem&) = delete;

    // Made on first use; the main function hands it to KFFileSystem::addExtension.
    static ICloudFileSystem* sharedFileSystem();
    // The entry's key: the path relative to the Library folder, when the path lies inside it
    // (after a "/") and none of its components is empty, "." or ".."; else the null string.
    static KFString keyForPath(const KFString& path);

    // A path with a key, outside the store's own folder.
    bool handlesPath(const KFString& path) override;
    bool fileExists(const KFString& path) override;
    // Removes the entry and the device's file of the same path, so that a removed file does
    // not come back from an older device copy; true when neither is left.
    bool removeFile(const KFString& path) override;
    // The entry's "timestamp"; 0 without a readable entry.
    double lastModifiedTime(const KFString& path) override;
    KFData* readFile(const KFString& path) override;
    bool writeFile(KFData* data, const KFString& path) override;
    // A damaged entry (no property list, no dictionary, no "data" bytes) fails with code 7.
    KFData* readServedFile(const KFString& path, u32* errorCode) override;
    bool writeServedFile(KFData* data, const KFString& path, u32* errorCode) override;
    // The entry's file in the store's folder when the store holds one; else the path itself,
    // where the device keeps the file.
    KFString locationOfPath(const KFString& path) override;

    UbiquitousKeyValueStore* store() const { return mStore; }
    KFString className() const override;
    ~ICloudFileSystem() override;

private:
    bool isInsideStore(const KFString& path) const;
    KFData* readEntryData(const KFString& key, u32* errorCode);

    KFRef<UbiquitousKeyValueStore> mStore;
};
