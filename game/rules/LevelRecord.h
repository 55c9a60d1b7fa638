#pragma once
// LevelRecord: what one level of a class's table grants, as `Levels::levelRecord` reads it.
// A level the table lacks needs 0x7fffffff experience and grants nothing, so that value means
// "no such level" wherever the rules meet it.
#include "foundation/KFArray.h"

class LevelRecord : public KFObject {
public:
    LevelRecord();

    u32 experienceNeeded = 0x7fffffff;
    s32 strengthBoost = 0;
    s32 agilityBoost = 0;
    s32 intelligenceBoost = 0;
    s32 vitalityBoost = 0;
    s32 luckBoost = 0;
    s32 hitPointsBoost = 0;
    s32 magicPointsBoost = 0;
    // The spells taught at this level, in the table's order.
    KFArray spellsLearned;
};
