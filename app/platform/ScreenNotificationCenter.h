#pragma once
// ScreenNotificationCenter: this platform's notices of external screens. SDL reports a display
// being added or removed as a display event; the main loop hands every such event here and the
// listeners hear of it. The game cannot be named from the application frame, so it installs a
// registration that the main function runs at start-up (startUp), before any window but the
// first exists.
#include <SDL2/SDL.h>

#include <vector>

#include "foundation/KFObject.h"

class ScreenConnectionListener;

class ScreenNotificationCenter : public KFObject {
public:
    typedef void (*Registration)();

    // Made on first use; lives until the process ends.
    static ScreenNotificationCenter* sharedCenter();
    // Run by startUp; null runs nothing.
    static void setRegistration(Registration registration);
    // A display the test hooks put beside the platform's own ("KVX_EXTERNAL_DISPLAY", a replay's
    // display lines), where a machine without a second monitor has none; null takes it away.
    static void setSimulatedDisplay(const SDL_Rect* bounds);
    // The platform's displays, with the simulated one after them.
    static int displayCount();
    // The bounds of a display, the simulated one as given; false when there is no such display.
    static bool displayBounds(int display, SDL_Rect* bounds);

    ScreenNotificationCenter();
    ScreenNotificationCenter(const ScreenNotificationCenter&) = delete;
    ScreenNotificationCenter& operator=(const ScreenNotificationCenter&) = delete;

    KFString className() const override;

    // Not retained; a listener leaves before it goes. Adding one twice keeps one entry.
    virtual void addListener(ScreenConnectionListener* listener);
    virtual void removeListener(ScreenConnectionListener* listener);
    virtual bool hasListener(ScreenConnectionListener* listener) const;
    // In the order they joined.
    const std::vector<ScreenConnectionListener*>& listeners() const { return mListeners; }
    // Runs the installed registration; when more than one display exists already (or is
    // simulated), the
    // listeners hear of a connection at once.
    virtual void startUp();
    // A display's connection or disconnection goes to every listener; true for those two.
    virtual bool handleEvent(const SDL_Event& event);
    virtual void postScreenDidConnect();
    virtual void postScreenDidDisconnect();

    ~ScreenNotificationCenter() override;

private:
    void post(void (ScreenConnectionListener::*notice)(KFObject*));

    std::vector<ScreenConnectionListener*> mListeners;
};
