#pragma once
// KFRandomGenerator: a small generator of chances with a state of its own, for the parts of the
// game whose draws must repeat for a given seed whatever else draws in between (the rules'
// chances, the walkers' random steps). It is Knuth's 64-bit linear congruential step with the
// high, well-mixed bits kept. unitValue turns a 31-bit draw, of this generator or of the C
// library's `rand`, into a fraction, so every caller maps draws to [0, 1) the same way.
#include "foundation/KFObject.h"
#include "foundation/KFString.h"

class KFRandomGenerator : public KFObject {
public:
    KFRandomGenerator();

    // One value in [0, 2^31).
    virtual u32 nextValue();
    // Starts the sequence again: the same seed gives the same values.
    virtual void setSeed(u32 seed);
    // The whole state, so that a caller can put the sequence back where it was.
    virtual u64 state() const;
    virtual void setState(u64 state);

    // value × 2^-31 for a value in [0, 2^31), kept below 1 even where a float would round the
    // largest values up to 1.0 (a roll must stay below every chance of 1).
    static float unitValue(u32 value);

    KFString className() const override;

    ~KFRandomGenerator() override;

private:
    u64 mState;
};
