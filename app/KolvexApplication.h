#pragma once
// KolvexApplication: the engine's application, one per process, reached through
// sharedApplication. It owns the main window and opens and closes the secondary one, mounts
// the resource bundles, turns wall-clock time into fixed update steps (tick) and runs one step
// of every time-driven service in a fixed order (update), draws the screens with the particle
// overlay and the frame-rate bar, suspends and resumes the services, and shuts the engine
// down. It is the root of the responder chain (the main window's parent), a key observer, a
// file-system listener and an achievement listener. The game derives its own application and
// installs it through the factory (createApplication); every hook below says when it is called.
#include <atomic>
#include <map>
#include <string>

#include "app/AchievementListener.h"
#include "foundation/KFArray.h"
#include "foundation/KFFileSystemListener.h"
#include "foundation/KFPoint.h"
#include "foundation/KFRef.h"
#include "foundation/KFSize.h"
#include "foundation/KFString.h"
#include "ui/KUAlertViewDelegate.h"
#include "ui/KUResponder.h"

struct KFColor;
class KFDictionary;
class KFFileSystemExtension;
class KUAlertView;
class KUScreen;
class KUTouch;
class KUView;
class KUViewController;
class KUWindow;
class ScorePlatform;

// The command-line word that starts the game on the shipped keys ("--default-keys").
extern const char* const kDefaultKeysArgument;

class KolvexApplication : public KUResponder,
                          public KFFileSystemListener,
                          public AchievementListener,
                          public KUAlertViewDelegate {
public:
    // Made by the first call through createApplication; never destroyed.
    static KolvexApplication* sharedApplication();
    // The shared application if one was made or set, else null (nothing is made).
    static KolvexApplication* existingSharedApplication();
    // Makes the application the shared one (retained; null lets the next sharedApplication make
    // one again) and answers the one it replaces, still retained for the caller. Tests stand their
    // own in and put the earlier one back.
    static KolvexApplication* replaceSharedApplication(KolvexApplication* application);
    // When the secondary window was last toggled, process-wide (toggles are at most one a second).
    static double lastSecondaryWindowToggleTime();
    static void setLastSecondaryWindowToggleTime(double time);

    // Registers as file-system listener, achievement listener, key observer and observer of
    // "KFLocaleChanged"; the previous tick's time is the current time.
    KolvexApplication();
    KolvexApplication(const KolvexApplication&) = delete;
    KolvexApplication& operator=(const KolvexApplication&) = delete;

    KFString className() const override;
    // "KFLocaleChanged" lays every label out again.
    void handleMessage(s32 tag, KFObject* sender, const KFString& name) override;
    // Key 9 and the controller's back button toggle the secondary window while dual screen is
    // on and allowed; every other key is ignored here.
    void keyDown(u32 keyCode, u32 modifierFlags) override;

    // The main window "mainWindow" on "mainScreen", made on first use (then windowCreated).
    virtual KUWindow* mainWindow();
    // The main window's root view controller, made on demand.
    virtual KUViewController* rootViewController();

    // Hooks. windowCreated is called once, right after the main window exists.
    virtual void windowCreated() = 0;
    virtual void secondaryWindowWillOpen(KUWindow* window);
    virtual void secondaryWindowDidOpen(KUWindow* window);
    virtual void secondaryWindowWillClose(KUWindow* window);
    virtual void secondaryWindowDidClose(KUWindow* window);
    // At most one toggle a second.
    virtual void toggleSecondaryWindow();
    virtual void openSecondaryWindow();
    virtual void closeSecondaryWindow();
    // Quit flag, settings saved, observers removed, input off, terminate, the screens and the
    // main window dropped, unused textures unloaded.
    virtual void shutdown();
    virtual KFString title() const;
    virtual void setTimeScale(float scale);
    virtual float timeScale() const;
    virtual void allowSuspending();
    virtual bool allowsSuspending() const;
    virtual void setPaused(bool paused);
    virtual bool isPaused() const;
    // Stores the flag; on with openNow opens the secondary window, otherwise an open one closes.
    virtual void setDualScreenEnabled(bool enabled, bool openNow);
    virtual bool isDualScreenEnabled() const;
    virtual void setSecondaryScreenToggleAllowed(bool allowed);
    // Allowed by the application and by the main window's root view controller, and no alert
    // view (or a view inside one) holds first-responder status.
    virtual bool canToggleSecondaryScreen();
    // The setting "debugInformationEnabled": true stores it, false removes it.
    virtual void setDebugInformationEnabled(bool enabled);
    virtual bool isDebugInformationEnabled() const;
    virtual bool showsCursor() const;
    virtual u32 cursorType() const;
    virtual bool quitRequested() const;
    // Replaces the search paths by the resource folder and its "Bundle" folder, mounts the
    // bundles "Manifest.plist" lists (else "bundleMain.kbundle") and unloads the textures.
    virtual void mountBundles();
    // Called by main right after it has seeded the C library's generator for the run
    // ("KVX_RAND_SEED", else the time), before anything else draws from it: generators of the
    // application's own take their seeds from it here, so the run's seed reaches them. The
    // engine has none.
    virtual void seedRandomSources();
    // Called by main with the command-line arguments. kDefaultKeysArgument among them puts the
    // shipped keys back in place of the player's.
    virtual void didFinishLaunching(const KFArray& arguments);
    // The player asked the program to end (closed the window), and the platform lets it run
    // on: true when it may end now. The engine always may; a game whose save cannot be
    // written keeps running and tells the player first.
    virtual bool applicationShouldQuit();
    // Called on the platform's terminating event and by shutdown, through terminate.
    virtual void applicationWillTerminate();
    // applicationWillTerminate, then the saves it and earlier steps left in flight are
    // finished: the process may end as soon as this returns.
    virtual void terminate();
    virtual void resume();
    virtual void suspend();
    // The height fitted to an aspect between 4:3 (only when the secondary screen cannot be
    // toggled) and 16:9; the width stays.
    virtual KFSize fitWindowSize(KFSize size);
    // Shown at the main window's bottom-right corner; null clears it.
    virtual void setSaveIndicator(KUView* view);
    // Shows it at once, or fades it out over 0.25 s after a second.
    virtual void showSaveIndicator(bool show);
    // Runs update once per whole step the elapsed time holds; true when a step ran.
    virtual bool tick(double now, bool drawAfterUpdate);
    virtual void tickAndDraw(double now);
    // One step of every time-driven service; the game adds its own work and calls this.
    virtual void update(float dt);
    // One screen's views; the particles on the first; the frame-rate bar on the last.
    virtual void drawScreen(u32 index);
    virtual void draw();
    // Every label of every window lays its text out again.
    virtual void refreshLabels();
    // The engine's leaderboard screen ("ScorePlatform.kinterface"), made on first use and kept;
    // the game service's screen shows it.
    virtual KUViewController* scorePlatformViewController();
    virtual void requestQuit();
    // The state the replay test hook dumps ("KVX_REPLAY"): a new dictionary the caller releases.
    // The engine's is "screenListeners", the class names of those who hear of external
    // displays; the game adds its running game.
    virtual KFDictionary* replayState();
    // The overlay's row of that name, made on first use; null before the overlay exists.
    virtual KUView* frameRateLabel(const KFString& name, const KFString& title, const KFColor& colour, float height);
    virtual void drawDebugInformation();

    // KFFileSystemListener: the application hears every file-system failure (the alert queue
    // turns them into alerts).
    void fileSystemDidWrite(KFFileSystem* fileSystem, const KFString& path) override;
    void fileSystemDidRead(KFFileSystem* fileSystem, const KFString& path, KFData* data) override;
    void fileSystemError(KFFileSystem* fileSystem, const KFString& path, u32 errorCode, bool write,
                         KFDictionary* information) override;
    // AchievementListener: every unlock and lock (the achievement popup shows unlocks).
    void achievementUnlocked(Achievement* achievement) override;
    void achievementLocked(Achievement* achievement) override;

    // The alert queue. Alerts wait here, oldest first, and the update shows them in the main
    // window one at a time, at most one a second, only while that window shows no alert; an
    // alert on screen takes every queued alert of its name with it.
    // A new alert (title, the message, the one button "OK") appended to the queue; the queue
    // owns it, the caller may rename it or add buttons. An alert of that name already waiting
    // is given back instead of a second one, so a failure repeated every frame costs one alert.
    // Null when asked while an alert is being built (a file that alert needs failed to read),
    // or while kAlertQueueCap alerts wait: that failure queues nothing more, so failures with
    // ever new names (a script asking for made-up files) hold a few alerts, not one a name.
    virtual KUAlertView* queueAlert(const KFString& name, const KFString& message);
    static constexpr u32 kAlertQueueCap = 16;
    // A file of the game's own that did not read or load: one line naming it on standard error
    // and an alert naming it (one per file name while it waits), or null as queueAlert. The
    // alert shows at most kShownNameCap bytes of the file's name and the line prints at most
    // kPrintedPathCap bytes of its path, each cut with "...", so a name of megabytes makes
    // neither a screen-high alert nor a megabyte of log. A game file already named (by the file
    // system's report or an earlier call) and unchanged on disk since gives null: it is told once.
    virtual KUAlertView* damagedFileAlert(const KFString& path);
    // The same without asking whether it was told: for a failure the file system reported.
    virtual KUAlertView* namedDamagedFileAlert(const KFString& path);
    static constexpr u32 kShownNameCap = 64;
    static constexpr u32 kPrintedPathCap = 1024;
    // The text's first bytes, at most `cap` of them and never part of a character, and "..."
    // when it was longer: what is printed or shown of a name that came from data.
    static KFString cutText(const KFString& text, u32 cap);
    // Loads the screen's view; false when its interface file gave no view (the load reported
    // the file, and the listener entry names it to the player), so that the caller does not
    // start what the screen would show.
    static bool screenLoads(KUViewController* screen);
    // A path inside the game's resource folder, one the resource lookup found, or a resource's
    // file name it did not find.
    static bool isGameFile(const KFString& path);
    // The alert a file-system failure queues, or null for codes that show none: for a failed
    // read of a game file, the damaged-file alert naming it. Main thread; the listener entry
    // hands failures from other threads over first.
    virtual KUAlertView* fileSystemErrorAlert(const KFString& path, u32 errorCode, bool write, s64 requiredSpace);
    // The alert a score-platform failure queues (codes 0 to 3), or null.
    virtual KUAlertView* scorePlatformError(ScorePlatform* platform, u32 code);
    virtual KUAlertView* scorePlatformNotSignedIn(ScorePlatform* platform);
    virtual void setAlertQueueEnabled(bool enabled);
    const KFArray& alertQueue() const { return mAlertQueue; }
    // One failure, one alert: the player is being asked about a save that failed (a screen of
    // the game's own says so and offers what to do), which covers every failed write made so
    // far. Their reports, waiting, on screen or still on their way from a worker, are not
    // shown; a write that fails afterwards is a new failure and is reported. A queued alert
    // shown covers the earlier failures of its name the same way.
    virtual void saveFailureAsked();
    // Lets go of every alert waiting its turn (one on screen stays): the process's application
    // outlives a test program's tests, and what one test's failures queued is not the next's.
    virtual void dropQueuedAlerts();
    // "Sign In" on "signInAlertView" signs in; every other dismissal is ignored.
    void didDismissWithButtonIndex(KUAlertView* alert, int index) override;
    // The transparent window the achievement popups show in, made by the first unlock; null
    // before. A touch that begins turns its user input off (turnOffAchievementWindowInput).
    KUWindow* achievementWindow() const { return mAchievementWindow; }
    virtual void turnOffAchievementWindowInput();

    KFFileSystemExtension* mainBundle() const { return mMainBundle; }
    KUView* saveIndicator() const { return mSaveIndicator; }
    double accumulator() const { return mAccumulator; }
    double lastTickTime() const { return mLastTickTime; }

    // Touches, positions in drawable pixels on the screens; the key is the platform's finger.
    // A touch belongs to the view under its start (on the given screen, else the first screen
    // with one) and is handed to that view's responder operations; every begin presses the
    // touch key 0x300000 and every end releases it. A tap's end moves the focus to the first
    // responder up from the view under it that accepts it, unless the tap lies inside the
    // view that already holds it. A touch that ends while touch input is off is cancelled.
    // While a touch drags, the view under it is its drop target: told when the drag enters,
    // moves over and leaves it; at the end the view under the finger (other than the drag's
    // source) gets the touch and the drop, and whatever the drop did not accept slides back.
    using KUResponder::touchBegan;
    using KUResponder::touchMoved;
    using KUResponder::touchEnded;
    using KUResponder::touchCancelled;
    virtual KUTouch* touchBegan(s64 key, u32 modifierFlags, u32 tapCount, KUScreen* screen, float x, float y);
    virtual KUTouch* touchMoved(s64 key, u32 modifierFlags, float x, float y);
    virtual bool touchEnded(s64 key, u32 modifierFlags, float x, float y);
    virtual bool touchCancelled(s64 key, u32 modifierFlags);
    u32 touchCount() const { return static_cast<u32>(mTouches.size()); }
    // A pointer moving with no button down: the view under it hears a passing touch (tap count
    // 0) through mouseMoved; false when no view is under it or touch input is off.
    virtual bool pointerMoved(u32 modifierFlags, KUScreen* screen, float x, float y);
    // The view under a point in drawable pixels that has a superview (a screen itself does not
    // count), on the screen given or the first screen with one.
    static KUView* viewUnderPoint(KUScreen* screen, float x, float y);

    // A wheel turn at a point in drawable pixels: its unit direction × the frame time × 50
    // adds to the scroll velocity (each component within ±100); every update step then hands
    // the view under the point the velocity's share of the 0.3 s left since the last turn.
    using KUResponder::scrollWheel;
    virtual void scrollWheel(KUScreen* screen, float x, float y, float dx, float dy);
    KFPoint scrollVelocity() const { return mScrollVelocity; }

    // Removes this from the dispatcher and its listener registrations.
    ~KolvexApplication() override;

protected:
    // Steps 7 and 8 of update: the alert queue and the scroll-wheel decay.
    virtual void updateAlertQueue(float dt);
    virtual void updateScrollDecay(float dt);
    // The folder mountBundles starts from: the environment's resource path.
    virtual KFString resourceFolder() const;

    // The game's application takes it over in its own destructor, to close it first.
    KFRef<KUWindow> mMainWindow;
    bool mDualScreenEnabled;
    bool mSecondaryScreenToggleAllowed;
    bool mAllowsSuspending;
    KUView* mSaveIndicator;
    bool mAlertQueueEnabled;
    bool mBuildingAlert;
    float mTimeScale;
    bool mPaused;
    double mLastTickTime;
    double mAccumulator;
    // The game's constructor writes the step limits directly (both 1/60 s).
    float mMinimumStep;
    float mMaximumStep;
    float mMinimumFrameRate;
    // Mount "bundleMain.kbundle" whole in memory when no manifest lists it.
    bool mCacheMainBundle;
    KFFileSystemExtension* mMainBundle;
    u32 mCursorType;
    bool mQuitRequested;
    // The live touches by finger.
    std::map<s64, KFRef<KUTouch>> mTouches;
    // The last wheel turn: its screen (null for all), point, velocity and time left.
    KUScreen* mScrollScreen = nullptr;
    KFPoint mScrollPoint = {0, 0};
    KFPoint mScrollVelocity = {0, 0};
    float mScrollTimeLeft = 0.0f;

private:
    void moveFocusAtTapEnd(KUView* view, KUTouch* touch, float x, float y);
    void dragMoved(KUTouch* touch, float x, float y);
    void dropAt(KUTouch* touch, float x, float y);
    void holdDropTarget(KUTouch* touch, KUView* target);
    bool cancelStoredTouch(s64 key, u32 modifierFlags);
    void dropTouch(s64 key);
    virtual void makeAchievementWindow();
    // The alert of a failure heard, unless the player was asked about it already.
    void reportFailure(u64 failure, const KFString& path, u32 errorCode, bool write, s64 requiredSpace);
    bool wasAskedAbout(const KFString& name) const;

    // The alert queue and the achievement window.
    KFArray mAlertQueue;
    float mAlertCountdown;
    KFRef<KUWindow> mAchievementWindow;
    KFRef<KUViewController> mScorePlatformViewController;
    // Never given to another application: what a worker hands over names the application by it.
    u64 mSerial;
    // Every file-system failure heard takes the next number, on whichever thread it happens;
    // the player was asked about those up to the number kept under an alert's name.
    std::atomic<u64> mFailureCount{0};
    std::map<std::string, u64> mAskedThrough;
    u64 mWritesAskedThrough = 0;
    // The number of the failure being reported now (0 for a report of no failure heard) and
    // whether it was a write.
    u64 mReportedFailure = 0;
    bool mReportedWrite = false;
};

// Every label of every window lays its text out again in the current language.
void relayAllLabels();

// The factory sharedApplication calls once: the installed factory's application, else the
// engine's own (KolvexEngineApplication). The game installs its factory before the first call.
typedef KolvexApplication* (*KolvexApplicationFactory)();
void setApplicationFactory(KolvexApplicationFactory factory);
// The installed factory, or null.
KolvexApplicationFactory applicationFactory();
KolvexApplication* createApplication();
// The files of the resource folder the installed application cannot start without (a list
// ending in null), so the program can refuse to start with a clear message instead of opening
// a window that stays black. The game names them beside its factory; none by default.
void setRequiredResources(const char* const* names);
const char* const* requiredResources();

// The build's compile date and time, "Mmm dd yyyy-hh:mm:ss".
KFString buildStamp();
