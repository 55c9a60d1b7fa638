// Resolving resource names, as a screen does when it loads its images and interface files:
// with the resolved-path cache warm (the steady state) and cold (right after the resource
// bundles are mounted, when every name costs file-system lookups).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "foundation/KFEnvironment.h"

namespace {

const int kNameCount = 1000;
const int kFolderCount = 10;

std::string makeTemporaryFolder() {
    char pattern[] = "/tmp/kvx-bench-XXXXXX";
    return mkdtemp(pattern) ? std::string(pattern) : std::string();
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

void removeTree(const std::string& path) {
    if (!path.empty()) {
        nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

// Private data folders, set before anything asks the platform for them, so the benchmark
// never touches the user's own.
struct PrivateDataFolders {
    std::string root = makeTemporaryFolder();
    PrivateDataFolders() {
        setenv("KVX_LIBRARY_DIR", (root + "/Library").c_str(), 1);
        setenv("KVX_DOCUMENTS_DIR", (root + "/Documents").c_str(), 1);
    }
    ~PrivateDataFolders() { removeTree(root); }
} gPrivateDataFolders;

// A throwaway resource tree, made when a resolution benchmark first runs.
struct ResourceTree {
    std::string root;
    std::string flat;
    std::string nested;
    std::vector<KFString> names;

    ResourceTree() : root(makeTemporaryFolder()) {
        flat = root + "/flat";
        nested = root + "/nested";
        mkdir(flat.c_str(), 0755);
        mkdir(nested.c_str(), 0755);
        for (int folder = 0; folder < kFolderCount; folder++) {
            mkdir((nested + "/group" + std::to_string(folder)).c_str(), 0755);
        }
        for (int i = 0; i < kNameCount; i++) {
            char name[32];
            snprintf(name, sizeof(name), "sprite%04d.png", i);
            touch(flat + "/" + name);
            touch(nested + "/group" + std::to_string(i % kFolderCount) + "/" + name);
            names.push_back(name);
        }
    }
    ~ResourceTree() { removeTree(root); }
    static void touch(const std::string& path) {
        if (FILE* file = fopen(path.c_str(), "wb")) {
            fclose(file);
        }
    }
};

ResourceTree& tree() {
    static ResourceTree resources;
    return resources;
}

void mount(const std::string& searchPath) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    environment->removeAllSearchPaths();
    environment->addSearchPath(searchPath.c_str());
}

void resolveAll() {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    for (const KFString& name : tree().names) {
        KFString path = environment->pathForResource(name);
        benchmark::DoNotOptimize(path.cString());
    }
}

void ResolveResourceNamesWarmCache(benchmark::State& state) {
    mount(tree().flat);
    resolveAll();
    for (auto _ : state) {
        resolveAll();
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}
BENCHMARK(ResolveResourceNamesWarmCache)->Unit(benchmark::kMicrosecond);

void ResolveResourceNamesColdCache(benchmark::State& state) {
    for (auto _ : state) {
        // Adding a search path empties the cache, as mounting the bundles does.
        mount(tree().flat);
        resolveAll();
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}
BENCHMARK(ResolveResourceNamesColdCache)->Unit(benchmark::kMicrosecond);

void ResolveResourceNamesColdCacheRecursive(benchmark::State& state) {
    for (auto _ : state) {
        mount(tree().nested + "**");
        resolveAll();
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}
BENCHMARK(ResolveResourceNamesColdCacheRecursive)->Unit(benchmark::kMillisecond);

} // namespace
