/*
 * Holds the one shared platform in a slot, builds it on first request, and passes its property
 * list on to the achievement, leaderboard and privilege registries. Whichever platform sits in the
 * slot is also the one on the update loop, so the two change together. The instance methods are
 * defaults for a platform with no service behind it, meant to be overridden where a service has
 * more to say. The static helpers pick platform-keyed values, switch the key input and find or
 * make sections in the settings.
 */
#include "app/ScorePlatform.h"

#include "app/Achievement.h"
#include "app/Leaderboard.h"
#include "app/Privilege.h"
#include "app/ScorePlatformShowGamercardTask.h"
#include "app/ScorePlatformUser.h"
#include "app/ScorePlatform_GameCenter.h"
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "foundation/KFSettings.h"
#include "foundation/KFUpdateLoop.h"

namespace {

// Marks a count that has not been asked for yet; the first call of count() turns it into 10.
const u32 CountUnset = 0xFFFFFFFF;

// The slot is a local static, so it exists whenever it is first asked for, even while other static
// objects are being built. It is returned by reference so that callers can assign it, and it owns
// one reference to the platform it holds.
ScorePlatform*& sharedSlot() {
    static ScorePlatform* shared = nullptr;
    return shared;
}

bool& serviceVariant() {
    static bool service = true;
    return service;
}

struct KeyInput {
    std::function<void(bool)> keyInputSwitch;
    bool enabled = true;
};

// Allocated once and not deleted, so the switch can still be reached while static objects are
// destroyed at exit.
KeyInput& keyInput() {
    static KeyInput* input = new KeyInput();
    return *input;
}

KFDictionary* dictionaryOrNull(KFObject* object) {
    return (object != nullptr && object->objectType() == KFObjectTypeDictionary) ? static_cast<KFDictionary*>(object)
                                                                                  : nullptr;
}

} // namespace

ScorePlatform::ScorePlatform() : mCount(CountUnset), mSignedIn(false) {}

ScorePlatform* ScorePlatform::sharedPlatform() {
    if (sharedSlot() != nullptr) {
        return sharedSlot();
    }
    ScorePlatform* platform = new ScorePlatform_GameCenter();
    // The slot is filled before the configuration is read: a loader that asks for the shared
    // platform then gets this one instead of starting a second.
    sharedSlot() = platform;
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource("ScorePlatform.plist");
    // Without a path to the property list the configuration is null, and loadConfiguration() takes
    // its short way.
    auto configuration =
        KFRef<KFDictionary>::adopt(!path.isNull() ? dictionaryWithPropertyListFile(path, false) : nullptr);
    loadConfiguration(configuration);
    KFUpdateLoop::sharedUpdateLoop()->addUpdatableObject(platform);
    return platform;
}

ScorePlatform* ScorePlatform::existingSharedPlatform() {
    return sharedSlot();
}

void ScorePlatform::setSharedPlatform(ScorePlatform* platform) {
    // Set again, the shared platform would leave the update loop as the one it replaces.
    if (platform == sharedSlot()) {
        return;
    }
    // The slot keeps a reference of its own; the one it held goes once the new one is in.
    KFRef<ScorePlatform> held(platform);
    // Adopting takes over the reference the slot owned without adding one, so the replaced
    // platform is released when this function returns, after the new one is in the slot and on the
    // loop.
    auto replaced = KFRef<ScorePlatform>::adopt(sharedSlot());
    if (replaced) {
        KFUpdateLoop::sharedUpdateLoop()->removeUpdatableObject(replaced);
    }
    // The reference moves from the holder to the slot, which keeps the count balanced. A null
    // platform leaves the slot empty, and the next sharedPlatform() makes a new one.
    sharedSlot() = held.take();
    // Whichever way it came, the shared platform is the one stepped.
    if (platform != nullptr) {
        KFUpdateLoop::sharedUpdateLoop()->addUpdatableObject(platform);
    }
}

void ScorePlatform::loadConfiguration(KFDictionary* configuration) {
    // With no configuration the achievement and leaderboard loaders are not called, but the
    // privileges are still loaded, from null. A configuration that lacks a section, or has one
    // that is no dictionary, passes null for that section to its loader.
    if (configuration == nullptr) {
        Privilege::loadPrivileges(nullptr);
        return;
    }
    Achievement::loadAchievements(dictionaryOrNull(configuration->objectForKey("achievements")));
    Leaderboard::loadLeaderboards(dictionaryOrNull(configuration->objectForKey("leaderboards")));
    Privilege::loadPrivileges(dictionaryOrNull(configuration->objectForKey("privileges")));
}

bool ScorePlatform::usesServiceVariant() { return serviceVariant(); }

void ScorePlatform::setUsesServiceVariant(bool service) { serviceVariant() = service; }

// Entries under the other platforms' keys are never chosen.
KFObject* ScorePlatform::platformValue(KFObject* value) {
    // Given {"gamecenter": 5, "common": 7}, the service variant gets 5 and the plain one 7; given
    // {"common": 7} both get 7. A value that is not a dictionary comes back unchanged, so a plain
    // dictionary cannot be passed through as a value.
    KFDictionary* keyed = dictionaryOrNull(value);
    if (keyed == nullptr) {
        return value;
    }
    KFObject* own = keyed->objectForKey(usesServiceVariant() ? "gamecenter" : "common");
    return own != nullptr ? own : keyed->objectForKey("common");
}

void ScorePlatform::setKeyInputSwitch(std::function<void(bool)> keyInputSwitch) {
    // Installing a switch does not call it; it first hears the state at the next
    // setKeyInputEnabled().
    keyInput().keyInputSwitch = std::move(keyInputSwitch);
}

void ScorePlatform::setKeyInputEnabled(bool enabled) {
    // The state is stored before the switch runs, so a switch that asks isKeyInputEnabled() sees
    // the new value.
    keyInput().enabled = enabled;
    if (keyInput().keyInputSwitch) {
        keyInput().keyInputSwitch(enabled);
    }
}

bool ScorePlatform::isKeyInputEnabled() { return keyInput().enabled; }

KFDictionary* ScorePlatform::settingsSection(const KFString& key, bool create) {
    KFSettings* settings = KFSettings::sharedSettings();
    KFDictionary* root = dictionaryOrNull(settings->objectForKey("ScorePlatform"));
    if (root == nullptr) {
        if (!create) {
            return nullptr;
        }
        settings->setObjectForKey(KFRef<KFDictionary>::adopt(new KFDictionary()), "ScorePlatform");
        // Read back so that the section is made inside the dictionary the settings really hold.
        root = dictionaryOrNull(settings->objectForKey("ScorePlatform"));
        if (root == nullptr) {
            return nullptr;
        }
    }
    return static_cast<KFDictionary*>(childOfKind(root, key, KFObjectTypeDictionary, create));
}

KFObject* ScorePlatform::childOfKind(KFDictionary* parent, const KFString& key, u32 type, bool create) {
    if (parent == nullptr) {
        return nullptr;
    }
    KFObject* child = parent->objectForKey(key);
    if (child != nullptr && child->objectType() == type) {
        return child;
    }
    if (!create) {
        return nullptr;
    }
    // Every type other than the array kind makes a dictionary, so pass just the two kinds;
    // otherwise the new child would not match on the next lookup and would be replaced again.
    auto fresh = KFRef<KFObject>::adopt(type == KFObjectTypeArray ? static_cast<KFObject*>(new KFArray())
                                                                  : static_cast<KFObject*>(new KFDictionary()));
    parent->setObjectForKey(fresh, key);
    // The parent keeps the child.
    return fresh.get();
}

u32 ScorePlatform::count() {
    if (mCount == CountUnset) {
        mCount = 10;
    }
    return mCount;
}

void ScorePlatform::setSignedIn(bool signedIn) { mSignedIn = signedIn; }
KFString ScorePlatform::serviceName() const { return KFString(); }

// Both the stored flag and the local user must agree. The local user here always answers false, so
// setSignedIn(true) alone does not make this plain platform signed in.
bool ScorePlatform::isSignedIn() const { return mSignedIn && isUserSignedIn(ScorePlatformUser::localUser()); }

bool ScorePlatform::isUserSignedIn(ScorePlatformUser* user) const { return user != nullptr && user->isSignedIn(); }

bool ScorePlatform::isAvailableWithoutSignIn() const { return true; }
bool ScorePlatform::isEnabled() const { return true; }
bool ScorePlatform::userFlag1(ScorePlatformUser* user) const { return user != nullptr && user->flag1(); }
bool ScorePlatform::userFlag2(ScorePlatformUser* user) const { return user != nullptr && user->flag2(); }
bool ScorePlatform::userFlag3(ScorePlatformUser* user) const { return user != nullptr && user->flag3(); }
bool ScorePlatform::canSignIn() const { return false; }
void ScorePlatform::signIn() {}
// Goes through the virtual signIn(), so overriding that one method serves both calls.
void ScorePlatform::requestSignIn() { signIn(); }
void ScorePlatform::hook1() {}

void ScorePlatform::showGamercard(const KFString& userIdentifier) {
    // Input is off for the length of the start() call and is turned on when it returns, without
    // asking whether the task has finished.
    setKeyInputEnabled(false);
    auto task = KFRef<ScorePlatformShowGamercardTask>::adopt(
        ScorePlatformShowGamercardTask::taskWithUserIdentifier(userIdentifier));
    task->start();
    setKeyInputEnabled(true);
}

void ScorePlatform::hook2() {}
void ScorePlatform::suspend() {}
void ScorePlatform::resume() {}
void ScorePlatform::hook3() {}

void ScorePlatform::addListener(ScorePlatformListener* listener) {
    if (listener != nullptr) {
        // The set keeps a listener added twice as one entry, so one removal is enough. The
        // pointers are not owned: a listener must remove itself before it is destroyed.
        mListeners.insert(listener);
    }
}

void ScorePlatform::removeListener(ScorePlatformListener* listener) { mListeners.erase(listener); }
void ScorePlatform::removeAllListeners() { mListeners.clear(); }
u32 ScorePlatform::listenerCount() const { return u32(mListeners.size()); }

void ScorePlatform::update(float) {}
KFString ScorePlatform::className() const { return "ScorePlatform"; }
ScorePlatform::~ScorePlatform() {}
