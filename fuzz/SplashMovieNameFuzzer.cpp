// Hands the bytes to a splash screen as its movie's frame-name format, as the game's data
// would name it: a format that does not read exactly one int plays no movie and formats
// nothing; an accepted one names its first eight frames at once (none exists here). No format
// may crash, read an argument that is not there, or make a frame name of unbounded length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/SplashScreenViewController.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFTask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string format(reinterpret_cast<const char*>(data), size);
    SplashScreenViewController* splash = new SplashScreenViewController("FuzzSplash.kinterface");
    splash->setMovieName(KFString(format.c_str()));
    s32 frame = splash->frameIndex();
    if (frame != 0 && frame != SplashScreenViewController::MovieEnded) {
        abort();
    }
    // The name is kept as given (up to its first zero byte).
    if (splash->movieName().byteLength() != std::string(format.c_str()).size()) {
        abort();
    }
    splash->release();
    KFTask::updateTasks(0.0f);
    // The environment remembers every name it resolved; emptying it keeps the run's memory flat.
    KFEnvironment::sharedEnvironment()->removeAllSearchPaths();
    return 0;
}
