#pragma once
// RandomSource: the one source of chance for the rules. Every draw of an attack, a spell,
// a steal or a level-up comes through the shared source, in the order the rule gives, as
// a roll (value / 2^31, a float in [0, 1)) or a pick (value mod n). The default source is the
// engine's generator, seeded at start (from the C library's seeded generator, so a fixed
// seed repeats the game's chances); tests install a source of their own. It shares no state
// with the C library's `rand`: the drawing code draws from that every frame (sort pivots,
// shakes, particles) as often as the frame needs, which must not move the game's chances.
#include "foundation/KFRandomGenerator.h"

class RandomSource : public KFRandomGenerator {
public:
    RandomSource();

    // The shared source, made on first use.
    static RandomSource* sharedSource();
    // Retains the new source and releases the old one; null puts the default back on the
    // next use.
    static void setSharedSource(RandomSource* source);

    // One value of the shared source as a chance roll, kept below 1.
    static float roll();
    // One value modulo n; 0 for n = 0 (which still draws, so the order of draws holds).
    static u32 pick(u32 n);

    KFString className() const override;

    ~RandomSource() override;
};
