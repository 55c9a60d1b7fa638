#include "app/SplashScreenViewController.h"

#include <cstring>

#include "app/MovieFrameLoadTask.h"
#include "app/SplashScreenViewControllerListener.h"
#include "app/StartupMilestones.h"
#include "app/audio/AudioEngine.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPointer.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KUNavigationController.h"
#include "ui/KUView.h"

namespace {

const float kDefaultHoldTime = 2.0f;
const char* const kMovieImageViewID = "movieImageView";

// Past at most `limit` digits; null when there are more (a frame name stays short).
const char* skipDigits(const char* p, int limit) {
    int count = 0;
    while (*p >= '0' && *p <= '9') {
        if (++count > limit) {
            return nullptr;
        }
        p++;
    }
    return p;
}

// The movie name is handed to the formatter with one int, so it must read exactly one int:
// any other conversion ("%s", "%f", "%ld", "%n", a "*" width) or a second one would read
// arguments that are not there, and a name without one would name the same frame for ever.
// Flags, a width and a precision of up to two digits, and "h" or "hh" are accepted.
bool readsExactlyOneInt(const char* format) {
    int conversions = 0;
    for (const char* p = format; *p; p++) {
        if (*p != '%') {
            continue;
        }
        p++;
        if (*p == '%') {
            continue;
        }
        while (*p && std::strchr("-+ #0", *p)) {
            p++;
        }
        p = skipDigits(p, 2);
        if (p && *p == '.') {
            p = skipDigits(p + 1, 2);
        }
        if (!p) {
            return false;
        }
        if (*p == 'h') {
            p += p[1] == 'h' ? 2 : 1;
        }
        if (!*p || !std::strchr("diouxX", *p)) {
            return false;
        }
        conversions++;
    }
    return conversions == 1;
}

} // namespace

SplashScreenViewController::SplashScreenViewController(const KFString& interfaceName)
    : KUViewController(interfaceName), mHoldTime(kDefaultHoldTime), mSkippable(true), mFinished(false),
      mMovieImageView(nullptr), mFrameIndex(0) {}

KFString SplashScreenViewController::className() const {
    return "SplashScreenViewController";
}

void SplashScreenViewController::addListener(SplashScreenViewControllerListener* listener) {
    if (!listener) {
        return;
    }
    if (!mListeners) {
        mListeners.resetAdopting(new KFSet());
    }
    mListeners->addObject(KFRef<KFPointer>::adopt(new KFPointer(listener, false)));
}

void SplashScreenViewController::setSkippable(bool skippable) {
    mSkippable = skippable;
}

void SplashScreenViewController::setHoldTime(float seconds) {
    mHoldTime = seconds;
}

void SplashScreenViewController::setMovieName(const KFString& format) {
    endFrameLoads();
    mMovieName = format;
    mFrameIndex = 0;
    if (mMovieName.length() == 0) {
        return;
    }
    if (!readsExactlyOneInt(mMovieName.cString())) {
        mFrameIndex = MovieEnded;
        return;
    }
    for (s32 i = 0; i < PreloadedFrames; i++) {
        startFrameLoad(mFrameIndex + i, false);
    }
}

KFString SplashScreenViewController::movieName() const {
    return mMovieName;
}

void SplashScreenViewController::setSoundName(const KFString& name) {
    mSoundName = name;
}

KFString SplashScreenViewController::soundName() const {
    return mSoundName;
}

void SplashScreenViewController::finish() {
    if (mFinished) {
        return;
    }
    mFinished = true;
    KFRef<SplashScreenViewController> keptAlive(this);
    KUNavigationController* navigation = navigationController();
    // Only the top of a stack is popped: popping from below would take another screen away.
    if (navigation && navigation->topViewController() == this) {
        navigation->popViewController(true, nullptr);
    } else {
        dismiss(true);
    }
}

KFString SplashScreenViewController::rootViewName() {
    return isViewLoaded() ? view()->name() : mRootViewName;
}

// MARK: Appearing and going

void SplashScreenViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    mMovieImageView = dynamic_cast<KUImageView*>(view()->viewWithObjectID(kMovieImageViewID));
}

// The image view is borrowed from the tree that goes.
void SplashScreenViewController::viewWillUnload() {
    mMovieImageView = nullptr;
    endFrameLoads();
    KUViewController::viewWillUnload();
}

void SplashScreenViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    addKeyObserver(this);
    KGTexture::setFilteringEnabled(true);
    mFinished = false;
    // The first splash's first frame, for start-up measurements (the name is written once).
    StartupMilestones::sharedMilestones()->markAtNextFrame("splashFirstFrame");
}

void SplashScreenViewController::viewDidAppear(bool animated) {
    KUViewController::viewDidAppear(animated);
    if (mSoundName.length() > 0) {
        AudioEngine::sharedEngine()->playSound(mSoundName);
    }
    tellListeners([this](SplashScreenViewControllerListener* listener) { listener->splashScreenDidAppear(this); });
}

// The root view goes so that its images can be unloaded; its name stays for the listeners.
void SplashScreenViewController::viewDidDisappear(bool animated) {
    KFRef<SplashScreenViewController> keptAlive(this);
    KUViewController::viewDidDisappear(animated);
    removeKeyObserver(this);
    if (isViewLoaded()) {
        mRootViewName = view()->name();
    }
    setView(nullptr);
    tellListeners([this](SplashScreenViewControllerListener* listener) { listener->splashScreenDidDisappear(this); });
    if (mListeners) {
        mListeners->removeAllObjects();
    }
}

template <typename Tell> void SplashScreenViewController::tellListeners(Tell tell) {
    if (!mListeners) {
        return;
    }
    KFRef<SplashScreenViewController> keptAlive(this);
    // A listener may add listeners while it is told: the walk goes over a snapshot.
    KFArray listeners = mListeners->allObjects();
    for (u32 i = 0; i < listeners.count(); i++) {
        tell(static_cast<SplashScreenViewControllerListener*>(
            static_cast<KFPointer*>(listeners.objectAtIndex(i))->pointerValue()));
    }
}

// MARK: The frame's work

void SplashScreenViewController::update(float elapsed) {
    KFRef<SplashScreenViewController> keptAlive(this);
    KUViewController::update(elapsed);
    if (isMoviePlaying()) {
        showNextFrame();
    } else {
        countDownHoldTime(elapsed);
    }
}

bool SplashScreenViewController::isMoviePlaying() const {
    return isViewLoaded() && mMovieImageView && mMovieName.length() > 0 && mFrameIndex != MovieEnded;
}

// One frame per update, and none while the image view still fades in. The frame eight ahead
// starts loading on a worker as this one shows.
void SplashScreenViewController::showNextFrame() {
    if (mMovieImageView->alpha() != 1.0f) {
        return;
    }
    KFString name = frameName(mFrameIndex);
    // Frame numbers stay clear of MovieEnded, the frame loaded ahead included.
    if (mFrameIndex >= MovieEnded - PreloadedFrames || !KGTexture::hasPicture(name)) {
        // The last frame shown stays on screen through the hold.
        mFrameIndex = MovieEnded;
        endFrameLoads();
        return;
    }
    startFrameLoad(mFrameIndex + PreloadedFrames, true);
    mMovieImageView->setImage(KGTexture::textureNamed(name));
    mFrameIndex++;
}

void SplashScreenViewController::countDownHoldTime(float elapsed) {
    if (mHoldTime <= 0.0f) {
        mHoldTime = -1.0f;
        finish();
    } else {
        mHoldTime -= elapsed;
    }
}

KFString SplashScreenViewController::frameName(s32 index) const {
    // The format was checked to read exactly one int.
    return KFString::stringWithFormat(mMovieName.cString(), index);
}

void SplashScreenViewController::startFrameLoad(s32 index, bool inBackground) {
    if (inBackground && mFrameLoader) {
        mFrameLoader->addFrame(frameName(index));
        return;
    }
    auto task = KFRef<MovieFrameLoadTask>::adopt(new MovieFrameLoadTask(frameName(index)));
    task->setRunsInBackground(inBackground);
    if (inBackground) {
        task->setWaitsForFrames(true);
        mFrameLoader = task;
    }
    task->start();
}

// The worker loads what it was given and ends; its task completes at a later step.
void SplashScreenViewController::endFrameLoads() {
    if (mFrameLoader) {
        mFrameLoader->endFrames();
        mFrameLoader.reset();
    }
}

// MARK: Input

void SplashScreenViewController::keyDown(u32, u32) {}

void SplashScreenViewController::keyUp(u32, u32) {
    if (mSkippable) {
        finish();
    }
}

void SplashScreenViewController::touchBegan(KUTouch*) {}

void SplashScreenViewController::touchMoved(KUTouch*) {}

void SplashScreenViewController::touchEnded(KUTouch*) {
    if (mSkippable) {
        finish();
    }
}

SplashScreenViewController::~SplashScreenViewController() {
    removeKeyObserver(this);
    endFrameLoads();
}
