// KolvexApplication: the alert queue. File-system and score-platform failures become alerts
// that wait their turn here and are shown in the main window one at a time.
#include "app/KolvexApplication.h"

#include <cstdio>

#include "app/ScorePlatform.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFSettings.h"
#include "ui/KUInputActions.h"
#include "ui/KUAlertView.h"
#include "ui/KUViewController.h"
#include "ui/KUWindow.h"

namespace {
const float kAlertInterval = 1.0f;
const char* const kSignInAlertName = "signInAlertView";

struct ErrorAlertText {
    const char* name;
    const char* message;
};

// Score-platform codes 0 to 3.
const ErrorAlertText kScorePlatformAlerts[] = {
    {"ScorePlatformErrorNotLoggedIn", "You must be signed in to use online features."},
    {"ScorePlatformErrorApplicationUpdateRequired", "An application update is required to access online features."},
    {"ScorePlatformErrorUserUnderage", "This content is age restricted."},
    {"ScorePlatformErrorUserGeneratedContentRestricted", "This content is restricted."},
};
// The alerts only a failed write queues: what a failed save is reported by.
const char* const kWriteFailureAlerts[] = {"KFFileSystemErrorWriting", "KFFileSystemErrorInsufficientFreeSpace"};

bool isWriteFailureAlert(const KFString& name) {
    for (const char* known : kWriteFailureAlerts) {
        if (name.isEqualToCString(known)) {
            return true;
        }
    }
    return false;
}
} // namespace

// The alert queue.

// The text's first bytes, at most `cap` of them and never part of a character, and "..." when
// it was longer.
KFString KolvexApplication::cutText(const KFString& text, u32 cap) {
    const char* bytes = text.cString() ? text.cString() : "";
    u32 length = text.byteLength();
    if (length <= cap) {
        return text;
    }
    u32 end = cap;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) {
        end--;
    }
    return KFString::stringWithFormat("%.*s...", int(end), bytes);
}

KUAlertView* KolvexApplication::queueAlert(const KFString& name, const KFString& message) {
    // Building an alert loads its interface, fonts and pictures; a file among them that fails
    // to read reports here again, and an alert for that failure would need the same file.
    if (mBuildingAlert || wasAskedAbout(name)) {
        return nullptr;
    }
    // One alert per cause: a failure that repeats every frame (a store that refuses each write)
    // would otherwise queue alerts without end while the first one waits its turn.
    for (u32 i = 0; i < mAlertQueue.count(); i++) {
        KUAlertView* waiting = static_cast<KUAlertView*>(mAlertQueue.objectAtIndex(i));
        if (waiting->name().isEqualToString(name)) {
            return waiting;
        }
    }
    if (mAlertQueue.count() >= kAlertQueueCap) {
        return nullptr;
    }
    mBuildingAlert = true;
    auto alert = KFRef<KUAlertView>::adopt(new KUAlertView(title(), message, this, KFString("OK"), KFString(), false));
    mBuildingAlert = false;
    alert->setName(name);
    mAlertQueue.addObject(alert);
    // The queue keeps the alert.
    return alert.get();
}

bool KolvexApplication::wasAskedAbout(const KFString& name) const {
    if (mReportedFailure == 0) {
        return false;
    }
    if (mReportedWrite && mReportedFailure <= mWritesAskedThrough) {
        return true;
    }
    auto asked = mAskedThrough.find(name.cString() ? name.cString() : "");
    return asked != mAskedThrough.end() && mReportedFailure <= asked->second;
}

void KolvexApplication::reportFailure(u64 failure, const KFString& path, u32 errorCode, bool write,
                                      s64 requiredSpace) {
    mReportedFailure = failure;
    mReportedWrite = write;
    fileSystemErrorAlert(path, errorCode, write, requiredSpace);
    mReportedFailure = 0;
    mReportedWrite = false;
}

// The question takes the place of the reports: those waiting go, and one on screen is put away
// without an answer (it offered only "OK").
void KolvexApplication::saveFailureAsked() {
    mWritesAskedThrough = mFailureCount;
    for (u32 i = mAlertQueue.count(); i > 0; i--) {
        if (isWriteFailureAlert(mAlertQueue.objectAtIndex(i - 1)->name())) {
            mAlertQueue.removeObjectAtIndex(i - 1);
        }
    }
    KUAlertView* shown = mMainWindow ? mMainWindow->alertView() : nullptr;
    if (shown && !shown->isDismissed() && isWriteFailureAlert(shown->name())) {
        shown->dismissWithButtonIndex(shown->cancelButtonIndex(), false, 0, 0);
    }
}

KUAlertView* KolvexApplication::damagedFileAlert(const KFString& path) {
    // Named once until it changes on disk, whichever way its failure came: a file the file
    // system reported already is not named again here.
    // A bare resource name stands for the file the lookup finds.
    KFString file = path.isNull() || path.isAbsolutePath() ? path : KFEnvironment::sharedEnvironment()->pathForResource(path);
    if (!file.isNull() && !KFFileSystem::sharedFileSystem()->rememberFailedResource(file)) {
        return nullptr;
    }
    return namedDamagedFileAlert(path);
}

KUAlertView* KolvexApplication::namedDamagedFileAlert(const KFString& path) {
    KFString name = cutText(path.lastComponentSeparatedByString("/"), kShownNameCap);
    // A line for whoever started the game from a terminal, and the alert for the player.
    fprintf(stderr, "kolvex: the game file \"%s\" is damaged or unreadable: %s\n", name.cString(),
            cutText(path, kPrintedPathCap).cString());
    return queueAlert(KFString::stringWithFormat("KolvexDamagedFile %s", name.cString()),
                      KFString::stringWithFormat("The game file \"%s\" is damaged and could not be loaded.",
                                                 name.cString()));
}

bool KolvexApplication::screenLoads(KUViewController* screen) {
    if (!screen) {
        return false;
    }
    // A load that fails reports its file to the file system's listeners, this application
    // among them, which names it to the player.
    screen->view();
    return !screen->interfaceFileFailed();
}

bool KolvexApplication::isGameFile(const KFString& path) {
    if (path.isNull() || path.byteLength() == 0) {
        return false;
    }
    // A resource's file name the lookup did not find ("Battle.kinterface") stays bare.
    if (!path.isAbsolutePath()) {
        return KFEnvironment::sharedEnvironment()->wasLookedUpAndMissing(path);
    }
    KFString resources = KFEnvironment::sharedEnvironment()->resourcePath();
    u32 length = resources.byteLength();
    bool inside = length > 0 && path.byteLength() > length && path.hasPrefix(resources) && path.cString()[length] == '/';
    return inside || KFEnvironment::sharedEnvironment()->wasFoundAsResource(path);
}

KUAlertView* KolvexApplication::fileSystemErrorAlert(const KFString& path, u32 errorCode, bool write,
                                                     s64 requiredSpace) {
    // A file of the game's own is named to the player, whatever failed: reading it or what it
    // held. The player's own files (settings, saves) keep the alerts of their codes.
    bool alerted = errorCode != KFFileSystemErrorNone && errorCode != KFFileSystemErrorFileNotFound;
    if (alerted && !write && isGameFile(path)) {
        // The file system tells a game file's failure once; it is not asked again. A file
        // served from inside another (a bundle) is named as that one, the file on the disk.
        KFString location = path.isAbsolutePath() ? KFFileSystem::sharedFileSystem()->locationOfPath(path) : path;
        return namedDamagedFileAlert(location.isNull() ? path : location);
    }
    switch (errorCode) {
    case KFFileSystemErrorWriteFailed:
        return queueAlert("KFFileSystemErrorWriting", "File write error.");
    case KFFileSystemErrorReadFailed:
        return write ? queueAlert("KFFileSystemErrorWriting", "File write error.")
                     : queueAlert("KFFileSystemErrorReading", "File read error.");
    case KFFileSystemErrorInsufficientSpace: {
        // The file system counts the missing space in bytes; the message speaks of KiB.
        s64 kibibytes = requiredSpace > 0 ? (requiredSpace + 1023) / 1024 : 0;
        return queueAlert("KFFileSystemErrorInsufficientFreeSpace",
                          KFString::stringWithFormat(
                              "Not enough free storage space.  You need %lld KiB more free space to be able to save.  "
                              "Storage functionality may not function properly despite showing the auto-save icon.",
                              (long long)kibibytes));
    }
    case KFFileSystemErrorCorruptFile:
        return queueAlert("KFFileSystemErrorCorruptFile", "File is corrupted.");
    case KFFileSystemErrorEntryTooLarge:
        return queueAlert("KFFileSystemErrorEntryTooLarge",
                          "This save is too large to be stored.  The previous save is kept.");
    default:
        return nullptr;
    }
}

KUAlertView* KolvexApplication::scorePlatformError(ScorePlatform* platform, u32 code) {
    if (code >= sizeof(kScorePlatformAlerts) / sizeof(kScorePlatformAlerts[0])) {
        return nullptr;
    }
    KUAlertView* alert = queueAlert(kScorePlatformAlerts[code].name, kScorePlatformAlerts[code].message);
    if (!alert) {
        return nullptr;
    }
    if (code == 0) {
        alert->setName(kSignInAlertName);
        if (platform && platform->canSignIn()) {
            alert->addButtonWithTitle("Sign In");
        }
    }
    return alert;
}

KUAlertView* KolvexApplication::scorePlatformNotSignedIn(ScorePlatform* platform) {
    return scorePlatformError(platform, 0);
}

void KolvexApplication::dropQueuedAlerts() {
    mAlertQueue.removeAllObjects();
}

void KolvexApplication::setAlertQueueEnabled(bool enabled) {
    mAlertQueueEnabled = enabled;
}

void KolvexApplication::updateAlertQueue(float dt) {
    // A stored key table a device could not play is told in the player's words: which file,
    // and that the shipped keys are played (the player's file keeps the table).
    if (u32 devices = takeRefusedActionKeyDevices()) {
        KFString file = KFSettings::settingsFilePath().lastComponentSeparatedByString("/");
        queueAlert("KolvexRefusedKeyTable",
                   KFString::stringWithFormat("The keys stored in \"%s\" cannot be played on %s: the shipped keys "
                                              "are in use there.",
                                              file.cString(), describeInputDevices(devices).cString()));
    }
    if (mAlertCountdown <= dt) {
        // Shown in the main window, whichever window has the focus: the queue is emptied by
        // what that window shows, so an alert elsewhere would never leave it.
        if (mAlertQueueEnabled && mMainWindow && !mMainWindow->alertView() && mAlertQueue.count() > 0) {
            KUAlertView* next = static_cast<KUAlertView*>(mAlertQueue.objectAtIndex(0));
            // The alert tells of every failure of its name so far, also those still on their way.
            mAskedThrough[next->name().cString() ? next->name().cString() : ""] = mFailureCount;
            next->show(true, mMainWindow);
            mAlertCountdown = kAlertInterval;
        }
    } else {
        mAlertCountdown -= dt;
    }
    KUAlertView* shown = mMainWindow ? mMainWindow->alertView() : nullptr;
    if (!shown) {
        return;
    }
    KFString shownName = shown->name();
    for (u32 i = mAlertQueue.count(); i > 0; i--) {
        if (mAlertQueue.objectAtIndex(i - 1)->name().isEqualToString(shownName)) {
            mAlertQueue.removeObjectAtIndex(i - 1);
        }
    }
}

void KolvexApplication::didDismissWithButtonIndex(KUAlertView* alert, int index) {
    int signInIndex = alert->hasCancelButton() ? 1 : 0;
    if (alert->name().isEqualToString(kSignInAlertName) && index == signInIndex) {
        ScorePlatform::sharedPlatform()->signIn();
    }
}
