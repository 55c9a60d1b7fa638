#pragma once
// LevelUpResult: what one gain of experience did. A caller tells a level-up by comparing the
// combatant's new experience with experienceForNextLevel; the gains are totals over every
// level reached, and the learned spells list each level's spells, known ones included.
#include "foundation/KFArray.h"

class LevelUpResult : public KFObject {
public:
    LevelUpResult();

    // What the next level needed before the gain; 0x7fffffff without a level table.
    u32 experienceForNextLevel = 0;
    s32 strengthGain = 0;
    s32 agilityGain = 0;
    s32 intelligenceGain = 0;
    s32 vitalityGain = 0;
    s32 luckGain = 0;
    s32 maximumHitPointsGain = 0;
    s32 maximumMagicPointsGain = 0;
    KFArray learnedSpells;
};
