// The splash screen's frames: one update step of the application while the maker's splash
// holds with an empty alert queue (which must allocate nothing once warm), and a 240 × 160
// movie played whole (each frame: its name, its file check, the frame eight ahead handed to the
// movie's one loading worker, and the texture shown), CPU time on the main thread per play,
// with the engine's heap allocations per frame on the main thread reported.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppBenchSupport.h"
#include "support/AllocationCount.h"
#include "app/KolvexEngineApplication.h"
#include "app/SplashScreenViewController.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFSettings.h"
#include "foundation/KFTask.h"
#include "graphics/KGTexture.h"
#include "ui/KUNavigationController.h"

namespace {

const int kWarmSteps = 120;
const int kMovieFrames = 48;
const int kFrameWidth = 240;
const int kFrameHeight = 160;
const float kStep = 1.0f / 60.0f;
const char* const kMovieFormat = "BenchMovie%03d.png";

// A PNG of one colour, its image data in stored (uncompressed) deflate blocks, so the frames
// need nothing but this file to be made.
namespace png {
u32 crc(const std::string& bytes, size_t from) {
    u32 c = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); i++) {
        c ^= u8(bytes[i]);
        for (int k = 0; k < 8; k++) {
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
    }
    return ~c;
}

void put32(std::string& out, u32 value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(char(u8(value >> shift)));
    }
}

void chunk(std::string& out, const char* kind, const std::string& data) {
    put32(out, u32(data.size()));
    size_t start = out.size();
    out.append(kind, 4);
    out += data;
    put32(out, crc(out, start));
}

std::string solid(int width, int height, u8 r, u8 g, u8 b) {
    std::string raw;
    for (int y = 0; y < height; y++) {
        raw.push_back(0);
        for (int x = 0; x < width; x++) {
            raw += {char(r), char(g), char(b), char(255)};
        }
    }
    std::string z = {0x78, 0x01};
    u32 a = 1, s = 0;
    for (char byte : raw) {
        a = (a + u8(byte)) % 65521;
        s = (s + a) % 65521;
    }
    for (size_t i = 0; i < raw.size(); i += 65535) {
        size_t n = std::min<size_t>(65535, raw.size() - i);
        z.push_back(i + n == raw.size() ? 1 : 0);
        z += {char(u8(n)), char(u8(n >> 8)), char(u8(~n)), char(u8(~n >> 8))};
        z.append(raw, i, n);
    }
    put32(z, (s << 16) | a);
    std::string header;
    put32(header, u32(width));
    put32(header, u32(height));
    header += {8, 6, 0, 0, 0};
    std::string out = "\x89PNG\r\n\x1a\n";
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", "");
    return out;
}
} // namespace png

void writeFile(const std::string& path, const std::string& bytes) {
    if (FILE* file = fopen(path.c_str(), "wb")) {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

// A folder of the movie's frames and a splash interface holding "movieImageView".
std::string movieFolder() {
    static std::string folder = [] {
        std::string made = "/tmp/kolvex-bench-splash";
        std::string command = "mkdir -p " + made;
        if (system(command.c_str()) != 0) {
            return made;
        }
        for (int i = 0; i < kMovieFrames; i++) {
            char name[64];
            snprintf(name, sizeof name, kMovieFormat, i);
            writeFile(made + "/" + name, png::solid(kFrameWidth, kFrameHeight, u8(i * 5), u8(255 - i * 5), 128));
        }
        writeFile(made + "/BenchMovie.kinterface",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>view</key><dict>"
                  "<key>class</key><string>KUView</string><key>objectID</key><string>splashScreenView</string>"
                  "<key>size</key><dict><key>width</key><real>240</real><key>height</key><real>160</real></dict>"
                  "<key>subviews</key><array><dict><key>class</key><string>KUImageView</string>"
                  "<key>objectID</key><string>movieImageView</string><key>size</key><dict><key>width</key>"
                  "<real>240</real><key>height</key><real>160</real></dict></dict></array></dict></dict></plist>\n");
        return made;
    }();
    return folder;
}

// The benchmarks' own application, made once, with the resources and the movie on its path.
KolvexApplication* splashApplication() {
    static KolvexApplication* application = [] {
        setenv("KVX_LIBRARY_DIR", "/tmp/kolvex-bench-library", 0);
        KFSettings::sharedSettings()->setAutoSave(false);
        KolvexApplication* made = new KolvexEngineApplication();
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->addSearchPath(KFString((std::string(KVX_SOURCE_DIR) + "/resources").c_str()));
        environment->addSearchPath(KFString(movieFolder().c_str()));
        made->mainWindow();
        return made;
    }();
    return application;
}

KUNavigationController* navigation() {
    return static_cast<KUNavigationController*>(splashApplication()->rootViewController());
}

// Steps the tasks alone (the splash stays on its frame) until the workers' frames are in.
void settleTasks() {
    while (KFTask::liveTaskCount() > 0 || KFTask::workerCount() > 0) {
        KFTask::updateTasks(0.0f);
    }
}

void BM_SplashHoldUpdateStep(benchmark::State& state) {
    KolvexApplication* application = splashApplication();
    SplashScreenViewController* splash = new SplashScreenViewController("KolvexSplashScreenView.kinterface");
    splash->setHoldTime(1.0e9f);
    navigation()->pushViewController(splash, false, nullptr);
    for (int i = 0; i < kWarmSteps; i++) {
        application->update(kStep);
    }
    u64 before = engineAllocationCount();
    u64 steps = 0;
    for (auto _ : state) {
        application->update(kStep);
        steps++;
    }
    u64 allocations = engineAllocationCount() - before;
    state.counters["allocations"] = double(allocations) / double(steps ? steps : 1);
    navigation()->popViewController(false, nullptr);
    splash->release();
    if (allocations > 0) {
        state.SkipWithError("the holding splash's step allocates in steady state");
    }
}

// Starts the movie over with its frames out of the cache, as a new splash finds them. Ending
// the old movie first lets its worker finish the frames it was given and end.
void restartMovie(SplashScreenViewController* splash) {
    splash->setMovieName("");
    settleTasks();
    KGTexture::unloadAllTextures();
    KGTexture::removeUnusedTexturesFromCache();
    splash->setMovieName(kMovieFormat);
}

// Starts the movie over with every frame already decoded in the texture cache; answers the
// allocations the decoding made. The splash then finds each frame loaded when it is due,
// whether or not the worker has got to it, so the main thread's work for a frame does not
// depend on the worker's pace: decoding is measured with the image decoders.
u64 restartMovieFromTheCache(SplashScreenViewController* splash) {
    splash->setMovieName("");
    settleTasks();
    u64 before = benchThreadEngineAllocationCount();
    for (int i = 0; i < kMovieFrames; i++) {
        char name[64];
        snprintf(name, sizeof name, kMovieFormat, i);
        KGTexture::warmTextureNamed(KFString(name));
    }
    u64 decoding = benchThreadEngineAllocationCount() - before;
    splash->setMovieName(kMovieFormat);
    return decoding;
}

// Each iteration plays the movie whole: started over, shown a frame an update until it ends,
// its worker let go. Allocations are the engine's on the main thread, per frame shown: the
// worker's depend on how far behind the frames shown it runs, which the load of the machine
// decides.
void BM_SplashMoviePlayedWhole(benchmark::State& state) {
    KolvexApplication* application = splashApplication();
    SplashScreenViewController* splash = new SplashScreenViewController("BenchMovie.kinterface");
    splash->setHoldTime(1.0e9f);
    navigation()->pushViewController(splash, false, nullptr);
    // Past the image view's fade in, which holds the movie on its first frame.
    restartMovie(splash);
    for (int i = 0; i < kWarmSteps; i++) {
        application->update(kStep);
    }
    u64 before = benchThreadEngineAllocationCount();
    u64 decoding = 0;
    u64 frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        decoding += restartMovieFromTheCache(splash);
        state.ResumeTiming();
        while (splash->frameIndex() != SplashScreenViewController::MovieEnded) {
            application->update(kStep);
            frames++;
        }
        settleTasks();
    }
    u64 allocations = benchThreadEngineAllocationCount() - before - decoding;
    u64 plays = u64(state.iterations());
    state.counters["allocations"] = double(allocations) / double(frames ? frames : 1);
    state.counters["frames"] = double(frames) / double(plays ? plays : 1);
    splash->setMovieName("");
    settleTasks();
    navigation()->popViewController(false, nullptr);
    splash->release();
    KGTexture::unloadAllTextures();
    KGTexture::removeUnusedTexturesFromCache();
}

} // namespace

BENCHMARK(BM_SplashHoldUpdateStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplashMoviePlayedWhole)->Unit(benchmark::kMillisecond);
