#include "game/menus/ScriptableViewController.h"

#include "game/flow/ScriptHandler.h"

ScriptableViewController::ScriptableViewController() : mScriptHandler(new ScriptHandler(this)) {}

ScriptableViewController::ScriptableViewController(const KFString& interfaceFile)
    : KUViewController(interfaceFile), mScriptHandler(new ScriptHandler(this)) {}

ScriptHandler* ScriptableViewController::scriptHandler() const {
    return mScriptHandler;
}

KFString ScriptableViewController::className() const {
    return KFString("ScriptableViewController");
}

ScriptableViewController::~ScriptableViewController() {
    mScriptHandler->release();
}
