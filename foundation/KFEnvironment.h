#pragma once
// KFEnvironment: the engine's view of the device and of where resources live. Loaders ask
// it to turn a resource name into a full path through the search paths; it also gives the
// application name, the clock, the device idiom and platform, the data folders and the
// length of the current step. It is the one class that talks to the platform layer.
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

class KFEnvironment : public KFObject {
public:
    KFEnvironment();
    KFEnvironment(const KFEnvironment&) = delete;
    KFEnvironment& operator=(const KFEnvironment&) = delete;

    // The one environment, made on first use and never destroyed.
    static KFEnvironment* sharedEnvironment();

    // A path ending in "**" is searched in and, when the name is not directly in it, in
    // every folder below it (hidden folders excepted). Both empty the resolved-path cache.
    void addSearchPath(const KFString& path);
    void removeAllSearchPaths();
    KFArray searchPaths() const;

    // The two parts a resource folder is split into: what the game brings, and what the
    // engine's layers load whatever the game. A search path is searched itself and then in
    // these folders inside it, the game's first, so a file of the game hides the engine's file
    // of the same name.
    static const char* const kGamePart;
    static const char* const kEnginePart;

    // The full path of a resource: the first search path (or part of one) that holds the
    // name, else the name itself. Results are cached per name until the search paths change, at
    // most MaximumCachedNames of them (the least recently asked go first), so however many
    // names are asked, found or missing, the cache stays bounded. A name that
    // climbs out with a ".." component, or an absolute path outside the resource and
    // Library folders, is refused: the result is the null string.
    KFString pathForResource(const KFString& name);
    // Whether a name that came from data (a save, a script, a bundle) stays inside the
    // folders the game may read.
    static bool isContainedResourceName(const KFString& name);

    void setApplicationName(const KFString& name);
    KFString applicationName() const;

    double currentTime() const;
    void setDeltaTime(float seconds);
    float deltaTime() const;
    u32 contentScale();

    // 2 for a tablet, else 1; asked of the device once.
    u32 deviceIdiom();
    float minimumControlHeight();
    u32 platform() const;
    KFString platformName() const;
    static KFString platformNameForCode(u32 code);

    KFString resourcePath() const;
    KFString libraryPath() const;
    // The player's own files (exported saves, screenshots), beside the Library folder.
    KFString documentsPath() const;

    bool fileExists(const KFString& path, bool* isDirectory);
    bool removeFile(const KFString& path);

    // Names looked up since the cache was last emptied (found or not) and still remembered.
    u32 cachedPathCount() const;
    static const u32 MaximumCachedNames = 4096;
    // Whether a lookup since the cache was last emptied found a resource at this path: a read
    // of it that finds nothing there is a file gone since, not a resource the game lacks.
    bool wasFoundAsResource(const KFString& path) const;
    // Whether a lookup since the cache was last emptied asked for this name and found nothing.
    bool wasLookedUpAndMissing(const KFString& name) const;

    ~KFEnvironment() override;

private:
    // A name's answer and its place in mRecentNames.
    struct Resolution {
        KFString path;
        bool found;
        std::list<std::string>::iterator recent;
    };

    KFString resolveUncached(const KFString& key);
    KFRef<KFArray> searchPathSnapshot() const;
    // Under the lock.
    void remember(const std::string& key, const KFString& result, bool found);
    void forgetResolutions();

    KFArray mSearchPaths;
    u32 mScale;
    KFString mApplicationName;
    float mDeltaTime;

    // Worker threads resolve names while the main thread does too. Both the cache and the
    // search paths are read and changed under this lock, and every string that crosses it
    // is a private copy: string reference counts are not atomic.
    mutable std::mutex mLock;
    std::unordered_map<std::string, Resolution> mResolvedPaths;
    // Names by their last use, the most recent first.
    std::list<std::string> mRecentNames;
    // The results of mResolvedPaths that were found, with how many names lead to each.
    std::unordered_map<std::string, u32> mFoundPaths;
    // Bumped whenever the cache is emptied, so a resolution that started with the old
    // search paths does not store its result in the new cache.
    u32 mCacheGeneration;
    u32 mDeviceIdiom;
};

// The name itself for scale 1, else "name@<scale>x.ext".
KFString scaledResourceName(const KFString& name, u32 scale);
