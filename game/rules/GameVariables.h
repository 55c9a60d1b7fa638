#pragma once
// GameVariables: the one store of game-wide state that outlives maps and scripts. So far it
// holds the story key of the chapter being played, which maps read for their per-chapter
// overrides and the script handler for a chapter's own variant of a map script.
#include "foundation/KFString.h"

class GameVariables : public KFObject {
public:
    GameVariables();
    GameVariables(const GameVariables&) = delete;
    GameVariables& operator=(const GameVariables&) = delete;

    // Made on first use; lives until the program ends.
    static GameVariables* sharedGameVariables();

    virtual void setStory(const KFString& story);
    virtual KFString story() const;

    KFString className() const override;

    ~GameVariables() override;

private:
    KFString mStory;
};
