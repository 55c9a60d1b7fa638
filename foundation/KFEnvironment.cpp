#include "foundation/KFEnvironment.h"

#include <cstring>

#include "foundation/KFFileSystem.h"
#include "foundation/KFFolderListingCache.h"
#include "foundation/KFStringCopy.h"
#include "foundation/platform/KFPlatform.h"

namespace {

// The cache's keys are plain bytes: engine strings share storage through counts that are not
// atomic, and the cache is reached from several threads.
std::string bytesOfString(const KFString& text) {
    return text.cString() ? std::string(text.cString(), text.byteLength()) : std::string();
}

const char* const kPlatformNames[] = {
    "Unknown", "iOS",  "iOS",    "iOS",     "Android", "Mac",       "Windows",     "Linux",
    "Linux",   "PS3",  "PS4",    "PSVita",  "N3DS",    "WiiU",      "NX",          "Xbox360",
    "XboxOne", "Ouya", "FireTV", "AppleTV", "TI84",    "Atari2600", "Commodore64",
};
const u32 kPlatformNameCount = sizeof(kPlatformNames) / sizeof(kPlatformNames[0]);

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool hasParentComponent(const char* text, u32 length) {
    u32 start = 0;
    for (u32 i = 0; i <= length; i++) {
        if (i == length || isSeparator(text[i])) {
            if (i - start == 2 && text[start] == '.' && text[start + 1] == '.') {
                return true;
            }
            start = i + 1;
        }
    }
    return false;
}

bool looksAbsolute(const char* text, u32 length) {
    if (length == 0) {
        return false;
    }
    if (isSeparator(text[0]) || text[0] == '~') {
        return true;
    }
    // A drive letter, as a save written on another platform might carry.
    return length >= 2 && text[1] == ':';
}

// Whether the path lies inside the folder (the folder itself or below it).
bool isInsideFolder(const KFString& path, const KFString& folder) {
    u32 folderLength = folder.byteLength();
    if (folderLength == 0 || path.byteLength() < folderLength) {
        return false;
    }
    if (strncmp(path.cString(), folder.cString(), folderLength) != 0) {
        return false;
    }
    char next = path.cString()[folderLength];
    return next == 0 || isSeparator(next) || isSeparator(folder.cString()[folderLength - 1]);
}

// A folder linked into itself would otherwise be walked until the stack runs out.
const u32 kMaximumSearchDepth = 32;

// Below a "**" search path: the name directly in the folder first, then each visible
// subfolder depth first, in the platform's listing order. Existence here is the plain
// platform test, without the file system's extensions or its letter-case rule.

KFString searchRecursively(const KFString& directory, const KFString& name, u32 depth) {
    if (directory.byteLength() == 0 || name.byteLength() == 0 || depth > kMaximumSearchDepth) {
        return KFString();
    }
    KFPlatform* platform = KFPlatform::sharedPlatform();
    KFString candidate = directory.stringByAppendingPathComponent(name);
    if (platform->itemExists(candidate, nullptr)) {
        return candidate;
    }
    KFRef<KFArray> subdirectories = platform->subdirectoriesOfDirectory(directory);
    for (u32 i = 0; i < subdirectories->count(); i++) {
        KFString* entry = (KFString*)subdirectories->objectAtIndex(i);
        if (entry->byteLength() == 0 || entry->cString()[0] == '.') {
            continue;
        }
        KFString found = searchRecursively(directory.stringByAppendingPathComponent(*entry), name, depth + 1);
        if (found.byteLength() > 0) {
            return found;
        }
    }
    return KFString();
}

// Strings count as absolute paths when they start in the resource or Library folder.
void absolutePathRoots(KFString* resourcePath, KFString* libraryPath) {
    KFPlatform* platform = KFPlatform::sharedPlatform();
    *resourcePath = platform->resourceDirectory();
    *libraryPath = platform->libraryDirectory();
}

// Installed before main, so the rule holds from the first path test on, whether or not
// the environment has been asked for yet.
struct AbsolutePathRootsInstaller {
    AbsolutePathRootsInstaller() { setAbsolutePathRootsFunction(absolutePathRoots); }
} gAbsolutePathRootsInstaller;

// Most candidates of a name are missing; below the resource folder their folders' listings
// already show they are no links, where asking the disk would cost one look-up each.
bool leadsNowhere(const KFString& path) {
    return !KFFolderListingCache::sharedCache()->provesNoLink(path) && KFPlatform::sharedPlatform()->isBrokenLink(path);
}

} // namespace

KFEnvironment::KFEnvironment()
    : mScale(0), mApplicationName("Kolvex"), mDeltaTime(0.0f), mCacheGeneration(0), mDeviceIdiom(0) {
    setAbsolutePathRootsFunction(absolutePathRoots);
}

KFEnvironment* KFEnvironment::sharedEnvironment() {
    static KFEnvironment* environment = new KFEnvironment();
    return environment;
}

void KFEnvironment::addSearchPath(const KFString& path) {
    std::lock_guard<std::mutex> guard(mLock);
    mSearchPaths.addObject(KFStringCopy::privateCopy(path));
    forgetResolutions();
}

void KFEnvironment::removeAllSearchPaths() {
    std::lock_guard<std::mutex> guard(mLock);
    mSearchPaths.removeAllObjects();
    forgetResolutions();
}

void KFEnvironment::forgetResolutions() {
    mResolvedPaths.clear();
    mRecentNames.clear();
    mFoundPaths.clear();
    mCacheGeneration++;
}

KFArray KFEnvironment::searchPaths() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mSearchPaths;
}

KFRef<KFArray> KFEnvironment::searchPathSnapshot() const {
    std::lock_guard<std::mutex> guard(mLock);
    auto snapshot = KFRef<KFArray>::adopt(new KFArray(mSearchPaths.count()));
    for (u32 i = 0; i < mSearchPaths.count(); i++) {
        snapshot->addObject(KFStringCopy::privateCopy(*(KFString*)mSearchPaths.objectAtIndex(i)));
    }
    return snapshot;
}

bool KFEnvironment::isContainedResourceName(const KFString& name) {
    const char* text = name.cString();
    u32 length = name.byteLength();
    if (length == 0) {
        return true;
    }
    if (hasParentComponent(text, length)) {
        return false;
    }
    if (!looksAbsolute(text, length)) {
        return true;
    }
    KFPlatform* platform = KFPlatform::sharedPlatform();
    return isInsideFolder(name, platform->resourceDirectory()) ||
           isInsideFolder(name, platform->libraryDirectory());
}

KFString KFEnvironment::pathForResource(const KFString& name) {
    KFString key = name.hasPrefix("./") ? name.substringFromIndex(2) : name;
    if (!isContainedResourceName(key)) {
        return KFString();
    }
    std::string keyBytes = bytesOfString(key);
    u32 generation;
    {
        std::lock_guard<std::mutex> guard(mLock);
        auto cached = mResolvedPaths.find(keyBytes);
        if (cached != mResolvedPaths.end()) {
            mRecentNames.splice(mRecentNames.begin(), mRecentNames, cached->second.recent);
            return KFStringCopy::privateCopy(cached->second.path);
        }
        generation = mCacheGeneration;
    }
    KFString result = resolveUncached(key);
    std::lock_guard<std::mutex> guard(mLock);
    if (generation == mCacheGeneration) {
        remember(keyBytes, result, !result.isEqualToString(key) && result.byteLength() > 0);
    }
    return result;
}

void KFEnvironment::remember(const std::string& key, const KFString& result, bool found) {
    if (mResolvedPaths.count(key) > 0) {
        // Resolved meanwhile on another thread, to the same answer.
        return;
    }
    while (mResolvedPaths.size() >= MaximumCachedNames && !mRecentNames.empty()) {
        auto oldest = mResolvedPaths.find(mRecentNames.back());
        if (oldest->second.found) {
            auto path = mFoundPaths.find(bytesOfString(oldest->second.path));
            if (--path->second == 0) {
                mFoundPaths.erase(path);
            }
        }
        mResolvedPaths.erase(oldest);
        mRecentNames.pop_back();
    }
    mRecentNames.push_front(key);
    mResolvedPaths.emplace(key, Resolution{KFStringCopy::privateCopy(result), found, mRecentNames.begin()});
    if (found) {
        mFoundPaths[bytesOfString(result)]++;
    }
}

bool KFEnvironment::wasLookedUpAndMissing(const KFString& name) const {
    if (name.byteLength() == 0) {
        return false;
    }
    std::lock_guard<std::mutex> guard(mLock);
    auto cached = mResolvedPaths.find(bytesOfString(name));
    return cached != mResolvedPaths.end() && cached->second.path.isEqualToString(name);
}

bool KFEnvironment::wasFoundAsResource(const KFString& path) const {
    if (path.byteLength() == 0) {
        return false;
    }
    std::lock_guard<std::mutex> guard(mLock);
    return mFoundPaths.count(bytesOfString(path)) > 0;
}

const char* const KFEnvironment::kGamePart = "game";
const char* const KFEnvironment::kEnginePart = "engine";

KFString KFEnvironment::resolveUncached(const KFString& key) {
    KFRef<KFArray> paths = searchPathSnapshot();
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    KFString scaledName = scaledResourceName(key, contentScale());
    for (u32 i = 0; i < paths->count(); i++) {
        KFString directory = *(KFString*)paths->objectAtIndex(i);
        bool recursive = directory.hasSuffix("**");
        if (recursive) {
            directory = directory.substringToIndex(directory.length() - 2);
        }
        const KFString candidates[3] = {
            directory.stringByAppendingPathComponent(scaledName),
            directory.stringByAppendingPathComponent(kGamePart).stringByAppendingPathComponent(scaledName),
            directory.stringByAppendingPathComponent(kEnginePart).stringByAppendingPathComponent(scaledName)};
        for (const KFString& candidate : candidates) {
            // Asked through the file system, so a file inside a mounted bundle counts. A link
            // that cannot be followed (a loop, a target gone) is the resource's file all the
            // same: its read fails and is reported, where passing over it would leave the game
            // without the file and nobody told.
            if (fileSystem->fileExists(candidate, nullptr) || leadsNowhere(candidate)) {
                return candidate;
            }
        }
        if (recursive) {
            KFString found = searchRecursively(directory, key, 0);
            if (found.byteLength() > 0) {
                return found;
            }
        }
    }
    return KFStringCopy::privateCopy(key);
}

u32 KFEnvironment::cachedPathCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return u32(mResolvedPaths.size());
}

KFString scaledResourceName(const KFString& name, u32 scale) {
    if (scale == 1) {
        return name;
    }
    KFString base = name.stringByDeletingPathExtension();
    KFString extension = name.pathExtension();
    return KFString::stringWithFormat("%s@%ux.%s", base.cString() ? base.cString() : "", scale,
                                      extension.cString() ? extension.cString() : "");
}

void KFEnvironment::setApplicationName(const KFString& name) {
    mApplicationName = name;
}

KFString KFEnvironment::applicationName() const {
    return mApplicationName;
}

double KFEnvironment::currentTime() const {
    return KFPlatform::sharedPlatform()->currentTime();
}

void KFEnvironment::setDeltaTime(float seconds) {
    mDeltaTime = seconds;
}

float KFEnvironment::deltaTime() const {
    return mDeltaTime;
}

u32 KFEnvironment::contentScale() {
    // The engine works at scale 1 everywhere; resources are found by their plain names.
    std::lock_guard<std::mutex> guard(mLock);
    mScale = 1;
    return mScale;
}

u32 KFEnvironment::deviceIdiom() {
    std::lock_guard<std::mutex> guard(mLock);
    if (mDeviceIdiom == 0) {
        // The platform's tablet idiom is 1; anything else, or no answer, is a phone.
        mDeviceIdiom = KFPlatform::sharedPlatform()->userInterfaceIdiom() == 1 ? 2 : 1;
    }
    return mDeviceIdiom;
}

float KFEnvironment::minimumControlHeight() {
    return deviceIdiom() == 3 ? 24.0f : 44.0f;
}

u32 KFEnvironment::platform() const {
    u32 family = KFPlatform::sharedPlatform()->deviceFamily();
    return family <= 2 ? family + 1 : 0;
}

KFString KFEnvironment::platformName() const {
    return platformNameForCode(platform());
}

KFString KFEnvironment::platformNameForCode(u32 code) {
    return code < kPlatformNameCount ? kPlatformNames[code] : kPlatformNames[0];
}

KFString KFEnvironment::resourcePath() const {
    return KFPlatform::sharedPlatform()->resourceDirectory();
}

KFString KFEnvironment::libraryPath() const {
    return KFPlatform::sharedPlatform()->libraryDirectory();
}

KFString KFEnvironment::documentsPath() const {
    return KFPlatform::sharedPlatform()->documentsDirectory();
}

bool KFEnvironment::fileExists(const KFString& path, bool* isDirectory) {
    return KFFileSystem::sharedFileSystem()->fileExists(path, isDirectory);
}

bool KFEnvironment::removeFile(const KFString& path) {
    return KFFileSystem::sharedFileSystem()->removeFile(path);
}

KFEnvironment::~KFEnvironment() {}
