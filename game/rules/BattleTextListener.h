#pragma once
// BattleTextListener: hears what a battle's command queue shows, line by line, and every
// text command it runs; a log of a battle without its screen.
#include "foundation/KFString.h"

class BattleTextCommand;

class BattleTextListener {
public:
    virtual void battleTextShown(const KFString& text, float autoAdvanceTime) = 0;
    virtual void battleTextCommandRan(BattleTextCommand* command) = 0;

    virtual ~BattleTextListener() {}
};
