/*
 * Answers existence questions by splitting a path into folder and name and looking the name up in
 * a remembered listing of that folder. lookUp and provesNoLink both go through findEntry, which
 * reads an unknown folder with listFolder outside the lock and hands the result to remember. The
 * listings, the recency list and the generation are shared between threads and used under mLock.
 * forgetListings clears the first two and bumps the third, so a listing begun before a write or a
 * change of root is not stored after it.
 */
#include "foundation/KFFolderListingCache.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>

#include "foundation/platform/KFPlatform.h"

KFFolderListingCache::KFFolderListingCache() {}

KFFolderListingCache* KFFolderListingCache::sharedCache() {
    // The language runs this initialiser once even when threads arrive together, and no destructor
    // is run for the object at exit.
    static KFFolderListingCache* cache = [] {
        KFFolderListingCache* made = new KFFolderListingCache();
        made->setRoot(KFPlatform::sharedPlatform()->resourceDirectory());
        return made;
    }();
    return cache;
}

void KFFolderListingCache::setRoot(const KFString& root) {
    std::lock_guard<std::mutex> guard(mLock);
    mRoot = root.cString() ? root.cString() : "";
    // isPlainPathBelowRoot expects a separator right after the root, so "/res//" is kept as
    // "/res".
    while (mRoot.size() > 1 && mRoot.back() == '/') {
        mRoot.pop_back();
    }
    forgetListings();
}

// Under the lock.
void KFFolderListingCache::forgetListings() {
    mListings.clear();
    mRecentFolders.clear();
    mGeneration++;
}

KFString KFFolderListingCache::root() const {
    std::lock_guard<std::mutex> guard(mLock);
    return KFString(mRoot.data(), u32(mRoot.size()), KFStringEncodingDetect);
}

bool KFFolderListingCache::isPlainPathBelowRoot(const char* path, size_t length) const {
    size_t rootLength = mRoot.size();
    // The length test comes first so that memcmp stays inside the path. With root "/res", "/res/a"
    // passes, "/res/" is too short and "/resx/a" fails on the separator.
    if (rootLength == 0 || mRoot[0] != '/' || length <= rootLength + 1 ||
        memcmp(path, mRoot.data(), rootLength) != 0 || path[rootLength] != '/') {
        return false;
    }
    size_t start = rootLength + 1;
    // Runs one step past the last byte so the final component is checked as well: in "/res/a/" the
    // step at i = 7 finds an empty component and refuses the path.
    for (size_t i = start; i <= length; i++) {
        if (i < length && path[i] != '/') {
            continue;
        }
        size_t component = i - start;
        if (component == 0 || (component == 1 && path[start] == '.') ||
            (component == 2 && path[start] == '.' && path[start + 1] == '.')) {
            return false;
        }
        start = i + 1;
    }
    return true;
}

bool KFFolderListingCache::listFolder(const std::string& folder, Listing* listing) {
    KFPlatform::countFileLookup();
    DIR* directory = opendir(folder.c_str());
    if (!directory) {
        // These two errors prove that nothing can lie under the folder; another one, such as too
        // many open files, must not be remembered as a missing folder.
        if (errno != ENOENT && errno != ENOTDIR) {
            return false;
        }
        listing->missing = true;
        return true;
    }
    while (struct dirent* entry = readdir(directory)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        // Links, and entries whose type the file system does not report, become kUnknown, which
        // sends the caller to the disk.
        EntryKind kind = entry->d_type == DT_REG ? kFile : entry->d_type == DT_DIR ? kFolder : kUnknown;
        listing->entries.emplace(entry->d_name, kind);
    }
    closedir(directory);
    return true;
}

void KFFolderListingCache::remember(const std::string& folder, Listing&& listing) {
    if (mListings.count(folder) > 0) {
        // Listed meanwhile on another thread: that listing is as good.
        return;
    }
    while (mListings.size() >= MaximumListedFolders && !mRecentFolders.empty()) {
        mListings.erase(mRecentFolders.back());
        mRecentFolders.pop_back();
    }
    mRecentFolders.push_front(folder);
    // The iterator stays valid while other folders are moved or dropped, so a later hit can bring
    // this one to the front without a search.
    listing.recent = mRecentFolders.begin();
    mListings.emplace(folder, std::move(listing));
}

bool KFFolderListingCache::findEntry(const KFString& path, bool* found, EntryKind* kind) {
    const char* text = path.cString();
    size_t length = path.byteLength();
    std::unique_lock<std::mutex> guard(mLock);
    if (!text || !isPlainPathBelowRoot(text, length)) {
        return false;
    }
    const char* slash = strrchr(text, '/');
    // "/res/a/b.png" gives folder "/res/a" and name "b.png"; the plain-form check has already
    // proved that there is a slash.
    std::string folder(text, size_t(slash - text));
    std::string name(slash + 1);
    auto known = mListings.find(folder);
    if (known != mListings.end()) {
        mRecentFolders.splice(mRecentFolders.begin(), mRecentFolders, known->second.recent);
        auto entry = known->second.entries.find(name);
        *found = !known->second.missing && entry != known->second.entries.end();
        *kind = *found ? entry->second : kFile;
        return true;
    }
    // Taken before the lock is let go, to be compared once the folder has been read.
    u64 generation = mGeneration;
    guard.unlock();
    Listing listing;
    bool listed = listFolder(folder, &listing);
    if (listed) {
        // The answer is taken now, since remember moves the listing's contents away.
        auto entry = listing.entries.find(name);
        *found = !listing.missing && entry != listing.entries.end();
        *kind = *found ? entry->second : kFile;
    }
    guard.lock();
    // A listing read while the tree changed or the root moved answers this call only.
    if (listed && generation == mGeneration) {
        remember(folder, std::move(listing));
    }
    return listed;
}

bool KFFolderListingCache::lookUp(const KFString& path, bool* exists, bool* isDirectory) {
    bool found = false;
    EntryKind kind = kFile;
    // On false the caller's exists and isDirectory are left as they were.
    if (!findEntry(path, &found, &kind) || kind == kUnknown) {
        return false;
    }
    *exists = found;
    if (isDirectory) {
        *isDirectory = found && kind == kFolder;
    }
    return true;
}

// A listing names links with a kind of their own (never a plain file or folder), so a name it
// lacks or lists plainly needs no second look at the disk.
bool KFFolderListingCache::provesNoLink(const KFString& path) {
    bool found = false;
    EntryKind kind = kFile;
    // A missing name comes back as kFile, so it passes this test too.
    return findEntry(path, &found, &kind) && kind != kUnknown;
}

void KFFolderListingCache::forgetPath(const KFString& path) {
    std::lock_guard<std::mutex> guard(mLock);
    const char* text = path.cString();
    // With root "/res", both "/res" and "/res/a" clear the listings, while "/resx" does not.
    size_t rootLength = mRoot.size();
    // Whatever names a place in the tree, plain or not, forgets it all.
    if (text && rootLength > 0 && path.byteLength() >= rootLength && memcmp(text, mRoot.data(), rootLength) == 0 &&
        (text[rootLength] == 0 || text[rootLength] == '/')) {
        forgetListings();
    }
}

void KFFolderListingCache::forgetAll() {
    std::lock_guard<std::mutex> guard(mLock);
    forgetListings();
}

u32 KFFolderListingCache::listedFolderCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return u32(mListings.size());
}

KFString KFFolderListingCache::className() const {
    return "KFFolderListingCache";
}

KFFolderListingCache::~KFFolderListingCache() {}
