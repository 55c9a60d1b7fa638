#pragma once
// ChanceSnapshot: where the game's two generators stood at one moment (the rules' dice and the
// walkers' paths), to put them back later. A game played for show (the title's demonstration)
// draws on them like any game; it leaves them as it found them, so that the game started after
// it meets the chances of the run's seed however long the show played.
#include "foundation/KFObject.h"
#include "foundation/KFString.h"

class ChanceSnapshot : public KFObject {
public:
    // The generators as they stand now.
    ChanceSnapshot();
    ChanceSnapshot(const ChanceSnapshot&) = delete;
    ChanceSnapshot& operator=(const ChanceSnapshot&) = delete;

    KFString className() const override;

    // Both generators back where they stood when this was taken.
    virtual void restore() const;

    ~ChanceSnapshot() override;

private:
    u64 mDice;
    u64 mPaths;
};
