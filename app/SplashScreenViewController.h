#pragma once
// SplashScreenViewController: one start-up splash (the maker's logo, a notice, a publisher's
// logo). It shows its interface file, plays its sound once it has appeared, plays an optional
// movie of numbered images in its "movieImageView" one frame per update, holds for its hold
// time and then leaves its navigation controller (or whoever shows it). A key release or a
// finished touch ends it early when it is skippable. Listeners hear it appear and go; the
// game's application chains the splashes that way, telling them apart by their root view's name.
#include "foundation/KFRef.h"
#include "foundation/KFSet.h"
#include "foundation/KFString.h"
#include "ui/KUViewController.h"

class KUImageView;
class MovieFrameLoadTask;
class SplashScreenViewControllerListener;

class SplashScreenViewController : public KUViewController {
public:
    // frameIndex once the movie has ended (or when there is none to play).
    static constexpr s32 MovieEnded = 0x7fffffff;
    // Frames loaded ahead of the one shown.
    static constexpr s32 PreloadedFrames = 8;

    // The interface file, as every view controller takes it.
    explicit SplashScreenViewController(const KFString& interfaceName);

    KFString className() const override;

    // Not retained; null is ignored, and a listener added twice is told once.
    virtual void addListener(SplashScreenViewControllerListener* listener);
    virtual void setSkippable(bool skippable);
    // Seconds shown once no movie runs.
    virtual void setHoldTime(float seconds);
    // A printf format with exactly one integer conversion, which the frame number fills
    // ("Intro%03d.png"). Frames 0 to 7 are loaded before this returns. Any other format (no
    // conversion, two, or one that reads something else) plays no movie.
    virtual void setMovieName(const KFString& format);
    virtual KFString movieName() const;
    virtual void setSoundName(const KFString& name);
    virtual KFString soundName() const;
    // Leaves whoever shows the splash, animated; later calls do nothing until it appears again.
    virtual void finish();

    // The root view's name: the loaded view's, else the one it had when it was dropped after
    // the splash went (so a listener can still tell which splash ended).
    virtual KFString rootViewName();

    bool isSkippable() const { return mSkippable; }
    float holdTime() const { return mHoldTime; }
    bool isFinished() const { return mFinished; }
    s32 frameIndex() const { return mFrameIndex; }
    KUImageView* movieImageView() const { return mMovieImageView; }
    u32 listenerCount() const { return mListeners ? mListeners->count() : 0; }

    // KUViewController.
    void viewDidLoad() override;
    void viewWillUnload() override;
    // Observes keys, turns texture smoothing on and clears the finished flag.
    void viewWillAppear(bool animated) override;
    // Plays the sound and tells the listeners.
    void viewDidAppear(bool animated) override;
    // Stops observing keys, drops the root view, tells the listeners and forgets them.
    void viewDidDisappear(bool animated) override;
    // The movie's next frame, else the hold time. The frames loaded ahead while the movie
    // plays all load on one worker, which ends with the movie (or with the view).
    void update(float elapsed) override;

    // KUResponder: beginnings and presses are swallowed; ends and releases skip.
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    void touchBegan(KUTouch* touch) override;
    void touchMoved(KUTouch* touch) override;
    void touchEnded(KUTouch* touch) override;

    ~SplashScreenViewController() override;

private:
    bool isMoviePlaying() const;
    void showNextFrame();
    void countDownHoldTime(float elapsed);
    KFString frameName(s32 index) const;
    void startFrameLoad(s32 index, bool inBackground);
    void endFrameLoads();
    template <typename Tell> void tellListeners(Tell tell);

    float mHoldTime;
    bool mSkippable;
    bool mFinished;
    KUImageView* mMovieImageView;
    s32 mFrameIndex;
    KFString mMovieName;
    KFString mSoundName;
    KFRef<KFSet> mListeners;
    KFString mRootViewName;
    // The one task, and so the one worker, that loads the movie's later frames while it plays.
    KFRef<MovieFrameLoadTask> mFrameLoader;
};
