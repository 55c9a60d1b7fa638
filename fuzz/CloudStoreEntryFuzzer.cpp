// Puts the bytes in the cloud key-value store as the entry of a save slot, of the slot metadata
// and of the cloud save, as another device or a damaged disk might leave them, then reads them
// the ways the program does: the file system's existence test, read and time, the automatic
// save, the screen's metadata table and the cloud save. No entry may crash, leak or allocate
// without bound, and a damaged one must never read as something else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/platform/UbiquitousKeyValueStore.h"
#include "app/save/ICloudFileSystem.h"
#include "app/save/SaveManager_iCloud.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"

namespace {

std::string gStore;
std::string gLibrary;

void setUp() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    char pattern[] = "/tmp/kvx-cloudfuzz-XXXXXX";
    std::string root = mkdtemp(pattern) ? pattern : "/tmp";
    gStore = root + "/CloudStore";
    gLibrary = root + "/Library";
    setenv("KVX_LIBRARY_DIR", gLibrary.c_str(), 1);
    setenv("KVX_DOCUMENTS_DIR", (root + "/Documents").c_str(), 1);
    setenv("KVX_CLOUD_DIR", gStore.c_str(), 1);
    KFFileSystem::sharedFileSystem()->addExtension(ICloudFileSystem::sharedFileSystem());
}

void putEntry(const char* key, const uint8_t* bytes, size_t size) {
    std::string path = gStore + "/" + key;
    FILE* file = fopen(path.c_str(), "wb");
    if (file) {
        fwrite(bytes, 1, size, file);
        fclose(file);
    }
}

void readLibraryFile(const char* name) {
    KFString path = (gLibrary + "/" + name).c_str();
    KFFileSystem* files = KFFileSystem::sharedFileSystem();
    files->fileExists(path, nullptr);
    ICloudFileSystem::sharedFileSystem()->lastModifiedTime(path);
    if (KFData* data = files->readFile(path, false, nullptr)) {
        data->release();
    }
    if (KFDictionary* metadata = dictionaryWithPropertyListFile(path, false)) {
        metadata->release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    setUp();
    mkdir(gStore.c_str(), 0755);
    for (const char* key : {"save-1.plist", "saveMetadata.plist", "cloudSave"}) {
        putEntry(key, bytes, size);
    }
    readLibraryFile("saveMetadata.plist");
    SaveManager_iCloud* manager = new SaveManager_iCloud();
    manager->autosave();
    manager->hasSavedGames();
    manager->loadCloudSave();
    manager->setAutosave(nullptr);
    manager->release();
    return 0;
}
