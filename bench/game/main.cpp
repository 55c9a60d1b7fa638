// The game benchmark program's main. The game finds its resources in the source tree, as the
// program started by the README's commands does, unless told otherwise: the platform reads
// the folder once, so it is set before any benchmark runs. The game's world scripts and spells
// are registered as the game program registers them.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "game/flow/GameWorldScripts.h"

int main(int argc, char** argv) {
    setenv("KVX_RESOURCE_DIR", KVX_SOURCE_DIR "/resources", 0);
    GameWorldScripts::registerShared();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
