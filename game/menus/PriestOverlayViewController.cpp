/*
 * Runs a priest's save screen, whose choices end in finish(). Recording and cloud saving have the
 * MenuHost build the save data, then wait for the save manager to answer through saveFinished() or
 * saveCancelled(), which fire the script's cues and dismiss the screen; leaving goes to finish()
 * directly. The manager's delegate is shared state, so it is cleared only while it still points at
 * this controller. A cue or callback can drop the last reference to the controller, so several
 * methods hold one to themselves while they call out.
 */
#include "game/menus/PriestOverlayViewController.h"

#include <initializer_list>

#include "app/audio/AudioEngine.h"
#include "app/save/SaveManager.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFRef.h"
#include "game/menus/MenuHost.h"
#include "game/menus/OverlayButtonColours.h"
#include "game/world/ScriptCaller.h"
#include "ui/KUAlertView.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"

const char* const PriestOverlayViewController::kDefaultRespawnMessage =
    "Welcome back, my child!  It's rough out there, so try and be careful!";
const char* const PriestOverlayViewController::kCloudAlertName = "cloudSaveAlertView";

namespace {

// Sets the respawn point where the party stands.
const s32 kRespawnHere = 1;

// A null argument means the shared manager, so the code after construction can use mSaveManager
// without asking which one was given.
SaveManager* managerOrShared(SaveManager* manager) {
    return manager ? manager : SaveManager::sharedManager();
}

// The choice is made once, at construction: a cloud service that comes or goes later does not
// change the interface file.
KFString interfacePath(SaveManager* manager) {
    const char* name = manager->isCloudSaveAvailable() ? "PriestCrossSave.kinterface" : "Priest.kinterface";
    return KFEnvironment::sharedEnvironment()->pathForResource(name);
}

void playSelectSound() {
    AudioEngine::sharedEngine()->playSound("sfxMenuSelect");
}

void autosaveGame() {
    if (MenuHost* game = MenuHost::currentHost())
        game->autosave(nullptr);
}

} // namespace

// The base class is initialised before mSaveManager, so the interface path must be worked out from
// the argument, and the manager is resolved a second time for the member.
PriestOverlayViewController::PriestOverlayViewController(SaveManager* manager)
    : ScriptableViewController(interfacePath(managerOrShared(manager))), mRecordButton(nullptr),
      mLeaveButton(nullptr), mCloudButton(nullptr), mRespawnMessage(kDefaultRespawnMessage),
      mSaveManager(managerOrShared(manager)) {}

void PriestOverlayViewController::setRespawnMessage(const KFString& message) {
    mRespawnMessage = message;
}

KFString PriestOverlayViewController::respawnMessage() const {
    return mRespawnMessage;
}

// --- Recording -------------------------------------------------------------------------------

void PriestOverlayViewController::record() {
    playSelectSound();
    MenuHost* game = MenuHost::currentHost();
    if (!game)
        return;
    // A game that cannot save answers at once with a cancel, whose cue may take the priest away.
    KFRef<PriestOverlayViewController> self(this);
    // The respawn point and message go into the save data first, because the commit that follows
    // hands that data on.
    game->updateSaveData(kRespawnHere, nullptr, mRespawnMessage);
    game->commitSaveData(this);
    // The slot screen takes over, and whichever way it ends the priest goes with it: his panel
    // would otherwise show through the dimmed gaps between its rows.
    if (SaveManager::sharedManager()->delegate() == this && isViewLoaded())
        view()->setHidden(true);
}

void PriestOverlayViewController::leave() {
    playSelectSound();
    finish("onCancel");
}

void PriestOverlayViewController::finish(const char* cue) {
    // A script answering a cue may drop the last reference to the priest.
    KFRef<PriestOverlayViewController> self(this);
    // The handler is fetched again for each cue, since the first one runs script in between.
    if (ScriptCaller* cues = scriptHandler())
        cues->callFunctionForCue(cue, false, nullptr, false);
    if (ScriptCaller* cues = scriptHandler())
        cues->callFunctionForCue("onDismiss", false, nullptr, false);
    dismiss(true);
    releaseSaveManager();
}

// Another object may have become the delegate in the meantime; clearing it without the check would
// cut that one off from its answers.
void PriestOverlayViewController::releaseSaveManager() {
    if (mSaveManager->delegate() == this)
        mSaveManager->setDelegate(nullptr);
}

void PriestOverlayViewController::saveCancelled(SaveManager*) {
    finish("onCancel");
}

// A finished load only ends the wait on the manager: no cue is fired and the screen stays up.
void PriestOverlayViewController::loadFinished(SaveManager*, KFData*) {
    releaseSaveManager();
}

void PriestOverlayViewController::saveFinished(SaveManager*, KFData*) {
    KFRef<PriestOverlayViewController> self(this);
    finish("onSuccess");
    // The autosave waits until the success cue has been called and the screen has begun to leave.
    autosaveGame();
}

// --- The cloud -------------------------------------------------------------------------------

void PriestOverlayViewController::askForCloudSave() {
    playSelectSound();
    // One question at a time: mCloudAlert stays set until the answer arrives, so a second press
    // only plays the sound.
    if (mCloudAlert)
        return;
    mCloudAlert.resetAdopting(new KUAlertView(
        mSaveManager->cloudServiceName(),
        "Save this game to the cloud? This will overwrite any other cloud-saved game you have. Are you sure?",
        this, "NO", "YES", false));
    mCloudAlert->setName(kCloudAlertName);
    mCloudAlert->setTag(0);
    // With a cancel button the selection starts on index 1, the answer that stores the game;
    // without one it starts on index 0.
    mCloudAlert->setSelectedButtonIndex(mCloudAlert->hasCancelButton() ? 1 : 0);
    mCloudAlert->show(true, nullptr);
}

void PriestOverlayViewController::didDismissWithButtonIndex(KUAlertView* alert, int index) {
    // Both the pointer and the name must match. An alert that mCloudAlert no longer holds is
    // ignored, which is what keeps the destructor's own dismissal from being answered.
    if (!alert || alert != mCloudAlert.get() || !alert->name().isEqualToCString(kCloudAlertName))
        return;
    // Cleared before acting on the answer, so that the question can be asked again later.
    mCloudAlert = nullptr;
    if (index == 1) {
        storeInCloud();
    } else if (mCloudButton) {
        makeFirstResponder(mCloudButton);
    }
}

// There are three outcomes: with data the manager stores it and the screen stays up until the
// manager answers; with a host but no data the host refuses the save; without a host nothing
// happens.
void PriestOverlayViewController::storeInCloud() {
    MenuHost* game = MenuHost::currentHost();
    auto data =
        KFRef<KFData>::adopt(game ? game->updatedSaveData(kRespawnHere, nullptr, mRespawnMessage) : nullptr);
    KFRef<PriestOverlayViewController> self(this);
    if (data) {
        // The delegate is set before the store starts, so that an answer given during the call
        // already arrives here.
        mSaveManager->setDelegate(this);
        mSaveManager->storeCloudSave(data);
        data = nullptr;
        autosaveGame();
    } else if (game) {
        // Nothing to store: the player hears why, and the priest goes as after a cancel.
        game->refuseSave(this);
    }
}

// --- Input and lifecycle ---------------------------------------------------------------------

void PriestOverlayViewController::performAction(KFObject* sender, u32 controlEvents) {
    // The null check matters because a button missing from the interface leaves its member null: a
    // null sender would then compare equal to it and start a recording.
    if (controlEvents != KUControlEventPerformAction || !sender) {
        ScriptableViewController::performAction(sender, controlEvents);
    } else if (sender == mRecordButton) {
        record();
    } else if (sender == mLeaveButton) {
        leave();
    } else if (sender == mCloudButton) {
        askForCloudSave();
    } else {
        ScriptableViewController::performAction(sender, controlEvents);
    }
}

void PriestOverlayViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    // The negative key does the same as the leave button and is not passed on to the base class.
    if (isNegativeAction(keyCode, false)) {
        leave();
        return;
    }
    ScriptableViewController::keyDown(keyCode, modifierFlags);
}

void PriestOverlayViewController::viewDidLoad() {
    ScriptableViewController::viewDidLoad();
    KUView* root = view();
    // A missing view, or one that is not a button, gives null here, so each later use has to check
    // for it.
    mRecordButton = dynamic_cast<KUButton*>(root->viewWithObjectID("recordButton"));
    mLeaveButton = dynamic_cast<KUButton*>(root->viewWithObjectID("leaveButton"));
    mCloudButton = dynamic_cast<KUButton*>(root->viewWithObjectID("cloudButton"));
    if (mCloudButton) {
        // Without a cloud service the button is made fully transparent rather than removed.
        mCloudButton->setAlpha(mSaveManager->isCloudSaveAvailable() ? 1.0f : 0.0f);
        mCloudButton->setTitle(mSaveManager->cloudServiceName(), KUControlStateNormal);
    }
    applyControllerTitleColours({mRecordButton, mLeaveButton, mCloudButton});
}

void PriestOverlayViewController::viewDidAppear(bool) {
    if (mRecordButton)
        makeFirstResponder(mRecordButton);
}

KFString PriestOverlayViewController::className() const {
    return "PriestOverlayViewController";
}

PriestOverlayViewController::~PriestOverlayViewController() {
    // Done while mSaveManager still holds its reference; afterwards the manager has no pointer to
    // this object.
    releaseSaveManager();
    // Forgotten first, so that the dismissal below is not answered.
    if (KFRef<KUAlertView> alert = std::move(mCloudAlert)) {
        // An alert already dismissed is left alone; otherwise index -1 stands for neither button.
        if (!alert->isDismissed())
            alert->dismissWithButtonIndex(-1, false, 0, 0);
    }
}
