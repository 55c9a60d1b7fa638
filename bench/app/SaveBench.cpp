// The automatic save as the game makes it during play, on the main thread: a 64 KB save handed
// to setAutosave and written whole through the cloud file system into the key-value store (one
// XML property list replaced atomically: temporary file, fsync, rename). Also the same bytes
// written straight to a device file, for comparison. The folders are private temporary ones.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/save/ICloudFileSystem.h"
#include "app/save/SaveManager_iCloud.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"

namespace {

const u32 kSaveSize = 64 * 1024;

// Set before anything asks the platform for its folders.
struct PrivateFolders {
    std::string root;
    PrivateFolders() {
        char pattern[] = "/tmp/kvx-savebench-XXXXXX";
        root = mkdtemp(pattern) ? pattern : "/tmp";
        setenv("KVX_LIBRARY_DIR", (root + "/Library").c_str(), 1);
        setenv("KVX_DOCUMENTS_DIR", (root + "/Documents").c_str(), 1);
        setenv("KVX_CLOUD_DIR", (root + "/CloudStore").c_str(), 1);
    }
    ~PrivateFolders() { (void)!system(("rm -rf '" + root + "'").c_str()); }
};

PrivateFolders gFolders;

KFData* saveBytes() {
    std::string bytes(kSaveSize, '\0');
    for (u32 i = 0; i < kSaveSize; i++) {
        bytes[i] = static_cast<char>((i * 131u) ^ (i >> 7));
    }
    return new KFData(bytes.data(), kSaveSize);
}

void SetAutosave64KB(benchmark::State& state) {
    static bool added = false;
    if (!added) {
        added = true;
        KFFileSystem::sharedFileSystem()->addExtension(ICloudFileSystem::sharedFileSystem());
    }
    ICloudFileSystem::sharedFileSystem()->setEnabled(true);
    SaveManager_iCloud* manager = new SaveManager_iCloud();
    KFData* data = saveBytes();
    for (auto _ : state) {
        manager->setAutosave(data);
    }
    state.SetBytesProcessed(state.iterations() * kSaveSize);
    data->release();
    manager->release();
}
BENCHMARK(SetAutosave64KB)->Unit(benchmark::kMicrosecond);

void DeviceFileWrite64KB(benchmark::State& state) {
    ICloudFileSystem::sharedFileSystem()->setEnabled(false);
    KFData* data = saveBytes();
    KFString path = KFEnvironment::sharedEnvironment()->documentsPath().stringByAppendingPathComponent("save.bin");
    for (auto _ : state) {
        data->writeToFile(path);
    }
    state.SetBytesProcessed(state.iterations() * kSaveSize);
    data->release();
}
BENCHMARK(DeviceFileWrite64KB)->Unit(benchmark::kMicrosecond);

} // namespace
