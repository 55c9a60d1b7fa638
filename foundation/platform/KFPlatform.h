#pragma once
// KFPlatform: everything the foundation asks of the operating system — the resource and
// data folders, the wall clock, the kind of device, and plain file access — gathered in
// one place. The environment and the standard file system call only this; porting the
// engine means replacing this folder. This version serves Linux through POSIX.
#include <mutex>
#include <string>

#include "foundation/KFArray.h"
#include "foundation/KFString.h"

class KFPlatform : public KFObject {
public:
    KFPlatform();

    // The one platform object, made on first use and kept for the whole run.
    static KFPlatform* sharedPlatform();

    // The game's resources: KVX_RESOURCE_DIR, else "resources" beside the executable.
    // Absolute and fixed for the run.
    virtual KFString resourceDirectory();
    // Writable folders for saved state ("Library") and for the player's own files
    // ("Documents"): KVX_LIBRARY_DIR / KVX_DOCUMENTS_DIR, else under
    // $XDG_DATA_HOME/Kolvex (default ~/.local/share/Kolvex). Created on first use.
    virtual KFString libraryDirectory();
    virtual KFString documentsDirectory();

    // Seconds since 1 January 1970, or the time set by setTimeOverride.
    virtual double currentTime();
    // Tests step the wall clock by hand: while the override is not negative, currentTime
    // answers it. −1 gives the real clock back.
    static void setTimeOverride(double seconds);

    // The device this build presents itself as: a tablet (idiom 1 in the platform's own
    // numbering, device family 2). Interface files are laid out for phones and tablets;
    // a desktop idiom would switch every screen to its compact controls.
    virtual u32 userInterfaceIdiom();
    virtual u32 deviceFamily();

    // File access. Paths are plain, absolute or relative to the working folder.
    virtual bool itemExists(const KFString& path, bool* isDirectory);
    // True when the last component of an existing path is spelled on disk exactly as
    // given, letter case included, even on a file system that ignores case.
    virtual bool hasExactName(const KFString& path);
    // A symbolic link that cannot be followed: a loop, or a target that is gone.
    virtual bool isBrokenLink(const KFString& path);
    virtual double modificationTime(const KFString& path);
    // Entry names without "." and "..", sorted by bytes so every machine walks them alike.
    virtual KFRef<KFArray> contentsOfDirectory(const KFString& path);
    // False when the folder is there but cannot be listed (no permission to read it), so that an
    // empty listing is not taken for an empty folder.
    virtual bool canListDirectory(const KFString& path);
    // Only the entries that are folders, in the same order; cheaper than testing each entry
    // of a large folder, since the listing itself usually tells the kind.
    virtual KFRef<KFArray> subdirectoriesOfDirectory(const KFString& path);
    virtual bool createDirectory(const KFString& path, bool withIntermediateDirectories);
    // Removes a file or a whole folder. Sets errno on failure.
    virtual bool removeItem(const KFString& path);

    KFString className() const override;

    ~KFPlatform() override;

    // How many times the device was asked for its idiom (the environment asks once).
    static u32 idiomQueryCount();

    // The look-ups of a name the calling thread has made in the operating system's file
    // system so far (a name tested, a folder listed, a file opened): what a step of the game
    // asks of the disk, counted the same however fast the machine is. The file layers call
    // countFileLookup at each.
    static u64 fileLookupCount();
    static void countFileLookup();

    // The rule behind the data folders, apart from the process environment: the override
    // when set and not empty, else <xdgDataHome or home/.local/share>/Kolvex/<leaf>.
    // Empty when there is nothing to build it from.
    static std::string dataDirectoryFrom(const char* override, const char* xdgDataHome, const char* home,
                                         const char* leaf);
    // The resource rule: the override when set and not empty, else <executable's folder>/resources.
    static std::string resourceDirectoryFrom(const char* override, const std::string& executablePath);
    // Whether a folder's listing holds exactly this name; used where the file system
    // itself may ignore case.
    static bool directoryListsName(const std::string& directory, const std::string& name);
    // mkdir -p: true when the folder exists afterwards.
    static bool makeDirectories(const std::string& path);

private:
    // Worker threads ask for the folders too, so each is created exactly once.
    KFString createdDirectory(const std::string& path, std::once_flag* once);

    // Fixed in the constructor, read-only afterwards.
    std::string mResourceDirectory;
    std::string mLibraryDirectory;
    std::string mDocumentsDirectory;
    std::once_flag mLibraryCreated;
    std::once_flag mDocumentsCreated;
};
