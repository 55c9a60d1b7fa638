#pragma once
// RunningGame: the game being played, one object for the whole process. Each folder of the game
// sees it through an interface of its own (the world's WorldHost, the rules' RulesGame, the
// menus' MenuHost, the script side's ScriptGameHost), all faces of this one object: the game
// screen makes its faces current once and every face follows, so no two of them can name
// different games.
// Not an engine object: the game screen's faces implement it beside their own base.
class RunningGame {
public:
    // The running game, or null.
    static RunningGame* current();
    // Not retained; null when the game ends.
    static void setCurrent(RunningGame* game);
    // The running game seen through one of its faces; null without a game or when the running
    // one has not that face.
    template <class Face> static Face* currentAs() { return dynamic_cast<Face*>(current()); }

    // Whether the game's screen shows now: the faces that act on the screen (the world's host,
    // the menus' host) answer the running game only then.
    virtual bool showsScreen() { return true; }

    virtual ~RunningGame() = default;
};
