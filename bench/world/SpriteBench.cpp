// What sprites cost on the processor: making the hero from "Harlo.ksprite" (the description
// comes from the property-list cache after the first), and stepping fifty walking heroes for
// one frame. Nothing is drawn, so no device textures are made (the sheets still decode, so
// the cells measure them); this program's one allocation counter belongs to the path search.
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/KFEnvironment.h"
#include "game/world/Sprite.h"
#include "render/KCTexture.h"

namespace {

bool spritesReady() {
    static bool ready = [] {
        KCTexture::setFactoryHook([]() -> KCTexture* { return nullptr; });
        KFEnvironment::sharedEnvironment()->addSearchPath(KVX_SOURCE_DIR "/resources");
        return true;
    }();
    return ready;
}

} // namespace

static void MakeHarloSprite(benchmark::State& state) {
    spritesReady();
    (new Sprite(KFString("Harlo")))->release();
    for (auto _ : state) {
        Sprite* sprite = new Sprite(KFString("Harlo"));
        benchmark::DoNotOptimize(sprite->animation());
        sprite->release();
    }
}
BENCHMARK(MakeHarloSprite)->Unit(benchmark::kMicrosecond);

static void FiftyWalkingSpritesSteppedPerFrame(benchmark::State& state) {
    spritesReady();
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 50; i++) {
        Sprite* sprite = new Sprite(KFString("Harlo"));
        sprite->setOrigin(float(i % 10) * 24 + 8, float(i / 10) * 30 + 20);
        sprites.push_back(sprite);
    }
    for (auto _ : state) {
        for (Sprite* sprite : sprites) {
            sprite->update(1.0f / 60.0f);
        }
    }
    for (Sprite* sprite : sprites)
        sprite->release();
}
BENCHMARK(FiftyWalkingSpritesSteppedPerFrame)->Unit(benchmark::kMicrosecond);
