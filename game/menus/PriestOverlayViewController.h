#pragma once
// PriestOverlayViewController: the priest a script opens. Recording writes the game into the
// save data with the priest's place as the respawn point (and a message for the return), then
// hands it to the save manager's slot screen; with cloud saves a third button stores the game
// in the cloud. The script hears "onSuccess" or "onCancel", then "onDismiss".
#include "app/save/SaveManagerDelegate.h"
#include "foundation/KFRef.h"
#include "game/world/ScriptableViewController.h"
#include "ui/KUAlertViewDelegate.h"

class KUAlertView;
class KUButton;

class PriestOverlayViewController : public ScriptableViewController,
                                    public KUAlertViewDelegate,
                                    public SaveManagerDelegate {
public:
    static const char* const kDefaultRespawnMessage;
    static const char* const kCloudAlertName;

    // The shared save manager without one; the manager decides the interface file.
    explicit PriestOverlayViewController(SaveManager* manager = nullptr);
    PriestOverlayViewController(const PriestOverlayViewController&) = delete;
    PriestOverlayViewController& operator=(const PriestOverlayViewController&) = delete;

    virtual void setRespawnMessage(const KFString& message);
    virtual KFString respawnMessage() const;

    void didDismissWithButtonIndex(KUAlertView* alert, int index) override;
    void saveCancelled(SaveManager* manager) override;
    void loadFinished(SaveManager* manager, KFData* data) override;
    void saveFinished(SaveManager* manager, KFData* data) override;

    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32, u32) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    KFString className() const override;

    SaveManager* saveManager() const { return mSaveManager; }
    KUButton* cloudButton() const { return mCloudButton; }

    // Stops the save manager and a cloud alert still up from calling a priest that is gone.
    ~PriestOverlayViewController() override;

private:
    void record();
    void leave();
    void askForCloudSave();
    void storeInCloud();
    // Fires the cue, then "onDismiss", leaves with animation and lets go of the save manager.
    void finish(const char* cue);
    void releaseSaveManager();

    KUButton* mRecordButton;
    KUButton* mLeaveButton;
    KUButton* mCloudButton;
    KFString mRespawnMessage;
    KFRef<SaveManager> mSaveManager;
    KFRef<KUAlertView> mCloudAlert;
};
