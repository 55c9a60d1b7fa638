#include "game/rules/GameVariables.h"

// The first chapter: what a new game plays until a save or the title screen says otherwise.
GameVariables::GameVariables() : mStory("Harlo1") {}

GameVariables* GameVariables::sharedGameVariables() {
    static GameVariables* variables = new GameVariables();
    return variables;
}

void GameVariables::setStory(const KFString& story) {
    mStory = story;
}

KFString GameVariables::story() const {
    return mStory;
}

KFString GameVariables::className() const {
    return "GameVariables";
}

GameVariables::~GameVariables() {}
