#pragma once
// KFFolderListingCache: what the folders of the resource tree hold, each listed once. Finding a
// resource tries its name in every search path and part of one (bundle folders, the game's part,
// the engine's) and tests the path found again on each read, so a new game would otherwise ask
// the disk hundreds of times for names mostly missing. The standard file system answers existence
// from here for paths below the root, whose files do not change while the program runs (the game
// writes only into its data folders); its own writes and removals below the root forget the
// listings, and so does a change of root.
#include <mutex>
#include <string>
#include <unordered_map>

#include "foundation/KFString.h"

class KFFolderListingCache : public KFObject {
public:
    // Lists nothing until a root is set.
    KFFolderListingCache();
    KFFolderListingCache(const KFFolderListingCache&) = delete;
    KFFolderListingCache& operator=(const KFFolderListingCache&) = delete;

    // The cache of the platform's resource folder, made on first use.
    static KFFolderListingCache* sharedCache();

    // The folder whose tree is listed (itself and every folder below it); the listings made so
    // far are forgotten.
    virtual void setRoot(const KFString& root);
    KFString root() const;

    // Whether the path names something, and whether a folder, from its folder's listing: true
    // when the listing answers; false when the caller must ask the file system (a path outside
    // the root or not in plain form, a link or an entry of unknown kind, a folder that could
    // not be read for another reason than being missing).
    virtual bool lookUp(const KFString& path, bool* exists, bool* isDirectory);
    // True when the path's folder listing shows it is no link: the name is missing, or listed
    // as a plain file or folder. False when only the file system can tell (a link, an entry of
    // unknown kind, a path the listings do not cover).
    virtual bool provesNoLink(const KFString& path);

    // Forgets every listing when the path lies below the root (something was written or removed
    // there).
    virtual void forgetPath(const KFString& path);
    virtual void forgetAll();

    // Folders listed (or found missing) since the listings were last forgotten.
    u32 listedFolderCount() const;

    KFString className() const override;

    ~KFFolderListingCache() override;

private:
    enum EntryKind : unsigned char { kFile, kFolder, kUnknown };
    struct Listing {
        bool missing = false;
        std::unordered_map<std::string, EntryKind> entries;
    };

    // The folder's listing, read on first use; null when the folder could not be read for a
    // reason that may pass.
    const Listing* listingOf(const std::string& folder);
    // Under the lock: whether the path's folder listing holds its name, and the entry's kind;
    // false when the listings do not cover the path.
    bool findEntry(const KFString& path, bool* found, EntryKind* kind);
    // Below the root, in plain form: no empty, "." or ".." component and no trailing separator.
    bool isPlainPathBelowRoot(const char* path, size_t length) const;

    mutable std::mutex mLock;
    std::string mRoot;
    std::unordered_map<std::string, Listing> mListings;
};
