#pragma once
// VaelmoorApplication: the game's application. It fixes the engine settings the game needs
// (a fixed 1/60 s step, the texture budget, key repeat, unsmoothed textures), names the sounds
// and music through the audio engine's aliases, writes the settings defaults, mounts the
// resource bundles the graphics and music settings choose (again whenever they change), runs
// the splash chain that ends on the title screen, steps the second-screen controller and
// every live battle once per step, and handles the debug key that switches the graphics look in a running game. installVaelmoorApplication
// (in its own file) makes the program create it.
#include "app/KolvexApplication.h"
#include "app/SplashScreenViewControllerListener.h"
#include "foundation/KFRef.h"

class VaelmoorApplication : public KolvexApplication, public SplashScreenViewControllerListener {
public:
    VaelmoorApplication();

    KFString className() const override;
    // The engine's keys first; then, with "cheatMenuEnabled", key 28 (the 8 key) flips a
    // running game between the 16-bit and 8-bit looks.
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    // The save indicator (when "SaveAnimation.png" exists), then the maker's splash.
    void windowCreated() override;
    // The rules' dice and the walkers' paths take their seeds from the run's seeded C library
    // generator: a fixed "KVX_RAND_SEED" repeats the game's chances, another seed changes them.
    void seedRandomSources() override;
    // The second window shows the logical screen at any whole scale; every notice goes on to
    // the second-screen controller.
    void secondaryWindowWillOpen(KUWindow* window) override;
    void secondaryWindowDidOpen(KUWindow* window) override;
    void secondaryWindowWillClose(KUWindow* window) override;
    void secondaryWindowDidClose(KUWindow* window) override;
    KFString title() const override;
    // The engine's test, and the second-screen controller's consent.
    bool canToggleSecondaryScreen() override;
    // The main bundle and the graphics and music bundles "16BitEnabled" and
    // "orchestralMusicEnabled" choose (both default to true), with the variant folders first on
    // the search paths; the music playing restarts from the new files.
    void mountBundles() override;
    // A window closed during a game: the game's automatic save is started in the background
    // (the game keeps drawing; a slow disk freezes no frame) and the program ends once it has
    // landed. When the store refuses it, the game goes on and an alert says so, offering "Keep
    // playing", "Retry" and "Quit" (the older save stays whole); closing the window again while
    // it is up, or while the save is in flight, quits (the shut-down waits for a save in flight).
    bool applicationShouldQuit() override;
    // A close's save in flight.
    bool isExitSaveInFlight() const { return mExitSaveTicket != 0; }
    // The exit alert's choice; the engine's alerts otherwise.
    void didDismissWithButtonIndex(KUAlertView* alert, int index) override;
    // The alert of a refused exit save while it is up, else null.
    KUAlertView* exitAlert() const { return mExitAlert; }
    // A running game saves automatically, unless the quit that ends the program has saved it
    // already or the player chose to quit without it.
    void applicationWillTerminate() override;
    // The engine's step first, then the second-screen controller (when nothing presents it),
    // then every live battle; the scripts they run share one step's budget (ScriptSandbox).
    void update(float dt) override;
    // The replay hook's dump (VaelmoorApplicationReplay.cpp): "game", the running game's save
    // dictionary updated as an automatic save would; "scriptErrors"; "saves", each save file
    // of the Library folder read back with its slot metadata, once the saves in flight have
    // landed; "controllers", the class names
    // of the view controllers shown, depth first; "firstResponder", the class that takes keys.
    KFDictionary* replayState() override;

    // The splash chain; each step does nothing without a navigation controller. From start
    // the chain begins at the maker's splash, which leads to the title screen.
    virtual void showRatingSplash();
    virtual void showAutoSaveSplash();
    virtual void showPublisherSplash();
    virtual void showMakerSplash();
    virtual void showMainMenu();
    // The next step, chosen by the finished splash's root view name.
    virtual void splashScreenDidFinish(SplashScreenViewController* splash);
    // SplashScreenViewControllerListener: a splash that has gone is finished.
    void splashScreenDidDisappear(SplashScreenViewController* splash) override;

    // The names the audio engine resolves, and the file each stands for.
    static constexpr u32 kAliasCount = 56;

    // The main window goes first, while this is still whole: a splash that goes with it tells
    // this application, which then starts nothing.
    ~VaelmoorApplication() override;

protected:
    virtual void updateStep(float dt);
    virtual void setUpEngine();
    virtual void fillAudioAliases();
    virtual void applyStoredVolumes();
    virtual void writeSettingsDefaults();
    virtual void prepareButtonImages();
    virtual void addSecondScreen();
    // Logical size 240 × 160 at a whole scale of at least 2.
    virtual void useGameScaling(KUWindow* window);
    // Pushes a splash of that interface file and root view name; false without a navigation
    // controller.
    virtual bool pushSplash(KUViewController* root, const char* interface, const char* rootName, float holdTime,
                            bool skippable);

private:
    // Asks whether to quit without the save; the reason is why it was not written, when known.
    void showExitAlert(const KFString& reason = KFString());
    void setExitAlert(KUAlertView* alert);
    // Ends the program once the close's save has landed, or asks once it has failed.
    void finishExitSaveIfDone();

    KFRef<KUAlertView> mExitAlert;
    // The game needs no save as the program ends: it has landed, or the player gave it up.
    bool mExitSaved = false;
    // The save manager's ticket of the close's save in flight, or 0.
    u64 mExitSaveTicket = 0;
};

// The game's factory for the engine's shared application.
KolvexApplication* createVaelmoorApplication();
