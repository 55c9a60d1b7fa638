// The game benchmark program's main. The game finds its resources in the source tree, as the
// program started by the README's commands does, unless told otherwise: the platform reads
// the folder once, so it is set before any benchmark runs. The game's world scripts and spells
// are registered as the game program registers them. Started again with "--first-start=NAME",
// it runs that one start in its fresh process instead (bench/game/FirstStart.h).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "game/FirstStart.h"
#include "game/ScriptFunctionCharges.h"
#include "game/flow/GameWorldScripts.h"

namespace {

std::string ownFile() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

} // namespace

int main(int argc, char** argv) {
    setenv("KVX_RESOURCE_DIR", KVX_SOURCE_DIR "/resources", 0);
    GameWorldScripts::registerShared();
    int child = runFirstStartChild(argc, argv, ownFile().c_str());
    if (child >= 0)
        return child;
    registerScriptFunctionCharges();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
