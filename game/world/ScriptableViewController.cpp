/*
 * Gives a screen its own script caller, a user object and a flag about actor updates. Both
 * constructors set the same defaults and differ only in whether an interface file goes to the
 * base.
 */
#include "game/world/ScriptableViewController.h"

#include "game/world/ScriptCaller.h"
#include "game/world/WorldScripts.h"

// The reference takes over the caller made here. The maker receives this object while it is still
// under construction, so a virtual call on it would not reach a subclass's override yet.
ScriptableViewController::ScriptableViewController()
    : mScriptHandler(KFRef<ScriptCaller>::adopt(WorldScripts::makeScriptCaller(this))), mUserInfo(nullptr),
      mBlocksActorUpdates(true) {}

ScriptableViewController::ScriptableViewController(const KFString& interfaceFile)
    : KUViewController(interfaceFile),
      mScriptHandler(KFRef<ScriptCaller>::adopt(WorldScripts::makeScriptCaller(this))), mUserInfo(nullptr),
      mBlocksActorUpdates(true) {}

void ScriptableViewController::setUserInfo(KFObject* userInfo) {
    mUserInfo = userInfo;
}

KFObject* ScriptableViewController::userInfo() const {
    return mUserInfo;
}

ScriptCaller* ScriptableViewController::scriptHandler() const {
    return mScriptHandler;
}

void ScriptableViewController::setBlocksActorUpdates(bool blocks) {
    mBlocksActorUpdates = blocks;
}

bool ScriptableViewController::blocksActorUpdates() const {
    return mBlocksActorUpdates;
}

// Answers false whatever the touch, which stays unnamed because it is not read.
bool ScriptableViewController::handleContinue(KUTouch*) {
    return false;
}

KFString ScriptableViewController::className() const {
    return KFString("ScriptableViewController");
}

ScriptableViewController::~ScriptableViewController() {}
