#pragma once
// UbiquitousKeyValueStore: our stand-in for the platform's cloud key-value store, which this
// platform lacks. A key maps to one property-list value; each key is one XML property-list
// file in the store's folder, named by an encoding of the key that cannot leave the folder.
// Reads go to the folder afresh each time, so a change another process made shows at the next
// access; a write replaces its file whole through the file system's atomic write, or fails
// and leaves the old value. The cloud store of the Library files and the cloud save use it.
#include <atomic>
#include <string>

#include "foundation/KFString.h"

// The bytes of the entry that holds a Library file of `bytes`, at most: four base64 characters
// for three bytes and a line feed after each 72 of them, and the frame (the XML declaration, the
// tags, the two keys and the time stamp, under 200 bytes).
constexpr u64 kKeyValueEntryFrameBytes = 512;
constexpr u64 keyValueEntryBytesForFileBytes(u64 bytes) {
    return (bytes + 2) / 3 * 4 + (bytes + 2) / 3 * 4 / 72 + kKeyValueEntryFrameBytes;
}

class UbiquitousKeyValueStore : public KFObject {
public:
    // The folder is made on the first write.
    explicit UbiquitousKeyValueStore(const KFString& folder);
    UbiquitousKeyValueStore(const UbiquitousKeyValueStore&) = delete;
    UbiquitousKeyValueStore& operator=(const UbiquitousKeyValueStore&) = delete;

    // Beside the Library folder, by the platform's data-folder rule: KVX_CLOUD_DIR when set,
    // else <data home>/Kolvex/CloudStore.
    static KFString defaultFolder();
    // Made on first use over the default folder.
    static UbiquitousKeyValueStore* defaultStore();

    // A new object the caller owns. Null with code 0 when the key has no entry; with code 7
    // (a corrupt file) when the entry is no property list or is too large to be one of ours;
    // with code 2 when it cannot be read (a link that leads nowhere among them).
    virtual KFObject* objectForKey(const KFString& key, u32* errorCode);
    // Whether the key has an entry, readable or not (a link that leads nowhere is one).
    virtual bool hasObjectForKey(const KFString& key);
    // False with the file system's code (1; 6 when the disk has no room; 8 when the entry would
    // be larger than MaximumEntrySize) when the value could not be stored; the old value then
    // stays whole.
    virtual bool setObjectForKey(KFObject* value, const KFString& key, u32* errorCode);
    // True when the key has no entry afterwards.
    virtual bool removeObjectForKey(const KFString& key, u32* errorCode);

    KFString folder() const;
    // Bytes other than letters, digits, "-", "_" and a "." that does not begin the name become
    // "%XX", so no key names a hidden file, a parent folder or a path; the empty key has none.
    static KFString fileNameForKey(const KFString& key);
    // Null for the empty key.
    KFString pathForKey(const KFString& key) const;

    KFString className() const override;
    ~UbiquitousKeyValueStore() override;

    // The platform's store keeps small values only; ours refuses an entry file larger than
    // MaximumEntrySize, counted on the file the write would make (the write gets code 8 and the
    // old value stays; a read of a larger file gets code 7) rather than read any size whole.
    // A Library file rides in its entry as base64, about a third larger, so the bound is the
    // entry of the largest file the game writes (MaximumFileSize: a save at its largest).
    static constexpr u64 kEntryFrameBytes = kKeyValueEntryFrameBytes;
    static constexpr u32 MaximumFileSize = 16u * 1024u * 1024u;
    static constexpr u32 MaximumEntrySize = u32(keyValueEntryBytesForFileBytes(MaximumFileSize));

private:
    // False, said once on standard error, when the folder is there but is no folder.
    bool folderUsable() const;

    // A plain string: the file system's workers reach the store too, and engine strings share
    // their storage through counts that are not atomic; each call builds strings of its own.
    std::string mFolder;
    mutable std::atomic<bool> mReportedUnusable{false};
};
