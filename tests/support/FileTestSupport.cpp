/*
 * Gives tests scratch folders, plain file reading and writing, a task pump and a way to make a
 * path unreadable for a while. A static object points the data-folder environment variables at a
 * fresh temporary folder before main runs, and removes that folder at normal exit. The listing and
 * removal helpers both recurse through folderEntries. Objects that change the disk or the thread's
 * capabilities undo it in their destructors, so their scope sets how long the change lasts.
 */
#include "support/FileTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "foundation/KFTask.h"

namespace {

// A TMPDIR that is set but empty counts as unset.
std::string temporaryBase() {
    const char* base = getenv("TMPDIR");
    return base && base[0] ? base : "/tmp";
}

// mkdtemp overwrites the X's in place, so it needs the string's own writable buffer. Failure gives
// an empty string, which removeTree ignores.
std::string makeTemporaryFolder(const char* label) {
    std::string pattern = temporaryBase() + "/kvx-" + label + "-XXXXXX";
    char* made = mkdtemp(&pattern[0]);
    return made ? std::string(made) : std::string();
}

void makeFolders(const std::string& path) {
    // Starting at index 1 skips the leading slash. For "/tmp/a/b" the loop makes "/tmp" and
    // "/tmp/a", and the call after it makes "/tmp/a/b". Results are ignored because a folder that
    // already exists is an expected failure.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0755);
    }
    mkdir(path.c_str(), 0755);
}

// Every test process gets private data folders before anything can ask for them: the
// platform reads these variables once, when it is first used.
struct PrivateDataFolders {
    std::string root;
    PrivateDataFolders() : root(makeTemporaryFolder("data")) {
        setenv("KVX_LIBRARY_DIR", (root + "/Library").c_str(), 1);
        setenv("KVX_DOCUMENTS_DIR", (root + "/Documents").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
    }
    ~PrivateDataFolders() { removeTree(root); }
};

PrivateDataFolders gPrivateDataFolders;

} // namespace

TemporaryFolder::TemporaryFolder() : mPath(makeTemporaryFolder("test")) {}

std::string TemporaryFolder::file(const std::string& relative) const {
    return mPath + "/" + relative;
}

std::string TemporaryFolder::write(const std::string& relative, const std::string& contents) const {
    std::string full = file(relative);
    size_t slash = full.rfind('/');
    makeFolders(full.substr(0, slash));
    writeWholeFile(full, contents);
    return full;
}

std::string TemporaryFolder::makeFolder(const std::string& relative) const {
    std::string full = file(relative);
    makeFolders(full);
    return full;
}

TemporaryFolder::~TemporaryFolder() {
    removeTree(mPath);
}

// Depth first, by name within each folder; folders themselves are not listed. stat follows links,
// so a dangling link is skipped.
std::vector<std::string> filesUnder(const std::string& folder) {
    std::vector<std::string> files;
    for (const std::string& name : folderEntries(folder)) {
        std::string path = folder + "/" + name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            std::vector<std::string> below = filesUnder(path);
            files.insert(files.end(), below.begin(), below.end());
        } else {
            files.push_back(path);
        }
    }
    return files;
}

std::string readWholeFile(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        // Differs from the empty string that an empty file gives.
        return "<missing>";
    }
    std::string contents;
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), file)) > 0) {
        contents.append(buffer, read);
    }
    fclose(file);
    return contents;
}

bool writeWholeFile(const std::string& path, const std::string& contents) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    bool written = fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    // fclose comes first so the file is closed even after a short write. It also flushes buffered
    // bytes, so it can be the call that reports a full disk.
    return fclose(file) == 0 && written;
}

bool pathExists(const std::string& path) {
    struct stat info;
    // lstat looks at the link itself, so a dangling link still exists here.
    return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    DIR* folder = opendir(path.c_str());
    if (!folder) {
        return names;
    }
    while (struct dirent* entry = readdir(folder)) {
        // Without this, the recursive callers would loop on "." and climb out through "..".
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            names.push_back(entry->d_name);
        }
    }
    closedir(folder);
    // readdir promises no order; sorting makes the results repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string pythonCommand() {
#ifdef KVX_PYTHON
    // Quoted so that a shell takes a path with spaces as one word.
    return std::string("'") + KVX_PYTHON + "'";
#else
    return "python3";
#endif
}

void removeTree(const std::string& path) {
    struct stat info;
    // lstat makes a link to a folder count as a non-folder: the link is unlinked and its target is
    // left alone.
    if (path.empty() || lstat(path.c_str(), &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        for (const std::string& name : folderEntries(path)) {
            removeTree(path + "/" + name);
        }
        // rmdir takes only an empty folder, so the entries go first.
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

bool pumpTasksUntil(const std::function<bool()>& condition) {
    // A bound on a hung worker, not a timer: the loop ends as soon as the work has reported.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the clock, so work already done returns true without running
    // a task update.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        KFTask::updateTasks(0.0f);
        std::this_thread::yield();
    }
    return true;
}

namespace {

// Root reads and lists whatever the permissions say through these two capabilities; without
// them in its effective set it is refused like anyone else. They stay permitted, so they can
// be taken back.
const unsigned kFileAccessOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Returns false when neither capability is permitted, as for an ordinary user. capget fills the
// whole set first, so capset hands the other capabilities back unchanged.
bool setFileAccessOverrides(bool on) {
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 splits the set into two 32-bit words; both bits used here lie in the first.
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    if ((data[0].permitted & kFileAccessOverrides) == 0) {
        return false;
    }
    data[0].effective = on ? (data[0].effective | (data[0].permitted & kFileAccessOverrides))
                           : (data[0].effective & ~kFileAccessOverrides);
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

UnreadablePath::UnreadablePath(const std::string& path) : mPath(path), mMode(0755), mDropped(false) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) {
        // Keeps the permission bits and drops the file type: 0100644 becomes 0644.
        mMode = info.st_mode & 07777;
    }
    chmod(path.c_str(), 0);
    // Mode 0 alone does not stop root, hence the dropped capabilities. mDropped records whether
    // there is anything to take back.
    mDropped = setFileAccessOverrides(false);
}

UnreadablePath::~UnreadablePath() {
    if (mDropped) {
        setFileAccessOverrides(true);
    }
    chmod(mPath.c_str(), mMode);
}

