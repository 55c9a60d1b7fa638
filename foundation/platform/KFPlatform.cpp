/*
 * Answers questions about folders, time, device and files with POSIX calls. The constructor works
 * out the folder paths once from the environment and the executable's location; the two data
 * folders are created when first asked for. File queries that test names or list folders add to a
 * per-thread lookup count, while creating and removing do not. Directory listing, recursive
 * creation and recursive removal each have a helper that the public methods call after handling an
 * empty path or passing it on.
 */
#include "foundation/platform/KFPlatform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Atomic because userInterfaceIdiom may be called from several threads, and each call must be
// counted.
std::atomic<u32> gIdiomQueries{0};

const char* kGameFolder = "Kolvex";

std::string executablePath() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length. On
    // failure the result is empty, which resourceDirectoryFrom handles with a fallback.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        return std::string();
    }
    return std::string(buffer, (size_t)length);
}

// Relative overrides are taken from the working folder at start, so the folders stay the
// same when the program later changes its working folder.
std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') {
        return path;
    }
    char cwd[PATH_MAX];
    // Without a known working folder the path stays relative.
    if (!getcwd(cwd, sizeof(cwd))) {
        return path;
    }
    return std::string(cwd) + "/" + path;
}

std::string withoutTrailingSlashes(std::string path) {
    // Stopping at one character keeps the root: "/data//" becomes "/data", and "//" becomes "/"
    // and not an empty path.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Splits after trimming: "/a/b/" gives "/a" and "b", a bare "file" gives "." and "file", and "/"
// gives "/" with an empty name, which hasExactName checks for.
void splitLastComponent(const std::string& path, std::string* directory, std::string* name) {
    std::string trimmed = withoutTrailingSlashes(path);
    size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        *directory = ".";
        *name = trimmed;
    } else {
        *directory = slash == 0 ? "/" : trimmed.substr(0, slash);
        *name = trimmed.substr(slash + 1);
    }
}

// File systems known to tell letter case apart: there a successful stat already proves
// the exact spelling, and listing the folder would only cost time.
bool isCaseSensitiveFileSystem(const std::string& directory) {
    struct statfs info;
    KFPlatform::countFileLookup();
    if (statfs(directory.c_str(), &info) != 0) {
        // Answering false on failure sends hasExactName to the folder listing, which is slower but
        // does not depend on the kind of file system.
        return false;
    }
    // The field's type varies between platforms and can be a signed 32-bit integer, where a value
    // such as 0x9123683E would be negative; the cast makes it match the unsigned labels.
    switch ((unsigned long)info.f_type) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x01021994UL: // tmpfs
    case 0x794C7630UL: // overlayfs
    case 0x9123683EUL: // btrfs
    case 0x58465342UL: // xfs
    case 0x2FC12FC1UL: // zfs
    case 0x858458F6UL: // ramfs
        return true;
    default:
        return false;
    }
}

KFString toString(const std::string& text) {
    return KFString(text.data(), (u32)text.size(), KFStringEncodingDetect);
}

} // namespace

// The environment is read here and not again, so later changes to these variables do not move the
// folders.
KFPlatform::KFPlatform()
    : mResourceDirectory(resourceDirectoryFrom(getenv("KVX_RESOURCE_DIR"), executablePath())),
      mLibraryDirectory(
          dataDirectoryFrom(getenv("KVX_LIBRARY_DIR"), getenv("XDG_DATA_HOME"), getenv("HOME"), "Library")),
      mDocumentsDirectory(dataDirectoryFrom(getenv("KVX_DOCUMENTS_DIR"), getenv("XDG_DATA_HOME"),
                                            getenv("HOME"), "Documents")) {}

KFPlatform* KFPlatform::sharedPlatform() {
    // Made on first use and never destroyed: worker threads may still ask during exit.
    static KFPlatform* platform = new KFPlatform();
    return platform;
}

KFString KFPlatform::resourceDirectory() {
    return toString(mResourceDirectory);
}

KFString KFPlatform::libraryDirectory() {
    return createdDirectory(mLibraryDirectory, &mLibraryCreated);
}

KFString KFPlatform::documentsDirectory() {
    return createdDirectory(mDocumentsDirectory, &mDocumentsCreated);
}

KFString KFPlatform::createdDirectory(const std::string& path, std::once_flag* once) {
    // call_once makes other threads wait until the first has finished creating the folder, so none
    // receives the path while creation is still under way. The path is returned even if creation
    // failed.
    std::call_once(*once, [&path]() { makeDirectories(path); });
    return toString(path);
}

namespace {
// Negative means no override. Zero is a valid override, so tests can set the clock to the epoch
// itself.
double gTimeOverride = -1.0;
} // namespace

void KFPlatform::setTimeOverride(double seconds) {
    gTimeOverride = seconds;
}

double KFPlatform::currentTime() {
    if (gTimeOverride >= 0.0) {
        return gTimeOverride;
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

u32 KFPlatform::userInterfaceIdiom() {
    gIdiomQueries++;
    return 1;
}

u32 KFPlatform::deviceFamily() {
    return 2;
}

u32 KFPlatform::idiomQueryCount() {
    return gIdiomQueries.load();
}

// Per thread: a worker's reads never change what the main thread's step counts.
thread_local u64 tFileLookups = 0;

u64 KFPlatform::fileLookupCount() {
    return tFileLookups;
}

void KFPlatform::countFileLookup() {
    tFileLookups++;
}

bool KFPlatform::itemExists(const KFString& path, bool* isDirectory) {
    struct stat info;
    countFileLookup();
    bool exists = path.byteLength() > 0 && stat(path.cString(), &info) == 0;
    // info is filled in only when stat succeeded, so exists must be tested before the mode is
    // read.
    if (isDirectory) {
        *isDirectory = exists && S_ISDIR(info.st_mode);
    }
    return exists;
}

bool KFPlatform::isBrokenLink(const KFString& path) {
    struct stat info;
    countFileLookup();
    // lstat describes the link itself, while the stat below follows it. A broken link is one where
    // the first succeeds and the second fails.
    if (path.byteLength() == 0 || lstat(path.cString(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return false;
    }
    return stat(path.cString(), &info) != 0;
}

// Checks the last component alone and does not prove that the path exists: on a file system that
// tells case apart it answers true without looking for the name. Callers must have established
// existence first. Where case is ignored, "Map.plist" can be opened although the disk says
// "map.plist"; the listing then shows no exact match and the answer is false.
bool KFPlatform::hasExactName(const KFString& path) {
    if (path.byteLength() == 0) {
        return false;
    }
    std::string directory;
    std::string name;
    splitLastComponent(path.cString(), &directory, &name);
    if (name.empty() || name == "." || name == ".." || name == "/") {
        return true;
    }
    if (isCaseSensitiveFileSystem(directory)) {
        return true;
    }
    return directoryListsName(directory, name);
}

bool KFPlatform::directoryListsName(const std::string& directory, const std::string& name) {
    countFileLookup();
    DIR* folder = opendir(directory.c_str());
    if (!folder) {
        return false;
    }
    bool found = false;
    while (struct dirent* entry = readdir(folder)) {
        // A byte-for-byte comparison, so letter case counts. Leaving by break still reaches
        // closedir, which keeps the folder handle from leaking.
        if (name == entry->d_name) {
            found = true;
            break;
        }
    }
    closedir(folder);
    return found;
}

double KFPlatform::modificationTime(const KFString& path) {
    struct stat info;
    KFPlatform::countFileLookup();
    if (path.byteLength() == 0 || stat(path.cString(), &info) != 0) {
        // A missing path gives 0, the same answer as a file dated exactly at the epoch.
        return 0.0;
    }
    return (double)info.st_mtim.tv_sec + (double)info.st_mtim.tv_nsec / 1e9;
}

namespace {

// Serves both contentsOfDirectory and subdirectoriesOfDirectory. A folder that cannot be opened
// gives an empty array, not null; canListDirectory tells that case from a folder that is really
// empty.
KFRef<KFArray> sortedListing(const KFString& path, bool foldersOnly) {
    auto result = KFRef<KFArray>::adopt(new KFArray());
    KFPlatform::countFileLookup();
    DIR* folder = path.byteLength() > 0 ? opendir(path.cString()) : nullptr;
    if (!folder) {
        return result;
    }
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(folder)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        if (foldersOnly && entry->d_type != DT_DIR) {
            struct stat info;
            // Some file systems leave the kind out of the listing (and a link may point at a folder).
            bool mayBeFolder = entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK;
            std::string full = std::string(path.cString()) + "/" + entry->d_name;
            KFPlatform::countFileLookup();
            // The order of the tests matters: an entry already known to be a plain file is
            // rejected without a stat, and the mode is read only after stat succeeded. Because
            // stat follows links, a link to a folder is kept.
            if (!mayBeFolder || stat(full.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                continue;
            }
        }
        names.push_back(entry->d_name);
    }
    closedir(folder);
    // readdir promises no order. Comparing bytes puts "B" before "a", whatever the locale.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        result->addObject(toString(name));
    }
    return result;
}

} // namespace

KFRef<KFArray> KFPlatform::contentsOfDirectory(const KFString& path) {
    return sortedListing(path, false);
}

bool KFPlatform::canListDirectory(const KFString& path) {
    KFPlatform::countFileLookup();
    DIR* folder = path.byteLength() > 0 ? opendir(path.cString()) : nullptr;
    if (!folder) {
        return false;
    }
    closedir(folder);
    return true;
}

KFRef<KFArray> KFPlatform::subdirectoriesOfDirectory(const KFString& path) {
    return sortedListing(path, true);
}

bool KFPlatform::createDirectory(const KFString& path, bool withIntermediateDirectories) {
    if (path.byteLength() == 0) {
        return false;
    }
    if (withIntermediateDirectories) {
        return makeDirectories(path.cString());
    }
    // Unlike makeDirectories, this fails when the folder already exists or its parent is missing.
    return mkdir(path.cString(), 0755) == 0;
}

bool KFPlatform::makeDirectories(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::string partial;
    size_t start = 0;
    // Creates each prefix from the left. For "/a/b" the first prefix is empty and is skipped, then
    // "/a" and "/a/b" are made. The bound includes path.size() because a trailing slash leaves
    // start exactly there, and that last pass ends the loop.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        size_t end = slash == std::string::npos ? path.size() : slash;
        partial = path.substr(0, end);
        // An existing prefix is no error, which makes repeated calls harmless. errno is looked at
        // only after mkdir has failed, since success does not reset it.
        if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    struct stat info;
    // EEXIST also occurs when a plain file has the name, so the final stat confirms that a folder
    // is there.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

bool removeTree(const std::string& path) {
    struct stat info;
    // lstat keeps a link from being followed: a link to a folder is unlinked itself, and the
    // folder it points to keeps its contents.
    if (lstat(path.c_str(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        return unlink(path.c_str()) == 0;
    }
    DIR* folder = opendir(path.c_str());
    if (!folder) {
        return false;
    }
    bool ok = true;
    while (struct dirent* entry = readdir(folder)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            // The recursive call stands before ok, so the remaining entries are still removed
            // after one has failed. With the operands swapped, the first failure would skip the
            // rest.
            ok = removeTree(path + "/" + entry->d_name) && ok;
        }
    }
    closedir(folder);
    // A folder must be empty for rmdir, so it is tried only when every entry went.
    return ok && rmdir(path.c_str()) == 0;
}

} // namespace

bool KFPlatform::removeItem(const KFString& path) {
    if (path.byteLength() == 0) {
        // No system call has run at this point, so errno is set by hand to keep the promise that
        // failures set it.
        errno = ENOENT;
        return false;
    }
    return removeTree(path.cString());
}

// With no override, a data home of "/srv/data/" and the leaf "Library", the trailing slash is
// dropped and the result is "/srv/data", the game folder and "Library". A relative data home falls
// through to the home folder. An empty result makes makeDirectories refuse, so nothing is created.
std::string KFPlatform::dataDirectoryFrom(const char* override, const char* xdgDataHome, const char* home,
                                          const char* leaf) {
    if (override && override[0]) {
        return withoutTrailingSlashes(absolute(override));
    }
    std::string base;
    // The XDG rules ignore a relative data home.
    if (xdgDataHome && xdgDataHome[0] == '/') {
        base = xdgDataHome;
    } else if (home && home[0]) {
        base = withoutTrailingSlashes(home) + "/.local/share";
    } else {
        return std::string();
    }
    return withoutTrailingSlashes(base) + "/" + kGameFolder + "/" + leaf;
}

std::string KFPlatform::resourceDirectoryFrom(const char* override, const std::string& executable) {
    if (override && override[0]) {
        return withoutTrailingSlashes(absolute(override));
    }
    std::string folder;
    std::string name;
    // An executable at "/opt/game/run" gives the folder "/opt/game" and so "/opt/game/resources".
    // When its path is unknown, the fallback name yields "./resources", relative to the working
    // folder.
    splitLastComponent(executable.empty() ? std::string("./kolvex") : absolute(executable), &folder, &name);
    return withoutTrailingSlashes(folder) + "/resources";
}

KFString KFPlatform::className() const {
    return "KFPlatform";
}

KFPlatform::~KFPlatform() {}
