#pragma once
// ScriptableViewController: the base of the screens a script opens over the map and follows
// through named cues (the text box and the other overlays, the battle screen, the screen
// transitions). Each owns a script handler of its own, whose owner (the first argument of
// every cue call) is the controller.
#include "ui/KUViewController.h"

class ScriptHandler;

class ScriptableViewController : public KUViewController {
public:
    ScriptableViewController();
    explicit ScriptableViewController(const KFString& interfaceFile);
    ScriptableViewController(const ScriptableViewController&) = delete;
    ScriptableViewController& operator=(const ScriptableViewController&) = delete;

    virtual ScriptHandler* scriptHandler() const;

    KFString className() const override;

    ~ScriptableViewController() override;

private:
    ScriptHandler* mScriptHandler;
};
