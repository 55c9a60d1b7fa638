// Feeds arbitrary bytes to the ".ksprite" reader (both forms, any property-list form), plays
// the sprite through each of its animations, copies it (which writes the description and
// reads it back) and walks its tree: wrong types, counts and durations must give an empty or
// partial sprite that steps in bounded time, never a crash or a huge allocation.
#include <cstdlib>

#include "WorldFuzzSupport.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSet.h"
#include "game/world/Sprite.h"
#include "game/world/SpriteAnimation.h"

namespace {

void play(Sprite* sprite) {
    const float steps[] = {1.0f / 60.0f, 0.5f, 0.0f, 3.0f};
    for (float seconds : steps) {
        sprite->update(seconds);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    prepareWorldFuzzing();
    static const bool spritesFound = [] {
        KFEnvironment::sharedEnvironment()->addSearchPath(KFString(KVX_FIXTURE_DIR "/world/sprites"));
        return true;
    }();
    (void)spritesFound;
    KFData input(bytes, u32(size));
    KFDictionary* description = dictionaryWithPropertyListData(&input);
    if (description) {
        Sprite* sprite = new Sprite(KFString("/fuzz/input"), description);
        description->release();
        play(sprite);
        KFArray names = *sprite->animationNames(true);
        for (u32 i = 0; i < names.count() && i < 8; i++) {
            sprite->setAnimationNamed(*static_cast<KFString*>(names.objectAtIndex(i)), 1, false);
            play(sprite);
            if (sprite->animation()) {
                sprite->animation()->setTime(1.25f);
            }
        }
        KFSet* frames = sprite->rootNode()->allFrames();
        frames->release();
        Sprite* copy = static_cast<Sprite*>(sprite->copy());
        play(copy);
        copy->release();
        sprite->release();
    }
    forgetWorldFuzzTextures();
    return 0;
}
