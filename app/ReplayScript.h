#pragma once
// ReplayScript: the "KVX_REPLAY" test hook. A text file of timed steps plays a game without a
// player: keys and a virtual pad's buttons and axes are pushed into SDL's queue as a player's
// would arrive, and screenshots and dumps of the application's state are written at given
// passes. With the stepped clock and a fixed seed ("KVX_RAND_SEED") the same file gives the
// same game. One line a step, "#" starts a comment:
//
//   STEP ACTION ARGUMENTS
//
// STEP is a pass number (the first pass is 1), or "+N": N passes after the previous line.
//   key down|up NAME          SDL's key name ("Return", "Up", "X", ...)
//   pad button down|up NAME   game-controller button ("a", "b", "start", "dpup", ...)
//   pad axis NAME VALUE       game-controller axis ("leftx", ...), -32768 to 32767
//   touch down|move|up X Y    a finger at pixel (X, Y) of the window's drawable, 0 0 top left
//   shot FILE                 the frame of that pass as a PNG
//   dump FILE                 the application's state as a JSON property list
//   remove FILE               the file is removed (a file gone while the game runs)
//   display connect W H       a second display of W × H pixels is plugged in (SDL's display event)
//   display disconnect        and taken away again
//   display shot FILE         the frame the second display shows at that pass, as a PNG
//   quit                      an SDL quit event
//
// Input lines take effect before the pass's events are read; shots and dumps are taken after it
// drew. A pad line attaches SDL's virtual game controller at start-up. The file must end in quit.
#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "foundation/KFString.h"

class KolvexApplication;

class ReplayScript : public KFObject {
public:
    enum Kind { KeyDown, KeyUp, PadButton, PadAxis, Touch, Shot, Dump, Remove, DisplayConnect, DisplayDisconnect, DisplayShot, Quit };
    struct Step {
        u32 pass = 0;
        Kind kind = Quit;
        s32 code = 0;  // key, button or axis
        s32 value = 0; // button state, axis position or finger event
        s32 x = 0;     // a finger's pixel
        s32 y = 0;
        std::string file;
        u32 line = 0;
    };

    ReplayScript();
    ReplayScript(const ReplayScript&) = delete;
    ReplayScript& operator=(const ReplayScript&) = delete;

    KFString className() const override;

    // The steps of a replay's text; false with the first fault in error() ("line 3: ...").
    virtual bool parse(const std::string& text);
    virtual bool load(const char* path);
    const std::string& error() const { return mError; }
    const std::vector<Step>& steps() const { return mSteps; }
    bool usesPad() const { return mUsesPad; }

    // The virtual pad, when a line drives one; false when SDL refuses it.
    virtual bool attachPad();
    virtual void detachPad();
    // Start of a pass: its input steps go into SDL's queue, up to the first shot or dump.
    virtual void beginPass(u32 pass);
    // After the pass drew a width × height frame: its shots and dumps, and the input behind them.
    virtual void passDrawn(u32 pass, u32 width, u32 height, KolvexApplication* application);
    bool finished() const { return mNext >= mSteps.size(); }
    // Shots or dumps that could not be written.
    u32 failures() const { return mFailures; }

    ~ReplayScript() override;

protected:
    virtual void perform(const Step& step, u32 width, u32 height, KolvexApplication* application);
    virtual void pushKey(const Step& step);
    virtual void pushTouch(const Step& step);
    // The simulated display set or taken away, and SDL told as it tells of a real one.
    virtual void pushDisplay(const Step& step);
    virtual bool writeDisplayShot(const Step& step);
    virtual bool writeDump(const Step& step, u32 pass, KolvexApplication* application);
    bool parseLine(const std::string& line, u32 number, u32* previous);
    bool parseDisplayLine(const std::string& a, const std::string& b, const std::string& c, Step* step);

private:
    std::vector<Step> mSteps;
    size_t mNext;
    std::string mError;
    bool mUsesPad;
    SDL_Joystick* mPad;
    u32 mFailures;
};
