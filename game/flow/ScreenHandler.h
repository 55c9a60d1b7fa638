#pragma once
// ScreenHandler: the game's answer to external displays. When one is connected it makes a
// window for it (full screen at that display's bounds, its GL context shared with the first
// window's), names it the current external display, where the main loop shows the second
// screen, and turns the application's two-screen mode on; when it goes, the window goes too and
// two-screen mode is turned off, which brings the second screen back over the main window. It hears the platform's notices through the screen
// notification centre: the program installs it where it is put together (the application
// factory's file), and the main function's start-up then registers it (install).
#include <SDL2/SDL.h>

#include "app/platform/ScreenConnectionListener.h"
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"

class ExternalDisplay;
class KolvexApplication;

class ScreenHandler : public KFObject, public ScreenConnectionListener {
public:
    // Made on first use; lives until the process ends.
    static ScreenHandler* sharedScreenHandler();
    // Lets the main function register the shared handler at start-up.
    static void install();
    // Adds the shared handler to the screen notification centre.
    static void registerForScreenNotifications();

    ScreenHandler();
    ScreenHandler(const ScreenHandler&) = delete;
    ScreenHandler& operator=(const ScreenHandler&) = delete;

    KFString className() const override;

    // Nothing while an external window exists, or when the display's bounds cannot be read.
    void screenDidConnect(KFObject* notice) override;
    void screenDidDisconnect(KFObject* notice) override;

    // The external display's window, null when there is none.
    SDL_Window* externalWindow() const;
    ExternalDisplay* externalDisplay() const { return mDisplay; }

    // Destroys the external window.
    ~ScreenHandler() override;

protected:
    // The bounds of a display; false when the platform cannot give them.
    virtual bool displayBounds(int display, SDL_Rect* bounds);
    virtual KolvexApplication* application();

private:
    void destroyExternalWindow();

    KFRef<ExternalDisplay> mDisplay;
};
