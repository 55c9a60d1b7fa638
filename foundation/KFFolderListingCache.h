#pragma once
// KFFolderListingCache: what the folders of the resource tree hold, each listed once. Finding a
// resource tries its name in every search path and part of one (bundle folders, the game's part,
// the engine's) and tests the path found again on each read, so a new game would otherwise ask
// the disk hundreds of times for names mostly missing. The standard file system answers existence
// from here for paths below the root, whose files do not change while the program runs (the game
// writes only into its data folders); its own writes and removals below the root forget the
// listings, and so does a change of root. It remembers at most MaximumListedFolders listings
// (missing folders included), the least recently used going first, so however many names are
// asked its memory stays bounded. A folder is listed without the cache's lock held: a lookup
// answered by a listing already made never waits for another thread's listing.
#include <list>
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

    // Folders listed (or found missing) and still remembered; never more than the cap.
    u32 listedFolderCount() const;
    static const u32 MaximumListedFolders = 1024;

    KFString className() const override;

    ~KFFolderListingCache() override;

protected:
    enum EntryKind : unsigned char { kFile, kFolder, kUnknown };
    struct Listing {
        bool missing = false;
        std::unordered_map<std::string, EntryKind> entries;
        // The folder's place in mRecentFolders.
        std::list<std::string>::iterator recent;
    };

    // Reads the folder from the disk, without the lock; false when it could not be read for a
    // reason that may pass (a missing folder is a listing, marked missing).
    virtual bool listFolder(const std::string& folder, Listing* listing);

private:
    // Whether the path's folder listing holds its name, and the entry's kind; false when the
    // listings do not cover the path. Takes the lock, and lets it go while a folder is listed.
    bool findEntry(const KFString& path, bool* found, EntryKind* kind);
    // Under the lock: keeps a new listing, forgetting the least recently used past the cap.
    void remember(const std::string& folder, Listing&& listing);
    void forgetListings();
    // Below the root, in plain form: no empty, "." or ".." component and no trailing separator.
    bool isPlainPathBelowRoot(const char* path, size_t length) const;

    mutable std::mutex mLock;
    std::string mRoot;
    std::unordered_map<std::string, Listing> mListings;
    // Folders by their last use, the most recent first.
    std::list<std::string> mRecentFolders;
    // Bumped whenever the listings are forgotten, so a listing read meanwhile is not kept.
    u64 mGeneration = 0;
};
