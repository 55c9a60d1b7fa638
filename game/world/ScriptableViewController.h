#pragma once
// ScriptableViewController: the base of the screens a script opens over the map and follows
// through named cues (the text box and the other overlays, the battle screen, the screen
// transitions). Each owns a cue table of its own, whose owner (the first argument of
// every cue call) is the controller, keeps one object its opener attaches to it, and says
// whether it holds the map's actors still. The game view controller hands its confirm action
// to the topmost overlay through handleContinue.
#include "foundation/KFRef.h"
#include "ui/KUViewController.h"

class KUTouch;
class ScriptCaller;

class ScriptableViewController : public KUViewController {
public:
    ScriptableViewController();
    explicit ScriptableViewController(const KFString& interfaceFile);
    ScriptableViewController(const ScriptableViewController&) = delete;
    ScriptableViewController& operator=(const ScriptableViewController&) = delete;

    // Retained; the new object is retained before the old one goes, so setting the stored
    // object again keeps it alive.
    virtual void setUserInfo(KFObject* userInfo);
    virtual KFObject* userInfo() const;
    // Null when the program has no scripts (WorldScripts).
    virtual ScriptCaller* scriptHandler() const;
    // True until set otherwise; only a text box reads it (a non-blocking caption).
    virtual void setBlocksActorUpdates(bool blocks);
    virtual bool blocksActorUpdates() const;
    // The game's confirm action (a tap on the map with its touch, or the pad's button with
    // none). Answers whether the overlay took it; the base takes nothing.
    virtual bool handleContinue(KUTouch* touch);

    KFString className() const override;

    ~ScriptableViewController() override;

private:
    KFRef<ScriptCaller> mScriptHandler;
    KFRef<KFObject> mUserInfo;
    bool mBlocksActorUpdates;
};
