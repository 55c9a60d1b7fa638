#include "foundation/KFFileSystem_Standard.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/KFData.h"
#include "foundation/KFFolderListingCache.h"
#include "foundation/platform/KFPlatform.h"

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens for reading, refusing anything but a regular file: a folder opens fine with fopen on
// this platform and only fails later, and a named pipe or a device would block the open or the
// read for good. The open itself never waits (O_NONBLOCK), the kind is checked on what was
// opened, and only a regular file goes on, in blocking mode again.
FILE* openRegularFile(const char* path, int* error) {
    KFPlatform::countFileLookup();
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        *error = errno;
        return nullptr;
    }
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(descriptor);
        *error = EISDIR;
        return nullptr;
    }
    int flags = fcntl(descriptor, F_GETFL);
    FILE* file = flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(descriptor, "rb") : nullptr;
    if (!file) {
        *error = errno ? errno : EIO;
        close(descriptor);
        return nullptr;
    }
    return file;
}

// The wall clock when the program started (when this file's statics were made).
const timespec kProcessStart = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

bool isTemporaryNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// ".NAME.kvx-XXXXXX", the name a write gives its temporary file (see temporaryPrefixForPath).
bool isTemporaryName(const std::string& name) {
    const std::string infix = ".kvx-";
    const size_t random = 6;
    size_t length = name.size();
    if (length < 2 + infix.size() + random || name[0] != '.' ||
        name.compare(length - random - infix.size(), infix.size(), infix) != 0) {
        return false;
    }
    for (size_t i = length - random; i < length; i++) {
        if (!isTemporaryNameCharacter(name[i])) {
            return false;
        }
    }
    return true;
}

bool isBeforeProcessStart(const timespec& time) {
    return time.tv_sec < kProcessStart.tv_sec ||
           (time.tv_sec == kProcessStart.tv_sec && time.tv_nsec < kProcessStart.tv_nsec);
}

// A write cut short by the end of its process leaves its temporary file behind, up to the size
// of a whole save. The first write into a folder clears what earlier runs left there: regular
// files of that exact pattern last changed before this process began, so that no write now
// under way, here or in another running copy, loses its file.
void removeStaleTemporaryFiles(const std::string& folder) {
    // Never destroyed: writes still landing while the program exits come through here.
    static std::mutex* lock = new std::mutex();
    static std::set<std::string>* cleared = new std::set<std::string>();
    {
        std::lock_guard<std::mutex> guard(*lock);
        if (!cleared->insert(folder).second) {
            return;
        }
    }
    DIR* directory = opendir(folder.c_str());
    if (!directory) {
        return;
    }
    int descriptor = dirfd(directory);
    while (dirent* entry = readdir(directory)) {
        struct stat info;
        if (isTemporaryName(entry->d_name) && fstatat(descriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && isBeforeProcessStart(info.st_mtim)) {
            unlinkat(descriptor, entry->d_name, 0);
        }
    }
    closedir(directory);
}

// Makes the synced rename itself survive a power cut.
void syncFolder(const std::string& folder) {
    int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

} // namespace

KFFileSystem_Standard::KFFileSystem_Standard() {}

u32 KFFileSystem_Standard::fileSystemKind() {
    return 3;
}

u32 KFFileSystem_Standard::errorCodeForErrno(int error, bool write) {
    if (error == ENOSPC || error == EDQUOT) {
        return KFFileSystemErrorInsufficientSpace;
    }
    if (!write && (error == ENOENT || error == ENOTDIR)) {
        return KFFileSystemErrorFileNotFound;
    }
    return write ? KFFileSystemErrorWriteFailed : KFFileSystemErrorReadFailed;
}

KFString KFFileSystem_Standard::temporaryPrefixForPath(const KFString& path) {
    std::string target = path.cString() ? path.cString() : "";
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Hidden, so the recursive resource search never walks into a half-written file.
    std::string prefix = folder + "." + name + ".kvx-";
    return KFString(prefix.data(), (u32)prefix.size(), KFStringEncodingDetect);
}

bool KFFileSystem_Standard::backendFileExists(const KFString& path, bool* isDirectory) {
    bool directory = false;
    bool exists = false;
    // A listing holds the names with their exact letter case, so it answers the case rule too.
    if (!KFFolderListingCache::sharedCache()->lookUp(path, &exists, &directory)) {
        KFPlatform* platform = KFPlatform::sharedPlatform();
        exists = platform->itemExists(path, &directory) && platform->hasExactName(path);
    }
    if (isDirectory) {
        *isDirectory = exists && directory;
    }
    return exists;
}

double KFFileSystem_Standard::backendLastModifiedTime(const KFString& path) {
    return KFPlatform::sharedPlatform()->modificationTime(path);
}

KFArray KFFileSystem_Standard::backendContentsOfDirectory(const KFString& path) {
    return *KFPlatform::sharedPlatform()->contentsOfDirectory(path);
}

bool KFFileSystem_Standard::backendCreateDirectory(const KFString& path, bool withIntermediateDirectories) {
    KFFolderListingCache::sharedCache()->forgetPath(path);
    return KFPlatform::sharedPlatform()->createDirectory(path, withIntermediateDirectories);
}

KFData* KFFileSystem_Standard::backendReadFile(const KFString& path, u32* errorCode) {
    int error = ENOENT;
    FILE* file = path.byteLength() > 0 ? openRegularFile(path.cString(), &error) : nullptr;
    if (!file) {
        *errorCode = errorCodeForErrno(error, false);
        return nullptr;
    }
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || (unsigned long long)info.st_size >= 0xffffffffULL) {
        fclose(file);
        *errorCode = KFFileSystemErrorReadFailed;
        return nullptr;
    }
    size_t size = (size_t)info.st_size;
    void* bytes = malloc(size > 0 ? size : 1);
    size_t read = bytes ? fread(bytes, 1, size, file) : 0;
    bool failed = !bytes || read != size || ferror(file);
    fclose(file);
    if (failed) {
        free(bytes);
        *errorCode = KFFileSystemErrorReadFailed;
        return nullptr;
    }
    *errorCode = KFFileSystemErrorNone;
    return new KFData(bytes, (u32)size, true);
}

bool KFFileSystem_Standard::backendWriteFile(KFData* data, const KFString& path, u32* errorCode) {
    if (!data || path.byteLength() == 0) {
        *errorCode = KFFileSystemErrorWriteFailed;
        return false;
    }
    KFFolderListingCache::sharedCache()->forgetPath(path);
    std::string target = path.cString();
    removeStaleTemporaryFiles(folderOf(target));
    std::string temporary = std::string(temporaryPrefixForPath(path).cString()) + "XXXXXX";
    int descriptor = mkostemp(&temporary[0], O_CLOEXEC);
    if (descriptor < 0) {
        *errorCode = errorCodeForErrno(errno, true);
        return false;
    }
    // A replaced file keeps its permissions, a new one gets the usual ones; either way its owner
    // may read and write it, or a file made unreadable once would fail every later start.
    struct stat previous;
    mode_t mode = stat(target.c_str(), &previous) == 0 ? (previous.st_mode & 07777) : 0644;
    fchmod(descriptor, mode | S_IRUSR | S_IWUSR);

    int error = 0;
    FILE* file = fdopen(descriptor, "wb");
    if (!file) {
        error = errno;
        close(descriptor);
    } else {
        errno = 0;
        if (data->length() > 0 && fwrite(data->bytes(), 1, data->length(), file) != data->length()) {
            error = errno ? errno : EIO;
        }
        if (fflush(file) != 0 && !error) {
            error = errno;
        }
        if (fsync(fileno(file)) != 0 && !error) {
            error = errno;
        }
        if (fclose(file) != 0 && !error) {
            error = errno;
        }
    }
    if (!error && rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error) {
        unlink(temporary.c_str());
        *errorCode = errorCodeForErrno(error, true);
        return false;
    }
    syncFolder(folderOf(target));
    *errorCode = KFFileSystemErrorNone;
    return true;
}

bool KFFileSystem_Standard::backendRemoveFile(const KFString& path, u32* errorCode) {
    KFFolderListingCache::sharedCache()->forgetPath(path);
    if (KFPlatform::sharedPlatform()->removeItem(path)) {
        return true;
    }
    if (errno != ENOENT) {
        *errorCode = KFFileSystemErrorWriteFailed;
    }
    return false;
}

KFFileHandle* KFFileSystem_Standard::backendOpenFile(const KFString& path) {
    int error = 0;
    FILE* file = path.byteLength() > 0 ? openRegularFile(path.cString(), &error) : nullptr;
    if (!file) {
        return nullptr;
    }
    return new KFFileHandle{path, file, nullptr, 0};
}

u32 KFFileSystem_Standard::backendReadHandle(KFFileHandle* handle, void* buffer, u32 count) {
    return (u32)fread(buffer, 1, count, handle->file);
}

u32 KFFileSystem_Standard::backendSeekHandle(KFFileHandle* handle, u32 offset) {
    fseek(handle->file, (long)offset, SEEK_SET);
    long position = ftell(handle->file);
    handle->position = position < 0 ? 0 : (u32)position;
    return handle->position;
}

u32 KFFileSystem_Standard::backendHandleLength(KFFileHandle* handle) {
    long position = ftell(handle->file);
    fseek(handle->file, 0, SEEK_END);
    long length = ftell(handle->file);
    fseek(handle->file, position < 0 ? 0 : position, SEEK_SET);
    return length < 0 ? 0 : (u32)length;
}

void KFFileSystem_Standard::backendCloseHandle(KFFileHandle* handle) {
    fclose(handle->file);
    handle->file = nullptr;
}

KFString KFFileSystem_Standard::className() const {
    return "KFFileSystem_Standard";
}

KFFileSystem_Standard::~KFFileSystem_Standard() {}
