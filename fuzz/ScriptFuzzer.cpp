// Runs arbitrary source as tile code through ScriptHandler::runScript, in a fresh state built
// as the game builds it (libraries, budgets, registered functions) with no game running.
// Fails on a crash, on an input that runs past a few seconds of CPU time (the budgets must
// end every script long before), and on any file appearing in the resource folder or the
// working folder (scripts must reach no file but through import and require).
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "foundation/KFEnvironment.h"
#include "game/flow/GameWorldScripts.h"
#include "game/flow/ScriptErrorSink.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptSandbox.h"

namespace {

const char* resourceFolder() {
    return KVX_FIXTURE_DIR "/../../resources";
}

std::set<std::string> folderEntries(const char* path) {
    std::set<std::string> names;
    if (DIR* folder = opendir(path)) {
        while (dirent* entry = readdir(folder))
            names.insert(entry->d_name);
        closedir(folder);
    }
    return names;
}

// Script errors are the normal outcome of random source; they are counted, not printed.
class CountingSink : public ScriptErrorSink {
public:
    void scriptErrorOccurred(const KFString&) override { count++; }
    u64 count = 0;
};

// The resource folder's entries and those of its two parts, where a script could write.
std::set<std::string> resourceEntries() {
    std::set<std::string> names = folderEntries(resourceFolder());
    for (const char* part : {KFEnvironment::kGamePart, KFEnvironment::kEnginePart}) {
        for (const std::string& name : folderEntries((std::string(resourceFolder()) + "/" + part).c_str()))
            names.insert(std::string(part) + "/" + name);
    }
    return names;
}

std::set<std::string> sResources;
std::set<std::string> sWorkingFolder;

void prepare() {
    static const bool prepared = [] {
        KFEnvironment::sharedEnvironment()->addSearchPath(KFString(resourceFolder()));
        GameWorldScripts::registerShared();
        ScriptErrorSink::setSharedSink(new CountingSink());
        // A tenth of the game's instruction budget: the same rules, more inputs a second.
        ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget / 10);
        sResources = resourceEntries();
        sWorkingFolder = folderEntries(".");
        return true;
    }();
    (void)prepared;
}

double cpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    prepare();
    // A map without a script of its own runs "Common.lua", so each input gets a new state.
    ScriptHandler::loadScript("Fuzz.lua");
    double started = cpuSeconds();
    ScriptHandler handler(nullptr);
    handler.runScript(KFString(bytes, u32(size), KFStringEncodingASCII), nullptr);
    if (cpuSeconds() - started > 5.0) {
        std::fprintf(stderr, "a script ran past its budgets\n");
        std::abort();
    }
    if (resourceEntries() != sResources || folderEntries(".") != sWorkingFolder) {
        std::fprintf(stderr, "a script made or removed a file\n");
        std::abort();
    }
    return 0;
}
