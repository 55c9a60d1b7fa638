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
    // False with the file system's code (1, or 6 when there is no room) when the value could
    // not be stored; the old value then stays whole.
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

    // The platform's store keeps small values only; ours refuses an entry file larger than this
    // (a write gets code 6, a read of a larger file code 7) rather than read any size whole.
    static const u32 MaximumEntrySize = 16u * 1024u * 1024u;

private:
    // False, said once on standard error, when the folder is there but is no folder.
    bool folderUsable() const;

    // A plain string: the file system's workers reach the store too, and engine strings share
    // their storage through counts that are not atomic; each call builds strings of its own.
    std::string mFolder;
    mutable std::atomic<bool> mReportedUnusable{false};
};
