#pragma once
// Helpers for tests that touch files: a temporary folder removed with everything in it,
// plain file writing and reading that bypass the engine, and a pump that steps the task
// loop until a background file task has reported. Every test process also gets its own
// temporary Library and Documents folders (see FileTestSupport.cpp), so no test ever
// reaches the user's real data.
#include <functional>
#include <string>
#include <vector>

class TemporaryFolder {
public:
    TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return mPath; }
    // path()/relative
    std::string file(const std::string& relative) const;
    // Writes (creating the folders on the way) and returns the full path.
    std::string write(const std::string& relative, const std::string& contents) const;
    std::string makeFolder(const std::string& relative) const;

    ~TemporaryFolder();

private:
    std::string mPath;
};

// The whole file, or "<missing>" when it cannot be opened.
std::string readWholeFile(const std::string& path);
bool writeWholeFile(const std::string& path, const std::string& contents);
bool pathExists(const std::string& path);
// Names in a folder (without "." and ".."), sorted.
std::vector<std::string> folderEntries(const std::string& path);
void removeTree(const std::string& path);
// Every file below the folder, in its subfolders too, by path.
std::vector<std::string> filesUnder(const std::string& folder);
// The Python interpreter the build found, quoted for a shell's command line: started directly,
// not through a version manager's launcher, which costs about a second a start.
std::string pythonCommand();

// While it lives, files and folders whose permissions refuse this process are refused to it on
// this thread, even when it runs as root (whose overriding of file permissions is set aside for
// the time): chmod 000 then makes a file unreadable and a folder unlistable, as for a player.
// The path's mode is set to 0 at the start and put back at the end.
class UnreadablePath {
public:
    explicit UnreadablePath(const std::string& path);
    UnreadablePath(const UnreadablePath&) = delete;
    UnreadablePath& operator=(const UnreadablePath&) = delete;
    ~UnreadablePath();

private:
    std::string mPath;
    unsigned mMode;
    bool mDropped;
};

// Steps KFTask::updateTasks on this (main) thread until the condition holds; false when
// it still does not after a generous bound (a hung worker then fails the test instead of
// hanging the suite).
bool pumpTasksUntil(const std::function<bool()>& condition);
