#pragma once
// A listener registered with the shared file system for its own lifetime: the paths of the
// failures it hears, as the application hears them when it names a damaged file to the player.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemListener.h"

class HeardFailures : public KFFileSystemListener {
public:
    HeardFailures() { KFFileSystem::sharedFileSystem()->addListener(this); }
    HeardFailures(const HeardFailures&) = delete;
    HeardFailures& operator=(const HeardFailures&) = delete;
    ~HeardFailures() override { KFFileSystem::sharedFileSystem()->removeListener(this); }

    void fileSystemDidWrite(KFFileSystem*, const KFString&) override {}
    void fileSystemDidRead(KFFileSystem*, const KFString&, KFData*) override {}
    void fileSystemError(KFFileSystem*, const KFString& path, u32, bool, KFDictionary*) override {
        paths.push_back(path.isNull() ? "" : path.cString());
    }
    // How often the path was heard.
    long timesHeard(const std::string& path) const { return std::count(paths.begin(), paths.end(), path); }

    std::vector<std::string> paths;
};
