#pragma once
// MainLoop: the program's start-up, its per-frame pass and the routing of the platform events
// the input bridge leaves. main only calls startUp, pass until quitRequested, and shutDown, so
// tests drive the very same code in-process with events pushed through SDL. It is also the
// application's PlatformInputDelegate (drawable size, full-screen toggle, time scale, fingers).
#include <SDL2/SDL.h>

#include <string>

#include "app/input/PlatformInputDelegate.h"
#include "foundation/KFRef.h"

class ExternalDisplay;
class KolvexApplication;
class KUImageView;
class ReplayScript;

// What one pass did; tests read it instead of timing anything.
struct MainLoopPass {
    u32 sleptMilliseconds = 0;
    bool drew = false;
    bool swapped = false;
};

class MainLoop : public PlatformInputDelegate {
public:
    static MainLoop* sharedMainLoop();
    // The signals that end the loop at its next pass without asking the application (only
    // closing the window asks), a list ending in 0.
    static const int* endSignals();

    MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    KFString className() const override;

    // SDL, the window and its GL context, the application; 1 when SDL, the window or the
    // context cannot be made (what was made is released again), else 0.
    virtual int startUp(int argc, char** argv);
    // Settings saved synchronously, the application shut down, the context, window and SDL
    // released; 0, or 2 when a replay stopped before its end or lost a shot or dump.
    virtual int shutDown();
    // One frame: events, tick, draw, layout, cursor, swap.
    virtual MainLoopPass pass();
    // The events handlePlatformInputEvent leaves.
    virtual void routeEvent(const SDL_Event& event);
    // Lays the screens out for a drawing size and draws them, as a pass does after its tick;
    // false (nothing drawn or laid out) for a zero size.
    virtual bool drawFrame(u32 width, u32 height);

    // Uses a window (and its current context) made elsewhere, which stays the caller's.
    void attach(SDL_Window* window, KolvexApplication* application);
    void detach();

    bool quitRequested() const { return mQuit; }
    bool isSuspended() const { return mSuspended; }
    bool isFullScreen() const { return mFullScreen; }
    SDL_Window* platformWindow() const { return mWindow; }
    u32 drawnFrames() const { return mDrawnFrames; }

    // PlatformInputDelegate.
    void setTimeScale(float scale) override;
    void applyWindowMode(bool fullScreen) override;
    KFSize drawableSize() override;
    // Fingers go to the application's touches on any screen.
    void touchBegan(s64 finger, u32 modifierFlags, u32 tapCount, float x, float y) override;
    void touchMoved(s64 finger, u32 modifierFlags, float x, float y) override;
    void touchEnded(s64 finger, u32 modifierFlags, float x, float y) override;

    // The window's frame under "sdlWindow".
    virtual void saveWindowFrame();
    // The frame drawn over each screen of the portrait layout ("ScreenBorder.png", its 16
    // outer pixels on each side kept whole) and the bar between the two ("ScreenDivider.png"
    // at its own size); made on first use and kept for the life of the process.
    static KUImageView* screenBorderView();
    static KUImageView* screenDividerView();
    // The gap between the two screens: the divider image's height, at most the drawing height.
    static float screenDividerHeight(float drawingHeight);
    // Which of "mainScreen" (0) and "secondaryScreen" (1) is drawn on top in portrait.
    void setScreenOrder(u32 top, u32 bottom) {
        mTopScreenIndex = top & 1;
        mBottomScreenIndex = bottom & 1;
    }

    ~MainLoop() override;

protected:
    virtual void sleepFor(u32 milliseconds);
    // Sizes and places the screens for the next frame's drawing; in the two-screen layout it
    // also draws the frame over each screen and the divider between them over this frame. While
    // an external display stands the main window holds the first screen alone and the others
    // fill the display.
    virtual void layOutScreens(u32 width, u32 height);
    // The screens first to end (before end), each at the drawing size with the screen
    // projection, or, into a picture, with its y axis kept downward in the texture.
    void drawScreens(u32 first, u32 end, u32 width, u32 height, bool intoPicture);
    // The screens after the first drawn into the display's picture and shown there.
    virtual void drawExternalDisplay(ExternalDisplay* display);
    virtual void updateCursor();
    // The platform's system cursor of a kind (null where the platform has none).
    virtual SDL_Cursor* createSystemCursor(u32 type);
    // The test hooks: "KVX_QUIT_AFTER_FRAMES", "KVX_SCREENSHOT" and the replay's shots and dumps.
    virtual void frameDrawn(u32 width, u32 height);
    // "KVX_REPLAY": the file read (which turns the stepped clock on); false, with the fault on
    // standard error, when it cannot be read. True without the variable.
    bool loadReplay();
    void simulateDisplayFromEnvironment();
    // The resource folder checked before any window opens: false, with one line on standard
    // error naming the folder and the override, when the game could only show a black window.
    bool checkResourceFolder();
    void startApplication(int argc, char** argv);
    // Portrait asks for two screens, landscape for one, an external display two at any shape;
    // the layout is what the application granted (two while its dual screen is on, even with the
    // secondary window closed).
    void chooseLayout(u32 width, u32 height);
    void routeWindowEvent(const SDL_WindowEvent& event);
    void resized(s32 width, s32 height);
    // The frame is kept only while the window is neither full screen nor maximised.
    void saveWindowedFrame();
    void focusGained();
    void focusLost();
    // Under the stepped clock, the saves started in the background so far land now.
    void landSavesBeforeTheUpdate();

    SDL_Window* mWindow;
    SDL_GLContext mContext;
    bool mOwnsWindow;
    KolvexApplication* mApplication;
    bool mQuit;
    bool mSuspended;
    bool mFullScreen;
    bool mMaximised;
    SDL_Cursor* mCursor;
    u32 mCursorType;
    u32 mDrawnFrames;
    u32 mQuitAfterFrames;
    u32 mTopScreenIndex;
    u32 mBottomScreenIndex;
    // The screens the next layout arranges; 0 before a pass chose: as many as there are.
    u32 mLayout;
    // The stepped clock's time ("KVX_STEP_CLOCK"), or −1 for the real clock.
    double mSteppedClock;
    // The replay test hook's script (null without one) and the passes run so far.
    KFRef<ReplayScript> mReplay;
    u32 mPasses;
};

// The screen projection for a w × h drawing size: a point at z = 0 lands on the pixel of the
// same coordinates, origin top left, y downward; views with depth get perspective.
void mainLoopProjection(float width, float height, float out[16]);
// The same for drawing into a picture (a render target): y turned over, so that the picture's
// top row is its texture's first, as the views' clipping in a render target expects.
void pictureProjection(float width, float height, float out[16]);
// The drawable's bottom-left width × height pixels as a PNG, top row first; false when the
// file cannot be written.
bool writeDrawableToPNG(const char* path, u32 width, u32 height);
// Why a resource folder cannot start the game: empty when it is a folder holding each required
// name (a list ending in null) itself or in one of its parts (KFEnvironment::kGamePart, kEnginePart);
// otherwise a short reason naming what is wrong. A required file that is there, damaged or not,
// is the folder's: damagedRequiredResource tells of it.
std::string resourceFolderProblem(const std::string& directory, const char* const* required);
// The path of a required file the folder holds that cannot start the game (a link leading
// nowhere, a ".kinterface" that does not read as a property list); empty when there is none.
std::string damagedRequiredResource(const std::string& directory, const char* const* required);
// "WxH" with both parts positive; false otherwise.
bool parseWindowSize(const char* text, s32* width, s32* height);
