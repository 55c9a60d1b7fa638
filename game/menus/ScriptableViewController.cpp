/*
 * Gives a screen its own script handler, one retained user object and a flag for blocking actor
 * updates, which starts out true.
 */
#include "game/menus/ScriptableViewController.h"

#include "game/flow/ScriptHandler.h"

ScriptableViewController::ScriptableViewController()
    : mScriptHandler(new ScriptHandler(this)), mUserInfo(nullptr), mBlocksActorUpdates(true) {}

ScriptableViewController::ScriptableViewController(const KFString& interfaceFile)
    : KUViewController(interfaceFile), mScriptHandler(new ScriptHandler(this)), mUserInfo(nullptr),
      mBlocksActorUpdates(true) {}

void ScriptableViewController::setUserInfo(KFObject* userInfo) {
    // The new object is retained before the old one is released: if both are the same, releasing
    // first could destroy it. Null just clears the member.
    if (userInfo) {
        userInfo->retain();
    }
    if (mUserInfo) {
        mUserInfo->release();
    }
    mUserInfo = userInfo;
}

KFObject* ScriptableViewController::userInfo() const {
    return mUserInfo;
}

ScriptHandler* ScriptableViewController::scriptHandler() const {
    return mScriptHandler;
}

void ScriptableViewController::setBlocksActorUpdates(bool blocks) {
    mBlocksActorUpdates = blocks;
}

bool ScriptableViewController::blocksActorUpdates() const {
    return mBlocksActorUpdates;
}

bool ScriptableViewController::handleContinue(KUTouch*) {
    return false;
}

KFString ScriptableViewController::className() const {
    return KFString("ScriptableViewController");
}

ScriptableViewController::~ScriptableViewController() {
    // Gives up the reference that came from creating the handler in the constructor.
    mScriptHandler->release();
    // Passing null releases the user object still held.
    setUserInfo(nullptr);
}
